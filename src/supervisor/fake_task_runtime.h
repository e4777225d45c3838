// A task runtime for tests: its clock moves only when the test says so, its
// waits are a thousandth of the real ones and can be intercepted, and the test
// can wait until every task it started has ended.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "supervisor/task_runtime.h"

namespace qp::supervisor::testing {

class FakeTaskRuntime : public TaskRuntime, public std::enable_shared_from_this<FakeTaskRuntime> {
 public:
  Clock::time_point now() override { return start_ + Clock::duration(offset_.load()); }
  void advance(Clock::duration by) { offset_ += by.count(); }

  void task_delay(Clock::duration duration) override {
    if (on_task_delay) on_task_delay(duration);
    std::this_thread::sleep_for(duration / 1000);
  }
  void thread_sleep(Clock::duration duration) override {
    if (on_thread_sleep) on_thread_sleep(duration);
    std::this_thread::sleep_for(duration / 1000);
  }

  Status spawn(std::function<void()> task) override {
    if (fail_spawn) return fail("failed to spawn thread");
    {
      std::lock_guard lock(mutex_);
      ++active_;
    }
    std::thread([self = shared_from_this(), task = std::move(task)] {
      task();
      std::lock_guard lock(self->mutex_);
      --self->active_;
      self->idle_.notify_all();
    }).detach();
    return {};
  }

  // Waits until no spawned task is running; false on time-out.
  bool wait_idle(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, timeout, [&] { return active_ == 0; });
  }

  // Set before any task starts; called on the task's own thread.
  std::function<void(Clock::duration)> on_task_delay;
  std::function<void(Clock::duration)> on_thread_sleep;
  bool fail_spawn = false;

 private:
  const Clock::time_point start_ = Clock::now();
  std::atomic<Clock::rep> offset_{0};
  std::mutex mutex_;
  std::condition_variable idle_;
  int active_ = 0;  // guarded by mutex_
};

}  // namespace qp::supervisor::testing
