/*
 * Builds the JSON thread summaries that list methods send, and runs the inbox list query.
 * kThreadSummarySelect fixes the column positions. thread_summary_from_row reads those columns by
 * index. A list query appends its own WHERE, ORDER BY and LIMIT to the shared select and turns
 * each stepped row into one summary. Changing the column order in the select means changing every
 * index in thread_summary_from_row as well.
 */
#include "store/thread_rows.h"

namespace qp::sidecar {

// Columns by position; thread_summary_from_row reads them in this order.
const std::string kThreadSummarySelect =
    "SELECT t.id, t.account_id, (SELECT email FROM accounts WHERE id = t.account_id), t.subject, t.snippet,"
    " t.summary, t.from_name, t.from_email, t.participants, t.recipients, t.last_message_at, t.message_count,"
    " t.unread, t.pinned, t.starred, t.muted, t.responded, t.category, t.has_attachment, t.has_invite,"
    " (SELECT until_ms FROM snoozes WHERE thread_id = t.id),"
    " (SELECT due_at FROM follow_ups WHERE thread_id = t.id),"
    " t.translation,"
    " (SELECT json_group_array(json_object('id', g.id, 'name', g.name))"
    "    FROM thread_tags tt JOIN tags g ON g.id = tt.tag_id WHERE tt.thread_id = t.id)"
    " FROM threads t";

nlohmann::json thread_summary_from_row(const Statement& row) {
  // A search can send tens of thousands of rows, so each is built in place:
  // an initializer list copies every value once more, and most tag lists are
  // empty and need no parsing.
  auto parse_list = [](const std::string& text) {
    // An empty column or "[]" yields an empty array without parsing. Parsing with exceptions off
    // makes malformed text a discarded value rather than a throw, so any text that is not an array
    // also becomes [].
    if (text.empty() || text == "[]") return nlohmann::json::array();
    auto value = nlohmann::json::parse(text, nullptr, false);
    return value.is_array() ? value : nlohmann::json::array();
  };
  nlohmann::json t = nlohmann::json::object();
  // Emplacing into the underlying object_t adds each key directly. Each key is emplaced once here,
  // so no earlier value is overwritten.
  auto& fields = t.get_ref<nlohmann::json::object_t&>();
  fields.emplace("id", row.text(0));
  fields.emplace("account_id", row.int64(1));
  fields.emplace("account_email", row.text(2));
  fields.emplace("subject", row.text(3));
  fields.emplace("snippet", row.text(4));
  fields.emplace("from_name", row.text(6));
  fields.emplace("from_email", row.text(7));
  fields.emplace("participants", parse_list(row.text(8)));
  fields.emplace("last_message_at", row.int64(10));
  fields.emplace("message_count", row.int64(11));
  fields.emplace("unread", row.int64(12));
  fields.emplace("pinned", row.int64(13));
  fields.emplace("starred", row.int64(14));
  fields.emplace("muted", row.int64(15));
  // Attachment and invite flags become JSON booleans, while unread, pinned, starred and muted stay
  // as the stored integers.
  fields.emplace("attachment", row.int64(18) != 0);
  fields.emplace("invite", row.int64(19) != 0);
  // remind_at is always present: it is null when the thread has no follow_ups row, and otherwise
  // holds due_at.
  fields.emplace("remind_at", row.is_null(21) ? nlohmann::json(nullptr) : nlohmann::json(row.int64(21)));
  fields.emplace("labels", parse_list(row.text(23)));
  // The keys from here on are omitted rather than sent as null. summary, responded and category
  // are left out when their columns are NULL, and recipients is left out when its list is empty.
  if (auto summary = row.optional_text(5)) fields.emplace("summary", *summary);
  if (auto recipients = parse_list(row.text(9)); !recipients.empty()) fields.emplace("recipients", std::move(recipients));
  if (auto responded = row.optional_text(16)) fields.emplace("responded", *responded);
  if (auto category = row.optional_text(17)) fields.emplace("category", *category);
  // In the inbox list this key never appears, because that query excludes threads that have a
  // snoozes row.
  if (auto snoozed = row.optional_int64(20)) fields.emplace("snoozed_until", *snoozed);
  if (auto translation = row.optional_text(22)) {
    auto value = nlohmann::json::parse(*translation, nullptr, false);
    // A translation column that does not parse to a JSON object is dropped silently.
    if (value.is_object()) fields.emplace("translation", std::move(value));
  }
  return t;
}

nlohmann::json list_inbox_threads(Database& db, const InboxQuery& query) {
  auto stmt = db.prepare(kThreadSummarySelect +
                         " WHERE t.in_inbox = 1 AND NOT EXISTS (SELECT 1 FROM snoozes WHERE thread_id = t.id)"
                         " AND (?1 = 0 OR t.has_attachment = 1)"
                         " ORDER BY t.in_inbox DESC, t.pinned DESC, t.last_message_at DESC LIMIT ?2");
  // Values bind in order, so attachments_only fills ?1 and limit fills ?2.
  stmt.bind_all(query.attachments_only, query.limit);
  nlohmann::json rows = nlohmann::json::array();
  while (stmt.step()) rows.push_back(thread_summary_from_row(stmt));
  return rows;
}

}  // namespace qp::sidecar
