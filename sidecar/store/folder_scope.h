// Which threads a folder view holds: a user folder of one or every account,
// one of the system folders ("SENT", "DRAFT", "SPAM", "TRASH") across
// accounts, or all mail ("ALL").
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/result.h"
#include "store/database.h"

namespace qp::sidecar {

struct FolderScope {
  enum class Kind { kFolder, kSystem, kAllMail } kind = Kind::kFolder;
  // The folder id (kFolder), the label kind (kSystem) or "ALL".
  std::string key;
  std::optional<int64_t> account_id;
};

// The scope of a view's `labelId` and `accountId`; a folder id that no
// account has is an error. Caller holds the store lock.
Result<FolderScope> resolve_folder_scope(Database& db, const std::string& label_id,
                                         std::optional<int64_t> account_id);

// The newest `rows` threads of the scope, as `ThreadSummary` rows.
nlohmann::json list_folder_threads(Database& db, const FolderScope& scope, int64_t rows);

// How many threads the scope holds.
int64_t count_folder_threads(Database& db, const FolderScope& scope);

// The system id a label kind is shown under ("spam" → "SPAM"), or "" for kinds
// that have none.
std::string system_id_of_kind(std::string_view kind);

}  // namespace qp::sidecar
