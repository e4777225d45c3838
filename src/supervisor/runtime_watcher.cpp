/*
 * Reads the sidecar's runtime file strictly and polls for it until one read succeeds, storing that
 * value as the handshake under SidecarState's lock.
 */
#include "supervisor/runtime_watcher.h"

#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

#include "platform/strict_json.h"

namespace qp::supervisor {

std::optional<nlohmann::ordered_json> read_runtime_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(std::istreambuf_iterator<char>(in), {});
  // A read error partway through yields nullopt instead of parsing a truncated text.
  if (in.bad()) return std::nullopt;
  auto value = platform::read_json(text);
  if (!value) return std::nullopt;
  return std::move(*value);
}

void watch_runtime_file(std::shared_ptr<SidecarState> state, std::filesystem::path path, ChildRunning running,
                        std::shared_ptr<TaskRuntime> runtime) {
  // One attempt: a missing or invalid file counts as not yet written, and a value found overwrites
  // any handshake already kept.
  auto try_once = [&] {
    auto value = read_runtime_file(path);
    if (!value) return false;
    std::lock_guard lock(state->mutex);
    state->handshake = std::move(*value);
    return true;
  };
  for (int i = 0; i < kRuntimeFileTries; ++i) {
    if (try_once()) return;
    runtime->thread_sleep(kRuntimeFileInterval);
  }
  // A slow sidecar is not given up on while it still runs.
  while (running->load()) {
    if (try_once()) return;
    runtime->thread_sleep(kRuntimeFileSlowInterval);
  }
}

}  // namespace qp::supervisor
