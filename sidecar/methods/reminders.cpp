// Follow-up reminders: reminders.list, reminders.set {threadId, dueAt} and
// reminders.clear {threadId}. They fire at a sync (see sync.cpp).
#include "methods/method_table.h"
#include "methods/params.h"
#include "store/follow_ups.h"
#include "store/sync_state.h"

namespace qp::sidecar {
namespace {

// The params are ignored. The answer is whatever follow_up_list builds from the database.
MethodResult reminders_list(MethodContext& ctx, const nlohmann::json&) {
  return ctx.store.run([](Database& db) -> MethodResult { return follow_up_list(db); });
}

MethodResult reminders_set(MethodContext& ctx, const nlohmann::json& params) {
  auto thread_id = string_param(params, "threadId");
  if (!thread_id) return fail(thread_id.error());
  auto due = int_param(params, "dueAt", 0);
  if (!due) return fail(due.error());
  // Compared with the context's clock, so a due time equal to now is refused too; the test passes
  // exactly kNow and expects this error.
  if (*due <= ctx.now_ms()) return fail("invalid params: dueAt must be a time in the future");
  return ctx.store.run([&](Database& db) -> MethodResult {
    // The thread is checked before the transaction opens, which gives its own message for a
    // vanished thread. Other refusals, such as the test's thread the user never wrote in, come
    // back from set_follow_up, and commit is then not reached.
    auto exists = db.prepare("SELECT 1 FROM threads WHERE id = ?1");
    exists.bind(1, *thread_id);
    if (!exists.step()) return fail("this conversation no longer exists");
    Transaction tx(db);
    if (auto set = set_follow_up(db, *thread_id, *due); !set) return fail(set.error());
    // Bumped inside the same transaction as the write, so the new reminder and the version change
    // commit together.
    bump_sync_version(db);
    tx.commit();
    return nlohmann::json(nullptr);
  });
}

// Clearing a follow-up that is not there counts as cleared.
MethodResult reminders_clear(MethodContext& ctx, const nlohmann::json& params) {
  auto thread_id = string_param(params, "threadId");
  if (!thread_id) return fail(thread_id.error());
  return ctx.store.run([&](Database& db) -> MethodResult {
    Transaction tx(db);
    // The delete runs whether a row exists or not, and the version is bumped even when nothing was
    // removed.
    auto stmt = db.prepare("DELETE FROM follow_ups WHERE thread_id = ?1");
    stmt.bind(1, *thread_id).run();
    bump_sync_version(db);
    tx.commit();
    return nlohmann::json(nullptr);
  });
}

}  // namespace

void add_reminder_methods(MethodTable& table) {
  table.add("reminders.list", reminders_list);
  table.add("reminders.set", reminders_set);
  table.add("reminders.clear", reminders_clear);
}

}  // namespace qp::sidecar
