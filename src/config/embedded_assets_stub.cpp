/*
 * Returns an empty table, so every lookup misses.
 */
#include "config/asset_table.h"

namespace qp::config {
AssetTable embedded_asset_table() { return {}; }
}  // namespace qp::config
