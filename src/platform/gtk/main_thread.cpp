#include "platform/gtk/main_thread.h"

#include <glib.h>

#include <atomic>
#include <thread>

namespace qp::platform::gtk {

namespace {
std::atomic<std::thread::id> g_main_thread{};

gboolean run_once(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}
void free_fn(gpointer data) { delete static_cast<std::function<void()>*>(data); }
}  // namespace

// g_main_context_invoke would run `fn` on the calling thread whenever the loop
// is not running yet (during build and set-up), so a plain idle source is used.
void post_to_main_loop(std::function<void()> fn) {
  g_idle_add_full(G_PRIORITY_DEFAULT, &run_once, new std::function<void()>(std::move(fn)), &free_fn);
}

bool on_main_thread() { return g_main_thread.load() == std::this_thread::get_id(); }
void mark_main_thread() { g_main_thread.store(std::this_thread::get_id()); }

}  // namespace qp::platform::gtk
