// Where the supervisor's background work runs and how it tells time: each
// supervision task and runtime-file watcher on a detached thread of its own,
// timed by the monotonic clock. SidecarChild is made with the runtime its
// children's tasks use.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "platform/platform.h"

namespace qp::supervisor {

class TaskRuntime {
 public:
  using Clock = std::chrono::steady_clock;
  virtual ~TaskRuntime() = default;

  // The monotonic clock. Any thread.
  virtual Clock::time_point now() = 0;
  // A supervision task's wait on the runtime's timer. Called from a task.
  virtual void task_delay(Clock::duration duration) = 0;
  // A plain thread's blocking sleep. Any thread.
  virtual void thread_sleep(Clock::duration duration) = 0;
  // Runs `task` on a new detached thread. Fails with "failed to spawn thread".
  // Any thread.
  virtual Status spawn(std::function<void()> task) = 0;
};

// Real threads, the real clock and real sleeps. The object lives for the
// whole process.
std::shared_ptr<TaskRuntime> system_task_runtime();

}  // namespace qp::supervisor
