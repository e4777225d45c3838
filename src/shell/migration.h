// Copies the data directories of the older product identifier to the current one's.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "platform/result.h"

namespace qp::shell {

inline constexpr const char* kOldIdentifier = "com.ormundhale.tallvox";

// Copies `source` into `target` (created with its parents). Directories are
// descended into unless they are links; every other entry is copied as a file,
// following links. The first error ends the copy.
Status copy_dir_recursive(const std::filesystem::path& source, const std::filesystem::path& target);

// `home` is $HOME (nullopt when unset). Failures are written to `err` as
// "[quillpost] could not copy <source>: <error>" and the half-made target removed.
void migrate_data_dirs(const std::optional<std::string>& home, const std::string& identifier, std::ostream& err);

}  // namespace qp::shell
