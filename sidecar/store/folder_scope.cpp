/*
 * Turns a folder id from the client into a FolderScope and runs thread listing and counting
 * queries against it. resolve_folder_scope maps the four system ids to label kinds, "ALL" to all
 * mail and any other id to a label that must exist. list_folder_threads and count_folder_threads
 * share scope_clause, so both filter the same threads. Every query binds the scope key as ?1 and
 * the account, or NULL for every account, as ?2.
 */
#include "store/folder_scope.h"

#include "store/thread_rows.h"

namespace qp::sidecar {
namespace {

struct SystemFolder {
  std::string_view id;
  std::string_view kind;
};
// This table is read both ways: id to kind in resolve_folder_scope and kind to id in
// system_id_of_kind.
constexpr SystemFolder kSystemFolders[] = {
    {"SENT", "sent"}, {"DRAFT", "drafts"}, {"SPAM", "spam"}, {"TRASH", "trash"}};

// The joins and condition after "FROM threads t"; ?1 is the scope's key, ?2 the account or NULL.
std::string scope_clause(const FolderScope& scope) {
  switch (scope.kind) {
    case FolderScope::Kind::kFolder:
      // Joins thread_labels in the outer query, so the tl alias is in scope for the per-label
      // ordering in list_folder_threads.
      return " JOIN thread_labels tl ON tl.thread_id = t.id WHERE tl.label_id = ?1 AND (?2 IS NULL OR tl.account_id = ?2)";
    case FolderScope::Kind::kSystem:
      // Matches on label kind rather than id. The IN subquery lists a thread once even if it has
      // several labels of that kind.
      return " WHERE t.id IN (SELECT tl.thread_id FROM thread_labels tl JOIN labels l"
             " ON l.account_id = tl.account_id AND l.id = tl.label_id WHERE l.kind = ?1"
             " AND (?2 IS NULL OR tl.account_id = ?2))";
    case FolderScope::Kind::kAllMail:
      break;
  }
  // The ?1 test holds because resolve_folder_scope gives kAllMail the key "ALL". A thread carrying
  // any spam or trash label is left out.
  return " WHERE ?1 = 'ALL' AND (?2 IS NULL OR t.account_id = ?2) AND NOT EXISTS (SELECT 1 FROM thread_labels tl"
         " JOIN labels l ON l.account_id = tl.account_id AND l.id = tl.label_id"
         " WHERE tl.thread_id = t.id AND l.kind IN ('spam', 'trash'))";
}

}  // namespace

// Reverse lookup over kSystemFolders: "sent" gives "SENT", while an unknown kind such as "inbox"
// gives "".
std::string system_id_of_kind(std::string_view kind) {
  for (const auto& f : kSystemFolders) {
    if (f.kind == kind) return std::string(f.id);
  }
  return "";
}

Result<FolderScope> resolve_folder_scope(Database& db, const std::string& label_id,
                                         std::optional<int64_t> account_id) {
  // System ids are checked first, so a user label with one of those ids always resolves as the
  // system folder.
  for (const auto& f : kSystemFolders) {
    if (f.id == label_id) return FolderScope{FolderScope::Kind::kSystem, std::string(f.kind), account_id};
  }
  if (label_id == "ALL") return FolderScope{FolderScope::Kind::kAllMail, label_id, account_id};
  // Any other id must exist in labels, within the given account if there is one; otherwise the
  // call fails.
  auto stmt = db.prepare("SELECT 1 FROM labels WHERE id = ?1 AND (?2 IS NULL OR account_id = ?2)");
  stmt.bind(1, label_id).bind(2, account_id);
  if (!stmt.step()) return fail("this folder no longer exists");
  return FolderScope{FolderScope::Kind::kFolder, label_id, account_id};
}

nlohmann::json list_folder_threads(Database& db, const FolderScope& scope, int64_t rows) {
  // Only the kFolder clause has tl in the outer query. The other scopes must sort by the thread's
  // own last_message_at.
  const char* order = scope.kind == FolderScope::Kind::kFolder ? " ORDER BY tl.last_message_at DESC LIMIT ?3"
                                                               : " ORDER BY t.last_message_at DESC LIMIT ?3";
  auto stmt = db.prepare(kThreadSummarySelect + scope_clause(scope) + order);
  stmt.bind(1, scope.key).bind(2, scope.account_id).bind(3, rows);
  nlohmann::json out = nlohmann::json::array();
  while (stmt.step()) out.push_back(thread_summary_from_row(stmt));
  return out;
}

// Binds only ?1 and ?2 because the count query has no LIMIT. It returns 0 if no row comes back.
int64_t count_folder_threads(Database& db, const FolderScope& scope) {
  auto stmt = db.prepare("SELECT count(*) FROM threads t" + scope_clause(scope));
  stmt.bind(1, scope.key).bind(2, scope.account_id);
  return stmt.step() ? stmt.int64(0) : 0;
}

}  // namespace qp::sidecar
