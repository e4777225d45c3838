// Where threads are kept, changed from the list for several at once:
// archive, Trash, Spam, a folder, back to the inbox, and muting (which also
// archives). Pages showing Spam or Trash hear when threads went there.
#include <set>

#include "methods/thread_batch.h"

namespace qp::sidecar {
namespace {

// Runs `edit` on each stored id and tells pages showing the folder of `kind` about every account touched.
template <class F>
MethodResult move_and_announce(MethodContext& ctx, const std::vector<std::string>& ids, const char* kind, F&& edit) {
  std::set<int64_t> accounts;
  auto result = change_threads(ctx, ids, false, [&](Database& db, const std::string& id) {
    edit(db, id);
    if (auto account = thread_account(db, id)) accounts.insert(*account);
  });
  if (result) {
    for (int64_t a : accounts) ctx.notices.push("folder", {{"kind", kind}, {"accountId", a}});
  }
  return result;
}

MethodResult threads_archive(MethodContext& ctx, const nlohmann::json& params) {
  auto ids = thread_ids_param(params, "threadIds");
  if (!ids) return fail(ids.error());
  return change_threads(ctx, *ids, false, archive_by_user);
}

MethodResult threads_trash(MethodContext& ctx, const nlohmann::json& params) {
  auto ids = thread_ids_param(params, "threadIds");
  if (!ids) return fail(ids.error());
  return move_and_announce(ctx, *ids, "trash", trash_thread);
}

MethodResult threads_spam(MethodContext& ctx, const nlohmann::json& params) {
  auto ids = thread_ids_param(params, "threadIds");
  if (!ids) return fail(ids.error());
  return move_and_announce(ctx, *ids, "spam", spam_thread);
}

// The account of the user folder `folder_id` (of `account` when given). A
// folder id that several accounts have needs the account.
Result<int64_t> folder_owner(Database& db, const std::string& folder_id, std::optional<int64_t> account) {
  auto stmt = db.prepare(
      "SELECT account_id FROM labels WHERE id = ?1 AND kind IN ('user', 'archive') AND (?2 IS NULL OR account_id = ?2)");
  stmt.bind(1, folder_id).bind(2, account);
  std::vector<int64_t> owners;
  while (stmt.step()) owners.push_back(stmt.int64(0));
  if (owners.empty()) return fail("there is no such folder");
  if (owners.size() > 1) return fail("invalid params: accountId must name the folder's account");
  return owners[0];
}

// {threadIds, labelId, accountId?}: into a folder of the threads' own account;
// a thread of another account refuses the whole move.
MethodResult threads_move(MethodContext& ctx, const nlohmann::json& params) {
  auto ids = thread_ids_param(params, "threadIds");
  if (!ids) return fail(ids.error());
  auto folder = string_param(params, "labelId");
  if (!folder) return fail(folder.error());
  auto account = account_param(params, "accountId");
  if (!account) return fail(account.error());
  auto owner = ctx.store.run([&](Database& db) -> Result<int64_t> {
    auto found = folder_owner(db, *folder, *account);
    if (!found) return fail(found.error());
    for (const auto& id : *ids) {
      auto of = thread_account(db, id);
      if (of && *of != *found) return fail("mail of one account cannot move into another account's folder");
    }
    return *found;
  });
  if (!owner) return fail(owner.error());
  return change_threads(ctx, *ids, false, [&](Database& db, const std::string& id) {
    // Checked again inside the change: the thread cannot have changed hands, but the rule is the rule.
    if (thread_account(db, id) == *owner) move_thread_to_folder(db, id, *folder);
  });
}

// {threadIds, labelId, accountId?}: out of the folder (or "SPAM", "TRASH") back into the inbox.
MethodResult threads_move_to_inbox(MethodContext& ctx, const nlohmann::json& params) {
  auto ids = thread_ids_param(params, "threadIds");
  if (!ids) return fail(ids.error());
  auto from = string_param(params, "labelId");
  if (!from) return fail(from.error());
  auto account = account_param(params, "accountId");
  if (!account) return fail(account.error());
  return change_threads(ctx, *ids, false, [&](Database& db, const std::string& id) {
    if (*account && thread_account(db, id) != **account) return;
    return_thread_to_inbox(db, id, *from);
  });
}

// {threadIds, on} → {errors}: muted threads leave the inbox, and later
// replies skip it. A refusal comes back as an error text, not a failure.
MethodResult threads_mute(MethodContext& ctx, const nlohmann::json& params) {
  auto ids = thread_ids_param(params, "threadIds");
  if (!ids) return fail(ids.error());
  auto on = bool_param(params, "on", true);
  if (!on) return fail(on.error());
  auto result = change_threads(ctx, *ids, false, [&](Database& db, const std::string& id) {
    auto stmt = db.prepare("UPDATE threads SET muted = ?2, muted_at = CASE WHEN ?2 THEN ?3 END WHERE id = ?1");
    stmt.bind_all(id, *on, ctx.now_ms ? ctx.now_ms() : int64_t{0}).run();
    if (*on) archive_thread(db, id);
  });
  nlohmann::json errors = nlohmann::json::array();
  if (!result) errors.push_back(result.error());
  return nlohmann::json{{"errors", errors}};
}

// → [{threadId, subject, from, mutedAt}], the latest muted first.
MethodResult mutes_list(MethodContext& ctx, const nlohmann::json&) {
  return ctx.store.run([](Database& db) -> MethodResult {
    auto stmt = db.prepare(
        "SELECT id, subject, CASE WHEN from_name <> '' THEN from_name ELSE from_email END, coalesce(muted_at, 0)"
        " FROM threads WHERE muted = 1 ORDER BY muted_at DESC, last_message_at DESC");
    nlohmann::json out = nlohmann::json::array();
    while (stmt.step()) {
      out.push_back({{"threadId", stmt.text(0)}, {"subject", stmt.text(1)}, {"from", stmt.text(2)},
                     {"mutedAt", stmt.int64(3)}});
    }
    return out;
  });
}

}  // namespace

void add_thread_move_methods(MethodTable& table) {
  table.add("threads.archive", threads_archive);
  table.add("threads.trash", threads_trash);
  table.add("threads.spam", threads_spam);
  table.add("threads.move", threads_move);
  table.add("threads.moveToInbox", threads_move_to_inbox);
  table.add("threads.mute", threads_mute);
  table.add("mutes.list", mutes_list);
}

}  // namespace qp::sidecar
