/*
 * Answers every request of the program's own scheme from the asset table in the shared
 * description. answer parses the request URI, finishes with a not-found error for anything but the
 * own host, passes the still-encoded path and the description's content security policy to
 * serve_asset, and hands WebKit the response body as a memory stream together with status, MIME
 * type and headers. register_asset_scheme gives WebKit one SchemeData, which WebKit frees through
 * the destroy notify, so the description stays alive while the scheme is registered.
 */
#include "platform/gtk/asset_scheme.h"

#include <string>

#include "config/app_description.h"
#include "config/asset_server.h"
#include "platform/gtk/gobject_ref.h"
#include "platform/gtk/webkit_workarounds.h"

namespace qp::platform::gtk {

namespace {

struct SchemeData {
  std::shared_ptr<const config::AppDescription> description;
};

// Every failure of a request reaches the page as G_IO_ERROR_NOT_FOUND carrying the given text.
void finish_not_found(WebKitURISchemeRequest* request, const char* why) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, why);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void answer(WebKitURISchemeRequest* request, gpointer user_data) {
  const auto& description = *static_cast<SchemeData*>(user_data)->description;

  // With G_URI_FLAGS_ENCODED the components keep their percent-escapes, so serve_asset receives
  // the path exactly as the page wrote it.
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr);
  if (!uri) return finish_not_found(request, "invalid address");
  const char* host = g_uri_get_host(uri);
  // Only "localhost" is the own origin; any other host of the scheme is nobody's.
  if (!host || std::string(host) != config::kOwnHost) {
    g_uri_unref(uri);
    return finish_not_found(request, "unknown host");
  }
  // The path is copied into a std::string before g_uri_unref frees the GUri that owns it.
  std::string path = g_uri_get_path(uri);
  g_uri_unref(uri);

  auto response = config::serve_asset(description.assets, description.content_security_policy.value_or(""), path);

  // The body moves to the heap and its ownership passes to the GBytes, whose free function deletes
  // the string once the last reference to the bytes goes; release() runs only after GBytes holds
  // it, so the body is never copied or freed twice.
  auto body = std::make_unique<std::string>(std::move(response.body));
  const gsize size = body->size();
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), size, [](gpointer p) { delete static_cast<std::string*>(p); }, body.get());
  body.release();
  auto stream = GRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
  // The memory stream keeps its own reference to the bytes, so dropping this one is safe.
  g_bytes_unref(bytes);

  auto scheme_response =
      GRef<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  webkit_uri_scheme_response_set_status(scheme_response.get(), static_cast<guint>(response.status), nullptr);
  webkit_uri_scheme_response_set_content_type(scheme_response.get(), response.mime.c_str());
  SoupMessageHeaders* headers = response_headers_with_content_type(response.mime);
  if (response.content_security_policy)
    soup_message_headers_append(headers, "Content-Security-Policy", response.content_security_policy->c_str());
  webkit_uri_scheme_response_set_http_headers(scheme_response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, scheme_response.get());
}

}  // namespace

// The SchemeData is owned by the registration and is deleted by the destroy notify, never here.
void register_asset_scheme(WebKitWebContext* context, std::shared_ptr<const config::AppDescription> description) {
  auto* data = new SchemeData{std::move(description)};
  webkit_web_context_register_uri_scheme(context, config::kOwnScheme, &answer, data,
                                         [](gpointer p) { delete static_cast<SchemeData*>(p); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Marking the scheme secure and CORS-enabled lets its pages use APIs and requests that WebKit
  // otherwise reserves for secure or HTTP origins.
  webkit_security_manager_register_uri_scheme_as_secure(security, config::kOwnScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, config::kOwnScheme);
}

}  // namespace qp::platform::gtk
