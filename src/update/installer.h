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

// The self-updater's install: checks the signature again, writes the
// installer to a private directory in the system's temporary directory,
// starts it on its own through the application (a program that is not an
// absolute path is refused: nothing is looked up in the working directory or
// PATH) and asks the application to exit with code 0. On failure nothing was
// started and the temporary files are gone.
Status install_update(platform::AppHandle& app, const PendingUpdate& pending, const std::string& public_key);

}  // namespace qp::update
