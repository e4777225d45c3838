/*
 * Keeps the change counter in the settings table and wakes snoozed threads. wake_due_snoozes reads
 * all due ids first, then deletes each snooze, puts the thread back in the inbox and bumps the
 * counter once for the whole batch.
 */
#include "store/sync_state.h"

#include <string>
#include <vector>

namespace qp::sidecar {

int64_t sync_version(Database& db) {
  // With no 'sync.version' row yet, the result is 0.
  return db.query_int("SELECT CAST(value AS INTEGER) FROM settings WHERE key = 'sync.version'").value_or(0);
}

void bump_sync_version(Database& db) {
  // An upsert: the first bump writes 1, and every later one adds 1 to the stored value.
  db.exec(
      "INSERT INTO settings (key, value) VALUES ('sync.version', '1')"
      " ON CONFLICT (key) DO UPDATE SET value = CAST(value AS INTEGER) + 1");
}

void put_in_inbox(Database& db, const std::string& thread_id) {
  // INSERT OR IGNORE keeps a thread already in the inbox to one row, and an account with no
  // inbox-kind label gets no row.
  auto stmt = db.prepare(
      "INSERT OR IGNORE INTO thread_labels (thread_id, account_id, label_id)"
      " SELECT t.id, t.account_id, l.id FROM threads t JOIN labels l ON l.account_id = t.account_id"
      " WHERE t.id = ?1 AND l.kind = 'inbox'");
  stmt.bind(1, thread_id).run();
}

int64_t wake_due_snoozes(Database& db, int64_t now_ms) {
  std::vector<std::string> due;
  {
    auto stmt = db.prepare("SELECT thread_id FROM snoozes WHERE until_ms <= ?1");
    stmt.bind(1, now_ms);
    while (stmt.step()) due.push_back(stmt.text(0));
  }
  // With nothing due, the counter is left alone.
  if (due.empty()) return 0;
  auto drop = db.prepare("DELETE FROM snoozes WHERE thread_id = ?1");
  for (const auto& id : due) {
    drop.bind(1, id).run();
    put_in_inbox(db, id);
  }
  bump_sync_version(db);
  return static_cast<int64_t>(due.size());
}

}  // namespace qp::sidecar
