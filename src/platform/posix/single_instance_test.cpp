/*
 * Tests the single-instance claim in a fresh mkdtemp directory for each test, removed in TearDown.
 * Each claim is made inside the test process: the first claim is served through a helper that
 * turns the first delivered hand-over into a future, and a second claim on the same identifier
 * plays the later start. Other tests fake a dead instance's files, hold the lock by hand, or call
 * single_instance_directory with explicit runtime, tmp and uid values.
 */
#include "platform/posix/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <future>
#include <mutex>

#include <gtest/gtest.h>

namespace qp::platform::posix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kId = "com.example.single";

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the trailing XXXXXX in place, so the string's own buffer is passed.
    std::string templ = (fs::temp_directory_path() / "qp-single-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir = templ;
  }
  void TearDown() override { fs::remove_all(dir); }

  // Serves `lock` and hands each arrival to the returned future (first one only).
  std::future<HandOver> serve(InstanceLock& lock) {
    // The promise and the once_flag are shared because the callback outlives this function and
    // runs on the lock's thread. call_once keeps a second arrival from calling set_value twice,
    // which would throw.
    auto promise = std::make_shared<std::promise<HandOver>>();
    auto future = promise->get_future();
    auto first = std::make_shared<std::once_flag>();
    lock.serve([promise, first](HandOver h) { std::call_once(*first, [&] { promise->set_value(std::move(h)); }); });
    return future;
  }

  fs::path dir;
};

TEST_F(SingleInstanceTest, LaterStartHandsItsArgumentsAndDirectoryToTheRunningOne) {
  auto first = claim_single_instance(dir, kId, {});
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_FALSE(first->handed_over());
  auto arrived = serve(*first->lock);

  // Bytes that are not text and empty arguments arrive unchanged.
  HandOver mine{{"/opt/quillpost/quillpost", "--hidden", "", "caf\xc3", "a b"}, "/home/someone/work dir"};
  auto second = claim_single_instance(dir, kId, mine);
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_TRUE(second->handed_over());

  // The bounded wait keeps a lost hand-over from hanging the test.
  ASSERT_EQ(arrived.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(arrived.get(), mine);
}

TEST_F(SingleInstanceTest, HandOverWaitsUntilTheRunningInstanceServes) {
  auto first = claim_single_instance(dir, kId, {});
  ASSERT_TRUE(first.ok());
  // The later start connects before the running one answers; it waits for the acknowledgement.
  auto later = std::async(std::launch::async, [&] { return claim_single_instance(dir, kId, {{"x"}, "/"}); });
  // The sleep gives the later start time to connect and wait in the listen backlog before serve
  // starts the accept thread.
  std::this_thread::sleep_for(200ms);
  auto arrived = serve(*first->lock);
  auto second = later.get();
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_TRUE(second->handed_over());
  EXPECT_EQ(arrived.get().args, std::vector<std::string>{"x"});
}

TEST_F(SingleInstanceTest, StaleSocketOfADeadInstanceDoesNotBlockANewStart) {
  // A dead instance left its socket file (nobody listens) and an unlocked lock file.
  fs::path socket_path = dir / (std::string(kId) + ".sock");
  // Binding and then closing leaves a socket file with no listener, as a crashed instance would.
  // The claim must unlink it before its own bind.
  int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, socket_path.c_str());
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(s);
  { std::ofstream(dir / (std::string(kId) + ".lock")) << "old"; }
  ASSERT_TRUE(fs::exists(socket_path));

  auto claim = claim_single_instance(dir, kId, {}, 500ms);
  ASSERT_TRUE(claim.ok()) << claim.error();
  ASSERT_FALSE(claim->handed_over());
  auto arrived = serve(*claim->lock);
  auto later = claim_single_instance(dir, kId, {{"again"}, "/"});
  ASSERT_TRUE(later.ok()) << later.error();
  EXPECT_TRUE(later->handed_over());
  EXPECT_EQ(arrived.get().args, std::vector<std::string>{"again"});
}

TEST_F(SingleInstanceTest, HolderThatNeverAnswersFailsTheClaimInsteadOfStartingTwice) {
  // This descriptor holds the lock but nothing listens, so every connect gets ENOENT and the claim
  // retries until its 300 ms run out.
  int fd = ::open((dir / (std::string(kId) + ".lock")).c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  auto claim = claim_single_instance(dir, kId, {}, 300ms);
  ASSERT_FALSE(claim.ok());
  EXPECT_EQ(claim.error(), "the running instance does not answer");
  ::close(fd);
}

TEST_F(SingleInstanceTest, ReleasedClaimLetsTheNextStartRunAndRemovesTheSocket) {
  auto first = claim_single_instance(dir, kId, {});
  ASSERT_TRUE(first.ok());
  (void)serve(*first->lock);
  first->lock->release();
  EXPECT_FALSE(fs::exists(dir / (std::string(kId) + ".sock")));

  // The lock is free after release, so this claim wins at once instead of waiting out the 500 ms.
  auto next = claim_single_instance(dir, kId, {}, 500ms);
  ASSERT_TRUE(next.ok()) << next.error();
  EXPECT_FALSE(next->handed_over());
}

TEST_F(SingleInstanceTest, OtherIdentifiersAreIndependent) {
  auto a = claim_single_instance(dir, "com.ormundhale.quillpost", {});
  // Different identifiers give different lock and socket names, so both claims win. The 300 ms
  // bound makes a wrongly shared lock fail quickly.
  auto b = claim_single_instance(dir, "com.ormundhale.tallvox", {}, 300ms);
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_FALSE(a->handed_over());
  EXPECT_FALSE(b->handed_over());
}

TEST_F(SingleInstanceTest, SocketPathTooLongIsAnError) {
  // A 120-character directory name alone exceeds sun_path, which holds 108 bytes on Linux.
  fs::path deep = dir / std::string(120, 'd');
  fs::create_directories(deep);
  auto claim = claim_single_instance(deep, kId, {});
  ASSERT_FALSE(claim.ok());
  EXPECT_NE(claim.error().find("too long"), std::string::npos);
}

TEST_F(SingleInstanceTest, DirectoryIsTheRuntimeDirectoryWhenItIsAbsolute) {
  // An absolute value is returned without touching the filesystem, so a path that does not exist
  // here still passes.
  auto d = single_instance_directory("/run/user/1234", dir, 1234);
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(*d, fs::path("/run/user/1234"));
}

TEST_F(SingleInstanceTest, FallbackDirectoryIsCreatedOwnerOnly) {
  // Null, empty and relative values all take the fallback. The directory is removed first so that
  // each round creates it anew.
  for (const char* xdg : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
    fs::remove_all(dir / ("quillpost-" + std::to_string(::getuid())));
    auto d = single_instance_directory(xdg, dir, ::getuid());
    ASSERT_TRUE(d.ok()) << d.error();
    EXPECT_EQ(*d, dir / ("quillpost-" + std::to_string(::getuid())));
    struct stat st {};
    ASSERT_EQ(::lstat(d->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
}

TEST_F(SingleInstanceTest, FallbackDirectoryOfOursIsNarrowedAndALinkIsRefused) {
  fs::path own = dir / ("quillpost-" + std::to_string(::getuid()));
  fs::create_directory(own);
  ::chmod(own.c_str(), 0777);
  auto d = single_instance_directory(nullptr, dir, ::getuid());
  ASSERT_TRUE(d.ok()) << d.error();
  struct stat st {};
  ::lstat(own.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  fs::remove(own);
  fs::create_directory(dir / "elsewhere");
  // A link to a directory of our own is still refused, because lstat sees the link, not its
  // target.
  fs::create_directory_symlink(dir / "elsewhere", own);
  auto linked = single_instance_directory(nullptr, dir, ::getuid());
  ASSERT_FALSE(linked.ok());
  EXPECT_NE(linked.error().find("not a private directory"), std::string::npos);
}

}  // namespace
}  // namespace qp::platform::posix
