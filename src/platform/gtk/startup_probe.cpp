#include "platform/gtk/startup_probe.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace qp::platform::gtk {

namespace {

constexpr const char* kHandler = "bench";

void report(const char* text) {
  std::fprintf(stderr, "quillpost-bench %s\n", text);
  std::fflush(stderr);
}

// The wall clock, as the page's performance.timeOrigin counts.
double now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

gboolean on_first_map(GtkWidget* window, GdkEvent*, gpointer) {
  char line[64];
  std::snprintf(line, sizeof line, "mapped %.1f", now_ms());
  report(line);
  g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(&on_first_map), nullptr);
  return FALSE;
}

void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  char* text = jsc_value_to_string(value);
  report(text);
  g_free(text);
}

}  // namespace

void attach_startup_probe(GtkWidget* window, WebKitUserContentManager* content) {
  const char* path = std::getenv("QUILLPOST_BENCH_PROBE");
  if (!path || !path[0]) return;
  std::ifstream in(path, std::ios::binary);
  std::string script(std::istreambuf_iterator<char>(in), {});
  if (!in.good() && !in.eof()) script.clear();
  if (script.empty()) {
    report("error the probe script could not be read");
    return;
  }
  g_signal_connect(window, "map-event", G_CALLBACK(on_first_map), nullptr);
  g_signal_connect(content, "script-message-received::bench", G_CALLBACK(on_message), nullptr);
  webkit_user_content_manager_register_script_message_handler(content, kHandler);
  WebKitUserScript* user_script = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, user_script);
  webkit_user_script_unref(user_script);
}

}  // namespace qp::platform::gtk
