// The task that follows one launched sidecar: it drains the child's output
// into the log, notes its exit, and starts it again unless it was stopped or
// has failed quickly too often.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "supervisor/task_runtime.h"

namespace qp::supervisor {

// A run that ends within this time of its launch counts as a quick failure.
inline constexpr std::chrono::seconds kQuickExitWindow{60};
// After this many quick failures in a row the sidecar stays down.
inline constexpr uint32_t kQuickFailureLimit = 6;
inline constexpr std::chrono::seconds kRestartDelay{1};

// Whether one launched child is still running: true from its launch until its
// supervision task has seen it end (or its event stream close).
using ChildRunning = std::shared_ptr<std::atomic<bool>>;

// What start_sidecar hands to the task of each new child; the task owns it.
struct SupervisionRecord {
  platform::AppHandle* app = nullptr;  // outlives every task
  std::unique_ptr<platform::ChildEvents> events;
  std::filesystem::path data_dir;
  TaskRuntime::Clock::time_point launched_at;
  uint32_t attempt = 0;  // the quick-failure count of this launch
  ChildRunning running;
  std::shared_ptr<TaskRuntime> runtime;
  uint64_t launch = 0;  // SidecarChild::launch of this task's child
};

// Runs until the child's termination has been handled or its event stream
// ends. Blocks; start it on a task of its own.
void supervise_sidecar(SupervisionRecord record);

// "[shell] sidecar exited (code Some(1), signal None)" and the like, without
// the line end.
std::string exit_line(std::optional<int32_t> code, std::optional<int32_t> signal);

// The quick-failure count of the next launch: 0 after a run of more than
// kQuickExitWindow, else one more than this launch's.
uint32_t next_attempt(uint32_t attempt, TaskRuntime::Clock::duration ran_for);

}  // namespace qp::supervisor
