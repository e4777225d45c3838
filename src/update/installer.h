// Installing a verified package: its kind by its first bytes, the installer
// written to a private temporary file (taken out of a ZIP archive when need
// be), and its launch with the install mode's arguments.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "platform/platform.h"
#include "update/update.h"

namespace qp::update {

enum class PackageKind { Nsis, Msi, Zip, Unknown };

// "MZ": an NSIS installer; D0 CF 11 E0 A1 B1 1A E1: an MSI package; "PK" with
// 03 04, 05 06 or 07 08, or "PK00PK" 03 04: a ZIP archive.
PackageKind package_kind(std::span<const uint8_t> bytes);

// Starts an installer that lies in a private file. Any thread.
class InstallerLauncher {
 public:
  virtual ~InstallerLauncher() = default;
  // Starts `spec.program` with `spec.args` and does not wait for it. Fails
  // with the launch error's text.
  virtual Status launch(const platform::LaunchSpec& spec) = 0;
};

// Starts installers through the application's process launch. A program that
// is not an absolute path is refused: nothing is looked up in the working
// directory or PATH.
class AppInstallerLauncher : public InstallerLauncher {
 public:
  explicit AppInstallerLauncher(platform::AppHandle& app) : app_(app) {}
  Status launch(const platform::LaunchSpec& spec) override;

 private:
  platform::AppHandle& app_;
};

// The self-updater's install: checks the signature again, writes the
// installer to a private temporary file under `temp_root`, starts it through
// `launcher` and asks the application to exit with code 0. On failure nothing
// was started and the temporary files are gone.
Status install_update(platform::AppHandle& app, const PendingUpdate& pending, const std::string& public_key,
                      InstallerLauncher& launcher, const std::filesystem::path& temp_root);

}  // namespace qp::update
