/*
 * Tests the presence setting against a fake app: the exact text forms of each mode and the order
 * of steps in set_presence. That order is: check the text, build the tray, store the mode, write
 * "shell.json", then show the main window. The tests also check which of these effects each kind
 * of failure leaves behind, and how apply_presence creates the tray.
 */
#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"
#include "presence/presence.h"
#include "presence/test_files.h"

namespace qp::presence {
namespace {

using platform::fake::FakeApp;
using testing::names_in;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Each test gets a fresh data directory and a fake app with a hidden "main" window; the window's
// recorded calls show whether set_presence reached show_main_window.
class SetPresence : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::WindowSpec spec;
    spec.label = "main";
    spec.visible = false;
    window = app.add_window(spec);
  }
  // The state is also registered with the app, because apply_presence looks it up there.
  std::shared_ptr<PresenceState> load() {
    auto state = load_presence(dir.path());
    app.states().manage(state);
    return state;
  }
  TempDir dir;
  FakeApp app;
  std::shared_ptr<platform::fake::FakeWindow> window;
};

TEST(PresenceMode, TextFormsAreExact) {
  EXPECT_STREQ(presence_mode_text(PresenceMode::Dock), "dock");
  EXPECT_STREQ(presence_mode_text(PresenceMode::Menubar), "menubar");
  EXPECT_STREQ(presence_mode_text(PresenceMode::Both), "both");
  // Parsing is exact: a change of case, blanks on either side and the empty text all fail.
  for (const char* text : {"Dock", "BOTH", " both", "both ", "", "menu bar"})
    EXPECT_FALSE(parse_presence_mode(text)) << text;
}

TEST_F(SetPresence, StoresWritesShowsAndAnswers) {
  auto state = load();
  EXPECT_EQ(get_presence(*state), "dock");
  auto answer = set_presence(app, *state, "menubar");
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ(*answer, "menubar");
  EXPECT_EQ(get_presence(*state), "menubar");
  EXPECT_EQ(read_file(dir.path() / "shell.json"), R"({"show":"menubar"})");
  EXPECT_EQ(window->calls, (std::vector<std::string>{"show", "unminimize", "focus"}));
  EXPECT_TRUE(app.fake_tray("main"));
}

// Setting the current mode is not skipped. The file is rewritten without the extra "old" key, and
// the window still gets its three calls.
TEST_F(SetPresence, SameModeStillRewritesTheFileAndShowsTheWindow) {
  write_file(dir.path() / "shell.json", R"({"show":"dock","old":1})");
  auto state = load();
  auto answer = set_presence(app, *state, "dock");
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ(*answer, "dock");
  EXPECT_EQ(read_file(dir.path() / "shell.json"), R"({"show":"dock"})");
  EXPECT_EQ(window->calls.size(), 3u);
}

// A text that is no mode fails before the tray is built, so nothing is created, written or shown.
// The empty text reports as "unknown place: ".
TEST_F(SetPresence, UnknownPlaceChangesNothing) {
  write_file(dir.path() / "shell.json", R"({"show":"both"})");
  auto state = load();
  for (const char* text : {"", "Both", " dock", "tray"}) {
    auto answer = set_presence(app, *state, text);
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), std::string("unknown place: ") + text);
  }
  EXPECT_EQ(get_presence(*state), "both");
  EXPECT_EQ(read_file(dir.path() / "shell.json"), R"({"show":"both"})");
  EXPECT_FALSE(app.fake_tray("main"));
  EXPECT_TRUE(window->calls.empty());
}

// The tray is built before the mode is stored, so its error leaves the mode at dock and no file in
// the directory.
TEST_F(SetPresence, TrayFailureChangesNothing) {
  auto state = load();
  app.create_tray_error = "no tray for you";
  auto answer = set_presence(app, *state, "both");
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "no tray for you");
  EXPECT_EQ(get_presence(*state), "dock");
  EXPECT_TRUE(names_in(dir.path()).empty());
  EXPECT_TRUE(window->calls.empty());
}

// A directory named shell.json makes the write fail. The mode was stored before the write, so it
// stays "both" in memory, and the early return skips showing the window.
TEST_F(SetPresence, FailedWriteKeepsTheModeInMemoryAndTheWindowAsItWas) {
  auto state = load();
  std::filesystem::create_directory(dir.path() / "shell.json");
  auto answer = set_presence(app, *state, "both");
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "Is a directory (os error 21)");
  EXPECT_EQ(get_presence(*state), "both");
  EXPECT_TRUE(window->calls.empty());
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"shell.json"});
}

TEST_F(SetPresence, NextStartReadsWhatWasWritten) {
  auto state = load();
  ASSERT_TRUE(set_presence(app, *state, "both").ok());
  EXPECT_EQ(load_presence(dir.path())->mode, PresenceMode::Both);
}

TEST_F(SetPresence, MissingMainWindowIsNoFailure) {
  app.remove_window("main");
  auto state = load();
  EXPECT_TRUE(set_presence(app, *state, "menubar").ok());
}

// Without a registered PresenceState the call fails, and a tray error is passed on unchanged. Once
// creation succeeds, a second call keeps the same tray.
TEST(ApplyPresence, CreatesTheTrayOnceAndPassesItsErrorOn) {
  FakeApp app;
  EXPECT_FALSE(apply_presence(app).ok());  // nothing registered

  TempDir dir;
  app.states().manage(load_presence(dir.path()));
  app.create_tray_error = "no status notifier";
  auto failed = apply_presence(app);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "no status notifier");

  app.create_tray_error.clear();
  ASSERT_TRUE(apply_presence(app).ok());
  auto tray = app.fake_tray("main");
  ASSERT_TRUE(tray);
  ASSERT_TRUE(apply_presence(app).ok());
  EXPECT_EQ(app.fake_tray("main"), tray);
}

}  // namespace
}  // namespace qp::presence
