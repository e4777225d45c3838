/*
 * Recomputes a thread's stored summary from its messages after messages change, and keeps its
 * Drafts and Sent labels in step. remove_message deletes one message and then calls
 * refresh_thread, which deletes the thread when nothing is left. refresh_thread uses label_of_kind
 * through set_label to find the account's label of each kind. All of these assume the caller
 * already holds the store lock and a transaction.
 */
#include "store/thread_upkeep.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "store/mail_text.h"
#include "store/mail_writer.h"

namespace qp::sidecar {
namespace {

// Does nothing when the account has no label of this kind. INSERT OR IGNORE makes adding a label
// that is already present a no-op.
void set_label(Database& db, const std::string& thread_id, int64_t account_id, std::string_view kind, bool on) {
  auto label = label_of_kind(db, account_id, kind);
  if (!label) return;
  if (on) {
    auto add = db.prepare("INSERT OR IGNORE INTO thread_labels (thread_id, account_id, label_id) VALUES (?1, ?2, ?3)");
    add.bind_all(thread_id, account_id, *label).run();
  } else {
    auto drop = db.prepare("DELETE FROM thread_labels WHERE thread_id = ?1 AND label_id = ?2");
    drop.bind_all(thread_id, *label).run();
  }
}

}  // namespace

std::optional<std::string> label_of_kind(Database& db, int64_t account_id, std::string_view kind) {
  // When several labels share a kind, the one with the lowest position wins, with the lowest id
  // breaking ties.
  auto stmt = db.prepare("SELECT id FROM labels WHERE account_id = ?1 AND kind = ?2 ORDER BY position, id LIMIT 1");
  stmt.bind_all(account_id, kind);
  if (!stmt.step()) return std::nullopt;
  return stmt.text(0);
}

void refresh_thread(Database& db, const std::string& thread_id) {
  auto account = db.prepare("SELECT account_id FROM threads WHERE id = ?1");
  account.bind(1, thread_id);
  // A thread id with no threads row is left alone.
  if (!account.step()) return;
  int64_t account_id = account.int64(0);

  auto rows = db.prepare(
      "SELECT m.from_name, m.from_email, m.to_addrs, m.date_ms, m.text_body, m.sent, m.draft,"
      " EXISTS (SELECT 1 FROM attachments a WHERE a.message_id = m.id AND a.inline = 0)"
      " FROM messages m WHERE m.thread_id = ?1 ORDER BY m.date_ms, m.id");
  rows.bind(1, thread_id);
  nlohmann::json participants = nlohmann::json::array();
  int64_t count = 0, last_ms = 0;
  bool attachment = false, drafts = false, sent = false, last_sent = false;
  std::string from_name, from_email, text, to;
  while (rows.step()) {
    ++count;
    // A participant is shown by name, or by email when the name is empty, and each shown value is
    // listed once in order of first appearance. For example, senders "Ann", "" (with email b@x)
    // and "Ann" give ["Ann","b@x"].
    std::string shown = rows.text(0).empty() ? rows.text(1) : rows.text(0);
    if (std::find(participants.begin(), participants.end(), shown) == participants.end()) participants.push_back(shown);
    from_name = rows.text(0);
    from_email = rows.text(1);
    to = rows.text(2);
    last_ms = rows.int64(3);
    text = rows.text(4);
    last_sent = rows.int64(5) != 0;
    sent = sent || last_sent;
    drafts = drafts || rows.int64(6) != 0;
    attachment = attachment || rows.int64(7) != 0;
  }
  // A thread with no messages left is deleted instead of being updated to a count of zero.
  if (count == 0) {
    auto drop = db.prepare("DELETE FROM threads WHERE id = ?1");
    drop.bind(1, thread_id).run();
    return;
  }
  nlohmann::json recipients = nlohmann::json::array();
  // Recipients are filled only when the newest message was sent, and then come from that message's
  // To list, each shown by name, or by email when the name is empty.
  if (last_sent) {
    for (const auto& a : parse_address_list(to)) recipients.push_back(a.name.empty() ? a.email : a.name);
  }
  auto update = db.prepare(
      "UPDATE threads SET snippet = ?2, from_name = ?3, from_email = ?4, participants = ?5, recipients = ?6,"
      " last_message_at = ?7, message_count = ?8, has_attachment = ?9 WHERE id = ?1");
  update.bind_all(thread_id, snippet_of(text), from_name, from_email, participants.dump(), recipients.dump(), last_ms,
                  count, attachment)
      .run();
  // The Drafts label is both added and removed to match the current messages. Sent is only ever
  // added here, so a thread keeps Sent after its sent mail is gone.
  set_label(db, thread_id, account_id, "drafts", drafts);
  if (sent) set_label(db, thread_id, account_id, "sent", true);
}

void remove_message(Database& db, const std::string& message_id) {
  auto thread = db.prepare("SELECT thread_id FROM messages WHERE id = ?1");
  thread.bind(1, message_id);
  if (!thread.step()) return;
  std::string thread_id = thread.text(0);
  auto drop = db.prepare("DELETE FROM messages WHERE id = ?1");
  drop.bind(1, message_id).run();
  // The thread is looked up before the delete, because the message row is gone afterwards.
  refresh_thread(db, thread_id);
}

}  // namespace qp::sidecar
