/*
 * Locates the sidecar executable and runs one launch: clear the old runtime file and handshake,
 * then launch the child with only the data directory in its environment. The new child is swapped
 * into SidecarChild under a fresh launch number. A supervision task and a runtime-file watcher are
 * then spawned, sharing one running flag. stop_sidecar takes the handle out under the lock and
 * kills it.
 */
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>

#include "supervisor/runtime_watcher.h"
#include "supervisor/sidecar.h"
#include "supervisor/supervision.h"
#include "supervisor/task_runtime.h"

namespace qp::supervisor {

namespace fs = std::filesystem;

Result<fs::path> sidecar_executable(const fs::path& exe) {
  fs::path dir = exe.parent_path();
  // A bare file name has an empty parent, so no directory can be derived from it.
  if (dir.empty()) return fail("current executable path has no parent");
  // Test and example programs of a build sit one level down, in "deps".
  if (dir.filename() == "deps") dir = dir.parent_path();
  return dir / "quillpost-sidecar";
}

Status start_sidecar(platform::AppHandle& app, uint32_t attempt) {
  auto state = app.states().get<SidecarState>();
  auto children = app.states().get<SidecarChild>();
  if (!state || !children) return fail("the sidecar states are not registered");
  const auto& runtime = children->runtime;

  auto dir = app.app_data_dir();
  if (!dir) return fail(dir.error());

  // The stale file and handshake go before launching, so neither the watcher nor get_handshake can
  // pick up the previous child's record. A failed removal, such as no file present, is ignored.
  std::error_code ignored;
  fs::remove(*dir / "runtime.json", ignored);

  {
    std::lock_guard lock(state->mutex);
    state->handshake.reset();
  }

  auto exe = app.current_exe();
  if (!exe) return fail(exe.error());
  auto program = sidecar_executable(*exe);
  if (!program) return fail(program.error());

  platform::LaunchSpec spec;
  spec.program = *program;
  spec.env = {{"QUILLPOST_DATA_DIR", dir->string()}};

  auto launched = app.launch(spec);
  if (!launched) return fail(launched.error());

  std::unique_ptr<platform::ChildProcess> earlier;
  uint64_t launch = 0;
  {
    std::lock_guard lock(children->mutex);
    // The launch number rises with each stored child (1, 2, …), letting a supervision task tell
    // whether its child is still the current one.
    earlier = std::exchange(children->child, std::move(launched->process));
    launch = ++children->launch;
  }
  earlier.reset();  // released, not killed: only its standard input closes

  const auto launched_at = runtime->now();
  // The same flag goes to both tasks; the watcher keeps slow-polling only while it is true.
  auto running = std::make_shared<std::atomic<bool>>(true);

  // Held through a shared_ptr so the spawned lambda stays copyable while the events stream is
  // still moved into supervise_sidecar.
  auto record = std::make_shared<SupervisionRecord>(
      SupervisionRecord{&app, std::move(launched->events), *dir, launched_at, attempt, running, runtime, launch});
  // A failed spawn returns its error, but the new child stays stored in SidecarChild.
  if (auto s = runtime->spawn([record] { supervise_sidecar(std::move(*record)); }); !s) return s;

  if (auto s = runtime->spawn([state, path = *dir / "runtime.json", running, runtime] {
        watch_runtime_file(state, path, running, runtime);
      });
      !s)
    return s;
  return {};
}

void stop_sidecar(platform::AppHandle& app) {
  auto children = app.states().get<SidecarChild>();
  if (!children) return;
  std::lock_guard lock(children->mutex);
  // Moving the handle out leaves SidecarChild empty, so a second stop finds nothing and no child
  // is killed twice.
  std::unique_ptr<platform::ChildProcess> child = std::move(children->child);
  if (child) (void)child->kill();
}

}  // namespace qp::supervisor
