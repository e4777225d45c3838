/*
 * Turns addresses into header text, makes a message's list preview, and inserts whole
 * conversations through MailWriter. The constructor prepares one statement per table. add_thread
 * works out the thread row's summary from its messages and inserts that row first. It then hands
 * each message to add_message and adds invitations, labels, tags, snooze and follow-up under the
 * thread's id. Rows are bound by position, so the order of each bind_all's arguments must match
 * the ?1… numbering of its INSERT.
 */
#include "store/mail_writer.h"

#include <algorithm>
#include <sstream>

namespace qp::sidecar {
namespace {

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Cuts at a UTF-8 character boundary at or before `max` bytes.
std::string cut_utf8(const std::string& s, size_t max) {
  if (s.size() <= max) return s;
  // s[end] is the first byte past the cut. Stepping back over continuation bytes (10xxxxxx) stops
  // on a lead or ASCII byte, which substr then leaves out. For 201 bytes of "é…x" and max 160,
  // s[160] is a lead byte, so 160 bytes (80 characters) remain; with max 161 the loop steps back
  // once. The limit counts bytes, not characters.
  size_t end = max;
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
  return s.substr(0, end);
}

}  // namespace

std::string format_address(const Address& a) {
  if (a.name.empty()) return a.email;
  bool needs_quotes = a.name.find_first_of(",;<>\"@") != std::string::npos;
  return (needs_quotes ? "\"" + a.name + "\"" : a.name) + " <" + a.email + ">";
}

std::string format_address_list(const std::vector<Address>& list) {
  std::string out;
  for (const auto& a : list) {
    if (!out.empty()) out += ", ";
    out += format_address(a);
  }
  return out;
}

std::string snippet_of(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> kept;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // "-- " with its trailing space is the usual signature separator; nothing after it reaches the
    // preview.
    if (line == "-- ") break;
    if (starts_with(line, ">")) {
      // The line just before a quote is its "On … wrote:" header.
      if (!kept.empty() && !kept.back().empty() && kept.back().back() == ':') kept.pop_back();
      break;
    }
    kept.push_back(line);
  }
  std::string folded;
  bool space = false;
  for (const auto& l : kept) {
    for (char c : l + "\n") {
      if (c == ' ' || c == '\t' || c == '\n') {
        // A run of white space, line breaks included, becomes one pending space. It is written
        // only before the next visible character, so leading and trailing white space never reach
        // the output.
        space = !folded.empty();
      } else {
        if (space) folded += ' ';
        space = false;
        folded += c;
      }
    }
  }
  return cut_utf8(folded, 160);
}

// Each INSERT is prepared once here and reused for every row through bind_all and run. Only a
// reference to the Database is kept, so the database must outlive the writer.
MailWriter::MailWriter(Database& db)
    : db_(db),
      thread_(db.prepare(
          "INSERT INTO threads (id, account_id, subject, snippet, from_name, from_email, participants, recipients,"
          " last_message_at, message_count, unread, starred, pinned, muted, responded, category, has_attachment,"
          " has_invite) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18)")),
      message_(db.prepare(
          "INSERT INTO messages (id, thread_id, account_id, rfc_message_id, in_reply_to, subject, from_name,"
          " from_email, to_addrs, cc_addrs, date_ms, text_body, html_body, body_pending, images_pending, sent,"
          " draft, unread, bcc_addrs, refs) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15,"
          " ?16, ?17, ?18, ?19, ?20)")),
      attachment_(db.prepare(
          "INSERT INTO attachments (message_id, id, filename, mime_type, content_id, inline, size, data)"
          " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")),
      invitation_(db.prepare(
          "INSERT INTO invitations (message_id, method, uid, title, start_at, end_at, all_day, location,"
          " meeting_url, organizer_name, organizer_email, attendees, organized_by_me, my_response, recurring, ical)"
          " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)")),
      label_(db.prepare("INSERT INTO thread_labels (thread_id, account_id, label_id) VALUES (?1, ?2, ?3)")),
      tag_(db.prepare("INSERT INTO thread_tags (thread_id, tag_id) VALUES (?1, ?2)")),
      snooze_(db.prepare("INSERT INTO snoozes (thread_id, until_ms, snoozed_at) VALUES (?1, ?2, ?3)")),
      follow_up_(db.prepare("INSERT INTO follow_ups (thread_id, due_at, sent_at) VALUES (?1, ?2, ?3)")),
      translation_(db.prepare("INSERT INTO message_translations (message_id, language, text) VALUES (?1, ?2, ?3)")) {}

void MailWriter::add_thread(const NewThread& t) {
  if (t.messages.empty()) throw DatabaseError("a thread needs at least one message");
  // Messages are oldest first, so the thread's sender, snippet and date come from the last one, as
  // do the start times of the snooze and follow-up rows. The subject comes from the first message.
  const NewMessage& last = t.messages.back();

  nlohmann::json participants = nlohmann::json::array();
  auto add_participant = [&](const Address& a) {
    // Participants are the senders' shown names, using the address where there is no name. Each
    // appears once, in the order of its first message.
    std::string shown = a.name.empty() ? a.email : a.name;
    if (std::find(participants.begin(), participants.end(), shown) == participants.end()) {
      participants.push_back(shown);
    }
  };
  bool unread = false, attachment = false, invite = false;
  for (const auto& m : t.messages) {
    add_participant(m.from);
    unread = unread || m.unread;
    invite = invite || m.invitation.has_value();
    // Inline parts such as cid: images do not set the thread's attachment flag.
    attachment = attachment || std::any_of(m.attachments.begin(), m.attachments.end(),
                                           [](const NewAttachment& a) { return !a.inline_part; });
  }
  nlohmann::json recipients = nlohmann::json::array();
  // Recipients are filled in only when the last message was sent by the user; otherwise the stored
  // list stays "[]".
  if (last.sent) {
    for (const auto& a : last.to) recipients.push_back(a.name.empty() ? a.email : a.name);
  }

  thread_.bind_all(t.id, t.account_id, t.messages.front().subject, snippet_of(last.text), last.from.name,
                   last.from.email, participants.dump(), recipients.dump(), last.date_ms,
                   static_cast<int64_t>(t.messages.size()), unread, t.starred, t.pinned, t.muted, t.responded,
                   t.category, attachment, invite);
  // The thread row must exist before anything that references it. The thread_labels insert trigger
  // also copies last_message_at from this row and sets in_inbox, so labels have to follow it.
  thread_.run();

  for (const auto& m : t.messages) {
    add_message(t.id, t.account_id, m);
    if (m.invitation) {
      const auto& inv = *m.invitation;
      invitation_.bind_all(m.id, inv.method, inv.uid, inv.title, inv.start, inv.end, inv.all_day, inv.location,
                           inv.meeting_url, inv.organizer.name, inv.organizer.email, inv.attendees.dump(),
                           inv.organized_by_me, inv.my_response, inv.recurring, inv.ical);
      invitation_.run();
    }
  }
  for (const auto& label : t.label_ids) {
    label_.bind_all(t.id, t.account_id, label);
    label_.run();
  }
  for (const auto& tag : t.tag_ids) {
    tag_.bind_all(t.id, tag);
    tag_.run();
  }
  if (t.snoozed_until) {
    snooze_.bind_all(t.id, *t.snoozed_until, last.date_ms);
    snooze_.run();
  }
  if (t.follow_up_due) {
    follow_up_.bind_all(t.id, *t.follow_up_due, last.date_ms);
    follow_up_.run();
  }
}

void MailWriter::add_message(const std::string& thread_id, int64_t account_id, const NewMessage& m) {
  message_.bind_all(m.id, thread_id, account_id, m.rfc_message_id, m.in_reply_to, m.subject, m.from.name,
                    m.from.email, format_address_list(m.to), format_address_list(m.cc), m.date_ms, m.text, m.html,
                    m.body_pending, m.images_pending, m.sent, m.draft, m.unread, format_address_list(m.bcc),
                    m.references);
  message_.run();
  for (const auto& a : m.attachments) {
    // Seven columns are bound here, with size as the byte count of data. The blob itself goes to
    // parameter 8 on the next line.
    attachment_.bind_all(m.id, a.id, a.filename, a.mime_type, a.content_id, a.inline_part,
                         static_cast<int64_t>(a.data.size()));
    attachment_.bind_blob(8, a.data);
    attachment_.run();
  }
  for (const auto& tr : m.translations) {
    translation_.bind_all(m.id, tr.language, tr.text);
    translation_.run();
  }
}

}  // namespace qp::sidecar
