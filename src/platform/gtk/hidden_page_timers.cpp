/*
 * Looks up WebKit's hidden-page timer throttling by its feature identifier and disables it in the
 * given settings, reporting whether this WebKit lists it.
 */
#include "platform/gtk/hidden_page_timers.h"

#include <cstring>

namespace qp::platform::gtk {

bool keep_timers_running_when_hidden(WebKitSettings* settings) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  bool found = false;
  for (gsize i = 0; i < webkit_feature_list_get_length(features); i++) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (std::strcmp(webkit_feature_get_identifier(feature), "HiddenPageDOMTimerThrottling") == 0) {
      webkit_settings_set_feature_enabled(settings, feature, FALSE);
      found = true;
    }
  }
  // The list is released whether or not the feature was found.
  webkit_feature_list_unref(features);
  return found;
}

}  // namespace qp::platform::gtk
