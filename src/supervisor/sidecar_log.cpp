/*
 * Appends sidecar output and "[shell]" lines to sidecar.log in the data directory. Each call
 * checks the size, moves an oversized log over sidecar.log.1, then opens, writes and closes the
 * file, so no descriptor is kept between calls.
 */
#include "supervisor/sidecar_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace qp::supervisor {

namespace {

// Writes all of `bytes`; a failure is dropped, as the log is best effort.
void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    // EINTR is retried; any other error or a zero-byte write drops the rest of the bytes.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

void append_sidecar_log(const std::filesystem::path& data_dir, std::string_view chunk) {
  const std::string log = (data_dir / "sidecar.log").string();
  struct stat st {};
  // The test is strictly greater: a log of 1,000,000 bytes is still appended to, while one of
  // 1,000,001 is renamed over any older backup.
  if (::stat(log.c_str(), &st) == 0 && static_cast<std::uintmax_t>(st.st_size) > kSidecarLogLimit)
    (void)std::rename(log.c_str(), (data_dir / "sidecar.log.1").c_str());

  int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  write_all(fd, chunk);
  if (chunk.empty() || chunk.back() != '\n') write_all(fd, "\n");
  ::close(fd);
}

void append_shell_line(const std::filesystem::path& data_dir, std::string_view text) {
  std::string line = "[shell] ";
  line.append(text);
  append_sidecar_log(data_dir, line);
}

}  // namespace qp::supervisor
