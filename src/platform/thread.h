// Threads with a chosen stack size.
#pragma once

#include <cstddef>
#include <functional>

#include "platform/result.h"

namespace qp::platform {

// Runs `fn` on a new thread with a stack of `stack_bytes` and waits for it to
// end. Fails with "<operating system message> (os error N)" when the thread
// cannot be created.
Status run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> fn);

}  // namespace qp::platform
