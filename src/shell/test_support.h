// Shared pieces of the shell's tests: a temporary directory and a fake
// sidecar launch that leaves a runtime file behind, as a real sidecar would.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/fake/fake_platform.h"

namespace qp::shell::testing {

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "qp-test-XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A child that is gone at once: its event stream is empty.
class GoneChild : public platform::ChildProcess {
 public:
  Status kill() override { return {}; }
  int pid() const override { return 0; }
};
class EmptyEvents : public platform::ChildEvents {
 public:
  std::optional<platform::ChildEvent> next() override { return std::nullopt; }
};

// Makes `app` launch a pretend sidecar that writes its runtime file at once.
inline void launch_pretend_sidecar(platform::fake::FakeApp& app) {
  app.launcher = [&app](const platform::LaunchSpec&) -> Result<platform::LaunchedChild> {
    if (auto dir = app.app_data_dir(); dir) write_file(*dir / "runtime.json", R"({"port":1,"token":"t"})");
    return platform::LaunchedChild{std::make_unique<GoneChild>(), std::make_unique<EmptyEvents>()};
  };
}

}  // namespace qp::shell::testing
