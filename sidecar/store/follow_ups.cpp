/*
 * Keeps one follow-up row per thread: set_follow_up stamps it with the time of the user's latest
 * sent message, fire_due_follow_ups looks for incoming mail newer than that stamp, and
 * follow_up_list reads the rows back. A row is pending while fired_at is NULL; firing sets it, a
 * reply deletes the row, and setting again clears it.
 */
#include "store/follow_ups.h"

#include <vector>

#include "store/mail_writer.h"

namespace qp::sidecar {
namespace {

// The names (else the addresses) of a stored address list, joined by ", ".
std::string people_text(const std::string& list) {
  std::string out;
  for (const auto& a : parse_address_list(list)) {
    if (!out.empty()) out += ", ";
    out += a.name.empty() ? a.email : a.name;
  }
  return out;
}

}  // namespace

nlohmann::json follow_up_list(Database& db) {
  // The recipients come from the newest sent message at or before the stored sent_at; when no such
  // message exists, "to" is an empty string.
  auto stmt = db.prepare(
      "SELECT f.thread_id, t.subject, f.sent_at, f.fired_at,"
      " (SELECT m.to_addrs FROM messages m WHERE m.thread_id = f.thread_id AND m.sent = 1 AND m.date_ms <= f.sent_at"
      "   ORDER BY m.date_ms DESC LIMIT 1)"
      " FROM follow_ups f JOIN threads t ON t.id = f.thread_id ORDER BY f.due_at, f.thread_id");
  nlohmann::json out = nlohmann::json::array();
  while (stmt.step()) {
    out.push_back({
        {"threadId", stmt.text(0)},
        {"subject", stmt.text(1)},
        {"to", people_text(stmt.optional_text(4).value_or(""))},
        {"sentAt", stmt.int64(2)},
        {"firedAt", stmt.is_null(3) ? nlohmann::json(nullptr) : nlohmann::json(stmt.int64(3))},
    });
  }
  return out;
}

Status set_follow_up(Database& db, const std::string& thread_id, int64_t due_at) {
  auto sent = db.prepare("SELECT max(date_ms) FROM messages WHERE thread_id = ?1 AND sent = 1 AND draft = 0");
  sent.bind(1, thread_id);
  // MAX over no rows still yields one row holding NULL, so the null check is what catches a thread
  // with no sent message.
  if (!sent.step() || sent.is_null(0)) return fail("you have not written in this conversation, so no reply is awaited");
  // On a repeat call the upsert moves both times forward and clears fired_at, so an already fired
  // reminder is armed again.
  auto stmt = db.prepare(
      "INSERT INTO follow_ups (thread_id, due_at, sent_at, fired_at) VALUES (?1, ?2, ?3, NULL)"
      " ON CONFLICT (thread_id) DO UPDATE SET due_at = excluded.due_at, sent_at = excluded.sent_at, fired_at = NULL");
  stmt.bind_all(thread_id, due_at, sent.int64(0)).run();
  return Status::success();
}

int64_t fire_due_follow_ups(Database& db, int64_t now_ms) {
  struct Due {
    std::string thread_id;
    bool answered;
  };
  std::vector<Due> due;
  {
    // A received, non-draft message dated after sent_at counts as the answer.
    auto stmt = db.prepare(
        "SELECT f.thread_id, EXISTS (SELECT 1 FROM messages m WHERE m.thread_id = f.thread_id AND m.sent = 0"
        "   AND m.draft = 0 AND m.date_ms > f.sent_at)"
        " FROM follow_ups f WHERE f.fired_at IS NULL AND f.due_at <= ?1");
    stmt.bind(1, now_ms);
    while (stmt.step()) due.push_back({stmt.text(0), stmt.int64(1) != 0});
  }
  // The due rows were collected and their statement closed before these writes touch the same
  // table.
  auto drop = db.prepare("DELETE FROM follow_ups WHERE thread_id = ?1");
  auto fire = db.prepare("UPDATE follow_ups SET fired_at = ?2 WHERE thread_id = ?1");
  int64_t fired = 0;
  for (const auto& d : due) {
    // An answered follow-up is removed and not counted; an unanswered one gets fired_at, which
    // keeps it out of later runs.
    if (d.answered) {
      drop.bind(1, d.thread_id).run();
    } else {
      fire.bind_all(d.thread_id, now_ms).run();
      ++fired;
    }
  }
  return fired;
}

}  // namespace qp::sidecar
