#include "supervisor/supervision.h"

#include <algorithm>
#include <mutex>

#include "supervisor/sidecar.h"
#include "supervisor/sidecar_log.h"

namespace qp::supervisor {

namespace {

std::string optional_number(std::optional<int32_t> value) {
  return value ? "Some(" + std::to_string(*value) + ")" : "None";
}

// Whether SidecarChild still holds this task's child. A child stored by a
// later start (the update command starting the engine again after a stop)
// belongs to that start, and restarting here would drop it for yet another.
bool own_child_present(const SupervisionRecord& record) {
  auto state = record.app->states().get<SidecarChild>();
  if (!state) return false;
  std::lock_guard lock(state->mutex);
  return state->child != nullptr && state->launch == record.launch;
}

void handle_exit(SupervisionRecord& record, const platform::ChildEvent& ended) {
  append_sidecar_log(record.data_dir, exit_line(ended.code, ended.signal));
  const bool present = own_child_present(record);
  const auto ran_for = std::max(record.runtime->now() - record.launched_at, TaskRuntime::Clock::duration::zero());
  const uint32_t next = next_attempt(record.attempt, ran_for);
  if (!present || next >= kQuickFailureLimit) return;

  record.runtime->task_delay(kRestartDelay);
  // A stop during the delay (an update being installed) must win over the restart.
  if (!own_child_present(record)) return;
  append_shell_line(record.data_dir, "starting the sidecar again");
  if (auto started = start_sidecar(*record.app, next); !started)
    append_shell_line(record.data_dir, "restart failed: " + started.error());
}

}  // namespace

std::string exit_line(std::optional<int32_t> code, std::optional<int32_t> signal) {
  return "[shell] sidecar exited (code " + optional_number(code) + ", signal " + optional_number(signal) + ")";
}

uint32_t next_attempt(uint32_t attempt, TaskRuntime::Clock::duration ran_for) {
  return ran_for > kQuickExitWindow ? 0 : attempt + 1;
}

void supervise_sidecar(SupervisionRecord record) {
  while (auto event = record.events->next()) {
    switch (event->kind) {
      case platform::ChildEvent::Kind::Stdout:
      case platform::ChildEvent::Kind::Stderr:
        append_sidecar_log(record.data_dir, event->bytes);
        break;
      case platform::ChildEvent::Kind::Error:
        break;
      case platform::ChildEvent::Kind::Terminated:
        record.running->store(false);
        handle_exit(record, *event);
        return;
    }
  }
  record.running->store(false);
}

}  // namespace qp::supervisor
