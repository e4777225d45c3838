/*
 * Tests update_restart against a fake application that holds a sidecar child whose kill is only
 * recorded, a detached launcher standing in for the installer, and a pending update signed with a
 * minisign key made once per suite. Each test stores a pending package or none, calls
 * update_restart, then checks the installer arguments, the status and emitted events, the log, the
 * restart calls and how many sidecar launches appear once the restart delay has passed. The
 * fixture's destructor sleeps past that delay so the delayed start thread, which holds the app by
 * reference, has finished before the app goes.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <thread>

#include "supervisor/sidecar.h"
#include "update/installer.h"
#include "update/testdata/updater_test_app.h"

namespace qp::update {
namespace {

namespace fs = std::filesystem;
using testing::bytes_of;
using testing::MinisignKey;
using testing::ScratchDir;
using testing::test_description;
using testing::UpdaterTestApp;

// A child process whose kill only sets the flag it was given, so a test can see that
// update_restart stopped the sidecar; the pointed-to bool must outlive the child.
class FakeChild : public platform::ChildProcess {
 public:
  explicit FakeChild(bool* killed) : killed_(killed) {}
  Status kill() override {
    *killed_ = true;
    return {};
  }
  int pid() const override { return 4242; }

 private:
  bool* killed_;
};

// Notes whether the sidecar was already gone when the installer started.
class RestartLauncher {
 public:
  // Holds the same SidecarChild the app manages, so it sees the child slot exactly as stop_sidecar
  // left it.
  explicit RestartLauncher(std::shared_ptr<supervisor::SidecarChild> sidecar) : sidecar_(std::move(sidecar)) {}
  Status launch(const platform::LaunchSpec& spec) {
    calls.push_back(spec);
    std::lock_guard lock(sidecar_->mutex);
    // Read under the child's mutex: true means the slot was already emptied when the installer was
    // launched, the order update_restart must keep.
    sidecar_gone_at_launch = sidecar_->child == nullptr;
    // A non-empty error makes the launch fail with that text, which update_restart then passes to
    // fail_install.
    if (!error.empty()) return fail(error);
    return {};
  }
  std::vector<platform::LaunchSpec> calls;
  bool sidecar_gone_at_launch = false;
  std::string error;

 private:
  std::shared_ptr<supervisor::SidecarChild> sidecar_;
};

class UpdateRestart : public ::testing::Test {
 protected:
  // One key for the whole suite, since making it spawns minisign; TearDownTestSuite deletes the
  // key before the directory that holds its files.
  static void SetUpTestSuite() {
    keys_dir = new ScratchDir;
    key = new MinisignKey(keys_dir->path());
  }
  static void TearDownTestSuite() {
    delete key;
    delete keys_dir;
  }

  static UpdaterOptions options() {
    auto o = testing::fast_options();
    // A short restart delay keeps the tests fast; the destructor and
    // sidecar_launches_after_the_wait both scale with it.
    o.sidecar_restart_delay = std::chrono::milliseconds(50);
    return o;
  }

  UpdateRestart()
      : t(test_description("0.5.0", {"https://updates.invalid/latest.json"}, key->public_key_setting()), options()) {
    t.app.data_dir = dir.path() / "data";
    t.app.exe = dir.path() / "bin" / "quillpost";
    t.app.states().manage(std::make_shared<supervisor::SidecarState>());
    t.app.states().manage(sidecar);
    // A stored child gives stop_sidecar something to kill, so sidecar_killed shows it ran.
    sidecar->child = std::make_unique<FakeChild>(&sidecar_killed);
    launcher = std::make_shared<RestartLauncher>(sidecar);
    // The lambda keeps its own shared_ptr to the launcher, so installer launches reach it even
    // while the fixture is being torn down.
    t.app.detached_launcher = [l = launcher](const platform::LaunchSpec& spec) { return l->launch(spec); };
    // Points the process temp directory into the scratch directory, so temporary files made
    // through TMPDIR are removed with it.
    setenv("TMPDIR", dir.path().c_str(), 1);
    // Starts each test as if a download of 0.6.0 had finished.
    t.state->status.state = "ready";
    t.state->status.version = "0.6.0";
  }

  // A start of the sidecar still waiting must not outlive the fake application.
  ~UpdateRestart() override {
    // The delay plus one second covers the delayed sidecar start thread, which would otherwise run
    // against a destroyed app.
    std::this_thread::sleep_for(t.state->options.sidecar_restart_delay + std::chrono::seconds(1));
    unsetenv("TMPDIR");
  }

  void wait_with(const std::string& package) {
    auto p = std::make_unique<PendingUpdate>();
    p->update.version = "0.6.0";
    // Signed with the suite key whose public part is in the test description, with the trusted
    // comment naming the version.
    p->update.signature = key->sign(package, "version:0.6.0");
    p->package = bytes_of(package);
    std::lock_guard lock(t.state->pending_mutex);
    t.state->pending = std::move(p);
  }
  bool pending() {
    std::lock_guard lock(t.state->pending_mutex);
    return t.state->pending != nullptr;
  }
  size_t sidecar_launches() const {
    size_t n = 0;
    // Counts only launches whose program file name is the sidecar's, so installer launches are not
    // counted.
    for (const auto& spec : t.app.launches())
      if (spec.program.filename() == "quillpost-sidecar") ++n;
    return n;
  }
  // The sidecar is started again on a thread of its own after a short wait.
  size_t sidecar_launches_after_the_wait() const {
    // Polls every 5 ms for up to 5 s and returns at the first launch seen, so this shows at least
    // one start but cannot rule out a later second one.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (sidecar_launches() == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return sidecar_launches();
  }

  static inline ScratchDir* keys_dir = nullptr;
  static inline MinisignKey* key = nullptr;
  ScratchDir dir;
  UpdaterTestApp t;
  std::shared_ptr<supervisor::SidecarChild> sidecar = std::make_shared<supervisor::SidecarChild>();
  bool sidecar_killed = false;
  std::shared_ptr<RestartLauncher> launcher;
};

TEST_F(UpdateRestart, AWaitingUpdateIsInstalledOnceAfterTheSidecarStopped) {
  wait_with("MZ the new version");
  update_restart(t.app);
  EXPECT_TRUE(sidecar_killed);
  // Exactly one installer launch, and no restart, event or sidecar start: the program is expected
  // to exit for the installer.
  ASSERT_EQ(launcher->calls.size(), 1u);
  EXPECT_TRUE(launcher->sidecar_gone_at_launch);
  EXPECT_EQ(launcher->calls[0].args, (std::vector<std::string>{"/P", "/UPDATE"}));
  EXPECT_EQ(t.app.exit_code(), 0);
  EXPECT_FALSE(pending());
  EXPECT_EQ(t.app.restart_calls, 0);
  EXPECT_TRUE(t.app.emitted().empty());
  EXPECT_EQ(sidecar_launches(), 0u);

  // Nothing waits any more: a second call restarts.
  update_restart(t.app);
  // The first call took the pending update, so this one goes to the restart path and the launcher
  // stays at one call.
  EXPECT_EQ(launcher->calls.size(), 1u);
  EXPECT_EQ(t.app.restart_calls, 1);
}

TEST_F(UpdateRestart, AFailedInstallShowsErrorAndStartsTheSidecarAgain) {
  wait_with("MZ the new version");
  // The launcher failing with this text stands in for an installer that cannot be run.
  launcher->error = "Exec format error (os error 8)";
  update_restart(t.app);
  EXPECT_TRUE(sidecar_killed);
  EXPECT_FALSE(pending());
  auto status = update_status(*t.state);
  EXPECT_EQ(status.state, "error");
  EXPECT_EQ(status.error, "Exec format error (os error 8)");
  EXPECT_EQ(status.version, "0.6.0");
  ASSERT_EQ(t.app.emitted().size(), 1u);
  EXPECT_EQ(t.app.emitted()[0].payload, platform::Json(to_json(status)));
  EXPECT_EQ(t.app.exit_code(), std::nullopt);
  EXPECT_EQ(sidecar_launches(), 0u);  // not before the stopped child's supervision has seen it end
  EXPECT_EQ(sidecar_launches_after_the_wait(), 1u);
  auto log = t.logged();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0], "update install failed: Exec format error (os error 8)");

  // Nothing waits after the failure, so this call restarts instead of trying the install again.
  update_restart(t.app);
  EXPECT_EQ(t.app.restart_calls, 1);
  EXPECT_EQ(launcher->calls.size(), 1u);
}

TEST_F(UpdateRestart, InstallErrorsOfThePackageReachTheStatus) {
  // Each package is signed correctly but is no installable binary, so the install fails before
  // anything is launched and its error must reach the status.
  const std::pair<std::string, std::string> cases[] = {
      {"\x7f"
       "ELF",
       "invalid updater binary format"},
      {std::string("PK\x05\x06", 4) + std::string(18, '\0'), "binary for the current target not found in the archive"},
  };
  for (const auto& [package, error] : cases) {
    // Each case stores a fresh pending update, since the previous call took the last one.
    wait_with(package);
    update_restart(t.app);
    EXPECT_EQ(update_status(*t.state).error, error);
  }
  // Neither bad package got as far as launching the installer.
  EXPECT_TRUE(launcher->calls.empty());
}

// The supervisor restarts a child it finds stored; one already there when the
// wait ends is not joined by a second.
TEST_F(UpdateRestart, NoSecondSidecarWhenOneIsThereAfterTheWait) {
  wait_with("MZ the new version");
  launcher->error = "Exec format error (os error 8)";
  update_restart(t.app);
  bool other_killed = false;
  {
    std::lock_guard lock(sidecar->mutex);
    // Stored under the child's mutex, as the supervisor would, before the 50 ms delayed start runs
    // and finds it.
    sidecar->child = std::make_unique<FakeChild>(&other_killed);
  }
  // Well past the 50 ms delay, so the delayed start has already looked and skipped.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(sidecar_launches(), 0u);
  EXPECT_EQ(update_status(*t.state).state, "error");
}

TEST_F(UpdateRestart, NothingWaitingRestartsTheProgram) {
  // Without a pending update, update_restart only stops the sidecar and calls restart.
  t.state->status.state = "idle";
  update_restart(t.app);
  EXPECT_TRUE(sidecar_killed);
  EXPECT_EQ(t.app.restart_calls, 1);
  EXPECT_TRUE(launcher->calls.empty());
  EXPECT_TRUE(t.app.emitted().empty());
  // The fake cannot restart: the program goes on, and so must its engine.
  EXPECT_EQ(sidecar_launches_after_the_wait(), 1u);
  // The fake's restart fails, so the first log line is the restart warning and the sidecar must be
  // started again.
  EXPECT_EQ(t.logged().at(0), "update restart failed: restart is not possible in a test");
}

}  // namespace
}  // namespace qp::update
