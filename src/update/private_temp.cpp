/*
 * Creates the private directory and installer file with POSIX calls. mkdtemp picks a fresh name,
 * open with O_EXCL and O_NOFOLLOW refuses existing names and links, and chmod or fchmod sets the
 * modes whatever the umask is. A move hands ownership to the new object, so the moved-from one
 * neither removes the directory nor closes the descriptor.
 */
#include "update/private_temp.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "platform/os_error.h"

namespace qp::update {

using platform::os_error_text;

Result<PrivateTempDir> PrivateTempDir::create(const std::filesystem::path& root) {
  std::string pattern = (root / "quillpost-update-XXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // mkdtemp makes the directory with mode 0700.
  if (!mkdtemp(buffer.data())) return fail(os_error_text(errno));
  // The object exists before chmod, so a chmod failure still removes the new directory through the
  // destructor.
  PrivateTempDir dir{std::filesystem::path(buffer.data())};
  if (::chmod(buffer.data(), 0700) != 0) return fail(os_error_text(errno));
  return dir;
}

PrivateTempDir::PrivateTempDir(PrivateTempDir&& other) noexcept : path_(std::move(other.path_)), kept_(other.kept_) {
  // Marking the source as kept stops the moved-from object from deleting the directory the new one
  // now owns.
  other.kept_ = true;
}

PrivateTempDir::~PrivateTempDir() {
  if (kept_ || path_.empty()) return;
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

Result<PrivateFile> PrivateFile::create(const PrivateTempDir& dir, const std::string& name) {
  auto path = dir.path() / name;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
  if (fd < 0) return fail(os_error_text(errno));
  // The mode must not depend on the umask: the installer is started from here.
  if (::fchmod(fd, 0700) != 0) {
    int err = errno;
    ::close(fd);
    return fail(os_error_text(err));
  }
  return PrivateFile(std::move(path), fd);
}

PrivateFile::PrivateFile(PrivateFile&& other) noexcept : path_(std::move(other.path_)), fd_(other.fd_) {
  // The source's -1 keeps its destructor from closing the descriptor.
  other.fd_ = -1;
}

PrivateFile::~PrivateFile() {
  if (fd_ >= 0) ::close(fd_);
}

Status PrivateFile::write(std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    // write may take fewer bytes than asked, so the loop continues with the remainder; EINTR
    // retries the call.
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

Status PrivateFile::close() {
  if (fd_ < 0) return {};
  int fd = fd_;
  // fd_ is cleared first, so neither a second close() nor the destructor touches the descriptor
  // again, even after a failure.
  fd_ = -1;
  // fsync before close: a successful close() means the bytes were flushed to storage.
  if (::fsync(fd) != 0) {
    int err = errno;
    ::close(fd);
    return fail(os_error_text(err));
  }
  if (::close(fd) != 0) return fail(os_error_text(errno));
  return {};
}

}  // namespace qp::update
