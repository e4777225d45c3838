// A fake application set up as the updater's tests need it: a description
// with a version and updater settings, the UpdateState registered with short
// time-outs, the test CA as its trust store and a diagnostic log to read, on a
// platform that installs its updates (Windows) unless another is given.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "config/app_description.h"
#include "platform/fake/fake_platform.h"
#include "update/testdata/signing_fixture.h"
#include "update/update.h"

namespace qp::update::testing {

inline std::shared_ptr<config::AppDescription> test_description(const std::string& version,
                                                                const std::vector<std::string>& endpoints = {},
                                                                const std::string& public_key = "") {
  auto d = std::make_shared<config::AppDescription>();
  d->version = version;
  if (auto v = config::parse_semver(version)) d->semver = *v;
  d->facility_settings["updater"] = {
      {"endpoints", endpoints},
      {"pubkey", public_key},
      {"windows", {{"installMode", "passive"}}},
  };
  return d;
}

inline UpdaterOptions fast_options() {
  using namespace std::chrono_literals;
  UpdaterOptions o;
  // Generous for a busy machine; tests that expect a time-out shorten them.
  o.connect_timeout = 5s;
  o.manifest_timeout = 5s;
  o.package_timeout = 5s;
  o.package_stall_timeout = std::chrono::seconds(0);
  o.max_manifest_bytes = 64 * 1024;
  o.max_package_bytes = 256 * 1024;
  return o;
}

// The Windows build: an NSIS installer that replaces the program.
inline UpdatePlatform windows_platform() { return UpdatePlatform{"windows", "windows", "x86_64", "nsis"}; }

struct UpdaterTestApp {
  explicit UpdaterTestApp(std::shared_ptr<config::AppDescription> description, UpdaterOptions options = fast_options(),
                          UpdatePlatform platform = windows_platform())
      : app(description) {
    state = std::make_shared<UpdateState>(description->version, std::move(platform), options,
                                          HttpClient(test_pki().ca), [this](const std::string& line) {
                                            std::lock_guard lock(log_mutex);
                                            log.push_back(line);
                                          });
    app.states().manage(state);
  }
  std::vector<std::string> states_emitted() const {
    std::vector<std::string> out;
    for (const auto& e : app.emitted())
      if (e.event == "update-status") out.push_back(e.payload.at("state").get<std::string>());
    return out;
  }
  std::vector<std::string> logged() {
    std::lock_guard lock(log_mutex);
    return log;
  }

  platform::fake::FakeApp app;
  std::shared_ptr<UpdateState> state;
  std::mutex log_mutex;
  std::vector<std::string> log;  // guarded by log_mutex
};

}  // namespace qp::update::testing
