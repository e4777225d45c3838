// "shell.json": the presence setting as a file of its own in the data directory.
#pragma once

#include <filesystem>
#include <string>

#include "platform/result.h"
#include "presence/presence.h"

namespace qp::presence {

// The mode stored in the file; "dock" for a missing or unreadable file, text
// that is not one JSON value, or an object without an exact "show" text.
PresenceMode read_shell_settings(const std::filesystem::path& file);
// The file's whole content for `mode`, compact: {"show":"<mode>"}.
std::string shell_settings_text(PresenceMode mode);
// Replaces the file as a whole through a temporary file in the same directory.
// Fails with the operating system's error text; no temporary file is left.
Status write_shell_settings(const std::filesystem::path& file, PresenceMode mode);

}  // namespace qp::presence
