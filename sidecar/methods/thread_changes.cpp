// Changes to threads that the mailbox screen makes: read state, archive and
// trash, star and pin, snoozes. Each raises the store's version.
#include <set>

#include "methods/method_table.h"
#include "methods/params.h"
#include "methods/thread_params.h"
#include "store/mail_settings.h"
#include "store/sync_state.h"

namespace qp::sidecar {
namespace {

constexpr const char* kGone = "this conversation no longer exists";

Result<std::vector<std::string>> one_thread(const nlohmann::json& params) {
  auto id = string_param(params, "threadId");
  if (!id) return fail(id.error());
  return std::vector<std::string>{*id};
}

bool thread_exists(Database& db, const std::string& id) {
  auto stmt = db.prepare("SELECT 1 FROM threads WHERE id = ?1");
  stmt.bind(1, id);
  return stmt.step();
}

// Runs `change` for each id in one transaction; a single id that is unknown fails.
template <class F>
MethodResult change_threads(MethodContext& ctx, const std::vector<std::string>& ids, bool single, F&& change) {
  return ctx.store.run([&](Database& db) -> MethodResult {
    Transaction tx(db);
    for (const auto& id : ids) {
      if (!thread_exists(db, id)) {
        if (single) return fail(kGone);
        continue;
      }
      change(db, id);
    }
    bump_sync_version(db);
    tx.commit();
    return nlohmann::json(nullptr);
  });
}

void set_read(Database& db, const std::string& id, bool read) {
  auto thread = db.prepare("UPDATE threads SET unread = ?2 WHERE id = ?1");
  thread.bind_all(id, !read).run();
  if (read) {
    auto messages = db.prepare("UPDATE messages SET unread = 0 WHERE thread_id = ?1");
    messages.bind(1, id).run();
  } else {
    auto newest = db.prepare(
        "UPDATE messages SET unread = 1 WHERE id = (SELECT id FROM messages WHERE thread_id = ?1"
        " ORDER BY date_ms DESC LIMIT 1)");
    newest.bind(1, id).run();
  }
}

MethodResult mark(MethodContext& ctx, const nlohmann::json& params, bool single, bool read) {
  auto ids = single ? one_thread(params) : thread_ids_param(params, "threadIds");
  if (!ids) return fail(ids.error());
  return change_threads(ctx, *ids, single, [read](Database& db, const std::string& id) { set_read(db, id, read); });
}

MethodResult thread_mark_read(MethodContext& ctx, const nlohmann::json& p) { return mark(ctx, p, true, true); }
MethodResult thread_mark_unread(MethodContext& ctx, const nlohmann::json& p) { return mark(ctx, p, true, false); }
MethodResult threads_mark_read(MethodContext& ctx, const nlohmann::json& p) { return mark(ctx, p, false, true); }
MethodResult threads_mark_unread(MethodContext& ctx, const nlohmann::json& p) { return mark(ctx, p, false, false); }

MethodResult thread_archive(MethodContext& ctx, const nlohmann::json& params) {
  auto ids = one_thread(params);
  if (!ids) return fail(ids.error());
  return change_threads(ctx, *ids, true, [](Database& db, const std::string& id) {
    auto stmt = db.prepare(
        "DELETE FROM thread_labels WHERE thread_id = ?1 AND label_id IN"
        " (SELECT id FROM labels WHERE account_id = thread_labels.account_id AND kind = 'inbox')");
    stmt.bind(1, id).run();
    if (load_mail_settings(db).read_on_archive) set_read(db, id, true);
  });
}

// Moves the thread to its account's Trash and tells pages showing Trash.
MethodResult thread_trash(MethodContext& ctx, const nlohmann::json& params) {
  auto ids = one_thread(params);
  if (!ids) return fail(ids.error());
  std::set<int64_t> accounts;
  auto result = change_threads(ctx, *ids, true, [&](Database& db, const std::string& id) {
    auto drop = db.prepare("DELETE FROM thread_labels WHERE thread_id = ?1");
    drop.bind(1, id).run();
    auto add = db.prepare(
        "INSERT OR IGNORE INTO thread_labels (thread_id, account_id, label_id)"
        " SELECT t.id, t.account_id, l.id FROM threads t JOIN labels l ON l.account_id = t.account_id"
        " WHERE t.id = ?1 AND l.kind = 'trash'");
    add.bind(1, id).run();
    auto unsnooze = db.prepare("DELETE FROM snoozes WHERE thread_id = ?1");
    unsnooze.bind(1, id).run();
    auto account = db.prepare("SELECT account_id FROM threads WHERE id = ?1");
    account.bind(1, id);
    if (account.step()) accounts.insert(account.int64(0));
  });
  if (result) {
    for (int64_t a : accounts) ctx.notices.push("folder", {{"kind", "trash"}, {"accountId", a}});
  }
  return result;
}

MethodResult set_flag(MethodContext& ctx, const nlohmann::json& params, const char* sql) {
  auto ids = thread_ids_param(params, "threadIds");
  if (!ids) return fail(ids.error());
  auto on = bool_param(params, "on", true);
  if (!on) return fail(on.error());
  return change_threads(ctx, *ids, false, [&](Database& db, const std::string& id) {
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
  int64_t now = ctx.now_ms();
  auto until = int_param(params, "untilMs", 0);
  if (!until || *until <= now) return fail("invalid params: untilMs must be a time in the future");
  return change_threads(ctx, *ids, false, [&](Database& db, const std::string& id) {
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
    put_in_inbox(db, id);
  });
}

}  // namespace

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
