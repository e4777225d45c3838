// The one way the program replaces a file it owns (settings, desktop entries):
// all of the new content or none of it, also after a crash or a power loss.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

#include "platform/result.h"

namespace qp::platform::posix {

// Replaces `path` with `bytes`: a new file of mode `mode` beside it, written
// and flushed to the disk, renamed over the old one, then the directory's
// entry flushed too. A reader sees the old content or the new, never a part.
// Fails with the operating system's error text; no temporary file is left
// behind then and the old file is untouched. Any thread.
Status write_file_atomically(const std::filesystem::path& path, std::string_view bytes, mode_t mode = 0600);

}  // namespace qp::platform::posix
