#include "supervisor/task_runtime.h"

#include <system_error>
#include <thread>

namespace qp::supervisor {

namespace {

class SystemTaskRuntime : public TaskRuntime {
 public:
  Clock::time_point now() override { return Clock::now(); }
  // Every task has a thread of its own, so waiting on the timer is a sleep too.
  void task_delay(Clock::duration duration) override { std::this_thread::sleep_for(duration); }
  void thread_sleep(Clock::duration duration) override { std::this_thread::sleep_for(duration); }
  Status spawn(std::function<void()> task) override {
    try {
      std::thread(std::move(task)).detach();
    } catch (const std::system_error&) {
      return fail("failed to spawn thread");
    }
    return {};
  }
};

}  // namespace

std::shared_ptr<TaskRuntime> system_task_runtime() {
  // Never destroyed: detached tasks may still use it while the process exits.
  static auto* runtime = new std::shared_ptr<TaskRuntime>(std::make_shared<SystemTaskRuntime>());
  return *runtime;
}

}  // namespace qp::supervisor
