// The processes this process started, as the kernel knows them: what a fresh
// start of the program in place (exec) must not carry over as zombies.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <vector>

namespace qp::platform::posix {

// This process's children, running or ended and not yet reaped. Any thread.
std::vector<pid_t> child_processes();

// Ends every child and reaps it: children that end within `grace` of the
// call are only reaped, the others get SIGTERM, and those still there
// `grace` later SIGKILL. Returns when none is left (or, should one not go
// even then, after a few seconds more). Any thread; children that another
// thread reaps meanwhile simply drop out of the list.
void end_child_processes(std::chrono::milliseconds grace);

}  // namespace qp::platform::posix
