#include "platform/gtk/startup_probe.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// Frames the window has drawn so far, and the pixels they covered: a frame
// redraws only what changed, so the pixels say how much each frame cost.
int frames_drawn = 0;
double pixels_drawn = 0;

gboolean on_draw(GtkWidget*, cairo_t* cr, gpointer) {
  ++frames_drawn;
  cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
  if (clip->status == CAIRO_STATUS_SUCCESS)
    for (int i = 0; i < clip->num_rectangles; ++i) pixels_drawn += clip->rectangles[i].width * clip->rectangles[i].height;
  cairo_rectangle_list_destroy(clip);
  return FALSE;
}

// Each page report "<name> <value>" also says how many frames the window had
// drawn by then, as "#drawn@<name> <count>", and their pixels, as
// "#pixels@<name> <count>".
void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  char* text = jsc_value_to_string(value);
  report(text);
  const std::string name(text, std::strcspn(text, " "));
  report(("#drawn@" + name + " " + std::to_string(frames_drawn)).c_str());
  report(("#pixels@" + name + " " + std::to_string(static_cast<long long>(pixels_drawn))).c_str());
  g_free(text);
}

bool probing() {
  static const bool on = [] {
    const char* path = std::getenv("QUILLPOST_BENCH_PROBE");
    return path && path[0];
  }();
  return on;
}

}  // namespace

void startup_mark(const char* step) {
  if (!probing()) return;
  char line[128];
  std::snprintf(line, sizeof line, "shell %s %.1f", step, now_ms());
  report(line);
}

namespace {

// Runs before main, once every library is loaded and relocated: what the
// trace shows before it is the dynamic loader's work.
[[maybe_unused]] const bool libraries_loaded_marked = (startup_mark("libraries loaded"), true);

}  // namespace

void attach_startup_probe(GtkWidget* window, WebKitUserContentManager* content) {
  if (!probing()) return;
  std::ifstream in(std::getenv("QUILLPOST_BENCH_PROBE"), std::ios::binary);
  std::string script(std::istreambuf_iterator<char>(in), {});
  if (!in.good() && !in.eof()) script.clear();
  if (script.empty()) {
    report("error the probe script could not be read");
    return;
  }
  g_signal_connect(window, "map-event", G_CALLBACK(on_first_map), nullptr);
  g_signal_connect(window, "draw", G_CALLBACK(on_draw), nullptr);
  g_signal_connect(content, "script-message-received::bench", G_CALLBACK(on_message), nullptr);
  webkit_user_content_manager_register_script_message_handler(content, kHandler);
  WebKitUserScript* user_script = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, user_script);
  webkit_user_script_unref(user_script);
}

}  // namespace qp::platform::gtk
