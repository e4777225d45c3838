// Private temporary files for an installer: a fresh directory that only the
// owner can enter, and files in it made exclusively, never through a link.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "platform/result.h"

namespace qp::update {

// A new directory of mode 0700 under `root`; removed with its content when
// the object goes, unless keep() was called.
class PrivateTempDir {
 public:
  static Result<PrivateTempDir> create(const std::filesystem::path& root);
  PrivateTempDir(PrivateTempDir&& other) noexcept;
  PrivateTempDir& operator=(PrivateTempDir&&) = delete;
  ~PrivateTempDir();

  const std::filesystem::path& path() const { return path_; }
  // Leaves the directory in place (a launched installer runs from it).
  void keep() { kept_ = true; }

 private:
  explicit PrivateTempDir(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
  bool kept_ = false;
};

// A file created in a private directory with mode 0700; fails when the name
// exists already. Closed when the object goes.
class PrivateFile {
 public:
  static Result<PrivateFile> create(const PrivateTempDir& dir, const std::string& name);
  PrivateFile(PrivateFile&& other) noexcept;
  PrivateFile& operator=(PrivateFile&&) = delete;
  ~PrivateFile();

  const std::filesystem::path& path() const { return path_; }
  Status write(std::span<const uint8_t> bytes);
  // Flushes and closes; the file is complete only when this succeeded.
  Status close();

 private:
  PrivateFile(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
  std::filesystem::path path_;
  int fd_ = -1;
};

}  // namespace qp::update
