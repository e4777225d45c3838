#include "shell/run.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"

namespace qp::shell {
namespace {

TEST(Run, RegistersFacilitiesInOrder) {
  platform::fake::FakeBuilder builder;
  builder.build_error = "stop here";
  EXPECT_EQ(run(builder, {}), 101);
  EXPECT_EQ(builder.calls, (std::vector<std::string>{"single_instance", "process_launch", "plugin:email-links",
                                                      "dialog", "notification", "updater", "autostart:--hidden",
                                                      "setup", "window_event", "invoke_handler", "build"}));
}

}  // namespace
}  // namespace qp::shell
