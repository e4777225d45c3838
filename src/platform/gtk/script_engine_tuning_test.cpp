#include "platform/gtk/script_engine_tuning.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace qp::platform::gtk {
namespace {

TEST(ScriptEngineTuning, SetsEachSettingButKeepsOnesTheEnvironmentNames) {
  const auto& settings = script_engine_settings();
  ASSERT_GE(settings.size(), 2u);
  for (const auto& [name, value] : settings) ::unsetenv(name.c_str());
  const std::string own = settings.front().first;
  ::setenv(own.c_str(), "123", 1);

  tune_script_engine();

  EXPECT_STREQ(std::getenv(own.c_str()), "123");
  for (size_t i = 1; i < settings.size(); ++i)
    EXPECT_STREQ(std::getenv(settings[i].first.c_str()), settings[i].second.c_str()) << settings[i].first;
  for (const auto& [name, value] : settings) ::unsetenv(name.c_str());
}

}  // namespace
}  // namespace qp::platform::gtk
