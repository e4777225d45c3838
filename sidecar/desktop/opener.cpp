#include "desktop/opener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/os_error.h"

extern char** environ;

namespace qp::sidecar {

// xdg-open and the program it starts may outlive this engine, so they get
// none of its descriptors: not its output pipes to the shell, not its sockets
// (which are not close-on-exec), or the engine's end would go unnoticed.
Status open_with_desktop(const std::string& target) {
  std::string program = "xdg-open";
  std::string argument = target;
  char* argv[] = {program.data(), argument.data(), nullptr};
  posix_spawn_file_actions_t actions;
  int e = posix_spawn_file_actions_init(&actions);
  if (e != 0) return fail(platform::os_error_text(e));
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    const int mode = fd == STDIN_FILENO ? O_RDONLY : O_WRONLY;
    if (e == 0) e = posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", mode, 0);
  }
  if (e == 0) e = posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  pid_t pid = 0;
  if (e == 0) e = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (e != 0) return fail(platform::os_error_text(e));
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

}  // namespace qp::sidecar
