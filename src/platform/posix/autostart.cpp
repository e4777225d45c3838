/*
 * Manages the per-user XDG autostart entry. Every XdgAutostart call resolves the entry's path
 * afresh: XDG_CONFIG_HOME, else HOME, else the password database. enable builds the entry text,
 * quotes the executable and its arguments for the Exec key, creates missing directories as private
 * and writes the file atomically. disable unlinks the entry. enabled reads it back and reports
 * false when it is absent or switched off by Hidden or X-GNOME-Autostart-enabled.
 */
#include "platform/posix/autostart.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/os_error.h"
#include "platform/posix/atomic_file.h"

namespace qp::platform::posix {

namespace {

// Lookup order: an absolute XDG_CONFIG_HOME, then a non-empty HOME, then the user's home in the
// password database; each of the last two gets ".config" appended.
Result<std::filesystem::path> config_home() {
  // A relative XDG_CONFIG_HOME is invalid and must be ignored.
  if (const char* v = std::getenv("XDG_CONFIG_HOME"); v && *v == '/') return std::filesystem::path(v);
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".config";
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir)
    return std::filesystem::path(pw->pw_dir) / ".config";
  return fail("no home directory to hold the autostart entry");
}

// "Quillpost" → "quillpost"; anything but [a-z0-9._-] becomes '-'.
std::string file_stem(const std::string& name) {
  std::string stem;
  for (unsigned char c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    stem += plain ? static_cast<char>(c) : '-';
  }
  // A leading dot would hide the file, and an empty stem would leave only ".desktop". So ""
  // becomes "app", ".x" becomes "app.x", and "Quill Post" becomes "quill-post".
  if (stem.empty() || stem[0] == '.') stem.insert(0, "app");
  return stem;
}

Result<std::filesystem::path> resolve_entry_path(const std::string& name) {
  auto base = config_home();
  if (!base) return fail(base.error());
  return *base / "autostart" / desktop_file_name(name);
}

// Creates every missing directory of `dir` with mode 0700; existing ones are left as they are.
Status make_private_dirs(const std::filesystem::path& dir) {
  // Builds the path one component at a time and stats each; only missing ones are created. A
  // non-directory in the way fails with ENOTDIR's text. EEXIST is tolerated when the directory
  // appears between the stat and the mkdir.
  std::filesystem::path partial;
  for (const auto& part : dir) {
    partial /= part;
    struct stat st{};
    if (::stat(partial.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return fail(os_error_text(ENOTDIR));
      continue;
    }
    if (errno != ENOENT) return fail(os_error_text(errno));
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return fail(os_error_text(errno));
  }
  return {};
}

// strchr also matches the string's terminating NUL, so '\0' counts as reserved too.
bool is_reserved(char c) { return std::strchr(" \t\n\"'\\><~|&;$*?#()`", c) != nullptr; }

// One argument of the Exec key: quoted when it holds a reserved character
// (with ", `, $ and \ escaped inside the quotes), and '%' doubled so that it is
// never read as a field code.
std::string exec_argument(const std::string& arg) {
  // An empty argument is quoted so that it stays an argument (""). "a b$" becomes "a b\$" in
  // quotes, and "50%" becomes 50%% unquoted.
  bool quote = arg.empty();
  for (char c : arg) quote = quote || is_reserved(c);
  std::string out;
  if (quote) out += '"';
  for (char c : arg) {
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    out += c;
    if (c == '%') out += '%';
  }
  if (quote) out += '"';
  return out;
}

// The general escapes of a string value, applied after the Exec quoting.
std::string escape_value(const std::string& value) {
  // A second layer over the Exec quoting: a backslash the quoting added is doubled again, so the
  // reader must undo this layer first.
  std::string out;
  for (char c : value) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::string entry_text(const std::string& name, const std::filesystem::path& exe, const std::vector<std::string>& args) {
  std::string exec = exec_argument(exe.string());
  for (const auto& a : args) exec += " " + exec_argument(a);
  std::string text = "[Desktop Entry]\n";
  text += "Type=Application\n";
  text += "Name=" + escape_value(name) + "\n";
  text += "Exec=" + escape_value(exec) + "\n";
  text += "X-GNOME-Autostart-enabled=true\n";
  return text;
}

// Trailing trimming also drops '\r', so a line ending in CRLF compares equal to one ending in LF.
std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// Whether the desktop (or the user through it) switched the entry off.
bool switched_off(std::istream& in) {
  // Only keys inside the [Desktop Entry] group count; any later group header ends it, and keys
  // elsewhere are skipped.
  bool in_entry = false;
  std::string line;
  while (std::getline(in, line)) {
    line = trim(line);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      in_entry = line == "[Desktop Entry]";
      continue;
    }
    if (!in_entry) continue;
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = trim(line.substr(0, eq));
    std::string value = trim(line.substr(eq + 1));
    // Values are compared exactly, so "True" or "False" does not switch the entry off; either key
    // alone is enough.
    if (key == "Hidden" && value == "true") return true;
    if (key == "X-GNOME-Autostart-enabled" && value == "false") return true;
  }
  return false;
}

}  // namespace

std::string desktop_file_name(const std::string& product_name) { return file_stem(product_name) + ".desktop"; }

XdgAutostart::XdgAutostart(std::string name, std::filesystem::path exe, std::vector<std::string> args)
    : name_(std::move(name)), exe_(std::move(exe)), args_(std::move(args)) {}

// An empty path when no configuration home can be found.
std::filesystem::path XdgAutostart::entry_path() const {
  auto path = resolve_entry_path(name_);
  return path ? *path : std::filesystem::path();
}

Status XdgAutostart::enable() const {
  auto path = resolve_entry_path(name_);
  if (!path) return fail(path.error());
  if (auto s = make_private_dirs(path->parent_path()); !s) return s;
  return write_file_atomically(*path, entry_text(name_, exe_, args_));
}

Status XdgAutostart::disable() const {
  auto path = resolve_entry_path(name_);
  if (!path) return fail(path.error());
  // ENOENT counts as success, so disabling an entry that is already gone succeeds.
  if (::unlink(path->c_str()) != 0 && errno != ENOENT) return fail(os_error_text(errno));
  return {};
}

Result<bool> XdgAutostart::enabled() const {
  auto path = resolve_entry_path(name_);
  if (!path) return fail(path.error());
  int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // ENOTDIR means a non-directory stands in the path, which counts as no entry.
    if (errno == ENOENT || errno == ENOTDIR) return false;
    return fail(os_error_text(errno));
  }
  std::string text;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // errno is saved before close, which may overwrite it.
      int code = errno;
      ::close(fd);
      return fail(os_error_text(code));
    }
    if (n == 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  std::istringstream in(text);
  // An existing file without either switching key counts as enabled, even when it is empty.
  return !switched_off(in);
}

}  // namespace qp::platform::posix
