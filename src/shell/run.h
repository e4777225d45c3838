// The process's spine: builds the description, migrates the older data
// directories, assembles the application and runs its event loop.
#pragma once

#include "config/asset_table.h"
#include "platform/platform.h"

namespace qp::shell {

// Returns the process's exit code: 0 after a quit, 101 after a fatal start-up error.
int run(platform::AppBuilder& builder, config::AssetTable assets);

}  // namespace qp::shell
