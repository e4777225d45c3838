// Turning the sidecar's "runtime.json" into the kept handshake.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "supervisor/sidecar.h"
#include "supervisor/supervision.h"
#include "supervisor/task_runtime.h"

namespace qp::supervisor {

inline constexpr int kRuntimeFileTries = 200;
inline constexpr std::chrono::milliseconds kRuntimeFileInterval{150};
// Polling interval once the quick tries are used up, while the child still runs.
inline constexpr std::chrono::seconds kRuntimeFileSlowInterval{1};

// The file's whole content as one JSON value (white space around it allowed),
// or nullopt when it is missing or unreadable, or the strict JSON reader
// refuses it (not exactly one JSON value, a key given twice, …).
std::optional<nlohmann::ordered_json> read_runtime_file(const std::filesystem::path& path);

// Reads `path` up to kRuntimeFileTries times, kRuntimeFileInterval apart (the
// first at once), then once every kRuntimeFileSlowInterval for as long as
// `running` holds; stores the first value that reads in `state` and ends.
// Blocks; start it on a thread of its own. Reports nothing.
void watch_runtime_file(std::shared_ptr<SidecarState> state, std::filesystem::path path, ChildRunning running,
                        std::shared_ptr<TaskRuntime> runtime);

}  // namespace qp::supervisor
