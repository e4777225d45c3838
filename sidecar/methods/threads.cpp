// Thread lists: the inbox, folders, Starred, Snoozed, and paging further back.
#include <algorithm>

#include "methods/method_table.h"
#include "methods/params.h"
#include "methods/thread_params.h"
#include "store/folder_scope.h"
#include "store/thread_rows.h"

namespace qp::sidecar {
namespace {

constexpr int64_t kMaxRows = 100'000;
// How deep each list reaches before the first paging: the page's first asks.
constexpr int64_t kInboxDepth = 200;
constexpr int64_t kFolderDepth = 100;

// How deep a list reaches is what the page asked for last; paging counts from
// there, so a page that starts afresh (first 200 again) can page down again
// after an earlier page paged to the end.
std::string inbox_depth_key() { return "older.inbox"; }
std::string folder_depth_key(const std::optional<int64_t>& account, const std::string& label) {
  return "older." + (account ? std::to_string(*account) : std::string("*")) + ":" + label;
}

nlohmann::json rows_of(Statement& stmt) {
  nlohmann::json rows = nlohmann::json::array();
  while (stmt.step()) rows.push_back(thread_summary_from_row(stmt));
  return rows;
}

// The inbox list: {limit?, attachments?} → list of `ThreadSummary`.
MethodResult threads_list(MethodContext& ctx, const nlohmann::json& params) {
  auto limit = int_param(params, "limit", 200, 0, kMaxRows);
  if (!limit) return fail(limit.error());
  auto attachments = bool_param(params, "attachments", false);
  if (!attachments) return fail(attachments.error());
  InboxQuery query{*limit, *attachments};
  ctx.depths->set(inbox_depth_key(), *limit);
  return ctx.store.run([&](Database& db) -> MethodResult { return list_inbox_threads(db, query); });
}

// A folder or system folder: {labelId, accountId?, rows?, localOnly?}. The
// stand-in has no server, so the stored copy and the live answer agree.
MethodResult threads_by_label(MethodContext& ctx, const nlohmann::json& params) {
  auto label = string_param(params, "labelId");
  if (!label) return fail(label.error());
  auto account = account_param(params, "accountId");
  if (!account) return fail(account.error());
  auto rows = int_param(params, "rows", kFolderDepth, 0, kMaxRows);
  if (!rows) return fail(rows.error());
  auto local = bool_param(params, "localOnly", false);
  if (!local) return fail(local.error());
  return ctx.store.run([&](Database& db) -> MethodResult {
    auto scope = resolve_folder_scope(db, *label, *account);
    if (!scope) return *local ? MethodResult(nlohmann::json::array()) : fail(scope.error());
    ctx.depths->set(folder_depth_key(*account, *label), *rows);
    return list_folder_threads(db, *scope, *rows);
  });
}

// Starred threads outside Spam and Trash, newest first: {limit?}.
MethodResult threads_starred(MethodContext& ctx, const nlohmann::json& params) {
  auto limit = int_param(params, "limit", 100, 0, kMaxRows);
  if (!limit) return fail(limit.error());
  return ctx.store.run([&](Database& db) -> MethodResult {
    auto stmt = db.prepare(kThreadSummarySelect +
                           " WHERE t.starred = 1 AND NOT EXISTS (SELECT 1 FROM thread_labels tl JOIN labels l"
                           " ON l.account_id = tl.account_id AND l.id = tl.label_id"
                           " WHERE tl.thread_id = t.id AND l.kind IN ('spam', 'trash'))"
                           " ORDER BY t.last_message_at DESC LIMIT ?1");
    stmt.bind(1, *limit);
    return rows_of(stmt);
  });
}

// Snoozed threads, the one waking first on top.
MethodResult snoozes_list(MethodContext& ctx, const nlohmann::json&) {
  return ctx.store.run([&](Database& db) -> MethodResult {
    auto stmt = db.prepare(kThreadSummarySelect + " JOIN snoozes s ON s.thread_id = t.id ORDER BY s.until_ms, t.id");
    return rows_of(stmt);
  });
}

// Paging: {count, labelId?, accountId?} → {added}. A real engine fetches older
// mail from the server here; the stand-in holds it all, and instead keeps how
// deep each list has been made available, so paging ends at the oldest thread.
MethodResult threads_load_older(MethodContext& ctx, const nlohmann::json& params) {
  auto count = int_param(params, "count", 100, 1, kMaxRows);
  if (!count) return fail(count.error());
  auto account = account_param(params, "accountId");
  if (!account) return fail(account.error());
  std::optional<std::string> label;
  if (params.contains("labelId") && !params["labelId"].is_null()) {
    auto l = string_param(params, "labelId");
    if (!l) return fail(l.error());
    label = *l;
  }
  return ctx.store.run([&](Database& db) -> MethodResult {
    int64_t total = 0;
    std::string key;
    int64_t depth_default = kInboxDepth;
    if (label) {
      auto scope = resolve_folder_scope(db, *label, *account);
      if (!scope) return fail(scope.error());
      total = count_folder_threads(db, *scope);
      key = folder_depth_key(*account, *label);
      depth_default = kFolderDepth;
    } else {
      total = db.query_int(
                    "SELECT count(*) FROM threads t WHERE t.in_inbox = 1"
                    " AND NOT EXISTS (SELECT 1 FROM snoozes WHERE thread_id = t.id)")
                  .value_or(0);
      key = inbox_depth_key();
    }
    // Under the store's lock, so two pagings of one list do not both add.
    int64_t depth = ctx.depths->get(key, depth_default);
    int64_t added = std::clamp<int64_t>(total - depth, 0, *count);
    ctx.depths->set(key, depth + added);
    return nlohmann::json{{"added", added}};
  });
}

}  // namespace

void add_thread_methods(MethodTable& table) {
  table.add("threads.list", threads_list);
  table.add("threads.byLabel", threads_by_label);
  table.add("threads.starred", threads_starred);
  table.add("threads.loadOlder", threads_load_older);
  table.add("snoozes.list", snoozes_list);
}

}  // namespace qp::sidecar
