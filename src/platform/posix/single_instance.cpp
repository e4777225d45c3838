/*
 * Lets only one process at a time own an identifier, and lets later starts forward their arguments
 * and working directory to that process. claim_single_instance loops over these steps. Whoever
 * wins a non-blocking flock on <id>.lock removes any leftover <id>.sock, binds and listens on it,
 * and gets an InstanceLock that owns both descriptors. A loser connects to the socket, sends a
 * length-prefixed HandOver and waits for a one-byte acknowledgement, retrying every 50 ms while
 * nobody listens, until the deadline. The winner must call serve to start its accept thread;
 * release stops that thread through a pipe, then removes the socket and frees the lock.
 */
#include "platform/posix/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/os_error.h"

namespace qp::platform::posix {

namespace fs = std::filesystem;

namespace {

// The one byte the running instance sends back after it has decoded a hand-over; the later start
// treats any other byte, or none, as a failure.
constexpr char kAcknowledgement = 'k';
// Upper bound of 1 MiB on the body length the server accepts. It is checked before the buffer is
// allocated, so a bad length prefix cannot make it reserve up to 4 GiB.
constexpr uint32_t kMaxMessage = 1u << 20;
// How long the server lets one peer take for each receive or send. Connections are served one at a
// time, so a stalled peer holds up the ones behind it.
constexpr std::chrono::seconds kPeerTimeout{5};

// Owns one file descriptor and closes it on destruction unless release() hands it on; a negative
// value means none.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Loops until every byte is out and restarts after signal interruptions. MSG_NOSIGNAL turns a
// closed peer into an EPIPE failure instead of a SIGPIPE that would end the process.
bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Reads exactly size bytes, looping over short reads. A peer that closes early (recv returns 0),
// an error or a SO_RCVTIMEO timeout gives false.
bool receive_all(int fd, char* out, size_t size) {
  while (size > 0) {
    ssize_t n = ::recv(fd, out, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Appends v as four bytes, most significant first: 258 becomes 00 00 01 02.
void put_u32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xff));
}

// Reads a big-endian u32 from the front of in and consumes those four bytes. Returns nullopt and
// leaves in untouched when fewer than four remain.
std::optional<uint32_t> take_u32(std::string_view& in) {
  if (in.size() < 4) return std::nullopt;
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(in[i]);
  in.remove_prefix(4);
  return v;
}

// Reads a u32 length, then that many bytes. It fails when the length exceeds what is left, so a
// truncated field never reads past the view.
std::optional<std::string> take_text(std::string_view& in) {
  auto size = take_u32(in);
  if (!size || *size > in.size()) return std::nullopt;
  std::string text(in.substr(0, *size));
  in.remove_prefix(*size);
  return text;
}

// The hand-over travels as bytes, so arguments that are not valid text arrive
// unchanged: u32 count, then each argument and the directory as u32 length + bytes.
std::string encode(const HandOver& h) {
  std::string body;
  put_u32(body, static_cast<uint32_t>(h.args.size()));
  for (const auto& a : h.args) {
    put_u32(body, static_cast<uint32_t>(a.size()));
    body += a;
  }
  put_u32(body, static_cast<uint32_t>(h.cwd.size()));
  body += h.cwd;
  std::string message;
  // The outer length lets the receiver size its buffer before reading. For args {"ab"} and cwd
  // "/", the body is 4+4+2+4+1 = 15 bytes, so the message starts 00 00 00 0F.
  put_u32(message, static_cast<uint32_t>(body.size()));
  return message + body;
}

// Parses encode's body without the outer length. It rejects a truncated count, argument or
// directory, and any bytes after the directory. A huge count cannot loop long, because each
// argument needs at least four bytes and the input runs out first.
std::optional<HandOver> decode(std::string_view in) {
  HandOver h;
  auto count = take_u32(in);
  if (!count) return std::nullopt;
  for (uint32_t i = 0; i < *count; ++i) {
    auto arg = take_text(in);
    if (!arg) return std::nullopt;
    h.args.push_back(std::move(*arg));
  }
  auto cwd = take_text(in);
  if (!cwd || !in.empty()) return std::nullopt;
  h.cwd = std::move(*cwd);
  return h;
}

void set_timeouts(int fd, std::chrono::milliseconds timeout) {
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(timeout).count();
  // Splits the limit into whole seconds and leftover microseconds: 1500 ms becomes 1 s and 500000
  // µs. The same value applies to each blocking receive and each blocking send.
  timeval tv{static_cast<time_t>(us / 1000000), static_cast<suseconds_t>(us % 1000000)};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// Asks the kernel for the credentials of the process at the other end of a connected Unix socket
// and compares its uid with this process's real uid. Gives false when the query fails.
bool peer_is_same_user(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

// Copies the path and its terminating NUL into sun_path. Callers must check the length first;
// claim_single_instance does this against sizeof sun_path.
sockaddr_un socket_address(const fs::path& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.native().size() + 1);
  return addr;
}

// Handles the server side of one connection. It checks the peer's user, reads the 4-byte length,
// rejects sizes over kMaxMessage, reads and decodes the body, and only then acknowledges. A later
// start therefore reports success only for a hand-over that decoded.
std::optional<HandOver> receive_hand_over(int fd) {
  set_timeouts(fd, kPeerTimeout);
  if (!peer_is_same_user(fd)) return std::nullopt;
  char size_bytes[4];
  if (!receive_all(fd, size_bytes, 4)) return std::nullopt;
  std::string_view size_view(size_bytes, 4);
  // The dereference cannot fail, because size_view holds exactly four bytes.
  uint32_t size = *take_u32(size_view);
  if (size > kMaxMessage) return std::nullopt;
  std::string body(size, '\0');
  if (!receive_all(fd, body.data(), size)) return std::nullopt;
  auto h = decode(body);
  if (!h) return std::nullopt;
  // If the peer has already gone, this send fails and the hand-over is dropped rather than passed
  // to the callback.
  if (!send_all(fd, std::string_view(&kAcknowledgement, 1))) return std::nullopt;
  return h;
}

enum class Attempt { Done, Retry };

// One try at reaching the running instance. Retry: nobody listens yet (the
// holder may be starting) or the socket is not there yet.
Result<Attempt> try_hand_over(const fs::path& socket_path, const HandOver& mine,
                              std::chrono::steady_clock::time_point deadline) {
  Descriptor s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (s.get() < 0) return fail(os_error_text(errno));
  auto addr = socket_address(socket_path);
  if (::connect(s.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    int e = errno;
    // ENOENT means the socket file is not there yet. ECONNREFUSED means a file exists but nobody
    // listens, either before listen or from a dead instance. EAGAIN and EINTR are transient. Any
    // other error ends the claim.
    if (e == ENOENT || e == ECONNREFUSED || e == EAGAIN || e == EINTR) return Attempt::Retry;
    return fail(os_error_text(e));
  }
  if (!peer_is_same_user(s.get())) return fail("the single-instance socket belongs to another user");
  // Send and acknowledgement wait only for the time left before the claim's deadline, but at least
  // 100 ms. With 30 ms left, or already past the deadline, the timeout is 100 ms.
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  set_timeouts(s.get(), std::max(left, std::chrono::milliseconds(100)));
  char ack = 0;
  // Once connected, a broken or silent exchange fails the claim instead of retrying.
  if (!send_all(s.get(), encode(mine)) || !receive_all(s.get(), &ack, 1) || ack != kAcknowledgement)
    return fail("the running instance did not acknowledge the hand-over");
  return Attempt::Done;
}

// Called only while the flock is held. On success both descriptors move into the InstanceLock; on
// failure the caller's Descriptor still owns the lock and closes it.
Result<std::unique_ptr<InstanceLock>> listen_as_running_instance(const fs::path& socket_path, Descriptor& lock) {
  // A socket left by a dead instance would make bind fail; the lock says it is ours now.
  if (::unlink(socket_path.c_str()) != 0 && errno != ENOENT) return fail(os_error_text(errno));
  Descriptor s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (s.get() < 0) return fail(os_error_text(errno));
  auto addr = socket_address(socket_path);
  if (::bind(s.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return fail(os_error_text(errno));
  // Connections made before serve() starts its thread wait in this backlog. That is how a later
  // start can block on its acknowledgement until the running instance serves.
  if (::listen(s.get(), 16) != 0) return fail(os_error_text(errno));
  return std::make_unique<InstanceLock>(socket_path, lock.release(), s.release());
}

}  // namespace

Result<fs::path> single_instance_directory(const char* xdg_runtime_dir, const fs::path& tmp, uid_t uid) {
  if (xdg_runtime_dir && xdg_runtime_dir[0] == '/') return fs::path(xdg_runtime_dir);
  fs::path dir = tmp / ("quillpost-" + std::to_string(uid));
  // EEXIST is accepted so later starts reuse the directory; the checks below decide whether it may
  // be used.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return fail(os_error_text(errno));
  // Someone else may have made the name first in a shared /tmp: accept only our own directory.
  struct stat st {};
  // lstat, not stat, so a symbolic link at this name shows up as a link and fails S_ISDIR rather
  // than being followed.
  if (::lstat(dir.c_str(), &st) != 0) return fail(os_error_text(errno));
  if (!S_ISDIR(st.st_mode) || st.st_uid != uid) return fail(dir.string() + " is not a private directory of this user");
  // Only a directory owned by this user reaches this line, so for example 0755 is narrowed to
  // 0700; a mode that is already 0700 skips the call.
  if ((st.st_mode & 0777) != 0700 && ::chmod(dir.c_str(), 0700) != 0) return fail(os_error_text(errno));
  return dir;
}

Result<fs::path> single_instance_directory() {
  return single_instance_directory(std::getenv("XDG_RUNTIME_DIR"), "/tmp", ::getuid());
}

Result<InstanceClaim> claim_single_instance(const fs::path& directory, const std::string& identifier,
                                            const HandOver& mine, std::chrono::milliseconds answer_timeout) {
  // A slash would put the lock and the socket into another directory.
  if (identifier.empty() || identifier.find('/') != std::string::npos)
    return fail("invalid application identifier for the single-instance claim");
  const fs::path lock_path = directory / (identifier + ".lock");
  const fs::path socket_path = directory / (identifier + ".sock");
  // sun_path must hold the path and its NUL, so a path of exactly sizeof(sun_path) bytes is
  // already too long.
  if (socket_path.native().size() >= sizeof(sockaddr_un::sun_path))
    return fail("the single-instance socket path is too long: " + socket_path.string());

  const auto deadline = std::chrono::steady_clock::now() + answer_timeout;
  for (;;) {
    // The lock file is reopened each round, so each try has its own descriptor. O_NOFOLLOW refuses
    // to open through a symbolic link at the lock's name.
    Descriptor lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (lock.get() < 0) return fail(os_error_text(errno));
    // The flock belongs to this open file description, so it lasts as long as the descriptor that
    // InstanceLock takes over, and it ends when the holding process dies.
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
      auto held = listen_as_running_instance(socket_path, lock);
      if (!held) return fail(held.error());
      return InstanceClaim(std::move(*held));
    }
    // EWOULDBLOCK means another process holds the lock; EINTR is treated the same way and leads to
    // a hand-over try.
    if (errno != EWOULDBLOCK && errno != EINTR) return fail(os_error_text(errno));

    auto attempt = try_hand_over(socket_path, mine, deadline);
    if (!attempt) return fail(attempt.error());
    if (*attempt == Attempt::Done) return InstanceClaim();
    // Checked after each Retry, so a holder that keeps the lock but never listens fails the claim
    // after answer_timeout instead of letting this start run as a second instance.
    if (std::chrono::steady_clock::now() >= deadline) return fail("the running instance does not answer");
    // The holder is starting up or going away: try the lock again shortly.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

InstanceClaim::InstanceClaim() = default;
InstanceClaim::InstanceClaim(std::unique_ptr<InstanceLock> held) : lock(std::move(held)) {}
InstanceClaim::InstanceClaim(InstanceClaim&&) noexcept = default;
InstanceClaim& InstanceClaim::operator=(InstanceClaim&&) noexcept = default;
InstanceClaim::~InstanceClaim() = default;

InstanceLock::InstanceLock(fs::path socket_path, int lock_fd, int listen_fd)
    : socket_path_(std::move(socket_path)), lock_fd_(lock_fd), listen_fd_(listen_fd) {}

InstanceLock::~InstanceLock() { release(); }

void InstanceLock::serve(std::function<void(HandOver)> on_hand_over) {
  std::lock_guard guard(mutex_);
  // A second serve, or a serve after release has closed the listening socket, does nothing.
  if (thread_.joinable() || listen_fd_ < 0) return;
  if (::pipe2(stop_pipe_, O_CLOEXEC) != 0) return;
  on_hand_over_ = std::move(on_hand_over);
  // The callback is stored before the thread starts, so accept_loop reads it without taking the
  // mutex.
  thread_ = std::thread([this] { accept_loop(); });
}

// Runs on the lock's thread; the descriptors stay open until release() has joined it.
void InstanceLock::accept_loop() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Any event on the stop pipe, including an error, ends the loop before another connection is
    // accepted.
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    // Connections are handled one at a time on this thread, and the Descriptor closes each one
    // after its reply.
    Descriptor c(::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC));
    if (c.get() < 0) continue;
    auto h = receive_hand_over(c.get());
    if (h && on_hand_over_) on_hand_over_(std::move(*h));
  }
}

void InstanceLock::release() {
  std::lock_guard guard(mutex_);
  if (thread_.joinable()) {
    // One byte in the pipe wakes poll in accept_loop. The join then waits for the loop to return,
    // including any callback that is still running.
    char stop = 1;
    while (::write(stop_pipe_[1], &stop, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
  }
  for (int& fd : stop_pipe_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  // The socket is closed and removed before the lock is freed. A later start in between gets
  // ENOENT, retries, and then wins the lock.
  if (listen_fd_ >= 0) {
    ::close(listen_fd_);
    listen_fd_ = -1;
    ::unlink(socket_path_.c_str());
  }
  // Closing the only descriptor of the lock file frees the lock; the file itself stays.
  if (lock_fd_ >= 0) {
    ::close(lock_fd_);
    lock_fd_ = -1;
  }
}

}  // namespace qp::platform::posix
