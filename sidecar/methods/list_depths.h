// How deep each thread list reaches: what the page asked for last, raised by
// paging. Kept in memory because reading a list must never need a write (a
// full disk would otherwise stop the inbox from listing) and because the page
// starts every list afresh after a restart anyway.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace qp::sidecar {

class ListDepths {
 public:
  // The depth of `list`, or `fallback` when it was never set. Any thread.
  int64_t get(const std::string& list, int64_t fallback) const {
    std::lock_guard lock(mutex_);
    auto it = depths_.find(list);
    return it == depths_.end() ? fallback : it->second;
  }
  void set(const std::string& list, int64_t depth) {
    std::lock_guard lock(mutex_);
    depths_[list] = depth;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, int64_t> depths_;  // guarded by mutex_
};

}  // namespace qp::sidecar
