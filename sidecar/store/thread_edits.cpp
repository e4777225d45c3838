/*
 * Edits one thread's read state, places, category and tags in the database it is given. Place
 * changes are built from two helpers: one deletes the thread's thread_labels rows whose label has
 * one of the given kinds, and one inserts the first label of a given kind in the thread's own
 * account. Each move first removes the places it replaces and then enters the new one. Tag helpers
 * find or create tags and link them to threads.
 */
#include "store/thread_edits.h"

namespace qp::sidecar {
namespace {

void drop_snooze(Database& db, const std::string& thread_id) {
  auto stmt = db.prepare("DELETE FROM snoozes WHERE thread_id = ?1");
  stmt.bind(1, thread_id).run();
}

// Removes the thread from every place of the given kinds (an SQL list of quoted kinds, our own constant).
void leave_places(Database& db, const std::string& thread_id, std::string_view kinds) {
  // The subquery matches labels of the row's own account_id only; kinds is pasted into the SQL
  // text, so it must be a quoted list such as kPlaces.
  auto stmt = db.prepare(
      "DELETE FROM thread_labels WHERE thread_id = ?1 AND label_id IN"
      " (SELECT id FROM labels WHERE account_id = thread_labels.account_id AND kind IN (" +
      std::string(kinds) + "))");
  stmt.bind(1, thread_id).run();
}

// Puts the thread into its account's label of that kind, when the account has one.
void enter_kind(Database& db, const std::string& thread_id, std::string_view kind) {
  // When the account has several labels of this kind, ORDER BY position picks the first; with
  // none, no row is inserted.
  auto stmt = db.prepare(
      "INSERT OR IGNORE INTO thread_labels (thread_id, account_id, label_id)"
      " SELECT t.id, t.account_id, l.id FROM threads t JOIN labels l ON l.account_id = t.account_id"
      " WHERE t.id = ?1 AND l.kind = ?2 ORDER BY l.position LIMIT 1");
  stmt.bind_all(thread_id, kind).run();
}

constexpr std::string_view kPlaces = "'inbox', 'archive', 'spam', 'trash', 'user'";

}  // namespace

std::optional<int64_t> thread_account(Database& db, const std::string& thread_id) {
  auto stmt = db.prepare("SELECT account_id FROM threads WHERE id = ?1");
  stmt.bind(1, thread_id);
  // No stored thread with that id gives nullopt.
  if (!stmt.step()) return std::nullopt;
  return stmt.int64(0);
}

void set_thread_read(Database& db, const std::string& thread_id, bool read) {
  auto thread = db.prepare("UPDATE threads SET unread = ?2 WHERE id = ?1");
  thread.bind_all(thread_id, !read).run();
  if (read) {
    auto messages = db.prepare("UPDATE messages SET unread = 0 WHERE thread_id = ?1");
    messages.bind(1, thread_id).run();
  } else {
    // Marking unread flags only the message with the highest date_ms; the others keep their state.
    auto newest = db.prepare(
        "UPDATE messages SET unread = 1 WHERE id = (SELECT id FROM messages WHERE thread_id = ?1"
        " ORDER BY date_ms DESC LIMIT 1)");
    newest.bind(1, thread_id).run();
  }
}

void archive_thread(Database& db, const std::string& thread_id) {
  // Only inbox rows are removed, so user folders the thread sits in stay.
  leave_places(db, thread_id, "'inbox'");
  enter_kind(db, thread_id, "archive");
}

void trash_thread(Database& db, const std::string& thread_id) {
  // Every label row goes, user folders included, before the thread enters Trash.
  auto drop = db.prepare("DELETE FROM thread_labels WHERE thread_id = ?1");
  drop.bind(1, thread_id).run();
  enter_kind(db, thread_id, "trash");
  drop_snooze(db, thread_id);
}

void spam_thread(Database& db, const std::string& thread_id) {
  auto drop = db.prepare("DELETE FROM thread_labels WHERE thread_id = ?1");
  drop.bind(1, thread_id).run();
  enter_kind(db, thread_id, "spam");
  drop_snooze(db, thread_id);
}

void move_thread_to_folder(Database& db, const std::string& thread_id, const std::string& folder_id) {
  // The join adds the row only when folder_id belongs to the thread's account; otherwise the
  // thread is left in none of these places.
  leave_places(db, thread_id, kPlaces);
  auto add = db.prepare(
      "INSERT OR IGNORE INTO thread_labels (thread_id, account_id, label_id)"
      " SELECT t.id, t.account_id, l.id FROM threads t JOIN labels l ON l.account_id = t.account_id"
      " WHERE t.id = ?1 AND l.id = ?2");
  add.bind_all(thread_id, folder_id).run();
  drop_snooze(db, thread_id);
}

void return_thread_to_inbox(Database& db, const std::string& thread_id, const std::string& from) {
  // "SPAM" and "TRASH" name kinds, since those labels' ids differ by account; any other value is
  // taken as a label id.
  if (from == "SPAM" || from == "TRASH") {
    leave_places(db, thread_id, from == "SPAM" ? "'spam'" : "'trash'");
  } else {
    auto drop = db.prepare("DELETE FROM thread_labels WHERE thread_id = ?1 AND label_id = ?2");
    drop.bind_all(thread_id, from).run();
  }
  // An archive folder of the account is left too: the thread is back where new mail is.
  leave_places(db, thread_id, "'archive'");
  enter_kind(db, thread_id, "inbox");
}

void set_thread_category(Database& db, const std::string& thread_id, const std::string& category, bool by_user) {
  auto stmt = db.prepare(
      "UPDATE threads SET category = ?2, sorted_by_user = CASE WHEN ?3 THEN 1 ELSE sorted_by_user END WHERE id = ?1");
  stmt.bind_all(thread_id, category, by_user).run();
}

nlohmann::json tag_named(Database& db, std::string_view name) {
  auto find = db.prepare("SELECT id, name FROM tags WHERE name = ?1 COLLATE NOCASE");
  find.bind(1, name);
  if (find.step()) return {{"id", find.text(0)}, {"name", find.text(1)}};
  auto taken = db.prepare("SELECT 1 FROM tags WHERE id = ?1");
  // The search for a free id starts after the tag count: with 3 tags it tries tag-4, then tag-5 if
  // that is taken, and so on.
  int64_t n = db.query_int("SELECT count(*) FROM tags").value_or(0) + 1;
  std::string id;
  for (;; ++n) {
    id = "tag-" + std::to_string(n);
    taken.bind(1, id);
    bool used = taken.step();
    // reset lets the same statement be bound again for the next candidate.
    taken.reset();
    if (!used) break;
  }
  auto insert = db.prepare("INSERT INTO tags (id, name) VALUES (?1, ?2)");
  insert.bind_all(id, name).run();
  return {{"id", id}, {"name", std::string(name)}};
}

void add_thread_tag(Database& db, const std::string& thread_id, const std::string& tag_id) {
  auto stmt = db.prepare(
      "INSERT OR IGNORE INTO thread_tags (thread_id, tag_id)"
      " SELECT ?1, ?2 WHERE EXISTS (SELECT 1 FROM threads WHERE id = ?1) AND EXISTS (SELECT 1 FROM tags WHERE id = ?2)");
  stmt.bind_all(thread_id, tag_id).run();
}

void remove_thread_tag(Database& db, const std::string& thread_id, const std::string& tag_id) {
  auto stmt = db.prepare("DELETE FROM thread_tags WHERE thread_id = ?1 AND tag_id = ?2");
  stmt.bind_all(thread_id, tag_id).run();
}

nlohmann::json tag_list(Database& db) {
  // NOCASE sorts names regardless of letter case.
  auto stmt = db.prepare("SELECT id, name FROM tags ORDER BY name COLLATE NOCASE");
  nlohmann::json out = nlohmann::json::array();
  while (stmt.step()) out.push_back({{"id", stmt.text(0)}, {"name", stmt.text(1)}});
  return out;
}

}  // namespace qp::sidecar
