// The store's schema as an ordered list of migrations, applied by user_version.
#pragma once

#include <span>
#include <string_view>

#include "store/database.h"

namespace qp::sidecar {

struct Migration {
  int version;           // the user_version after this step
  std::string_view sql;  // statements run inside the step's transaction
};

// Every migration, oldest first. A new schema change is a new entry at the end;
// entries already released never change.
std::span<const Migration> migrations();

// The user_version the newest migration leaves.
int schema_version();

// Brings the database up to schema_version(), each step in its own transaction.
// Returns the version found before. Throws DatabaseError on failure, and when
// the file was written by a newer schema than this program knows.
int migrate(Database& db);

}  // namespace qp::sidecar
