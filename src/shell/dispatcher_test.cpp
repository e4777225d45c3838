/*
 * Exercises invoke_handler against a FakeApp that holds a fresh sidecar, presence and update state
 * for each test. The tests check which names are handled, that missing-state and argument errors
 * are rejected before any command body runs, and what each body answers. Each request builds a
 * FakeReply that the test inspects after the call; the update check's reply is awaited because
 * another thread answers it. Each test works in its own temporary directory, which TearDown
 * removes.
 */
#include "shell/dispatcher.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "config/permission_catalogues.h"
#include "platform/fake/fake_platform.h"
#include "presence/presence.h"
#include "supervisor/sidecar.h"
#include "update/update.h"

namespace qp::shell {
namespace {

using platform::Json;
using platform::fake::FakeApp;
using platform::fake::FakeReply;
using namespace std::chrono_literals;

// A reply that also notes the thread it was answered on.
class ThreadNotingReply : public FakeReply {
 public:
  // The answering thread is written before the base answer is recorded, so a test that has seen
  // the answer also sees the thread.
  void resolve(const Json& value) override {
    thread = std::this_thread::get_id();
    FakeReply::resolve(value);
  }
  void reject(const Json& value) override {
    thread = std::this_thread::get_id();
    FakeReply::reject(value);
  }
  // Stays a default-constructed id until an answer arrives; UpdateCheckAnswersFromItsWorker
  // compares it with the test's own thread.
  std::thread::id thread;
};

// The fixture app manages all three states that handlers look up.
// MissingStateIsNamedAndComesBeforeArguments uses a bare FakeApp instead to get the state error.
class Dispatcher : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep concurrent runs and separate tests from sharing one
    // shell.json.
    dir = std::filesystem::temp_directory_path() / ("qp-dispatcher-" + std::to_string(::getpid()) + "-" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    app.data_dir = dir;
    sidecar = std::make_shared<supervisor::SidecarState>();
    // Presence starts in Dock mode and persists to dir/shell.json, so a missing file shows that no
    // presence body wrote anything.
    presence = std::make_shared<presence::PresenceState>(dir / "shell.json", presence::PresenceMode::Dock);
    updates = std::make_shared<update::UpdateState>("0.5.0-dev", update::this_platform());
    // Handlers find these shared states through the app's state registry, not through the fixture
    // fields.
    app.states().manage(sidecar);
    app.states().manage(presence);
    app.states().manage(updates);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Sends one request; `args` is the page's JSON text, or null for a raw body.
  std::shared_ptr<FakeReply> send(FakeApp& target, const std::string& name, const char* args, bool* handled = nullptr) {
    auto reply = std::make_shared<FakeReply>();
    std::optional<Json> parsed;
    // A null `args` leaves `parsed` empty, which the handlers report as a bytes payload rather
    // than as a missing key.
    if (args) parsed = Json::parse(args);
    // The handled flag is copied out only when the caller asks for it.
    bool h = invoke_handler(platform::CommandRequest{name, parsed, &target, reply});
    if (handled) *handled = h;
    return reply;
  }
  // Targets the fixture app with an empty JSON object as the default arguments.
  std::shared_ptr<FakeReply> send(const std::string& name, const char* args = "{}") { return send(app, name, args); }

  std::filesystem::path dir;
  FakeApp app;
  std::shared_ptr<supervisor::SidecarState> sidecar;
  std::shared_ptr<presence::PresenceState> presence;
  std::shared_ptr<update::UpdateState> updates;
};

// Near misses of real names (case, a trailing space, a dropped letter, a plugin-style prefix, the
// empty name) are not handled and get no answer, so the caller can pass them on.
TEST_F(Dispatcher, UnknownNamesAreNotHandledAndGetNoAnswer) {
  for (const char* name : {"Date_formats", "date_formats ", "date_format", "DATE_FORMATS", "close", "",
                           "plugin:window|close", "update_checks"}) {
    // Starts true, so a false result proves that the call wrote it.
    bool handled = true;
    auto reply = send(app, name, "{}", &handled);
    EXPECT_FALSE(handled) << name;
    EXPECT_FALSE(reply->answered()) << name;
  }
}

// Every catalogue name is handled and answered exactly once, even with empty arguments; a
// rejection counts as the one answer. The 5s wait covers commands that are answered on another
// thread.
TEST_F(Dispatcher, HandlesEveryOwnCommandOfTheCatalogue) {
  for (auto name : config::own_command_names()) {
    bool handled = false;
    auto reply = send(app, std::string(name), "{}", &handled);
    EXPECT_TRUE(handled) << name;
    EXPECT_TRUE(reply->wait(5s)) << name;
    EXPECT_EQ(reply->answers(), 1) << name;
  }
}

// Each error must start with the expected text, which names the first key that failed. For
// example, "1", 2.5, 2.0 and 1e3 are all rejected for count, even integral floats, while -1 and
// 4294967296 fall outside 0 to 4294967295.
TEST_F(Dispatcher, ArgumentErrorsRejectBeforeTheBody) {
  // Seeded with 7 so that a set_tray_unread body that ran would show up as a changed count.
  presence->unread = 7;
  struct Case { const char* name; const char* args; const char* error; };
  const Case cases[] = {
      {"set_tray_unread", R"({"count":"1"})",
       "invalid args `count` for command `set_tray_unread`: invalid type: string \"1\", expected an integer from 0 to 4294967295"},
      {"set_tray_unread", R"({"count":2.5})", "invalid args `count` for command `set_tray_unread`: invalid type: floating point `2.5`"},
      {"set_tray_unread", R"({"count":2.0})", "invalid args `count` for command `set_tray_unread`: invalid type: floating point `2.0`"},
      {"set_tray_unread", R"({"count":1e3})", "invalid args `count` for command `set_tray_unread`: invalid type: floating point"},
      {"set_tray_unread", R"({"count":-1})", "invalid args `count` for command `set_tray_unread`: invalid value: integer `-1`"},
      {"set_tray_unread", R"({"count":4294967296})", "invalid args `count` for command `set_tray_unread`: invalid value: integer `4294967296`"},
      {"set_tray_unread", "{}", "invalid args `count` for command `set_tray_unread`: command set_tray_unread missing required key count"},
      {"set_tray_unread", nullptr,
       "invalid args `count` for command `set_tray_unread`: command set_tray_unread expected a value for key count but the IPC call used a bytes payload"},
      {"show_reminder", R"({"query":"%7B%7D","height":"58"})",
       "invalid args `height` for command `show_reminder`: invalid type: string \"58\", expected a number"},
      {"show_reminder", R"({"height":58})", "invalid args `query` for command `show_reminder`: command show_reminder missing required key query"},
      {"show_reminder", nullptr, "invalid args `query` for command `show_reminder`: command show_reminder expected a value for key query"},
      {"set_dock_dot", R"({"on":1})", "invalid args `on` for command `set_dock_dot`: invalid type: integer `1`, expected a boolean"},
      {"email_menu_hover", "{}", "invalid args `on` for command `email_menu_hover`: command email_menu_hover missing required key on"},
      {"set_login_item", R"({"on":"true"})", "invalid args `on` for command `set_login_item`: invalid type: string \"true\""},
      {"set_presence", R"({"show":1})", "invalid args `show` for command `set_presence`: invalid type: integer `1`, expected a string"},
      {"reminder_join", R"({"link":"https://example.com"})", "invalid args `url` for command `reminder_join`: command reminder_join missing required key url"},
      {"set_tray_agenda", R"({"on":true,"title":5,"items":[]})", "invalid args `title` for command `set_tray_agenda`: invalid type: integer `5`"},
      {"set_tray_agenda", R"({"on":null,"items":[]})", "invalid args `on` for command `set_tray_agenda`: invalid type: null, expected a boolean"},
      {"set_tray_agenda", R"({"on":true})", "invalid args `items` for command `set_tray_agenda`: command set_tray_agenda missing required key items"},
  };
  // A raw body (null args) and an empty object give different error texts for the same missing
  // key.
  for (const auto& c : cases) {
    auto reply = send(app, c.name, c.args);
    ASSERT_TRUE(reply->answered()) << c.name;
    EXPECT_FALSE(reply->resolved()) << c.name << " " << (c.args ? c.args : "raw");
    ASSERT_TRUE(reply->value().is_string());
    // rfind at position 0 is a prefix test, so any detail after the expected text may vary.
    EXPECT_EQ(reply->value().get<std::string>().rfind(c.error, 0), 0u)
        << c.name << " " << (c.args ? c.args : "raw") << "\n got: " << reply->value();
  }
  // No body ran: nothing was stored, opened, written or switched on.
  EXPECT_EQ(presence->unread, 7u);
  // The checks below cover each body's possible effect: no reminder window, no autostart call, no
  // opened link, no presence file, and the mode and agenda unchanged.
  EXPECT_EQ(app.window("reminder"), nullptr);
  EXPECT_EQ(app.autostart_enable_calls, 0);
  EXPECT_TRUE(app.opened_uris().empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "shell.json"));
  EXPECT_EQ(presence::get_presence(*presence), "dock");
  EXPECT_TRUE(presence->agenda.items.empty());
  EXPECT_FALSE(presence->agenda.on);
}

// Both ends of the count range reach the body and resolve null; an unknown extra key is ignored.
TEST_F(Dispatcher, CountBoundsReachTheBody) {
  auto zero = send("set_tray_unread", R"({"count":0})");
  EXPECT_TRUE(zero->resolved());
  EXPECT_EQ(zero->value(), Json(nullptr));
  auto max = send("set_tray_unread", R"({"count":4294967295,"extra":"ignored"})");
  EXPECT_TRUE(max->resolved());
  EXPECT_EQ(presence->unread, 4294967295u);
}

// One bad item rejects the whole command, although `on`, `title` and the first item are valid, and
// the agenda stored earlier survives intact.
TEST_F(Dispatcher, BadAgendaItemsLeaveTheStoredAgenda) {
  {
    // The agenda is guarded by agenda_mutex, so seeding and reading it both take the lock.
    std::lock_guard lock(presence->agenda_mutex);
    presence->agenda.items = {presence::AgendaNote{"Stand-up"}};
    presence->agenda.title = "9:00";
    presence->agenda.on = true;
  }
  auto reply = send("set_tray_agenda",
                    R"({"on":false,"title":null,"items":[{"kind":"note","label":"a"},{"kind":"bogus"},{"kind":"separator"}]})");
  ASSERT_TRUE(reply->answered());
  EXPECT_FALSE(reply->resolved());
  EXPECT_EQ(reply->value().get<std::string>().rfind("invalid args `items` for command `set_tray_agenda`: ", 0), 0u)
      << reply->value();
  std::lock_guard lock(presence->agenda_mutex);
  ASSERT_EQ(presence->agenda.items.size(), 1u);
  EXPECT_EQ(std::get<presence::AgendaNote>(presence->agenda.items[0]).label, "Stand-up");
  EXPECT_EQ(presence->agenda.title, "9:00");
  EXPECT_TRUE(presence->agenda.on);
}

// Leaving `title` out and sending null both resolve, and both leave the stored title empty.
TEST_F(Dispatcher, AgendaWithoutTitleIsAgendaWithNullTitle) {
  auto without = send("set_tray_agenda", R"({"on":false,"items":[{"kind":"separator"}]})");
  EXPECT_TRUE(without->resolved()) << without->value();
  EXPECT_EQ(without->value(), Json(nullptr));
  auto with_null = send("set_tray_agenda", R"({"on":false,"title":null,"items":[{"kind":"separator"}]})");
  EXPECT_TRUE(with_null->resolved()) << with_null->value();
  std::lock_guard lock(presence->agenda_mutex);
  EXPECT_FALSE(presence->agenda.title);
  EXPECT_EQ(presence->agenda.items.size(), 1u);
}

// With no managed state, every command names `state` and itself, even with a bad count. The state
// lookup therefore comes before argument parsing.
TEST_F(Dispatcher, MissingStateIsNamedAndComesBeforeArguments) {
  FakeApp bare;
  for (const char* name : {"get_handshake", "get_presence", "update_status", "set_tray_unread"}) {
    auto reply = send(bare, name, R"({"count":"bad"})");
    ASSERT_TRUE(reply->answered()) << name;
    EXPECT_FALSE(reply->resolved()) << name;
    auto text = reply->value().get<std::string>();
    EXPECT_NE(text.find("`state`"), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("`") + name + "`"), std::string::npos) << text;
  }
}

// Before the sidecar stores a handshake the command rejects with "sidecar-not-ready"; afterwards
// it resolves with the stored JSON, unknown keys included.
TEST_F(Dispatcher, HandshakeOnceTheSidecarWroteIt) {
  auto early = send("get_handshake");
  EXPECT_FALSE(early->resolved());
  EXPECT_EQ(early->value(), Json("sidecar-not-ready"));
  {
    std::lock_guard lock(sidecar->mutex);
    sidecar->handshake = Json::parse(R"({"port":4711,"token":"t0k","pid":12,"extra":[1]})");
  }
  auto late = send("get_handshake");
  EXPECT_TRUE(late->resolved());
  EXPECT_EQ(nlohmann::json(late->value()), nlohmann::json::parse(R"({"port":4711,"token":"t0k","pid":12,"extra":[1]})"));
}

// Argument-less commands resolve whatever they are sent: a raw body, an empty object, unrelated
// keys, or even an array.
TEST_F(Dispatcher, CommandsWithoutArgumentsIgnoreWhatTheyAreSent) {
  for (const char* name : {"date_formats", "get_presence", "update_status", "close_reminder", "reminder_step_back",
                           "login_item_enabled", "reminder_open_app"}) {
    for (const char* args : {static_cast<const char*>(nullptr), "{}", R"({"unused":[1,2]})", "[]"}) {
      auto reply = send(app, name, args);
      EXPECT_TRUE(reply->resolved()) << name << " " << (args ? args : "raw") << " " << reply->value();
    }
  }
  // These answers come from the fixture: Dock mode, the fake's autostart off, and step back's
  // null.
  EXPECT_EQ(send("get_presence")->value(), Json("dock"));
  EXPECT_EQ(send("login_item_enabled")->value(), Json(false));
  EXPECT_EQ(send("reminder_step_back")->value(), Json(nullptr));
  auto formats = send("date_formats")->value();
  ASSERT_TRUE(formats.is_object());
  for (const char* key : {"locale", "time", "date", "dayMonth", "full"}) EXPECT_TRUE(formats.contains(key)) << key;
  // update_status answers the state's current status converted by update::to_json.
  auto status = send("update_status")->value();
  EXPECT_EQ(status, Json(update::to_json(updates->status)));
}

// These commands resolve null for either flag value and emit no event.
TEST_F(Dispatcher, NoOpCommandsResolveNull) {
  EXPECT_EQ(send("set_dock_dot", R"({"on":false})")->value(), Json(nullptr));
  EXPECT_EQ(send("set_dock_dot", R"({"on":true})")->value(), Json(nullptr));
  EXPECT_EQ(send("email_menu_hover", R"({"on":true})")->value(), Json(nullptr));
  EXPECT_TRUE(app.emitted().empty());
}

// With both windows open, stepping back calls nothing on either window, opens no link and emits
// nothing.
TEST_F(Dispatcher, StepBackFromTheReminderChangesNothing) {
  platform::WindowSpec main_spec;
  main_spec.label = "main";
  auto main = app.add_window(main_spec);
  platform::WindowSpec reminder_spec;
  reminder_spec.label = "reminder";
  auto reminder = app.add_window(reminder_spec);
  EXPECT_EQ(send("reminder_step_back")->value(), Json(nullptr));
  EXPECT_TRUE(reminder->calls.empty());
  EXPECT_TRUE(main->calls.empty());
  EXPECT_TRUE(app.opened_uris().empty());
  EXPECT_TRUE(app.emitted().empty());
}

// Rejected with "unsupported" on every call, and answered exactly once each time.
TEST_F(Dispatcher, NotificationSettingsAreUnsupported) {
  for (int i = 0; i < 2; ++i) {
    auto reply = send("open_notification_settings", nullptr);
    EXPECT_FALSE(reply->resolved());
    EXPECT_EQ(reply->value(), Json("unsupported"));
    EXPECT_EQ(reply->answers(), 1);
  }
}

// The value reaches the body exactly as sent: "Dock" differs in case from "dock", so the body
// rejects it as an unknown place and nothing is saved.
TEST_F(Dispatcher, PresenceValueIsPassedAsSent) {
  auto reply = send("set_presence", R"({"show":"Dock","other":1})");
  EXPECT_FALSE(reply->resolved());
  EXPECT_EQ(reply->value(), Json("unknown place: Dock"));
  EXPECT_FALSE(std::filesystem::exists(dir / "shell.json"));
}

// Switching on answers the state read back. When the fake's autostart errors, the read is rejected
// with that error's text.
TEST_F(Dispatcher, LoginItemSwitches) {
  auto on = send("set_login_item", R"({"on":true})");
  EXPECT_TRUE(on->resolved());
  EXPECT_EQ(on->value(), Json(true));
  app.autostart_error = "Permission denied (os error 13)";
  auto failed = send("login_item_enabled");
  EXPECT_FALSE(failed->resolved());
  EXPECT_EQ(failed->value(), Json("Permission denied (os error 13)"));
}

// The pop-up is destroyed and unregistered; then the hidden main window is shown, unminimised and
// focused, in that order.
TEST_F(Dispatcher, ReminderOpenAppClosesThePopUpThenShowsTheMainWindow) {
  platform::WindowSpec main_spec;
  main_spec.label = "main";
  main_spec.visible = false;
  auto main = app.add_window(main_spec);
  platform::WindowSpec reminder_spec;
  reminder_spec.label = "reminder";
  auto reminder = app.add_window(reminder_spec);
  auto reply = send("reminder_open_app");
  EXPECT_TRUE(reply->resolved());
  EXPECT_TRUE(reminder->destroyed());
  EXPECT_EQ(app.window("reminder"), nullptr);
  EXPECT_EQ(main->calls, (std::vector<std::string>{"show", "unminimize", "focus"}));
}

// Seeded under status_mutex so that the answer can be told apart from a default status.
TEST_F(Dispatcher, UpdateCheckAnswersFromItsWorker) {
  {
    std::lock_guard lock(updates->status_mutex);
    updates->status.state = "downloading";
    updates->status.version = "0.6.0";
  }
  auto reply = std::make_shared<ThreadNotingReply>();
  // Called directly because send always builds a plain FakeReply.
  bool handled = invoke_handler(platform::CommandRequest{"update_check", Json::object(), &app, reply});
  EXPECT_TRUE(handled);
  ASSERT_TRUE(reply->wait(5s));
  // The answer came from a thread other than the caller's, and it equals what update_status
  // returns for the same state.
  EXPECT_NE(reply->thread, std::this_thread::get_id());
  EXPECT_TRUE(reply->resolved());
  EXPECT_EQ(reply->value(), Json(update::to_json(update::update_status(*updates))));
  EXPECT_EQ(reply->value()["state"], "downloading");
  EXPECT_EQ(reply->answers(), 1);
}

}  // namespace
}  // namespace qp::shell
