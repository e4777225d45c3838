#include "platform/gtk/desktop_notifications.h"

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace qp::platform::gtk {
namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DesktopNotifierTest, WithoutASessionBusItFailsAtOnceWithAText) {
  ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
  ScopedEnv runtime("XDG_RUNTIME_DIR", std::filesystem::temp_directory_path().c_str());
  DesktopNotifier notifier("Quillpost");
  auto status = notifier.show({"New mail", "From someone"});
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "no notification service");
}

TEST(DesktopNotifierTest, AnUnreachableServiceNeverHoldsUpTheCaller) {
  // The bus address leads nowhere: the worker's attempt fails, the caller never waits for it.
  ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quillpost-test-bus");
  {
    DesktopNotifier notifier("Quillpost");
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(notifier.show({"Reminder", "Standup"}).ok());
  }  // destruction does not wait for the worker either
}

}  // namespace
}  // namespace qp::platform::gtk
