/*
 * Small WebKitGTK and libsoup helpers for the web window: response headers with a content type,
 * script evaluation that discards its outcome, refusal of new web views, and the URI rules that
 * decide whether a navigation is judged at navigation, response or commit.
 */
#include "platform/gtk/webkit_workarounds.h"

#include "config/app_description.h"

namespace qp::platform::gtk {

SoupMessageHeaders* response_headers_with_content_type(const std::string& mime) {
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", mime.c_str());
  return headers;
}

// The callback frees the result and the error, so a failing script leaves nothing behind and
// reports nothing.
void evaluate_script_quietly(WebKitWebView* view, const std::string& script) {
  webkit_web_view_evaluate_javascript(
      view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer) {
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value) g_object_unref(value);
        if (error) g_error_free(error);
      },
      nullptr);
}

void refuse_new_web_views(WebKitWebView* view) {
  // The "create" handler returns null, so no new web view is ever made.
  g_signal_connect(view, "create",
                   G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* { return nullptr; }),
                   nullptr);
}

// about: and own-origin addresses pass at the navigation stage.
bool decided_at_response(const std::string& uri) {
  const std::string own = std::string(config::kOwnScheme) + "://" + config::kOwnHost + "/";
  return uri.rfind("about:", 0) == 0 || uri.rfind(own, 0) == 0;
}

std::string main_frame_response_uri(WebKitResponsePolicyDecision* decision) {
  if (!webkit_response_policy_decision_is_main_frame_main_resource(decision)) return {};
  const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision));
  return uri ? uri : "";
}

// Only about: addresses are judged when they commit.
bool decided_at_commit(const std::string& uri) { return uri.rfind("about:", 0) == 0; }

void fix_size_of_unresizable_window(GtkWidget* child, int width, int height) {
  gtk_widget_set_size_request(child, width, height);
}

}  // namespace qp::platform::gtk
