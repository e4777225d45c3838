/*
 * Sends notifications from one detached worker thread that the first successful show starts. show
 * and the worker share Queue through a shared_ptr, so the queue outlives a destroyed notifier for
 * as long as the worker runs. The worker initialises libnotify on a private main context, sends
 * each queued notification in order, drains that context, and ends once the destructor sets
 * stopping.
 */
#include "platform/gtk/desktop_notifications.h"

#include <libnotify/notify.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/gtk/session_bus.h"

namespace qp::platform::gtk {

struct DesktopNotifier::Queue {
  std::string app_name;
  std::mutex mutex;  // guards the fields below
  std::condition_variable ready;
  std::deque<Notification> pending;
  bool stopping = false;
  bool started = false;
};

namespace {

void send(const Notification& n) {
  NotifyNotification* notification = notify_notification_new(n.title.c_str(), n.body.c_str(), nullptr);
  GError* error = nullptr;
  notify_notification_show(notification, &error);
  if (error) g_error_free(error);
  g_object_unref(notification);
}

void work(std::shared_ptr<DesktopNotifier::Queue> q) {
  // libnotify's proxy delivers its signals to the thread-default context of
  // the thread that made it: keep them here, away from the GTK thread.
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  // If notify_init fails, notifications are still taken from the queue but are dropped unsent.
  bool initialised = notify_init(q->app_name.c_str());
  for (;;) {
    Notification n;
    {
      std::unique_lock lock(q->mutex);
      q->ready.wait(lock, [&] { return q->stopping || !q->pending.empty(); });
      // stopping is checked first: notifications still queued at destruction are never sent.
      if (q->stopping) break;
      n = std::move(q->pending.front());
      q->pending.pop_front();
    }
    if (initialised) send(n);
    // Runs the private context's ready events without blocking, so the proxy's replies and signals
    // are handled between sends.
    while (g_main_context_iteration(context, FALSE)) {
    }
  }
  if (initialised) notify_uninit();
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
}

}  // namespace

DesktopNotifier::DesktopNotifier(std::string app_name) : queue_(std::make_shared<Queue>()) {
  queue_->app_name = std::move(app_name);
}

// The destructor only signals the worker and never joins it.
DesktopNotifier::~DesktopNotifier() {
  std::lock_guard lock(queue_->mutex);
  queue_->stopping = true;
  queue_->ready.notify_all();
}

Status DesktopNotifier::show(const Notification& n) {
  // The bus check comes before the worker starts, so without a session bus no thread is ever made.
  if (!session_bus_reachable()) return fail("no notification service");
  std::lock_guard lock(queue_->mutex);
  if (!queue_->started) {
    // started is set under the mutex, so concurrent first calls still start exactly one worker.
    std::thread(work, queue_).detach();
    queue_->started = true;
  }
  queue_->pending.push_back(n);
  queue_->ready.notify_one();
  return {};
}

}  // namespace qp::platform::gtk
