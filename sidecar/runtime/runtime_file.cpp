/*
 * Publishes the handshake JSON by writing it to a temporary file, syncing it, and renaming it over
 * runtime.json.
 */
#include "runtime/runtime_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qp::sidecar {
namespace {

Status system_error(const std::string& what) { return fail(what + ": " + std::strerror(errno)); }

}  // namespace

Status write_runtime_file(const std::string& dir, const nlohmann::json& handshake) {
  std::string final_path = dir + "/runtime.json";
  // The process id keeps two writers from sharing one temporary name.
  std::string temp_path = dir + "/.runtime.json." + std::to_string(::getpid()) + ".tmp";
  ::unlink(temp_path.c_str());
  int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return system_error("cannot create " + temp_path);
  // The mode is set explicitly so a permissive umask cannot widen it.
  bool ok = ::fchmod(fd, 0600) == 0;
  std::string text = handshake.dump() + "\n";
  size_t written = 0;
  while (ok && written < text.size()) {
    ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    // A write interrupted by a signal is retried.
    if (n < 0 && errno == EINTR) continue;
    // A zero-byte write counts as failure so the loop cannot spin forever.
    ok = n > 0;
    if (ok) written += static_cast<size_t>(n);
  }
  // The data is synced before the rename, so a renamed file is never empty on disk.
  ok = ok && ::fsync(fd) == 0;
  // The write or fsync error is kept before close can overwrite errno.
  int saved = errno;
  ::close(fd);
  if (!ok || ::rename(temp_path.c_str(), final_path.c_str()) != 0) {
    // When writing succeeded, the error to report comes from rename.
    if (ok) saved = errno;
    ::unlink(temp_path.c_str());
    errno = saved;
    return system_error("cannot write " + final_path);
  }
  // The rename itself reaches the disk only with the directory's entry.
  int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The directory sync is best effort, and its failure is not reported.
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
  return Status::success();
}

void remove_runtime_file(const std::string& dir) { ::unlink((dir + "/runtime.json").c_str()); }

}  // namespace qp::sidecar
