#include "platform/gtk/startup_probe.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qp::platform::gtk {

namespace {

bool wanted() {
  const char* v = std::getenv("QUILLPOST_BENCH");
  return v && std::strcmp(v, "1") == 0;
}

void print_now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  std::fprintf(stderr, "quillpost-bench first-paint %lld.%09ld\n", static_cast<long long>(ts.tv_sec), ts.tv_nsec);
  std::fflush(stderr);
}

void after_paint(GdkFrameClock* clock, gpointer) {
  g_signal_handlers_disconnect_by_func(clock, reinterpret_cast<gpointer>(&after_paint), nullptr);
  print_now();
}

void page_rendered(GObject* source, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (value) g_object_unref(value);
  auto* window = static_cast<GtkWidget*>(data);
  GdkFrameClock* clock = gtk_widget_get_frame_clock(window);
  if (error) {
    g_error_free(error);
  } else if (clock) {
    g_signal_connect(clock, "after-paint", G_CALLBACK(after_paint), nullptr);
    gtk_widget_queue_draw(window);
  }
  g_object_unref(window);
}

}  // namespace

void probe_first_paint(GtkWidget* window, WebKitWebView* view) {
  static bool started = false;
  if (started || !wanted() || !window || !gtk_widget_get_mapped(window)) return;
  started = true;
  constexpr const char* kTwoFrames =
      "await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r))); return true;";
  webkit_web_view_call_async_javascript_function(view, kTwoFrames, -1, nullptr, nullptr, nullptr, nullptr,
                                                 &page_rendered, g_object_ref(window));
}

}  // namespace qp::platform::gtk
