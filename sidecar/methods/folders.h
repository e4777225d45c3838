// The lists of the sidebar as the page receives them; shared by the methods
// that list them and the ones that change them (which answer the new list).
#pragma once

#include <nlohmann/json.hpp>

#include "store/database.h"

namespace qp::sidecar {

// The user's folders (not the system ones) as `Folder` {id, name, delimiter,
// accountId}, in account order. Caller holds the store lock.
nlohmann::json folder_list(Database& db);

// The user's own categories as `Category`. Caller holds the store lock.
nlohmann::json category_list(Database& db);

// The smart folders as `SmartFolder`. Caller holds the store lock.
nlohmann::json smart_folder_list(Database& db);

}  // namespace qp::sidecar
