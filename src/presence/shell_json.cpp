#include "presence/shell_json.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <optional>
#include <random>
#include <system_error>

namespace qp::presence {

namespace fs = std::filesystem;

namespace {

std::string os_error_text(int code) {
  return std::generic_category().message(code) + " (os error " + std::to_string(code) + ")";
}

// Closes the temporary file and removes it unless it was renamed into place.
class TempFile {
 public:
  explicit TempFile(fs::path path) : path_(std::move(path)) {}
  ~TempFile() {
    if (file_) std::fclose(file_);
    if (!kept_) {
      std::error_code ec;
      fs::remove(path_, ec);
    }
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // Creates the file, which must not exist yet; 0 or the error number.
  int create() {
    errno = 0;
    file_ = std::fopen(path_.c_str(), "wbx");
    if (file_) return 0;
    kept_ = true;  // not ours: leave whatever is there alone
    return errno ? errno : EIO;
  }
  Status write_and_close(const std::string& bytes) {
    errno = 0;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
    int code = errno;
    errno = 0;
    ok = (std::fclose(file_) == 0) && ok;
    if (!code) code = errno;
    file_ = nullptr;
    if (!ok) return fail(os_error_text(code ? code : EIO));
    return {};
  }
  void keep() { kept_ = true; }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  std::FILE* file_ = nullptr;
  bool kept_ = false;
};

std::string random_suffix() {
  static thread_local std::mt19937_64 gen{std::random_device{}()};
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string s;
  for (int i = 0; i < 12; ++i) s += kDigits[gen() % 36];
  return s;
}

std::optional<std::string> read_whole_file(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  try {
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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
  // Parsing rejects trailing text and strings that are not UTF-8.
  auto value = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (!value.is_object()) return PresenceMode::Dock;
  auto show = value.find("show");
  if (show == value.end() || !show->is_string()) return PresenceMode::Dock;
  return parse_presence_mode(show->get_ref<const std::string&>()).value_or(PresenceMode::Dock);
}

std::string shell_settings_text(PresenceMode mode) {
  return nlohmann::json{{"show", presence_mode_text(mode)}}.dump();
}

Status write_shell_settings(const fs::path& file, PresenceMode mode) {
  const std::string bytes = shell_settings_text(mode);
  const fs::path dir = file.parent_path();
  // A name that another writer is using already: try another one.
  for (int attempt = 0;; ++attempt) {
    TempFile temp(dir / ("." + file.filename().string() + "." + random_suffix() + ".tmp"));
    if (int code = temp.create()) {
      if (code == EEXIST && attempt < 8) continue;
      return fail(os_error_text(code));
    }
    if (auto s = temp.write_and_close(bytes); !s) return s;
    std::error_code ec;
    fs::rename(temp.path(), file, ec);
    if (ec) return fail(os_error_text(ec.value()));
    temp.keep();
    return {};
  }
}

}  // namespace qp::presence
