// quillpost-sidecar: the stand-in mail engine that the shell starts with
// QUILLPOST_DATA_DIR and that the page reaches over a local WebSocket.
//
// Run by hand: QUILLPOST_DATA_DIR=/tmp/qp quillpost-sidecar --no-stdin-watch
// (without the flag it exits as soon as its standard input ends, which is how
// it follows the shell that started it).
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "engine.h"

int main(int argc, char** argv) {
  // Our output is the shell's sidecar log: one line at a time.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // Everything we create (store, lock, runtime file) is the user's alone.
  ::umask(077);
  std::signal(SIGPIPE, SIG_IGN);
  // Past a file-size limit a write should fail like a full disk, not kill us.
  std::signal(SIGXFSZ, SIG_IGN);

  std::vector<std::string> args(argv + 1, argv + argc);
  auto parsed = qp::sidecar::parse_engine_args(args);
  if (!parsed) {
    std::fprintf(stderr, "quillpost-sidecar: %s\n", parsed.error().c_str());
    return 2;
  }
  return qp::sidecar::run_engine(*parsed);
}
