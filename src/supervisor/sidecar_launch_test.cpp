/*
 * Tests sidecar_executable's path rules, and start_sidecar and stop_sidecar through
 * SidecarSandbox. Real shell-script sidecars are used where the process's own view matters,
 * recording fake children where the order of kill and release matters. The cases fix what a launch
 * uses and leaves behind: program and environment, stale records cleared first, no child stored
 * after a failed launch. They also show that a replaced child is only released while a stop kills
 * the current one once.
 */
#include <gtest/gtest.h>

#include "supervisor/fake_sidecar.h"
#include "supervisor/sidecar.h"

namespace qp::supervisor {
namespace {

namespace fs = std::filesystem;

using testing::eventually;
using testing::SidecarSandbox;
using testing::write_text;

TEST(SidecarExecutable, SitsBesideTheProgramOrAboveDeps) {
  struct Case {
    const char* exe;
    const char* sidecar;
  };
  // The second case shows one deps level being skipped; the third, with deps higher up, is left
  // alone.
  for (const Case& c : {Case{"/opt/quillpost/quillpost", "/opt/quillpost/quillpost-sidecar"},
                        Case{"/build/deps/supervisor_tests", "/build/quillpost-sidecar"},
                        Case{"/build/deps/x/quillpost", "/build/deps/x/quillpost-sidecar"},
                        Case{"/quillpost", "/quillpost-sidecar"}}) {
    auto found = sidecar_executable(c.exe);
    ASSERT_TRUE(found.ok()) << c.exe;
    EXPECT_EQ(*found, c.sidecar);
  }
  // A bare name has no parent directory and fails.
  EXPECT_FALSE(sidecar_executable("quillpost").ok());
}

TEST(StartSidecar, LaunchesTheSidecarBesideTheProgramWithOnlyTheDataDirectory) {
  SidecarSandbox box;
  // The script prints its data directory, argument count and working directory to standard output,
  // which ends up in sidecar.log. It then blocks reading standard input so the child stays alive.
  box.install(R"sh(echo "dir=$QUILLPOST_DATA_DIR args=$# cwd=$(pwd)"; exec cat >/dev/null)sh");
  ASSERT_TRUE(start_sidecar(box.app, 0).ok());
  // args=0 and the test's own working directory show the child gets no arguments and inherits the
  // current directory.
  const std::string expected = "dir=" + box.data.string() + " args=0 cwd=" + fs::current_path().string() + "\n";
  EXPECT_TRUE(eventually([&] { return box.log() == expected; })) << box.log();

  auto launches = box.app.launches();
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].program, box.bin / "quillpost-sidecar");
  EXPECT_TRUE(launches[0].args.empty());
  // The environment list holds only the data directory variable.
  EXPECT_EQ(launches[0].env, (std::vector<std::pair<std::string, std::string>>{{"QUILLPOST_DATA_DIR", box.data}}));
  EXPECT_TRUE(box.child->child);
}

TEST(StartSidecar, StaleRuntimeFileAndHandshakeAreGoneBeforeTheLaunch) {
  SidecarSandbox box;
  write_text(box.data / "runtime.json", R"({"port":1,"token":"old"})");
  box.state->handshake = nlohmann::json{{"port", 1}, {"token", "old"}};
  bool clean_at_launch = false;
  // The launcher checks disk and state at the moment of launch and then fails. The test thus sees
  // both the clean-up order and the error passed through unchanged.
  box.app.launcher = [&](const platform::LaunchSpec&) -> Result<platform::LaunchedChild> {
    clean_at_launch = !fs::exists(box.data / "runtime.json") && !box.state->handshake;
    return fail("Permission denied (os error 13)");
  };
  auto started = start_sidecar(box.app, 0);
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error(), "Permission denied (os error 13)");
  EXPECT_TRUE(clean_at_launch);
  EXPECT_FALSE(box.state->handshake);
}

TEST(StartSidecar, AMissingSidecarFailsWithTheLaunchErrorAndWritesNothing) {
  SidecarSandbox box;
  // No script is installed, so the real launch fails with the OS error text and no log file is
  // created.
  auto started = start_sidecar(box.app, 0);
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error(), "No such file or directory (os error 2)");
  EXPECT_FALSE(box.child->child);
  EXPECT_FALSE(fs::exists(box.data / "sidecar.log"));
}

TEST(StartSidecar, AnUnresolvableDataDirectoryFailsBeforeAnythingChanges) {
  SidecarSandbox box;
  box.install("exec cat >/dev/null");
  box.state->handshake = nlohmann::json{{"port", 1}};
  // Without a data directory start_sidecar fails at that step, so the old handshake survives and
  // nothing is launched.
  box.app.data_dir.reset();
  auto started = start_sidecar(box.app, 0);
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error(), "no application data folder");
  EXPECT_TRUE(box.state->handshake);
  EXPECT_TRUE(box.app.launches().empty());
}

TEST(StartSidecar, ASlowSidecarThatWritesHalfAFileFirstGetsItsHandshakeKept) {
  SidecarSandbox box;
  box.install(R"(f="$QUILLPOST_DATA_DIR/runtime.json"
printf '{"port":' > "$f"
sleep 0.3
printf '{"port":4242,"token":"t0k","version":"1"}' > "$f"
exec cat >/dev/null)");
  // With waits shortened a thousandfold, the 200 quick tries sleep about 30 ms, well before the
  // script's 0.3 s sleep ends. Only the slow polling can find the whole file.
  ASSERT_TRUE(start_sidecar(box.app, 0).ok());
  // The quick tries are long over (their waits are shortened) before the
  // file is whole: the watcher must still be polling for its running child.
  ASSERT_TRUE(eventually([&] { return get_handshake(*box.state).ok(); }));
  EXPECT_EQ(*get_handshake(*box.state), nlohmann::json::parse(R"({"port":4242,"token":"t0k","version":"1"})"));
}

// A child that records whether it was killed or only released.
class RecordingChild : public platform::ChildProcess {
 public:
  RecordingChild(std::shared_ptr<std::vector<std::string>> record, std::string name)
      : record_(std::move(record)), name_(std::move(name)) {}
  // Destruction is logged as a release, so the record shows whether a child was killed before
  // being dropped.
  ~RecordingChild() override { record_->push_back(name_ + " released"); }
  Status kill() override {
    record_->push_back(name_ + " killed");
    return {};
  }
  int pid() const override { return 0; }

 private:
  std::shared_ptr<std::vector<std::string>> record_;
  std::string name_;
};

class SilentEvents : public platform::ChildEvents {
 public:
  std::optional<platform::ChildEvent> next() override { return std::nullopt; }
};

TEST(StartSidecar, AnEarlierChildIsReleasedNotKilledAndStopKillsTheCurrentOnce) {
  SidecarSandbox box;
  auto record = std::make_shared<std::vector<std::string>>();
  auto launches = std::make_shared<int>(0);
  // Each launch yields a RecordingChild named in launch order: child 1, child 2, and so on.
  box.app.launcher = [record, launches](const platform::LaunchSpec&) -> Result<platform::LaunchedChild> {
    auto name = "child " + std::to_string(++*launches);
    return platform::LaunchedChild{std::make_unique<RecordingChild>(record, name), std::make_unique<SilentEvents>()};
  };
  ASSERT_TRUE(start_sidecar(box.app, 0).ok());
  ASSERT_TRUE(start_sidecar(box.app, 0).ok());
  // The second start replaced child 1, which was only released; child 2 is still held.
  EXPECT_EQ(*record, (std::vector<std::string>{"child 1 released"}));
  stop_sidecar(box.app);
  // The second stop finds no handle, so child 2 is killed and released exactly once.
  stop_sidecar(box.app);
  EXPECT_EQ(*record, (std::vector<std::string>{"child 1 released", "child 2 killed", "child 2 released"}));
  EXPECT_FALSE(box.child->child);
}

TEST(StartSidecar, AThreadThatCannotBeStartedFailsTheStart) {
  SidecarSandbox box;
  box.app.launcher = [](const platform::LaunchSpec&) -> Result<platform::LaunchedChild> {
    return platform::LaunchedChild{std::make_unique<RecordingChild>(std::make_shared<std::vector<std::string>>(), "c"),
                                   std::make_unique<SilentEvents>()};
  };
  // The launch succeeds but the first spawn fails, and its error becomes start_sidecar's result.
  box.runtime->fail_spawn = true;
  auto started = start_sidecar(box.app, 0);
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error(), "failed to spawn thread");
}

}  // namespace
}  // namespace qp::supervisor
