/*
 * Tests run against the fake builder and fake app. Setting build_error ends run at the build,
 * after every registration, so its calls, state and hooks can be inspected. The prepare hook
 * changes the fake app before setup runs, which drives both the failing and the working start.
 */
#include "shell/run.h"

#include <gtest/gtest.h>

#include "config/app_description.h"
#include "shell/test_support.h"
#include "supervisor/sidecar.h"

namespace qp::shell {
namespace {

using platform::fake::FakeApp;
using platform::fake::FakeBuilder;
using testing::TempDir;

TEST(Run, RegistersFacilitiesStateAndHooksInOrder) {
  FakeBuilder builder;
  builder.build_error = "stop here";
  // The exit code is ignored; only the recorded registrations matter.
  run(builder, {});
  // The build comes last, after every registration.
  EXPECT_EQ(builder.calls, (std::vector<std::string>{"single_instance", "process_launch", "plugin:email-links",
                                                      "dialog", "notification", "updater", "autostart:--hidden",
                                                      "setup", "window_event", "invoke_handler", "build"}));
  auto sidecar = builder.states().get<supervisor::SidecarState>();
  ASSERT_TRUE(sidecar);
  EXPECT_FALSE(sidecar->handshake.has_value());
}

TEST(Run, FailedBuildExitsWith101) {
  FakeBuilder builder;
  builder.build_error = "no display";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run(builder, {}), 101);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("no display"), std::string::npos);
}

TEST(Run, FailedSetupExitsWith101WithoutShowingTheWindow) {
  FakeBuilder builder;
  FakeApp* app = nullptr;
  builder.prepare = [&](FakeApp& a) {
    app = &a;
    // With no data folder, setup_app fails at its first step, so the window is never shown and no
    // tray is created.
    a.data_dir.reset();  // the application data folder cannot be resolved
  };
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run(builder, {}), 101);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("no application data folder"), std::string::npos);
  ASSERT_TRUE(app);
  auto main = app->fake_window("main");
  ASSERT_TRUE(main);
  EXPECT_FALSE(main->visible());
  EXPECT_FALSE(app->tray("main"));
}

TEST(Run, StartsAndShowsTheMainWindowUndecorated) {
  TempDir home;
  FakeBuilder builder;
  FakeApp* app = nullptr;
  builder.prepare = [&](FakeApp& a) {
    app = &a;
    a.data_dir = home.path() / "data" / "com.ormundhale.quillpost";
    // A pretend sidecar lets the sidecar start succeed, so setup reaches the end.
    testing::launch_pretend_sidecar(a);
  };
  EXPECT_EQ(run(builder, {}), 0);
  ASSERT_TRUE(app);
  auto main = app->fake_window("main");
  ASSERT_TRUE(main);
  EXPECT_TRUE(main->visible());
  EXPECT_FALSE(main->decorated());
  // Decorations are turned off before the show, in setup_app's order.
  EXPECT_EQ(main->calls, (std::vector<std::string>{"decorations:off", "show"}));
  EXPECT_TRUE(app->tray("main"));
  // Exactly one process was launched, the sidecar.
  EXPECT_EQ(app->launches().size(), 1u);
}

TEST(Run, SecondInstanceBringsTheMainWindowForward) {
  FakeBuilder builder;
  builder.build_error = "stop here";
  run(builder, {});
  FakeApp app;
  auto main = app.add_window({.label = "main", .visible = false});
  // Calls the second-instance hook that run registered; even with --hidden in the arguments, the
  // main window comes forward.
  builder.single_instance(app, {"quillpost", "--hidden"}, "/tmp");
  EXPECT_EQ(main->calls, (std::vector<std::string>{"show", "unminimize", "focus"}));
}

}  // namespace
}  // namespace qp::shell
