// Which web view listens to which shell event. The page registers a listener
// through the bridge ("plugin:event|listen"); emitting an event reaches only
// the web views that listen to it. Plain code shared by every backend.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace qp::platform {

class EventListeners {
 public:
  // Any thread.
  void listen(const std::string& webview_label, const std::string& event, long long handler_id) {
    std::lock_guard lock(mutex_);
    by_webview_[webview_label][event].insert(handler_id);
  }
  void unlisten(const std::string& webview_label, const std::string& event, long long handler_id) {
    std::lock_guard lock(mutex_);
    auto w = by_webview_.find(webview_label);
    if (w == by_webview_.end()) return;
    auto e = w->second.find(event);
    if (e == w->second.end()) return;
    e->second.erase(handler_id);
    if (e->second.empty()) w->second.erase(e);
  }
  // A new page in the web view starts with no listeners.
  void forget_webview(const std::string& webview_label) {
    std::lock_guard lock(mutex_);
    by_webview_.erase(webview_label);
  }
  // The labels of the web views that listen to `event`, in label order.
  std::vector<std::string> listening(const std::string& event) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [label, events] : by_webview_)
      if (events.count(event)) out.push_back(label);
    return out;
  }

 private:
  mutable std::mutex mutex_;
  // webview label -> event -> handler ids; guarded by mutex_
  std::map<std::string, std::map<std::string, std::set<long long>>> by_webview_;
};

}  // namespace qp::platform
