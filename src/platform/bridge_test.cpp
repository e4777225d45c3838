/*
 * Exercises make_bridge_router against the real application description built from an empty
 * context. A FakeApp holds two windows: "main" at the own page and "reminder" at the own page with
 * a query attached. The fixture's invoke handler records each own command's name and arguments,
 * resolves with "ran <name>", and declines "unknown_to_dispatcher". The tests cover the permission
 * matrix over every catalogued key, the origin and label checks, message parsing and duplicate
 * fields, the depth bound and not-found and unsupported commands. They also check that each call
 * is answered exactly once.
 */
#include "platform/bridge.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "config/app_description.h"
#include "platform/fake/fake_platform.h"

namespace qp::platform {
namespace {

using fake::FakeApp;
using fake::FakeReply;

constexpr const char* kOwnPage = "quillpost://localhost/index.html";
// The query carries JSON. Refusal messages must show this address without it.
constexpr const char* kReminderPage = "quillpost://localhost/index.html?reminder=%7B%22title%22%3A%22x%22%7D";

// Every facility is registered, so a not-found answer here comes only from the command key.
const std::vector<Facility> kAllFacilities = {Facility::SingleInstance, Facility::ProcessLaunch, Facility::Plugin,
                                              Facility::Dialog,         Facility::Notification,  Facility::Updater,
                                              Facility::Autostart};

// The description is built once and shared by all tests through a function-local static.
std::shared_ptr<const config::AppDescription> description() {
  static auto d = std::make_shared<const config::AppDescription>(config::build_context({}));
  return d;
}

// Every command key that the catalogues name: own commands by their bare
// name, facility commands as "plugin:<facility>|<command>".
std::set<std::string> every_catalogued_key() {
  std::set<std::string> keys;
  for (const auto& [catalogue, cat] : description()->permission_authority.catalogues) {
    for (const auto& [id, p] : cat.permissions) {
      for (const auto& command : p.allowed_commands) {
        // "__app-acl__" lists own commands, which the bridge receives by their bare name.
        if (catalogue == "__app-acl__") {
          keys.insert(command);
          continue;
        }
        // A "core:" prefix is stripped. For example, command minimize in catalogue "core:window"
        // becomes "plugin:window|minimize". Other catalogues keep their name as it is.
        auto facility = catalogue.rfind("core:", 0) == 0 ? catalogue.substr(5) : catalogue;
        keys.insert("plugin:" + facility + "|" + command);
      }
    }
  }
  return keys;
}

class Bridge : public ::testing::Test {
 protected:
  // Each test gets a fresh FakeApp, so window calls and emitted events start empty.
  void SetUp() override {
    app = std::make_unique<FakeApp>(description());
    WindowSpec main;
    main.label = "main";
    main.url = kOwnPage;
    app->add_window(main);
    WindowSpec reminder;
    reminder.label = "reminder";
    reminder.url = kReminderPage;
    app->add_window(reminder);
    router = make_router(kAllFacilities);
  }

  BridgeRouter make_router(std::vector<Facility> facilities) {
    BridgeSetup setup;
    setup.description = description();
    setup.listeners = listeners;
    setup.facilities = std::move(facilities);
    // The handler captures this, so handled and last_args belong to the running test.
    setup.invoke_handler = [this](CommandRequest request) {
      handled.push_back(request.name);
      last_args = request.args;
      // Declining without answering makes the router reject with "Command <name> not found".
      if (request.name == "unknown_to_dispatcher") return false;
      request.reply->resolve(Json("ran " + request.name));
      return true;
    };
    return make_bridge_router(std::move(setup));
  }

  std::shared_ptr<FakeReply> call(const std::string& label, const std::string& url, const std::string& message,
                                  const std::string& webview = "") {
    auto reply = std::make_shared<FakeReply>();
    // When no webview label is given, the window label is used for it.
    router(*app, BridgeCall{label, webview.empty() ? label : webview, url, message}, reply);
    return reply;
  }
  std::shared_ptr<FakeReply> invoke(const std::string& label, const std::string& key, const std::string& url = kOwnPage,
                                    const Json& args = Json::object()) {
    return call(label, url, Json{{"cmd", key}, {"args", args}}.dump());
  }

  // A permission refusal is recognised by its wording. That separates it from not-found,
  // unsupported and argument errors.
  static bool refused(const FakeReply& reply) {
    return reply.answered() && !reply.resolved() && reply.value().is_string() &&
           reply.value().get<std::string>().find(" not allowed on window ") != std::string::npos;
  }

  std::unique_ptr<FakeApp> app;
  std::shared_ptr<EventListeners> listeners = std::make_shared<EventListeners>();
  BridgeRouter router;
  std::vector<std::string> handled;
  std::optional<Json> last_args;
};

TEST_F(Bridge, PermissionMatrixOverEveryCataloguedKey) {
  const auto& authority = description()->permission_authority;
  auto keys = every_catalogued_key();
  // 19 own commands plus 198 facility commands.
  EXPECT_EQ(keys.size(), 19u + 198u);
  size_t main_allowed = 0, reminder_allowed = 0;
  for (const auto& key : keys) {
    for (const char* label : {"main", "reminder"}) {
      auto& window = *app->fake_window(label);
      window.calls.clear();
      handled.clear();
      // The expected outcome is asked of the authority directly and then compared with what the
      // router does.
      const bool granted = authority.check(key, label, label, config::CallerOrigin{true, kOwnPage}).has_value();
      auto reply = invoke(label, key, label == std::string("main") ? kOwnPage : kReminderPage);
      ASSERT_TRUE(reply->answered()) << key << " from " << label;
      // Exactly one answer comes back, whether the command is refused, run, unsupported or not
      // found.
      EXPECT_EQ(reply->answers(), 1) << key;
      if (!granted) {
        EXPECT_TRUE(refused(*reply)) << key << " from " << label << ": " << reply->value();
        EXPECT_TRUE(handled.empty()) << key;
        EXPECT_TRUE(window.calls.empty()) << key;
        continue;
      }
      (label == std::string("main") ? main_allowed : reminder_allowed)++;
      EXPECT_FALSE(refused(*reply)) << key << " from " << label;
      // Own commands reach the handler. Facility commands never do, whatever their result.
      if (key.rfind("plugin:", 0) != 0) EXPECT_EQ(handled, std::vector<std::string>{key});
      else EXPECT_TRUE(handled.empty()) << key;
    }
  }
  // Counts of keys granted to each window under the shipped description.
  EXPECT_EQ(main_allowed, 138u);
  EXPECT_EQ(reminder_allowed, 98u);
}

TEST_F(Bridge, ReminderWindowCallsOnlyItsFiveOwnCommands) {
  std::set<std::string> ran;
  for (const auto& key : every_catalogued_key()) {
    if (key.rfind("plugin:", 0) == 0) continue;
    handled.clear();
    auto reply = invoke("reminder", key, kReminderPage);
    if (!handled.empty()) ran.insert(key);
  }
  // Every other own key is either refused for the reminder window or never reaches the handler.
  EXPECT_EQ(ran, (std::set<std::string>{"close_reminder", "date_formats", "reminder_join", "reminder_open_app",
                                        "reminder_step_back"}));
}

TEST_F(Bridge, RefusalNamesTheCallerAndRunsNothing) {
  auto reply = invoke("reminder", "show_reminder", kReminderPage, Json{{"query", "x"}, {"height", 58}});
  EXPECT_TRUE(refused(*reply));
  // The URL in the refusal ends before the query that kReminderPage carries.
  EXPECT_EQ(reply->value(),
            Json("show_reminder not allowed on window \"reminder\", webview \"reminder\", URL: "
                 "quillpost://localhost/index.html"));
  EXPECT_TRUE(handled.empty());
  for (const char* key : {"plugin:window|minimize", "plugin:window|start_dragging", "plugin:window|close",
                          "plugin:dialog|save", "plugin:notification|notify", "plugin:window|set_badge_count"}) {
    EXPECT_TRUE(refused(*invoke("reminder", key, kReminderPage, Json{{"options", {{"title", "t"}}}}))) << key;
  }
  EXPECT_TRUE(app->fake_window("reminder")->calls.empty());
  EXPECT_TRUE(app->notifications.empty());
  // main may not call the reminder's own commands.
  EXPECT_TRUE(refused(*invoke("main", "reminder_join", kOwnPage, Json{{"url", "https://example.com"}})));
  EXPECT_TRUE(handled.empty());
}

// Calls from any other scheme, host, host case or malformed address are refused, and so are calls
// from window labels other than exactly "main" and "reminder".
TEST_F(Bridge, OnlyTheOwnOriginAndTheTwoLabelsMayCall) {
  for (const char* url : {"https://example.com/", "http://localhost:5273/index.html", "https://tauri.localhost/",
                          "quillpost://LOCALHOST/index.html", "quillpost://localhost.evil/", "quillpost:localhost",
                          "file:///index.html", "about:blank", "not a url", ""}) {
    for (const char* key : {"date_formats", "close_reminder", "get_handshake", "plugin:event|listen",
                            "plugin:window|minimize"}) {
      auto reply = invoke("main", key, url, Json{{"event", "x"}, {"handler", 1}});
      EXPECT_TRUE(refused(*reply)) << key << " from " << url;
    }
  }
  for (const char* label : {"Main", "main ", "mainx", "Reminder", "reminder2", "settings", ""}) {
    EXPECT_TRUE(refused(*invoke(label, "date_formats"))) << label;
    EXPECT_TRUE(refused(*invoke(label, "plugin:event|listen", kOwnPage, Json{{"event", "x"}, {"handler", 1}})))
        << label;
  }
  EXPECT_TRUE(handled.empty());
  EXPECT_TRUE(app->fake_window("main")->calls.empty());
  // A port or user info on the own origin changes nothing.
  EXPECT_FALSE(refused(*invoke("main", "date_formats", "quillpost://localhost:8080/index.html")));
  // The scheme is matched without regard to case, unlike the host.
  EXPECT_FALSE(refused(*invoke("main", "date_formats", "QUILLPOST://localhost/")));
}

TEST_F(Bridge, MessagesThatCannotBeReadAreRejected) {
  // Empty text, non-JSON, an array, a missing cmd and a non-string cmd each give "invalid bridge
  // message".
  for (const char* text : {"", "not json", "[\"date_formats\"]", "{\"args\":{}}", "{\"cmd\":5}"}) {
    auto reply = call("main", kOwnPage, text);
    ASSERT_TRUE(reply->answered()) << text;
    EXPECT_FALSE(reply->resolved()) << text;
    EXPECT_NE(reply->value().get<std::string>().find("invalid bridge message"), std::string::npos) << text;
  }
  EXPECT_TRUE(handled.empty());
}

TEST_F(Bridge, ArgumentsReachTheDispatcherAsSent) {
  call("main", kOwnPage, R"({"cmd":"set_tray_unread","args":{"count":2.0}})");
  ASSERT_TRUE(last_args);
  // The value 2.0 stays a float and is not turned into an integer.
  EXPECT_TRUE((*last_args)["count"].is_number_float());
  call("main", kOwnPage, R"({"cmd":"show_reminder","raw":true})");
  EXPECT_EQ(handled.back(), "show_reminder");
  // A raw message passes no arguments at all, so args is nullopt.
  EXPECT_FALSE(last_args);
  call("main", kOwnPage, R"({"cmd":"date_formats"})");
  ASSERT_TRUE(last_args);
  // A message with no args reaches the handler with an empty object.
  EXPECT_EQ(*last_args, Json::object());
}

TEST_F(Bridge, AFieldGivenTwiceIsAnArgumentErrorAndNothingRuns) {
  struct Case {
    std::string message;
    std::string error;
  };
  // A duplicate inside args is named by its top-level argument and by the command without its
  // plugin prefix, as emit. A duplicate cmd or args in the message itself makes the whole message
  // unreadable.
  const Case cases[] = {
      {R"({"cmd":"set_tray_agenda","args":{"on":true,"items":[{"kind":"note","label":"a","kind":"join"}]}})",
       "invalid args `items` for command `set_tray_agenda`: duplicate field `kind`"},
      {R"({"cmd":"set_tray_agenda","args":{"on":true,"on":false,"items":[]}})",
       "invalid args `on` for command `set_tray_agenda`: duplicate field `on`"},
      {R"({"cmd":"plugin:event|emit","args":{"event":"x","payload":{"a":{"b":1,"b":2}}}})",
       "invalid args `payload` for command `emit`: duplicate field `b`"},
      {R"({"cmd":"date_formats","cmd":"update_restart","args":{}})", "invalid bridge message: duplicate field `cmd`"},
      {R"({"cmd":"date_formats","args":{},"args":{}})", "invalid bridge message: duplicate field `args`"},
  };
  for (const auto& c : cases) {
    auto reply = call("main", kOwnPage, c.message);
    ASSERT_TRUE(reply->answered()) << c.message;
    EXPECT_FALSE(reply->resolved()) << c.message;
    EXPECT_EQ(reply->value(), Json(c.error));
  }
  EXPECT_TRUE(handled.empty());
  EXPECT_TRUE(app->emitted().empty());
}

TEST_F(Bridge, ArgumentsNestedDeeperThanTheBoundAreRefusedWithoutBeingWalked) {
  auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // The arguments themselves are the first level.
  const std::string at_bound = R"({"cmd":"plugin:event|emit","args":{"event":"x","payload":)" + nested(63) + "}}";
  // The arguments object plus 63 nested arrays makes 64 levels, which is within the bound.
  EXPECT_TRUE(call("main", kOwnPage, at_bound)->resolved());
  ASSERT_EQ(app->emitted().size(), 1u);

  // One level past the bound and 100000 levels get the same answer.
  for (std::size_t depth : {64u, 100000u}) {
    auto reply = call("main", kOwnPage, R"({"cmd":"plugin:event|emit","args":{"event":"x","payload":)" +
                                            nested(depth) + "}}");
    ASSERT_TRUE(reply->answered()) << depth;
    EXPECT_EQ(reply->value(), Json("invalid args `payload` for command `emit`: nested deeper than 64 levels")) << depth;
  }
  // Own commands get the same depth error, named by their own argument.
  auto own = call("main", kOwnPage, R"({"cmd":"set_tray_unread","args":{"count":)" + nested(100000) + "}}");
  EXPECT_EQ(own->value(), Json("invalid args `count` for command `set_tray_unread`: nested deeper than 64 levels"));
  EXPECT_TRUE(handled.empty());
  EXPECT_EQ(app->emitted().size(), 1u);
  // A caller that may not make the call is told so first.
  EXPECT_TRUE(refused(*call("reminder", kReminderPage,
                            R"({"cmd":"set_tray_unread","args":{"count":)" + nested(100) + "}}")));
}

TEST_F(Bridge, UnhandledOwnCommandIsNotFound) {
  // A permitted name the dispatcher does not know.
  auto setup = BridgeSetup{description(), [](CommandRequest) { return false; }, listeners, kAllFacilities};
  // A permitted own command that the handler declines is answered "not found".
  auto r = make_bridge_router(setup);
  auto reply = std::make_shared<FakeReply>();
  r(*app, BridgeCall{"main", "main", kOwnPage, R"({"cmd":"date_formats","args":{}})"}, reply);
  EXPECT_FALSE(reply->resolved());
  EXPECT_EQ(reply->value(), Json("Command date_formats not found"));
}

TEST_F(Bridge, UnregisteredFacilityHasNoCommands) {
  // Only single-instance and notification are registered. The window facility answers even though
  // it is not listed.
  router = make_router({Facility::SingleInstance, Facility::Notification});
  auto save = invoke("main", "plugin:dialog|save", kOwnPage, Json{{"options", Json::object()}});
  EXPECT_EQ(save->value(), Json("Command plugin:dialog|save not found"));
  auto enabled = invoke("main", "plugin:autostart|is_enabled");
  EXPECT_EQ(enabled->value(), Json("Command plugin:autostart|is_enabled not found"));
  auto granted = invoke("main", "plugin:notification|is_permission_granted");
  EXPECT_TRUE(granted->resolved());
  // The built-in facilities are always there.
  auto maximized = invoke("main", "plugin:window|is_maximized");
  EXPECT_TRUE(maximized->resolved());
  EXPECT_EQ(maximized->value(), Json(false));
}

TEST_F(Bridge, PermittedButUnsupportedFacilityCommand) {
  // These keys are permitted, but run_facility_command answers each of them with an unsupported
  // rejection.
  for (const char* key : {"plugin:menu|new", "plugin:path|join", "plugin:tray|new", "plugin:window|scale_factor",
                          "plugin:notification|batch", "plugin:resources|close"}) {
    auto reply = invoke("main", key);
    EXPECT_FALSE(reply->resolved()) << key;
    EXPECT_EQ(reply->value(), Json("unsupported on this platform")) << key;
  }
}

TEST_F(Bridge, EachCallIsAnsweredOnceAndNothingEscapes) {
  // The handler answers twice. Only the first answer reaches the reply.
  BridgeSetup twice{description(),
                    [](CommandRequest r) {
                      r.reply->resolve(Json(1));
                      r.reply->reject(Json("second"));
                      return true;
                    },
                    listeners, kAllFacilities};
  auto reply = std::make_shared<FakeReply>();
  make_bridge_router(twice)(*app, BridgeCall{"main", "main", kOwnPage, R"({"cmd":"date_formats","args":{}})"}, reply);
  EXPECT_EQ(reply->answers(), 1);
  EXPECT_EQ(reply->value(), Json(1));

  // The exception is caught inside the router and turned into a single rejection.
  BridgeSetup throwing{description(), [](CommandRequest) -> bool { throw std::runtime_error("boom"); }, listeners,
                       kAllFacilities};
  auto thrown = std::make_shared<FakeReply>();
  make_bridge_router(throwing)(*app, BridgeCall{"main", "main", kOwnPage, R"({"cmd":"date_formats","args":{}})"},
                               thrown);
  EXPECT_EQ(thrown->answers(), 1);
  EXPECT_FALSE(thrown->resolved());
}

}  // namespace
}  // namespace qp::platform
