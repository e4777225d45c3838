// Desktop notifications through libnotify, sent from a worker thread so a
// missing or slow notification service never holds up the GTK thread.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace qp::platform::gtk {

class DesktopNotifier {
 public:
  explicit DesktopNotifier(std::string app_name);
  // Leaves a worker that is still waiting for the service to end on its own.
  ~DesktopNotifier();
  DesktopNotifier(const DesktopNotifier&) = delete;
  DesktopNotifier& operator=(const DesktopNotifier&) = delete;

  // Queues the notification and returns at once. Fails with "no notification
  // service" when there is no session bus to reach one; a failure of the
  // service itself happens later on the worker and is dropped. Any thread.
  Status show(const Notification& n);

  struct Queue;  // shared with the worker, which may outlive the notifier

 private:
  std::shared_ptr<Queue> queue_;
};

}  // namespace qp::platform::gtk
