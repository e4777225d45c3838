// "sidecar.log" in the application data directory: the sidecar's output and
// the shell's own lines about it, with one backup generation "sidecar.log.1".
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace qp::supervisor {

// A log larger than this is moved to "sidecar.log.1" before the next append.
inline constexpr std::uintmax_t kSidecarLogLimit = 1'000'000;

// Appends `chunk` unchanged, then "\n" unless the chunk already ends with one
// (an empty chunk writes a lone "\n"). Files are created owner-only. Best
// effort: every failure loses the chunk silently. Opens and closes the file
// on every call. Any thread, but one writer at a time.
void append_sidecar_log(const std::filesystem::path& data_dir, std::string_view chunk);

// Appends one line of the shell's own: "[shell] " followed by `text`.
void append_shell_line(const std::filesystem::path& data_dir, std::string_view text);

}  // namespace qp::supervisor
