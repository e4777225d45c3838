// One running instance per bundle identifier and user: a lock file says who
// runs, a Unix-domain socket beside it carries a later start's arguments and
// working directory to the running instance.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/result.h"

namespace qp::platform::posix {

// What a later start hands over to the running instance.
struct HandOver {
  std::vector<std::string> args;
  std::string cwd;
  bool operator==(const HandOver&) const = default;
};

// The directory that holds the lock and the socket: `xdg_runtime_dir` when it
// is an absolute path, else `tmp`/quillpost-<uid>, created with mode 0700.
// A fallback directory that is a link, not a directory or not the user's own
// is refused; one of the user's own is narrowed to 0700. Any thread.
Result<std::filesystem::path> single_instance_directory(const char* xdg_runtime_dir,
                                                        const std::filesystem::path& tmp, uid_t uid);
// The same for this process: $XDG_RUNTIME_DIR, /tmp and the real user id.
Result<std::filesystem::path> single_instance_directory();

// The running instance's hold on the identifier. Releasing it (or destroying
// it) stops answering, removes the socket and frees the lock.
class InstanceLock {
 public:
  InstanceLock(std::filesystem::path socket_path, int lock_fd, int listen_fd);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Starts answering later starts on a thread of the lock's own, which calls
  // `on_hand_over` after it has acknowledged each one. Call at most once.
  void serve(std::function<void(HandOver)> on_hand_over);
  // Idempotent. Any thread but the one that runs `on_hand_over`.
  void release();

 private:
  void accept_loop();

  std::filesystem::path socket_path_;
  std::mutex mutex_;  // guards the descriptors and the thread below
  int lock_fd_;
  int listen_fd_;
  int stop_pipe_[2] = {-1, -1};
  std::thread thread_;
  std::function<void(HandOver)> on_hand_over_;  // set once before the thread starts
};

struct InstanceClaim {
  InstanceClaim();
  explicit InstanceClaim(std::unique_ptr<InstanceLock> held);
  InstanceClaim(InstanceClaim&&) noexcept;
  InstanceClaim& operator=(InstanceClaim&&) noexcept;
  ~InstanceClaim();  // out of line: GCC 12 misreads an inlined one inside Result

  // The hold of the running instance; null when this start handed over.
  std::unique_ptr<InstanceLock> lock;
  bool handed_over() const { return !lock; }
};

// Claims the single instance of `identifier` in `directory`. When another
// instance holds it, sends `mine` there and returns after the running
// instance acknowledged it (a handed-over claim). A lock file left by a
// dead instance and its stale socket do not block the claim. Fails when the
// running instance does not answer within `answer_timeout`, or on a system
// error ("<message> (os error N)"). Any thread.
Result<InstanceClaim> claim_single_instance(const std::filesystem::path& directory, const std::string& identifier,
                                            const HandOver& mine,
                                            std::chrono::milliseconds answer_timeout = std::chrono::seconds(5));

}  // namespace qp::platform::posix
