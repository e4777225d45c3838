/*
 * Tests the login-item commands against a scripted fake, then against the real XDG autostart entry
 * in a temporary config home. In the fake, enable, disable and the state read can each fail on
 * their own, and the reported state can differ from the one requested. The tests check that the
 * answer is the state read back, that a failed switch skips the read, and that a refresh rewrites
 * the entry only when it reads as on.
 */
#include "shell/login_item.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"
#include "platform/posix/autostart.h"

namespace qp::shell {
namespace {

namespace fs = std::filesystem;
using platform::fake::FakeApp;

// The facility as a test wants it: each operation can fail on its own, and
// the reported state can differ from the one last asked for.
class ScriptedAutostartApp : public FakeApp {
 public:
  // Every call is counted; `reported` turns true only when no enable error is scripted.
  Status autostart_enable() override {
    ++enable_calls;
    if (!enable_error.empty()) return fail(enable_error);
    reported = true;
    return {};
  }
  Status autostart_disable() override {
    ++disable_calls;
    if (!disable_error.empty()) return fail(disable_error);
    // A successful disable leaves the state that stays_on_after_disable dictates, which models an
    // entry that survives removal.
    reported = stays_on_after_disable;
    return {};
  }
  Result<bool> autostart_enabled() override {
    ++enabled_calls;
    if (!enabled_error.empty()) return fail(enabled_error);
    return reported;
  }
  bool reported = false;
  bool stays_on_after_disable = false;
  // An empty string means the operation succeeds; any other text fails it with that text.
  std::string enable_error, disable_error, enabled_error;
  int enable_calls = 0, disable_calls = 0, enabled_calls = 0;
};

// The answer follows the facility's read, not the request: the last call asks for off and gets
// true.
TEST(SetLoginItem, AnswersTheStateTheFacilityReports) {
  ScriptedAutostartApp app;
  auto on = set_login_item(app, true);
  ASSERT_TRUE(on.ok());
  EXPECT_TRUE(*on);
  EXPECT_EQ(app.enable_calls, 1);
  auto off = set_login_item(app, false);
  ASSERT_TRUE(off.ok());
  EXPECT_FALSE(*off);
  EXPECT_EQ(app.disable_calls, 1);

  // An entry the user's rights cannot remove stays on, and the answer says so.
  app.reported = true;
  app.stays_on_after_disable = true;
  auto still = set_login_item(app, false);
  ASSERT_TRUE(still.ok());
  EXPECT_TRUE(*still);
}

// enabled_calls staying 0 proves that set_login_item returns the switch error before reading the
// state.
TEST(SetLoginItem, FailureToSwitchIsReturnedWithoutReadingTheState) {
  for (bool on : {true, false}) {
    ScriptedAutostartApp app;
    (on ? app.enable_error : app.disable_error) = "Permission denied (os error 13)";
    auto result = set_login_item(app, on);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Permission denied (os error 13)");
    EXPECT_EQ(app.enabled_calls, 0);
  }
}

TEST(SetLoginItem, FailureToReadTheStateAfterwardsIsReturned) {
  ScriptedAutostartApp app;
  app.enabled_error = "Input/output error (os error 5)";
  auto result = set_login_item(app, true);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Input/output error (os error 5)");
}

TEST(LoginItemEnabled, ReportsStateOrError) {
  ScriptedAutostartApp app;
  app.reported = true;
  ASSERT_TRUE(login_item_enabled(app).ok());
  EXPECT_TRUE(*login_item_enabled(app));
  app.enabled_error = "Is a directory (os error 21)";
  auto failed = login_item_enabled(app);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "Is a directory (os error 21)");
}

// The refresh enables only when the read says on; when off it makes no call at all.
TEST(RefreshLoginItem, EnablesAgainOnlyWhenOn) {
  ScriptedAutostartApp off;
  refresh_login_item(off);
  EXPECT_EQ(off.enable_calls, 0);

  ScriptedAutostartApp on;
  on.reported = true;
  refresh_login_item(on);
  EXPECT_EQ(on.enable_calls, 1);
}

// Neither a failed read nor a failed enable reaches the caller. An unreadable state leads to no
// enable attempt.
TEST(RefreshLoginItem, IgnoresEveryFailure) {
  ScriptedAutostartApp unreadable;
  unreadable.enabled_error = "Input/output error (os error 5)";
  refresh_login_item(unreadable);
  EXPECT_EQ(unreadable.enable_calls, 0);

  ScriptedAutostartApp unwritable;
  unwritable.reported = true;
  unwritable.enable_error = "Read-only file system (os error 30)";
  refresh_login_item(unwritable);
  EXPECT_EQ(unwritable.enable_calls, 1);
}

// The commands over the real XDG entry, with the program's path taken at each
// operation as a start would take it.
class XdgAutostartApp : public FakeApp {
 public:
  Status autostart_enable() override { return facility().enable(); }
  Status autostart_disable() override { return facility().disable(); }
  Result<bool> autostart_enabled() override { return facility().enabled(); }

 private:
  // The facility is built anew for each call from the current `exe`, so changing `exe` between
  // calls acts like a program moved before the next start.
  platform::posix::XdgAutostart facility() const { return {"Quillpost", exe, {"--hidden"}}; }
};

class LoginItemOnXdg : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "qp-login-item-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place and creates a unique directory; XDG_CONFIG_HOME then
    // points the entry beneath it.
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    root_ = templ;
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path entry() const { return root_ / "config" / "autostart" / "quillpost.desktop"; }
  // Gives the first line starting with "Exec=", or an empty string when there is no such line or
  // no file.
  std::string exec_line() const {
    std::ifstream in(entry());
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("Exec=", 0) == 0) return line;
    return {};
  }
  fs::path root_;
};

// Refresh rewrites the Exec line to the new path while the item is on. Once it is switched off, a
// refresh does not recreate the entry.
TEST_F(LoginItemOnXdg, MovedProgramIsRewrittenOnlyWhenOn) {
  XdgAutostartApp app;
  app.exe = "/opt/quillpost/quillpost";
  ASSERT_TRUE(*set_login_item(app, true));
  EXPECT_EQ(exec_line(), "Exec=/opt/quillpost/quillpost --hidden");

  app.exe = "/home/me/Apps/quillpost";
  refresh_login_item(app);
  EXPECT_EQ(exec_line(), "Exec=/home/me/Apps/quillpost --hidden");

  ASSERT_FALSE(*set_login_item(app, false));
  EXPECT_FALSE(fs::exists(entry()));
  app.exe = "/elsewhere/quillpost";
  refresh_login_item(app);
  EXPECT_FALSE(fs::exists(entry()));
}

TEST_F(LoginItemOnXdg, SwitchedOffByTheDesktopThenOnAgain) {
  XdgAutostartApp app;
  ASSERT_TRUE(*set_login_item(app, true));
  // Appending Hidden=true makes the read report off while the file still exists. A refresh leaves
  // the entry alone, and switching on again makes the read report on.
  std::ofstream(entry(), std::ios::app) << "Hidden=true\n";
  ASSERT_TRUE(login_item_enabled(app).ok());
  EXPECT_FALSE(*login_item_enabled(app));
  refresh_login_item(app);  // off as far as the desktop is concerned: left alone
  EXPECT_FALSE(*login_item_enabled(app));
  ASSERT_TRUE(*set_login_item(app, true));
  EXPECT_TRUE(*login_item_enabled(app));
}

}  // namespace
}  // namespace qp::shell
