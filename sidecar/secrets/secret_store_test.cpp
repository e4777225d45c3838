/*
 * Tests the secret stores in three steps: the in-memory store's replace and erase rules, the fall
 * back to memory when no session bus can be found, and, when dbus-daemon and gnome-keyring-daemon
 * are installed, a real keyring on a private bus. Child spawns each daemon in a process group of
 * its own with its output on a pipe. PrivateKeyring's SetUp starts the bus, takes its address from
 * the first output line and exports it, then starts and unlocks the keyring; TearDown stops them
 * in reverse order. open() retries, since the daemon takes its bus name some time after it starts.
 */
#include "secrets/secret_store.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "testing/sidecar_process.h"

// Passed to posix_spawnp so each child inherits the variables the test has just set with setenv,
// such as the bus address and the runtime directory.
extern char** environ;

namespace qp::sidecar {
namespace {

using namespace std::chrono_literals;

TEST(MemorySecretStore, KeepsReplacesAndForgets) {
  MemorySecretStore store;
  EXPECT_EQ(store.kind(), "memory");
  // get gives a Result holding an optional; dereferencing yields the optional, which is empty
  // before any put.
  EXPECT_FALSE(*store.get("password:a@b.co"));
  ASSERT_TRUE(store.put("password:a@b.co", "one").ok());
  ASSERT_TRUE(store.put("password:a@b.co", "two").ok());
  EXPECT_EQ(*store.get("password:a@b.co"), "two");
  ASSERT_TRUE(store.erase("password:a@b.co").ok());
  // Erasing a key that is already gone must succeed too.
  ASSERT_TRUE(store.erase("password:a@b.co").ok());
  EXPECT_FALSE(*store.get("password:a@b.co"));
}

TEST(OpenSecretStore, WithoutASessionBusSecretsStayInMemoryAndOneLineSaysSo) {
  testing::TempDir dir;
  // With no bus address and an empty runtime directory no session bus can be found, so the keyring
  // lookup fails and memory is chosen.
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
  std::vector<std::string> lines;
  auto store = open_secret_store([&](const std::string& line) { lines.push_back(line); });
  EXPECT_EQ(store->kind(), "memory");
  EXPECT_EQ(store->kind_if_known(), "memory") << "known once the first use has waited";
  // Exactly one line, though kind() and kind_if_known() were both called.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("kept in memory"), std::string::npos);
}

// A child process in a process group of its own (so whatever it starts goes
// with it), its standard output on a pipe and, when asked, its input too;
// its standard error goes nowhere, so nothing it starts holds the test's.
struct Child {
  pid_t pid = -1;
  int out = -1;
  int in = -1;

  // On a failed pipe or spawn the Child comes back with pid -1, which callers check.
  static Child start(std::vector<std::string> argv, bool with_stdin) {
    Child c;
    int out_pipe[2], in_pipe[2] = {-1, -1};
    if (pipe(out_pipe) != 0) return c;
    if (with_stdin && pipe(in_pipe) != 0) return c;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
    if (with_stdin) posix_spawn_file_actions_adddup2(&actions, in_pipe[0], STDIN_FILENO);
    else posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Closes every other descriptor in the child, the pipes' own ends included, so only the parent
    // holds the input pipe's write end and closing it gives the child end of file.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A group id of 0 makes the child's pid its group id, so kill(-pid) reaches the child and
    // whatever it starts.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    if (posix_spawnp(&c.pid, args[0], &actions, &attr, args.data(), environ) != 0) c.pid = -1;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    // Without closing the parent's write end, first_line could never see end of file after the
    // child exits.
    close(out_pipe[1]);
    c.out = out_pipe[0];
    if (with_stdin) {
      close(in_pipe[0]);
      c.in = in_pipe[1];
    }
    return c;
  }

  // Reads byte by byte up to a newline, end of file or an error; the newline is dropped, and the
  // line is empty when nothing was written.
  std::string first_line() {
    std::string line;
    char ch;
    while (read(out, &ch, 1) == 1 && ch != '\n') line += ch;
    return line;
  }

  // Closes the pipes, sends SIGTERM to the whole group, reaps the leader, then sends SIGKILL to
  // any member still left. Calling it again does nothing, since pid and descriptors are reset.
  void stop() {
    if (in >= 0) close(in);
    if (out >= 0) close(out);
    if (pid > 0) {
      kill(-pid, SIGTERM);
      waitpid(pid, nullptr, 0);
      kill(-pid, SIGKILL);
    }
    pid = -1;
    in = out = -1;
  }
};

// A keyring daemon of its own on a private session bus, unlocked with a
// throwaway password, as a desktop login would leave it.
class PrivateKeyring : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : {"dbus-daemon", "gnome-keyring-daemon"}) {
      // `command -v` exits non-zero when the program is not on PATH; the test is skipped rather
      // than failed.
      if (std::system((std::string("command -v ") + program + " >/dev/null").c_str()) != 0) {
        GTEST_SKIP() << program << " is not installed (scripts/setup-debian installs it)";
      }
    }
    namespace fs = std::filesystem;
    fs::create_directories(fs::path(dir_.path()) / "run");
    fs::permissions(fs::path(dir_.path()) / "run", fs::perms::owner_all);
    // HOME and XDG_DATA_HOME point into the temporary directory, so the keyring files made here
    // stay out of the user's own.
    setenv("HOME", dir_.path().c_str(), 1);
    setenv("XDG_DATA_HOME", (dir_.path() + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (dir_.path() + "/run").c_str(), 1);
    // A bus that starts no services by itself: the keyring is the one started here.
    std::string config = dir_.path() + "/bus.conf";
    fs::create_directories(fs::path(dir_.path()) / "no-services");
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\""
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">"
                             "<busconfig><type>session</type><listen>unix:tmpdir=" << dir_.path() << "</listen>"
                             "<auth>EXTERNAL</auth><servicedir>" << dir_.path() << "/no-services</servicedir>"
                             "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                             "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>";
    // --print-address=1 writes the bus address to descriptor 1, the pipe, as the first line read
    // below.
    bus_ = Child::start({"dbus-daemon", "--config-file=" + config, "--nofork", "--nopidfile", "--print-address=1"}, false);
    ASSERT_GT(bus_.pid, 0);
    std::string address = bus_.first_line();
    ASSERT_FALSE(address.empty());
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    // --unlock takes the password from standard input, so this child alone gets an input pipe.
    keyring_ = Child::start({"gnome-keyring-daemon", "--unlock", "--components=secrets", "--foreground"}, true);
    ASSERT_GT(keyring_.pid, 0);
    // Writes the four-byte password, then closes the pipe so the daemon sees end of file.
    ASSERT_EQ(write(keyring_.in, "test", 4), 4);
    close(keyring_.in);
    keyring_.in = -1;
  }

  void TearDown() override {
    keyring_.stop();
    bus_.stop();
  }

  // Waits until the daemon has taken its name on the bus and made its keyring.
  std::unique_ptr<SecretStore> open() {
    // Up to 30 seconds of attempts in all, each keyring call given 10 seconds.
    auto deadline = std::chrono::steady_clock::now() + 30s;
    for (;;) {
      auto store = open_keyring_secret_store(10s);
      if (store) return std::move(*store);
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the keyring did not answer: " << store.error();
        return nullptr;
      }
      std::this_thread::sleep_for(100ms);
    }
  }

  testing::TempDir dir_;
  Child bus_, keyring_;
};

// The second put replaces the first; after the store object is dropped, a fresh open_secret_store
// still finds the replaced value, so it lives in the daemon.
TEST_F(PrivateKeyring, SecretsGoToTheDesktopKeyringAndOutliveTheStoreObject) {
  auto store = open();
  ASSERT_TRUE(store);
  EXPECT_EQ(store->kind(), "keyring");
  ASSERT_TRUE(store->put("password:maya@example.org", " with spaces ").ok());
  ASSERT_TRUE(store->put("password:maya@example.org", "replaced").ok());
  store.reset();

  std::vector<std::string> lines;
  auto again = open_secret_store([&](const std::string& line) { lines.push_back(line); });
  EXPECT_EQ(again->kind(), "keyring");
  ASSERT_EQ(lines.size(), 1u);
  auto found = again->get("password:maya@example.org");
  ASSERT_TRUE(found.ok()) << found.error();
  EXPECT_EQ(*found, "replaced");
  EXPECT_FALSE(*again->get("password:someone@else.org"));
  ASSERT_TRUE(again->erase("password:maya@example.org").ok());
  EXPECT_FALSE(*again->get("password:maya@example.org"));
}

}  // namespace
}  // namespace qp::sidecar
