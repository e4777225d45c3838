#include "platform/gtk/script_engine_tuning.h"

#include <cstdlib>

namespace qp::platform::gtk {

const std::vector<std::pair<std::string, std::string>>& script_engine_settings() {
  // The engine's defaults: 500, 100 and 1000.
  static const std::vector<std::pair<std::string, std::string>> settings = {
      {"JSC_thresholdForJITAfterWarmUp", "4000"},
      {"JSC_thresholdForJITSoon", "400"},
      {"JSC_thresholdForOptimizeAfterWarmUp", "20000"},
  };
  return settings;
}

void tune_script_engine() {
  for (const auto& [name, value] : script_engine_settings()) ::setenv(name.c_str(), value.c_str(), /*overwrite=*/0);
}

}  // namespace qp::platform::gtk
