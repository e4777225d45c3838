// Temporary directories and whole-file reads for the presence tests.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qp::presence::testing {

class TempDir {
 public:
  // mkdtemp fills in the XXXXXX in place, so it needs the string's writable buffer.
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "qp-presence-XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
  }
  // The error_code overload keeps cleanup from throwing inside a destructor. Copying is deleted,
  // so the directory is removed only once.
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& p, const std::string& bytes) {
  // The unnamed stream is flushed and closed at the end of the statement, so the bytes are in the
  // file before the next line runs.
  std::ofstream(p, std::ios::binary) << bytes;
}

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// directory_iterator gives no set order, so the tests compare only empty or one-entry lists.
inline std::vector<std::string> names_in(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  return names;
}

}  // namespace qp::presence::testing
