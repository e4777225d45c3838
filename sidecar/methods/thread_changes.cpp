// Changes to threads that the mailbox screen makes: read state, archive and
// trash, star and pin, snoozes. Each raises the store's version.
#include <set>

#include "methods/thread_batch.h"

namespace qp::sidecar {
namespace {

// `single` picks the parameter shape and the rule for gone ids: {threadId} fails with kThreadGone,
// while {threadIds} skips ids that are no longer stored. `read` is the state set on each thread.
MethodResult mark(MethodContext& ctx, const nlohmann::json& params, bool single, bool read) {
  auto ids = single ? one_thread_param(params) : thread_ids_param(params, "threadIds");
  if (!ids) return fail(ids.error());
  return change_threads(ctx, *ids, single, [read](Database& db, const std::string& id) { set_thread_read(db, id, read); });
}

// The four registered read-state methods differ only in the two flags passed to mark.
MethodResult thread_mark_read(MethodContext& ctx, const nlohmann::json& p) { return mark(ctx, p, true, true); }
MethodResult thread_mark_unread(MethodContext& ctx, const nlohmann::json& p) { return mark(ctx, p, true, false); }
MethodResult threads_mark_read(MethodContext& ctx, const nlohmann::json& p) { return mark(ctx, p, false, true); }
MethodResult threads_mark_unread(MethodContext& ctx, const nlohmann::json& p) { return mark(ctx, p, false, false); }

MethodResult thread_archive(MethodContext& ctx, const nlohmann::json& params) {
  auto ids = one_thread_param(params);
  if (!ids) return fail(ids.error());
  // archive_by_user also marks the thread read when read_on_archive is set in the mail settings.
  return change_threads(ctx, *ids, true, archive_by_user);
}

// Moves the thread to its account's Trash and tells pages showing Trash.
MethodResult thread_trash(MethodContext& ctx, const nlohmann::json& params) {
  auto ids = one_thread_param(params);
  if (!ids) return fail(ids.error());
  std::set<int64_t> accounts;
  // The thread's account is read inside the same transaction, after trash_thread, so the notice
  // can name the account.
  auto result = change_threads(ctx, *ids, true, [&](Database& db, const std::string& id) {
    trash_thread(db, id);
    if (auto account = thread_account(db, id)) accounts.insert(*account);
  });
  // The notice is pushed only after the transaction committed, so a refused or failed trash
  // announces nothing.
  if (result) {
    for (int64_t a : accounts) ctx.notices.push("folder", {{"kind", "trash"}, {"accountId", a}});
  }
  return result;
}

// `sql` binds the thread id as ?1 and the flag as ?2. A missing "on" counts as true.
MethodResult set_flag(MethodContext& ctx, const nlohmann::json& params, const char* sql) {
  auto ids = thread_ids_param(params, "threadIds");
  if (!ids) return fail(ids.error());
  auto on = bool_param(params, "on", true);
  if (!on) return fail(on.error());
  return change_threads(ctx, *ids, false, [&](Database& db, const std::string& id) {
    // The statement is prepared again for each thread in the batch.
    auto stmt = db.prepare(sql);
    stmt.bind_all(id, *on).run();
  });
}

MethodResult threads_star(MethodContext& ctx, const nlohmann::json& p) {
  return set_flag(ctx, p, "UPDATE threads SET starred = ?2 WHERE id = ?1");
}
MethodResult threads_pin(MethodContext& ctx, const nlohmann::json& p) {
  return set_flag(ctx, p, "UPDATE threads SET pinned = ?2 WHERE id = ?1");
}

// {threadIds, untilMs}: the threads leave the inbox until then.
MethodResult threads_snooze(MethodContext& ctx, const nlohmann::json& params) {
  auto ids = thread_ids_param(params, "threadIds");
  if (!ids) return fail(ids.error());
  // `now` is read once, so every thread in the batch gets the same snoozed_at.
  int64_t now = ctx.now_ms();
  auto until = int_param(params, "untilMs", 0);
  // A missing untilMs defaults to 0, which is never after now, so it fails with the same message.
  // An untilMs equal to now is refused too.
  if (!until || *until <= now) return fail("invalid params: untilMs must be a time in the future");
  return change_threads(ctx, *ids, false, [&](Database& db, const std::string& id) {
    // The conflict clause on thread_id means snoozing an already snoozed thread replaces its time
    // instead of adding a second row.
    auto stmt = db.prepare(
        "INSERT INTO snoozes (thread_id, until_ms, snoozed_at) VALUES (?1, ?2, ?3)"
        " ON CONFLICT (thread_id) DO UPDATE SET until_ms = excluded.until_ms, snoozed_at = excluded.snoozed_at");
    stmt.bind_all(id, *until, now).run();
  });
}

MethodResult threads_unsnooze(MethodContext& ctx, const nlohmann::json& params) {
  auto ids = thread_ids_param(params, "threadIds");
  if (!ids) return fail(ids.error());
  return change_threads(ctx, *ids, false, [](Database& db, const std::string& id) {
    auto stmt = db.prepare("DELETE FROM snoozes WHERE thread_id = ?1");
    stmt.bind(1, id).run();
    // The thread goes back to the inbox even when it had no snooze row to delete.
    put_in_inbox(db, id);
  });
}

}  // namespace

// Names beginning "thread." take a single threadId; names beginning "threads." take a threadIds
// list.
void add_thread_change_methods(MethodTable& table) {
  table.add("thread.markRead", thread_mark_read);
  table.add("thread.markUnread", thread_mark_unread);
  table.add("threads.markRead", threads_mark_read);
  table.add("threads.markUnread", threads_mark_unread);
  table.add("thread.archive", thread_archive);
  table.add("thread.trash", thread_trash);
  table.add("threads.star", threads_star);
  table.add("threads.pin", threads_pin);
  table.add("threads.snooze", threads_snooze);
  table.add("threads.unsnooze", threads_unsnooze);
}

}  // namespace qp::sidecar
