// A throwaway installation for the supervisor's tests: a program directory
// whose "quillpost-sidecar" is a small shell script the test writes, a data
// directory, and a FakeApp that launches children for real, with the sidecar
// states registered, the child's on a FakeTaskRuntime.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "platform/fake/fake_platform.h"
#include "platform/posix/process_launch.h"
#include "supervisor/fake_task_runtime.h"
#include "supervisor/sidecar.h"

namespace qp::supervisor::testing {

namespace fs = std::filesystem;

inline std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_text(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Polls `condition` until it holds or `timeout` passes.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

class SidecarSandbox {
 public:
  SidecarSandbox() {
    std::string tmpl = (fs::temp_directory_path() / "qp-supervisor-XXXXXX").string();
    root = ::mkdtemp(tmpl.data());
    bin = root / "bin";
    data = root / "data";
    fs::create_directories(bin);
    fs::create_directories(data);
    app.exe = bin / "quillpost";
    app.data_dir = data;
    app.launcher = [](const platform::LaunchSpec& spec) { return platform::posix::launch_process(spec); };
    app.states().manage(state);
    app.states().manage(child);
  }

  ~SidecarSandbox() {
    // A restart may be on its way while we stop: stop until the chain is over.
    for (int i = 0; i < 20; ++i) {
      stop_sidecar(app);
      if (runtime->wait_idle(std::chrono::seconds(1))) break;
    }
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  // Makes "quillpost-sidecar" a /bin/sh script with this body.
  void install(const std::string& body) {
    const fs::path program = bin / "quillpost-sidecar";
    write_text(program, "#!/bin/sh\n" + body + "\n");
    ::chmod(program.c_str(), 0755);
  }

  std::string log() const { return read_text(data / "sidecar.log"); }

  // Makes a stop land during the next restart delay.
  void stop_during_restart_delay() {
    runtime->on_task_delay = [this](TaskRuntime::Clock::duration) { stop_sidecar(app); };
  }

  fs::path root, bin, data;
  platform::fake::FakeApp app;
  std::shared_ptr<SidecarState> state = std::make_shared<SidecarState>();
  std::shared_ptr<FakeTaskRuntime> runtime = std::make_shared<FakeTaskRuntime>();
  std::shared_ptr<SidecarChild> child = std::make_shared<SidecarChild>(runtime);
};

}  // namespace qp::supervisor::testing
