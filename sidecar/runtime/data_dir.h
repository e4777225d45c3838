// The data directory the shell hands over in QUILLPOST_DATA_DIR, and the lock
// that keeps a second sidecar off it.
#pragma once

#include <string>

#include "platform/result.h"

namespace qp::sidecar {

// The directory named by QUILLPOST_DATA_DIR, created (mode 0700) when missing.
// Fails when the variable is unset or empty, or the directory cannot be made.
Result<std::string> prepare_data_dir();

// An exclusive lock on "<dir>/sidecar.lock", held until destruction.
class DataDirLock {
 public:
  // Fails with "another quillpost-sidecar is using <dir>" when the lock is held
  // elsewhere, or with the system's message.
  static Result<DataDirLock> acquire(const std::string& dir);
  DataDirLock(DataDirLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  DataDirLock& operator=(DataDirLock&&) = delete;
  ~DataDirLock();

 private:
  explicit DataDirLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace qp::sidecar
