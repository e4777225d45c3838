/*
 * Finds and creates the data directory from the environment, and takes an exclusive flock so only
 * one process uses it.
 */
#include "runtime/data_dir.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace qp::sidecar {

Result<std::string> prepare_data_dir() {
  const char* env = std::getenv("QUILLPOST_DATA_DIR");
  if (!env || !*env) {
    return fail("QUILLPOST_DATA_DIR is not set; it must name the directory for the mail store and runtime.json");
  }
  std::string dir = env;
  std::error_code ec;
  // An existing directory is left with whatever mode it already has. Only a newly made one is set
  // to 0700.
  if (!std::filesystem::is_directory(dir, ec)) {
    std::filesystem::create_directories(dir, ec);
    if (ec) return fail("cannot create " + dir + ": " + ec.message());
    // create_directories may create parents too. Only the leaf directory gets chmod.
    if (::chmod(dir.c_str(), 0700) != 0) return fail("cannot set the mode of " + dir + ": " + std::strerror(errno));
  }
  return dir;
}

Result<DataDirLock> DataDirLock::acquire(const std::string& dir) {
  std::string path = dir + "/sidecar.lock";
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return fail("cannot open " + path + ": " + std::strerror(errno));
  // LOCK_NB makes a held lock fail at once instead of waiting. The lock lasts as long as this
  // descriptor stays open.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // errno is saved because close may overwrite it.
    int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return fail("another quillpost-sidecar is using " + dir);
    return fail("cannot lock " + path + ": " + std::strerror(err));
  }
  return DataDirLock(fd);
}

DataDirLock::~DataDirLock() {
  // A moved-from lock holds -1, so only the last owner closes the descriptor and releases the
  // lock.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace qp::sidecar
