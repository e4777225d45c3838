#include "config/permission_catalogues.h"

namespace qp::config {
PermissionCatalogues build_permission_catalogues() { return {}; }
}  // namespace qp::config
