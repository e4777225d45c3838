/*
 * Checks that run_on_thread_with_stack runs its function on another thread with at least the
 * requested stack and returns only afterwards. It also checks that a refused stack size comes back
 * as an os error without anything running.
 */
#include "platform/thread.h"

#include <pthread.h>

#include <thread>

#include <gtest/gtest.h>

namespace qp::platform {
namespace {

constexpr std::size_t kEightMiB = 8 * 1024 * 1024;

TEST(RunOnThreadWithStack, RunsOnAnotherThreadWithTheStackAskedForAndWaits) {
  std::thread::id ran_on;
  std::size_t stack = 0;
  bool finished = false;
  auto status = run_on_thread_with_stack(kEightMiB, [&] {
    ran_on = std::this_thread::get_id();
    pthread_attr_t attr;
    // pthread_getattr_np, a GNU extension, reports the running thread's actual stack size.
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
    ASSERT_EQ(pthread_attr_getstacksize(&attr, &stack), 0);
    pthread_attr_destroy(&attr);
    // Deep enough to overflow a small default stack, well within 8 MiB.
    volatile char deep[6 * 1024 * 1024];
    deep[0] = 1;
    deep[sizeof deep - 1] = 1;
    finished = deep[0] == 1;
  });
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_TRUE(finished) << "the call returned before the thread ended";
  EXPECT_NE(ran_on, std::this_thread::get_id());
  EXPECT_GE(stack, kEightMiB);
}

TEST(RunOnThreadWithStack, AStackTheSystemRefusesIsAnOsErrorAndNothingRuns) {
  bool ran = false;
  // A one-byte stack is below the system minimum, so setting the stack size fails before any
  // thread is created.
  auto status = run_on_thread_with_stack(1, [&] { ran = true; });
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().find(" (os error "), std::string::npos) << status.error();
  EXPECT_EQ(status.error().back(), ')');
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace qp::platform
