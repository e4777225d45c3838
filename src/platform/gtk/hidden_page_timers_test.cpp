/*
 * Checks that fresh WebKit settings throttle hidden pages, and that
 * keep_timers_running_when_hidden finds that feature and turns it off.
 */
#include "platform/gtk/hidden_page_timers.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qp::platform::gtk {
namespace {

// Reads the feature by the same identifier; a WebKit without it gives false.
bool throttled(WebKitSettings* settings) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  bool on = false;
  for (gsize i = 0; i < webkit_feature_list_get_length(features); i++) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (std::strcmp(webkit_feature_get_identifier(feature), "HiddenPageDOMTimerThrottling") == 0)
      on = webkit_settings_get_feature_enabled(settings, feature);
  }
  webkit_feature_list_unref(features);
  return on;
}

TEST(HiddenPageTimers, AHiddenPageKeepsItsTimersAtPace) {
  WebKitSettings* settings = webkit_settings_new();
  // ASSERT ends the test here when the default is already off, since the checks below would then
  // prove nothing.
  ASSERT_TRUE(throttled(settings)) << "WebKit's default throttles hidden pages";
  EXPECT_TRUE(keep_timers_running_when_hidden(settings));
  EXPECT_FALSE(throttled(settings));
  g_object_unref(settings);
}

}  // namespace
}  // namespace qp::platform::gtk
