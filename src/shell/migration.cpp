#include "shell/migration.h"

#include <system_error>

#include "platform/os_error.h"

namespace qp::shell {

namespace fs = std::filesystem;

namespace {
Error io_error(const std::error_code& ec) {
  return fail(platform::os_error_text(ec));
}
}  // namespace

Status copy_dir_recursive(const fs::path& source, const fs::path& target) {
  std::error_code ec;
  fs::create_directories(target, ec);
  if (ec) return io_error(ec);
  fs::directory_iterator it(source, ec);
  if (ec) return io_error(ec);
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return io_error(ec);
    const fs::directory_entry& entry = *it;
    fs::path to = target / entry.path().filename();
    auto link_status = entry.symlink_status(ec);
    if (ec) return io_error(ec);
    if (fs::is_directory(link_status)) {
      if (auto s = copy_dir_recursive(entry.path(), to); !s) return s;
      continue;
    }
    // A plain file copy: follows a link to a file; anything that is not a
    // regular file in the end (a directory link, a FIFO, a device) fails.
    auto status = entry.status(ec);
    if (ec) return io_error(ec);
    if (!fs::is_regular_file(status)) {
      return io_error(std::make_error_code(fs::is_directory(status) ? std::errc::is_a_directory
                                                                     : std::errc::invalid_argument));
    }
    fs::copy_file(entry.path(), to, fs::copy_options::overwrite_existing, ec);
    if (ec) return io_error(ec);
  }
  if (ec) return io_error(ec);
  return {};
}

void migrate_data_dirs(const std::optional<std::string>& home, const std::string& identifier, std::ostream& err) {
  if (!home) return;
  for (const char* sub : {"Library/Application Support", "Library/WebKit"}) {
    fs::path base = fs::path(*home) / sub;
    fs::path source = base / kOldIdentifier;
    fs::path target = base / identifier;
    std::error_code ec;
    if (!fs::is_directory(source, ec)) continue;
    // Only when reading the target's metadata fails (nothing there) is it copied.
    auto target_status = fs::status(target, ec);
    if (!ec && fs::exists(target_status)) continue;
    if (auto s = copy_dir_recursive(source, target); !s) {
      err << "[quillpost] could not copy " << source.string() << ": " << s.error() << "\n";
      err.flush();
      fs::remove_all(target, ec);
    }
  }
}

}  // namespace qp::shell
