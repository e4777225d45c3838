/*
 * Runs run_facility_command against a FakeApp holding two windows, "main" and "reminder", and
 * checks three things per command: the value a reply resolves or rejects with, the side effects
 * the fake records (window calls, injected scripts, emitted events, badge counts, notifications,
 * autostart state), and the exact rejection text. Every call goes through the fixture's run
 * helper, which keeps each reply alive and asserts it was answered exactly once. The last test
 * checks facility_available on its own, with no fixture.
 */
#include "platform/facility_commands.h"

#include <gtest/gtest.h>

#include "config/app_description.h"
#include "platform/bridge.h"
#include "platform/fake/fake_platform.h"

namespace qp::platform {
namespace {

using fake::FakeApp;
using fake::FakeReply;

class FacilityCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // An application description built from an empty context supplies the identity strings that
    // AppIdentity expects.
    app = std::make_unique<FakeApp>(std::make_shared<const config::AppDescription>(config::build_context({})));
    WindowSpec main;
    main.label = "main";
    // add_window clears the calls it made itself, so window->calls afterwards holds only what the
    // commands under test did.
    window = app->add_window(main);
    WindowSpec reminder;
    reminder.label = "reminder";
    app->add_window(reminder);
  }

  // Passes `label` as both the window label and the web view label. A nullopt `args` is how a raw
  // byte body reaches the command.
  FakeReply& run(const std::string& facility, const std::string& command, std::optional<Json> args = Json::object(),
                 const std::string& label = "main") {
    // Each reply sits behind a unique_ptr, so the reference returned below stays valid when the
    // vector grows on later calls.
    replies.push_back(std::make_unique<FakeReply>());
    run_facility_command(*app, listeners, FacilityCall{facility, command, std::move(args), label, label},
                         *replies.back());
    // Enforces the contract that every command answers its reply once, whether it resolves or
    // rejects.
    EXPECT_EQ(replies.back()->answers(), 1) << facility << "|" << command;
    return *replies.back();
  }

  std::unique_ptr<FakeApp> app;
  std::shared_ptr<fake::FakeWindow> window;
  EventListeners listeners;
  std::vector<std::unique_ptr<FakeReply>> replies;
};

// Listeners are keyed by web view label: a listen from "main" and one from "reminder" register
// under different labels.
TEST_F(FacilityCommands, ListenAndUnlistenPerWebview) {
  auto& listen = run("event", "listen", Json{{"event", "email-image"}, {"handler", 3}});
  EXPECT_TRUE(listen.resolved());
  // A successful listen resolves with the handler id it was given.
  EXPECT_EQ(listen.value(), Json(3));
  EXPECT_EQ(listeners.listening("email-image"), std::vector<std::string>{"main"});
  run("event", "listen", Json{{"event", "update-status"}, {"handler", 4}}, "reminder");
  EXPECT_EQ(listeners.listening("update-status"), std::vector<std::string>{"reminder"});
  // Unlisten takes the id that listen resolved with (3 here), and it removes main's only listener
  // for the event.
  EXPECT_TRUE(run("event", "unlisten", Json{{"event", "email-image"}, {"eventId", 3}}).resolved());
  EXPECT_TRUE(listeners.listening("email-image").empty());

  // An event name containing a space is rejected.
  auto& bad_name = run("event", "listen", Json{{"event", "a b"}, {"handler", 1}});
  EXPECT_FALSE(bad_name.resolved());
  auto& no_handler = run("event", "listen", Json{{"event", "x"}});
  // The whole rejection text is pinned: the key, the command and the reason.
  EXPECT_EQ(no_handler.value(), Json("invalid args `handler` for command `listen`: command listen missing required key handler"));
  // 1.5 is parsed from JSON so the handler is a real float; a non-integer handler is rejected.
  auto& float_handler = run("event", "listen", Json::parse(R"({"event":"x","handler":1.5})"));
  EXPECT_FALSE(float_handler.resolved());
  EXPECT_FALSE(run("event", "listen", std::nullopt).resolved());
}

TEST_F(FacilityCommands, EmitAndEmitTo) {
  // emit goes to the application-wide emit, which the fake records in emitted().
  EXPECT_TRUE(run("event", "emit", Json{{"event", "tray-settings"}, {"payload", {{"a", 1}}}}).resolved());
  ASSERT_EQ(app->emitted().size(), 1u);
  EXPECT_EQ(app->emitted()[0].event, "tray-settings");
  EXPECT_EQ(app->emitted()[0].payload, (Json{{"a", 1}}));
  EXPECT_TRUE(run("event", "emit", Json{{"event", "ping"}}).resolved());
  // A missing payload is emitted as JSON null.
  EXPECT_EQ(app->emitted()[1].payload, Json(nullptr));

  auto reminder = app->fake_window("reminder");
  // Not listening: nothing is delivered.
  EXPECT_TRUE(run("event", "emit_to", Json{{"target", "reminder"}, {"event", "card"}, {"payload", 1}}).resolved());
  // emit_to does nothing for a web view that has no listener for the event, yet the reply still
  // resolves.
  EXPECT_TRUE(reminder->scripts.empty());
  listeners.listen("reminder", "card", 9);
  // The target may be an object; only its `label` is used, and the extra `kind` key does not cause
  // a rejection.
  EXPECT_TRUE(run("event", "emit_to", Json{{"target", {{"kind", "WebviewWindow"}, {"label", "reminder"}}},
                                          {"event", "card"}, {"payload", 2}})
                  .resolved());
  ASSERT_EQ(reminder->scripts.size(), 1u);
  // Delivery is an event_dispatch_script evaluated in the target window only; main receives
  // nothing.
  EXPECT_EQ(reminder->scripts[0], event_dispatch_script("card", Json(2)));
  EXPECT_TRUE(window->scripts.empty());
}

TEST_F(FacilityCommands, WindowCommandsActOnTheCallingWindow) {
  EXPECT_TRUE(run("window", "minimize").resolved());
  EXPECT_TRUE(run("window", "toggle_maximize").resolved());
  EXPECT_EQ(run("window", "is_maximized").value(), Json(true));
  // internal_toggle_maximize records as "toggle_maximize", so the two toggles leave the window
  // un-maximized again.
  EXPECT_TRUE(run("window", "internal_toggle_maximize").resolved());
  EXPECT_EQ(run("window", "is_maximized").value(), Json(false));
  EXPECT_EQ(run("window", "is_visible").value(), Json(true));
  EXPECT_TRUE(run("window", "start_dragging").resolved());
  EXPECT_TRUE(run("window", "start_resize_dragging", Json{{"value", "SouthEast"}}).resolved());
  // The `label` argument is ignored: the close goes to main as request_close, not destroy.
  EXPECT_TRUE(run("window", "close", Json{{"label", "reminder"}}).resolved());
  EXPECT_TRUE(run("window", "set_theme", Json{{"value", "dark"}}).resolved());
  // A null theme reaches the window as nullopt, which the fake records as "set_theme:system".
  EXPECT_TRUE(run("window", "set_theme", Json{{"value", nullptr}}).resolved());
  // The badge count goes to the application rather than the window, so it does not appear in the
  // calls list below.
  EXPECT_EQ(run("window", "set_badge_count", Json{{"value", 3}}).value(), Json(nullptr));
  EXPECT_EQ(window->calls,
            (std::vector<std::string>{"minimize", "toggle_maximize", "toggle_maximize", "start_dragging",
                                      "start_resize_dragging:" + std::to_string(static_cast<int>(ResizeDirection::SouthEast)),
                                      "request_close", "set_theme:dark", "set_theme:system"}));
  EXPECT_TRUE(app->fake_window("reminder")->calls.empty());

  EXPECT_FALSE(run("window", "start_resize_dragging", Json{{"value", "Up"}}).resolved());
  EXPECT_FALSE(run("window", "start_resize_dragging").resolved());
  EXPECT_FALSE(run("window", "set_theme", Json{{"value", "blue"}}).resolved());
  // Marking an operation as failing makes the window return "minimize failed", and the command
  // rejects with that text.
  window->failing.insert("minimize");
  EXPECT_EQ(run("window", "minimize").value(), Json("minimize failed"));
  // A calling label with no window rejects with a not-found message.
  EXPECT_EQ(run("window", "minimize", Json::object(), "gone").value(), Json("window `gone` not found"));
  // A window command the platform does not carry out rejects with the shared unsupported text.
  EXPECT_EQ(run("window", "scale_factor").value(), Json("unsupported on this platform"));
}

TEST_F(FacilityCommands, TheBadgeCountGoesToTheApplicationIconAndNullHidesIt) {
  EXPECT_TRUE(run("window", "set_badge_count", Json{{"value", 12}}).resolved());
  EXPECT_TRUE(run("window", "set_badge_count", Json{{"value", 0}}).resolved());
  EXPECT_TRUE(run("window", "set_badge_count", Json{{"value", nullptr}}).resolved());
  EXPECT_TRUE(run("window", "set_badge_count").resolved());
  // 0 and null reach the application as different values; both an explicit null and a missing
  // value become nullopt.
  EXPECT_EQ(app->badge_counts, (std::vector<std::optional<int64_t>>{12, 0, std::nullopt, std::nullopt}));
  // A negative, fractional, string or boolean count is rejected before reaching the application,
  // so badge_counts stays at 4.
  for (const Json& wrong : {Json(-1), Json(2.5), Json("4"), Json(true)}) {
    auto& reply = run("window", "set_badge_count", Json{{"value", wrong}});
    EXPECT_FALSE(reply.resolved()) << wrong.dump();
    // rfind with position 0 is a prefix check on the rejection text.
    EXPECT_EQ(reply.value().get<std::string>().rfind("invalid args `value` for command `set_badge_count`", 0), 0u)
        << reply.value().dump();
  }
  EXPECT_EQ(app->badge_counts.size(), 4u);
}

TEST_F(FacilityCommands, AppIdentity) {
  EXPECT_EQ(run("app", "version").value(), Json("0.5.0"));
  EXPECT_EQ(run("app", "name").value(), Json("Quillpost"));
  EXPECT_EQ(run("app", "identifier").value(), Json("com.ormundhale.quillpost"));
  EXPECT_EQ(run("app", "exit").value(), Json("unsupported on this platform"));
  // The unsupported exit must not have set an exit code as a side effect.
  EXPECT_FALSE(app->exit_code());
}

TEST_F(FacilityCommands, Dialogs) {
  SaveDialogOptions seen;
  // Captures the parsed options so the test can check the key mapping, for example defaultPath to
  // default_path.
  app->save_dialog_answer = [&](const SaveDialogOptions& o) -> Result<std::optional<std::string>> {
    seen = o;
    return std::optional<std::string>("/home/u/invite.ics");
  };
  auto& saved = run("dialog", "save", Json{{"options", {{"title", "Save"}, {"defaultPath", "invite.ics"}}}});
  EXPECT_EQ(saved.value(), Json("/home/u/invite.ics"));
  EXPECT_EQ(seen.title, "Save");
  EXPECT_EQ(seen.default_path, "invite.ics");
  app->save_dialog_answer = [](const SaveDialogOptions&) -> Result<std::optional<std::string>> {
    return std::optional<std::string>();
  };
  // An empty optional from the dialog resolves as null, as do omitted options.
  EXPECT_EQ(run("dialog", "save").value(), Json(nullptr));
  // A non-string title is rejected.
  EXPECT_FALSE(run("dialog", "save", Json{{"options", {{"title", 5}}}}).resolved());
  EXPECT_EQ(run("dialog", "message", Json{{"message", "Done"}, {"title", "Quillpost"}, {"kind", "warning"}}).value(),
            Json(true));
  EXPECT_FALSE(run("dialog", "message", Json{{"title", "no message"}}).resolved());
  // A kind outside info, warning and error is rejected.
  EXPECT_FALSE(run("dialog", "message", Json{{"message", "x"}, {"kind", "fatal"}}).resolved());
}

TEST_F(FacilityCommands, Notifications) {
  // Permission queries answer with fixed values and need no application call.
  EXPECT_EQ(run("notification", "is_permission_granted").value(), Json(true));
  EXPECT_EQ(run("notification", "request_permission").value(), Json("granted"));
  EXPECT_TRUE(run("notification", "notify", Json{{"options", {{"title", "New mail"}, {"body", "From Ann"}}}}).resolved());
  ASSERT_EQ(app->notifications.size(), 1u);
  EXPECT_EQ(app->notifications[0].title, "New mail");
  EXPECT_EQ(app->notifications[0].body, "From Ann");
  // A missing title, or missing options altogether, is rejected without notifying, so the list
  // keeps its one entry.
  EXPECT_FALSE(run("notification", "notify", Json{{"options", {{"body", "no title"}}}}).resolved());
  EXPECT_FALSE(run("notification", "notify").resolved());
  EXPECT_EQ(app->notifications.size(), 1u);
}

TEST_F(FacilityCommands, Autostart) {
  EXPECT_EQ(run("autostart", "is_enabled").value(), Json(false));
  EXPECT_TRUE(run("autostart", "enable").resolved());
  EXPECT_EQ(run("autostart", "is_enabled").value(), Json(true));
  EXPECT_TRUE(run("autostart", "disable").resolved());
  EXPECT_FALSE(app->autostart_on);
  // Setting autostart_error makes every fake autostart call fail; the command rejects with that
  // text unchanged.
  app->autostart_error = "Read-only file system (os error 30)";
  EXPECT_EQ(run("autostart", "enable").value(), Json("Read-only file system (os error 30)"));
}

TEST(FacilityAvailability, BuiltInAlwaysOthersWhenRegistered) {
  // The built-in facilities are available even with nothing registered.
  for (const char* f : {"app", "event", "image", "menu", "path", "resources", "tray", "webview", "window"})
    EXPECT_TRUE(facility_available(f, {})) << f;
  EXPECT_FALSE(facility_available("dialog", {}));
  EXPECT_TRUE(facility_available("dialog", {Facility::Dialog}));
  // A registration can enable a facility under another name, for example ProcessLaunch enabling
  // "shell".
  EXPECT_TRUE(facility_available("shell", {Facility::ProcessLaunch}));
  EXPECT_TRUE(facility_available("updater", {Facility::Updater}));
  EXPECT_FALSE(facility_available("log", {Facility::Dialog, Facility::Notification, Facility::Autostart}));
  // Registering Plugin does not make a named plugin's facility available.
  EXPECT_FALSE(facility_available("email-links", {Facility::Plugin}));
  // Names are case-sensitive: "Window" is not "window".
  EXPECT_FALSE(facility_available("Window", {}));
}

}  // namespace
}  // namespace qp::platform
