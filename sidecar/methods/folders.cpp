// Folders and their unread counts, categories, smart folders and tags.
#include "methods/folders.h"

#include "methods/method_table.h"
#include "store/folder_scope.h"

namespace qp::sidecar {

// Joins each label to its account to get the delimiter. Only labels of kind user or archive are
// listed, which leaves out system folders such as INBOX or SPAM. Rows are ordered by account
// position, then label position, with the name breaking ties.
nlohmann::json folder_list(Database& db) {
  auto stmt = db.prepare(
      "SELECT l.id, l.name, a.delimiter, l.account_id FROM labels l JOIN accounts a ON a.id = l.account_id"
      " WHERE l.kind IN ('user', 'archive') ORDER BY a.position, a.id, l.position, l.name");
  nlohmann::json out = nlohmann::json::array();
  while (stmt.step()) {
    // accountId is read as a 64-bit integer and every other column as text.
    out.push_back({{"id", stmt.text(0)}, {"name", stmt.text(1)}, {"delimiter", stmt.text(2)},
                   {"accountId", stmt.int64(3)}});
  }
  return out;
}

// Rows of the categories table, ordered by position and then name, with all five columns returned
// as text.
nlohmann::json category_list(Database& db) {
  auto stmt = db.prepare("SELECT id, name, description, color, icon FROM categories ORDER BY position, name");
  nlohmann::json out = nlohmann::json::array();
  while (stmt.step()) {
    out.push_back({{"id", stmt.text(0)}, {"name", stmt.text(1)}, {"description", stmt.text(2)},
                   {"color", stmt.text(3)}, {"icon", stmt.text(4)}});
  }
  return out;
}

nlohmann::json smart_folder_list(Database& db) {
  auto stmt = db.prepare("SELECT id, name, query, icon FROM smart_folders ORDER BY position, name");
  nlohmann::json out = nlohmann::json::array();
  while (stmt.step()) {
    out.push_back({{"id", stmt.text(0)}, {"name", stmt.text(1)}, {"query", stmt.text(2)}, {"icon", stmt.text(3)}});
  }
  return out;
}

namespace {

// The json returned by folder_list converts to a successful MethodResult.
MethodResult labels_list(MethodContext& ctx, const nlohmann::json&) {
  return ctx.store.run([](Database& db) -> MethodResult { return folder_list(db); });
}

// `FolderUnread` {accountId, id, unread} for each folder and each account's
// Spam (under "SPAM"): the number of unread threads in it.
MethodResult labels_unread(MethodContext& ctx, const nlohmann::json&) {
  return ctx.store.run([](Database& db) -> MethodResult {
    // Gives one row per label of kind user, archive or spam, with a correlated count of the
    // threads that carry that label in the same account and have unread set to 1.
    auto stmt = db.prepare(
        "SELECT l.account_id, l.id, l.kind,"
        " (SELECT count(*) FROM thread_labels tl JOIN threads t ON t.id = tl.thread_id"
        "   WHERE tl.account_id = l.account_id AND tl.label_id = l.id AND t.unread = 1)"
        " FROM labels l WHERE l.kind IN ('user', 'archive', 'spam') ORDER BY l.account_id, l.position");
    nlohmann::json out = nlohmann::json::array();
    while (stmt.step()) {
      std::string kind = stmt.text(2);
      // A spam folder is reported under the system id of the spam kind instead of its own label
      // id. For example, account 2's label "Spam" comes out as "SPAM", which is what the folders
      // test expects. Other kinds keep their own ids.
      std::string id = kind == "spam" ? system_id_of_kind(kind) : stmt.text(1);
      out.push_back({{"accountId", stmt.int64(0)}, {"id", id}, {"unread", stmt.int64(3)}});
    }
    return out;
  });
}

// The user's own categories; the built-in ones are the page's.
MethodResult categories_list(MethodContext& ctx, const nlohmann::json&) {
  return ctx.store.run([](Database& db) -> MethodResult { return category_list(db); });
}

MethodResult smart_folders_list(MethodContext& ctx, const nlohmann::json&) {
  return ctx.store.run([](Database& db) -> MethodResult { return smart_folder_list(db); });
}

MethodResult tags_list(MethodContext& ctx, const nlohmann::json&) {
  return ctx.store.run([](Database& db) -> MethodResult {
    // COLLATE NOCASE sorts tags by name while ignoring letter case.
    auto stmt = db.prepare("SELECT id, name FROM tags ORDER BY name COLLATE NOCASE");
    nlohmann::json out = nlohmann::json::array();
    while (stmt.step()) out.push_back({{"id", stmt.text(0)}, {"name", stmt.text(1)}});
    return out;
  });
}

}  // namespace

// Registers the five list methods under the method names callers use.
void add_folder_methods(MethodTable& table) {
  table.add("labels.list", labels_list);
  table.add("labels.unread", labels_unread);
  table.add("categories.list", categories_list);
  table.add("smartFolders.list", smart_folders_list);
  table.add("tags.list", tags_list);
}

}  // namespace qp::sidecar
