// What the reader's methods do with files: image sources turned into bytes,
// names from mail reduced to a base name, and files written atomically.
#pragma once

#include "secrets/random_hex.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/result.h"
#include "store/database.h"

namespace qp::sidecar {

struct ImageBytes {
  std::string mime_type;  // lower case, e.g. "image/png"
  std::vector<uint8_t> bytes;
};

// The picture at `src`. Only "data:image/…" addresses are read; "http:" and
// "https:" fail with a clear text (this engine has no network); any other
// scheme is refused. Any thread.
Result<ImageBytes> image_from_source(std::string_view src);

// The last path segment of `name` (after any slash or backslash), without
// control characters, surrounding spaces and leading dots, at most 200 bytes;
// `fallback` when nothing is left. Never a path.
std::string safe_base_name(std::string_view name, std::string_view fallback);

// The path a save dialog answered, checked: absolute, with a file name, in an
// existing directory. Fails with the page's error text otherwise.
Result<std::filesystem::path> checked_save_path(std::string_view path);

// Writes `bytes` to a temporary file beside `path`, then renames it over
// `path`, so a reader never sees half a file and a failure leaves no trace.
// The file gets the usual permissions for new files (0666 minus the umask).
Status write_file_atomically(const std::filesystem::path& path, std::span<const uint8_t> bytes);

// The directory (mode 0700, made once per process under the system's
// temporary directory) that opened images are written to.
Result<std::filesystem::path> image_temp_dir();

// Opens a file with the desktop's handler for its type. The default spawns
// xdg-open without a shell and does not wait for it; tests replace it.
using FileOpener = std::function<Status(const std::filesystem::path&)>;
void set_file_opener(FileOpener opener);

// `InvitationInfo` from the columns of a row starting at `at`, in this order:
// invitations.method, uid, title, start_at, end_at, all_day, location,
// meeting_url, organizer_name, organizer_email, attendees, organized_by_me,
// my_response, recurring.
nlohmann::json invitation_json(Statement& row, int at);

// Standard Base64 (with padding) of `bytes`.
std::string base64_encode(std::span<const uint8_t> bytes);

// The bytes of standard Base64 text (white space allowed), or nullopt when the
// text is not Base64.
std::optional<std::vector<uint8_t>> base64_decode(std::string_view text);

}  // namespace qp::sidecar
