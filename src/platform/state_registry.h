// One value per type, shared between the main thread and background work.
#pragma once

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace qp::platform {

class StateRegistry {
 public:
  // Registers `value` under its type. When a value of that type is already
  // registered, the new one is discarded and false is returned. Any thread.
  template <class T>
  bool manage(std::shared_ptr<T> value) {
    std::lock_guard lock(mutex_);
    auto [it, inserted] = values_.try_emplace(std::type_index(typeid(T)), std::move(value));
    (void)it;
    return inserted;
  }

  // The registered value of type T, or null when none is registered. The
  // pointer stays valid for as long as the caller holds it. Any thread.
  template <class T>
  std::shared_ptr<T> get() const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(std::type_index(typeid(T)));
    if (it == values_.end()) return nullptr;
    return std::static_pointer_cast<T>(it->second);
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> values_;  // guarded by mutex_
};

}  // namespace qp::platform
