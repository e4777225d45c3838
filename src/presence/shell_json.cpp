/*
 * Reads and writes "shell.json", which holds only the presence mode. Any failure while reading
 * falls back to dock, and writing replaces the whole file with one compact object.
 */
#include "presence/shell_json.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "platform/posix/atomic_file.h"
#include "platform/strict_json.h"

namespace qp::presence {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> read_whole_file(const fs::path& file) {
  std::error_code ec;
  // The error_code overload keeps a missing path or a permission error from throwing; a directory
  // or any other non-regular file also gives nullopt.
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  try {
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // bad() marks a read that stopped on an I/O error, not at the end of the file.
    if (in.bad()) return std::nullopt;
    return text;
  } catch (const std::exception&) {
    return std::nullopt;  // a read error
  }
}

}  // namespace

PresenceMode read_shell_settings(const fs::path& file) {
  auto text = read_whole_file(file);
  if (!text) return PresenceMode::Dock;
  auto value = platform::read_json(*text);
  if (!value || !value->is_object()) return PresenceMode::Dock;
  auto show = value->find("show");
  if (show == value->end() || !show->is_string()) return PresenceMode::Dock;
  // A show text that is not exactly one of the three forms also falls back to dock.
  return parse_presence_mode(show->get_ref<const std::string&>()).value_or(PresenceMode::Dock);
}

std::string shell_settings_text(PresenceMode mode) {
  return nlohmann::json{{"show", presence_mode_text(mode)}}.dump();
}

Status write_shell_settings(const fs::path& file, PresenceMode mode) {
  return platform::posix::write_file_atomically(file, shell_settings_text(mode));
}

}  // namespace qp::presence
