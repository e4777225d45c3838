/*
 * Runs a function to completion on a new pthread with the requested stack size, and blocks the
 * caller until that thread ends.
 */
#include "platform/thread.h"

#include <pthread.h>

#include <cstring>
#include <string>

#include "platform/os_error.h"

namespace qp::platform {

namespace {
void* trampoline(void* arg) {
  (*static_cast<std::function<void()>*>(arg))();
  return nullptr;
}
}  // namespace

Status run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> fn) {
  pthread_attr_t attr;
  if (int rc = pthread_attr_init(&attr)) return fail(os_error_text(rc));
  int rc = pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_t thread{};
  // Passing &fn is sound because the join below waits for the thread before fn goes out of scope.
  if (rc == 0) rc = pthread_create(&thread, &attr, &trampoline, &fn);
  pthread_attr_destroy(&attr);
  if (rc) return fail(os_error_text(rc));
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace qp::platform
