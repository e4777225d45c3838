// Launching a child with piped standard streams and an event stream of its
// output and termination.
#pragma once

#include "platform/platform.h"

namespace qp::platform::posix {

// Starts `spec.program` (an absolute path; never looked up through PATH, never
// through a shell) with its arguments and the added environment. Standard
// input, output and error are pipes. Output arrives line by line on the event
// stream; termination is reported after both output pipes are drained.
// Fails with "<system message> (os error N)". Any thread.
Result<LaunchedChild> launch_process(const LaunchSpec& spec);

// Starts `spec.program` (an absolute path) to live on by itself: standard
// streams on /dev/null, no blocked and no ignored signals, no other
// descriptor of this process, a new session. A thread of its own reaps it.
// Fails with "<system message> (os error N)". Any thread.
Status launch_detached(const LaunchSpec& spec);

}  // namespace qp::platform::posix
