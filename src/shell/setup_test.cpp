/*
 * Tests the start-up sequence: launched_hidden's exact matching, then setup_app against a FakeApp
 * with a temporary data directory, a hidden main window and a pretend sidecar launcher. The cases
 * fix the order of steps: data directory (owner-only, contents kept), tray, sidecar launch, then
 * the window steps. A failure in any of the first three stops everything after it. Window errors,
 * a missing window and start-at-login errors do not fail set-up.
 */
#include "shell/setup.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "presence/presence.h"
#include "shell/test_support.h"
#include "supervisor/sidecar.h"
#include "update/update.h"

namespace qp::shell {
namespace {

namespace fs = std::filesystem;
using platform::fake::FakeApp;
using testing::TempDir;

TEST(LaunchedHidden, MatchesOnlyTheExactArgument) {
  struct Case {
    std::vector<std::string> args;
    bool hidden;
  };
  const Case cases[] = {
      {{"quillpost"}, false},
      {{"quillpost", "--hidden"}, true},
      {{"--hidden"}, true},  // argument 0 counts too
      {{"quillpost", "--verbose", "--hidden"}, true},
      {{"quillpost", "--Hidden"}, false},
      {{"quillpost", "--hidden=1"}, false},
      {{"quillpost", "--hidden "}, false},
      {{"quillpost", "-hidden"}, false},
  };
  // Every case but the first ends with the argument under test, so streaming the last argument
  // names the case that failed.
  for (const auto& c : cases) EXPECT_EQ(launched_hidden(c.args), c.hidden) << c.args.back();
}

class SetupTest : public ::testing::Test {
 protected:
  // Each test gets a fresh data directory inside its TempDir and SidecarState registered up front.
  // It also gets a main window that starts hidden and a launcher that writes runtime.json and
  // returns a child that is already gone.
  SetupTest() {
    app.data_dir = dir.path() / "com.ormundhale.quillpost";
    app.states().manage(std::make_shared<supervisor::SidecarState>());
    main = app.add_window({.label = "main", .visible = false});
    testing::launch_pretend_sidecar(app);
  }
  TempDir dir;
  FakeApp app;
  std::shared_ptr<platform::fake::FakeWindow> main;
};

TEST_F(SetupTest, CreatesTheDataDirectoryOwnerOnlyAndRegistersStates) {
  ASSERT_TRUE(setup_app(app));
  struct stat st {};
  ASSERT_EQ(stat(app.data_dir->c_str(), &st), 0);
  // Only the permission bits are compared: 0700 is read, write and search for the owner and
  // nothing for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(app.states().get<presence::PresenceState>());
  EXPECT_TRUE(app.states().get<update::UpdateState>());
  EXPECT_TRUE(app.states().get<supervisor::SidecarChild>());
  EXPECT_TRUE(app.tray("main"));
  EXPECT_TRUE(main->visible());
}

TEST_F(SetupTest, ExistingDirectoryKeepsItsContents) {
  testing::write_file(*app.data_dir / "mail.db", "keep");
  ASSERT_TRUE(setup_app(app));
  EXPECT_EQ(testing::read_file(*app.data_dir / "mail.db"), "keep");
}

TEST_F(SetupTest, HiddenStartLeavesTheWindowHiddenButUndecorated) {
  app.args_ = {"quillpost", "--hidden"};
  ASSERT_TRUE(setup_app(app));
  EXPECT_FALSE(main->visible());
  // A hidden start still turns decorations off and still launches the sidecar exactly once; only
  // showing the window is skipped.
  EXPECT_FALSE(main->decorated());
  EXPECT_TRUE(app.tray("main"));
  EXPECT_EQ(app.launches().size(), 1u);
}

TEST_F(SetupTest, AFileWhereTheDirectoryShouldBeStopsBeforeTrayAndSidecar) {
  // A plain file at the data directory's path makes the directory step fail, so neither the tray
  // nor a launch happens.
  testing::write_file(*app.data_dir, "not a directory");
  auto status = setup_app(app);
  ASSERT_FALSE(status);
  EXPECT_FALSE(app.tray("main"));
  EXPECT_TRUE(app.launches().empty());
  EXPECT_FALSE(main->visible());
}

TEST_F(SetupTest, TrayFailureStopsStartUp) {
  app.create_tray_error = "no tray";
  auto status = setup_app(app);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "no tray");
  EXPECT_TRUE(app.launches().empty());
  EXPECT_FALSE(main->visible());
}

TEST_F(SetupTest, MissingSidecarStopsStartUpAfterTheTray) {
  // The tray already exists when the launch fails, yet the window stays hidden and keeps its
  // decorations, so both window steps come after the launch.
  app.launcher = nullptr;  // the launch facility cannot find the executable
  auto status = setup_app(app);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "No such file or directory (os error 2)");
  EXPECT_TRUE(app.tray("main"));
  EXPECT_FALSE(main->visible());
  EXPECT_TRUE(main->decorated());
}

TEST_F(SetupTest, WindowErrorsAndAMissingWindowAreIgnored) {
  // The window's show and decorations-off calls fail here, yet set-up succeeds; then a second app
  // with no main window at all also succeeds.
  main->failing = {"show", "decorations:off"};
  EXPECT_TRUE(setup_app(app));
  app.remove_window("main");
  FakeApp other;
  other.data_dir = dir.path() / "other";
  other.states().manage(std::make_shared<supervisor::SidecarState>());
  testing::launch_pretend_sidecar(other);
  EXPECT_TRUE(setup_app(other));
}

TEST_F(SetupTest, StartAtLoginIsRenewedWhenOnAndItsErrorsIgnored) {
  // When start-at-login is on it is enabled again exactly once; with an autostart error, no enable
  // call is made and set-up still succeeds.
  app.autostart_on = true;
  ASSERT_TRUE(setup_app(app));
  EXPECT_EQ(app.autostart_enable_calls, 1);

  FakeApp failing;
  failing.data_dir = dir.path() / "failing";
  failing.states().manage(std::make_shared<supervisor::SidecarState>());
  testing::launch_pretend_sidecar(failing);
  failing.autostart_error = "Permission denied (os error 13)";
  EXPECT_TRUE(setup_app(failing));
  EXPECT_EQ(failing.autostart_enable_calls, 0);
}

TEST_F(SetupTest, StartAtLoginOffWritesNothing) {
  ASSERT_TRUE(setup_app(app));
  EXPECT_EQ(app.autostart_enable_calls, 0);
}

}  // namespace
}  // namespace qp::shell
