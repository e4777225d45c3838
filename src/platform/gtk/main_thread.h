// The one way from any thread to the GTK thread.
#pragma once

#include <functional>

namespace qp::platform::gtk {

// Queues `fn` to run on the thread that runs the default main loop, always
// later (never inside this call), also when called from that thread. Any thread.
void post_to_main_loop(std::function<void()> fn);

// True on the thread that initialised the backend.
bool on_main_thread();
// Records the calling thread as the main thread; called once by the builder.
void mark_main_thread();

}  // namespace qp::platform::gtk
