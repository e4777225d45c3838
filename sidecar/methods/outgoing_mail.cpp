/*
 * Reads a composer request into an OutgoingMail, checks its recipients, and turns it into a
 * NewMessage that store_message files in an existing thread of the account or in a new one.
 * Attachments come from bytes in the request, from stored messages given as sources, or from
 * message_as_eml, which writes a stored message with its headers, text and HTML parts and base64
 * attachments. Stored messages are read with one shared column list, and message_from_row reads
 * its columns by position.
 */
#include "methods/outgoing_mail.h"

#include <algorithm>
#include <ctime>

#include "methods/params.h"
#include "methods/reader.h"
#include "secrets/random_hex.h"
#include "store/mail_text.h"
#include "store/thread_upkeep.h"

namespace qp::sidecar {
namespace {

// Absent or null gives "", so the composer may leave out any text field; a non-text value is an
// error naming the key.
Result<std::string> text_or_empty(const nlohmann::json& params, std::string_view key) {
  auto it = params.find(key);
  if (it == params.end() || it->is_null()) return std::string();
  if (!it->is_string()) return fail("invalid params: " + std::string(key) + " must be a text");
  return it->get<std::string>();
}

// Column order is what message_from_row reads by index; COALESCE turns a null Message-ID or
// In-Reply-To into "" so text() sees no null.
constexpr const char* kMessageColumns =
    "SELECT id, thread_id, account_id, COALESCE(rfc_message_id, ''), refs, subject, from_name, from_email, to_addrs,"
    " cc_addrs, bcc_addrs, reply_to, date_ms, text_body, html_body, sent, draft, COALESCE(in_reply_to, '')"
    " FROM messages";

// Indices match kMessageColumns; in_reply_to is read last, at 17, because it is the last column
// selected.
StoredMessage message_from_row(const Statement& row) {
  StoredMessage m;
  m.id = row.text(0);
  m.thread_id = row.text(1);
  m.account_id = row.int64(2);
  m.rfc_message_id = row.text(3);
  m.references = row.text(4);
  m.subject = row.text(5);
  m.from = {row.text(6), row.text(7)};
  m.to = row.text(8);
  m.cc = row.text(9);
  m.bcc = row.text(10);
  m.reply_to = row.text(11);
  m.date_ms = row.int64(12);
  m.text = row.text(13);
  m.html = row.text(14);
  m.sent = row.int64(15) != 0;
  m.draft = row.int64(16) != 0;
  m.in_reply_to = row.text(17);
  return m;
}

// A header value on one line: line breaks would start headers of their own.
std::string header_value(std::string_view value) {
  // CR and LF become spaces so a value cannot end the header line and start a new header.
  std::string flat;
  for (char c : value) flat += (c == '\r' || c == '\n') ? ' ' : c;
  bool ascii = std::all_of(flat.begin(), flat.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  // Pure ASCII is written as is; any byte of 0x80 or above makes the whole value a single UTF-8
  // Base64 encoded-word.
  if (ascii) return flat;
  auto bytes = std::span(reinterpret_cast<const uint8_t*>(flat.data()), flat.size());
  return "=?UTF-8?B?" + base64_encode(bytes) + "?=";
}

// Each address gets its name and email encoded on their own, e.g. a name and email become `name
// <email>`, and a bare email is written alone; entries are joined with ", ".
std::string address_header(const std::string& list) {
  std::string out;
  for (const auto& a : parse_address_list(list)) {
    if (!out.empty()) out += ", ";
    out += a.name.empty() ? header_value(a.email) : header_value(a.name) + " <" + header_value(a.email) + ">";
  }
  return out;
}

std::string rfc_date(int64_t ms) {
  // Milliseconds are truncated to whole seconds and written in UTC, hence the fixed "+0000"; 0 ms
  // gives "Thu, 01 Jan 1970 00:00:00 +0000".
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S +0000", &tm);
  return buf;
}

// Base64 in lines of 76 characters, as MIME bodies carry it.
std::string mime_base64(std::span<const uint8_t> bytes) {
  std::string flat = base64_encode(bytes);
  std::string out;
  // Room for two CRLF bytes per full line plus the last; 100 encoded characters give a
  // 76-character line and a 24-character line, each ending in CRLF. Empty input gives "".
  out.reserve(flat.size() + flat.size() / 76 * 2 + 2);
  for (size_t i = 0; i < flat.size(); i += 76) out += flat.substr(i, 76) + "\r\n";
  return out;
}

std::string crlf_lines(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 40);
  for (size_t i = 0; i < text.size(); ++i) {
    // Every CR is dropped and every LF becomes CRLF, so "a\r\nb" and "a\nb" both give
    // "a\r\nb\r\n"; a lone CR disappears.
    if (text[i] == '\r') continue;
    if (text[i] == '\n') out += "\r\n";
    else out += text[i];
  }
  // The part always ends in CRLF, so the boundary line after it starts on a line of its own.
  return out + "\r\n";
}

}  // namespace

Result<OutgoingMail> outgoing_mail_param(const nlohmann::json& params) {
  OutgoingMail mail;
  std::pair<std::string_view, std::string*> texts[] = {{"to", &mail.to},           {"cc", &mail.cc},
                                                       {"bcc", &mail.bcc},         {"subject", &mail.subject},
                                                       {"body", &mail.body},       {"html", &mail.html}};
  // Stops at the first field of the wrong type and returns its error.
  for (auto& [key, field] : texts) {
    auto value = text_or_empty(params, key);
    if (!value) return fail(value.error());
    *field = std::move(*value);
  }
  auto it = params.find("attachments");
  if (it != params.end() && !it->is_null()) {
    if (!it->is_array()) return fail("invalid params: attachments must be a list");
    // Each entry is checked: attachmentId must be a text, and filename, data and mimeType texts or
    // absent. resolve_attachments relies on this when it reads attachmentId with at().
    for (const auto& a : *it) {
      if (!a.is_object()) return fail("invalid params: attachments must hold objects");
      auto id = string_param(a, "attachmentId");
      if (!id) return fail(id.error());
      auto name = text_or_empty(a, "filename");
      if (!name) return fail(name.error());
      auto data = text_or_empty(a, "data");
      if (!data) return fail(data.error());
      auto mime = text_or_empty(a, "mimeType");
      if (!mime) return fail(mime.error());
    }
    // The checked list is kept as given, data included, for resolve_attachments.
    mail.attachments = *it;
  }
  return mail;
}

Result<std::optional<std::string>> optional_text_param(const nlohmann::json& params, std::string_view key) {
  auto it = params.find(key);
  // Absent and null both give nullopt, so the caller cannot tell them apart.
  if (it == params.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) return fail("invalid params: " + std::string(key) + " must be a text");
  return std::optional<std::string>(it->get<std::string>());
}

std::optional<StoredMessage> stored_message(Database& db, const std::string& message_id) {
  auto stmt = db.prepare(std::string(kMessageColumns) + " WHERE id = ?1");
  stmt.bind(1, message_id);
  if (!stmt.step()) return std::nullopt;
  return message_from_row(stmt);
}

std::optional<StoredMessage> newest_in_thread(Database& db, const std::string& thread_id, bool draft) {
  auto stmt = db.prepare(std::string(kMessageColumns) +
                         " WHERE thread_id = ?1 AND draft = ?2 ORDER BY date_ms DESC, id DESC LIMIT 1");
  stmt.bind_all(thread_id, draft);
  if (!stmt.step()) return std::nullopt;
  return message_from_row(stmt);
}

Result<Address> account_sender(Database& db, int64_t account_id, bool sending) {
  auto stmt = db.prepare("SELECT name, email, can_send FROM accounts WHERE id = ?1");
  stmt.bind(1, account_id);
  if (!stmt.step()) return fail("this account no longer exists");
  // can_send is checked only when sending, so an account that may not send can still save drafts.
  if (sending && stmt.int64(2) == 0) return fail("this account may not send mail; sign in again to allow it");
  return Address{stmt.text(0), stmt.text(1)};
}

std::vector<std::string> own_addresses(Database& db) {
  std::vector<std::string> out;
  auto stmt = db.prepare("SELECT email FROM accounts");
  while (stmt.step()) out.push_back(lower_ascii(stmt.text(0)));
  return out;
}

bool written_by_user(const StoredMessage& m, const std::vector<std::string>& mine) {
  // A message with the sent flag counts as the user's whatever its From says.
  return m.sent || std::find(mine.begin(), mine.end(), lower_ascii(m.from.email)) != mine.end();
}

nlohmann::json stored_attachments(Database& db, const std::string& message_id) {
  auto files = db.prepare(
      "SELECT id, filename, mime_type, size FROM attachments WHERE message_id = ?1 AND inline = 0 ORDER BY rowid");
  files.bind(1, message_id);
  nlohmann::json out = nlohmann::json::array();
  while (files.step()) {
    out.push_back({{"attachmentId", files.text(0)},
                   {"filename", files.text(1)},
                   {"mimeType", files.text(2).empty() ? "application/octet-stream" : files.text(2)},
                   {"size", files.int64(3)}});
  }
  return out;
}

Result<std::vector<NewAttachment>> resolve_attachments(Database& db, const nlohmann::json& list,
                                                       const std::vector<std::string>& sources) {
  std::vector<NewAttachment> out;
  // Prepared once and rebound for each source; rows without stored bytes never match, so such an
  // attachment counts as unavailable.
  auto stored = db.prepare(
      "SELECT filename, mime_type, content_id, inline, data FROM attachments WHERE message_id = ?1 AND id = ?2"
      " AND data IS NOT NULL");
  for (const auto& a : list) {
    std::string id = a.at("attachmentId").get<std::string>();
    std::string given_name = a.value("filename", "");
    std::string mime = a.value("mimeType", "");
    NewAttachment out_a;
    out_a.filename = safe_base_name(given_name, "attachment");
    out_a.mime_type = mime.empty() ? "application/octet-stream" : mime;
    // Bytes given with the request win over any id and get a fresh id; bytes that fail to decode
    // fail the whole list.
    if (a.contains("data") && a["data"].is_string()) {
      auto bytes = base64_decode(a["data"].get<std::string>());
      if (!bytes) return fail("the data of \"" + out_a.filename + "\" is not Base64");
      out_a.id = "a" + random_hex(8);
      out_a.data = std::move(*bytes);
      out.push_back(std::move(out_a));
      continue;
    }
    // A "local:" id without data is a file whose bytes never reached the request.
    if (id.rfind("local:", 0) == 0) {
      return fail("\"" + out_a.filename + "\" came without its contents; attach the file again");
    }
    // An "eml:" id builds the named message as an .eml file; drafts are refused like missing
    // messages, and the subject names the file unless a filename was given.
    if (id.rfind(kEmlAttachmentPrefix, 0) == 0) {
      auto original = stored_message(db, id.substr(kEmlAttachmentPrefix.size()));
      if (!original || original->draft) return fail("the message to forward no longer exists");
      std::string eml = message_as_eml(db, *original);
      out_a.id = "a" + random_hex(8);
      out_a.filename = safe_base_name(given_name, eml_file_name(original->subject));
      out_a.mime_type = "message/rfc822";
      out_a.data.assign(eml.begin(), eml.end());
      out.push_back(std::move(out_a));
      continue;
    }
    bool found = false;
    // Sources are tried in order and the first holding the id wins; a given filename or type
    // overrides the stored one, and the id is kept.
    for (const auto& source : sources) {
      stored.bind_all(source, id);
      if (stored.step()) {
        found = true;
        out_a.id = id;
        if (given_name.empty()) out_a.filename = safe_base_name(stored.text(0), "attachment");
        if (mime.empty()) out_a.mime_type = stored.text(1).empty() ? out_a.mime_type : stored.text(1);
        out_a.content_id = stored.optional_text(2);
        out_a.inline_part = stored.int64(3) != 0;
        out_a.data = stored.blob(4);
      }
      // Reset after each try so the statement can be bound to the next source.
      stored.reset();
      if (found) break;
    }
    if (!found) return fail("the attachment \"" + out_a.filename + "\" is no longer available");
    out.push_back(std::move(out_a));
  }
  return out;
}

Status check_recipients(const OutgoingMail& mail) {
  size_t count = 0;
  // Any address in To, Cc or Bcc that is not an email fails at once; only when all are valid does
  // an empty total count fail.
  for (const std::string* list : {&mail.to, &mail.cc, &mail.bcc}) {
    for (const auto& a : parse_address_list(*list)) {
      if (!is_email_address(a.email)) return fail("\"" + format_address(a) + "\" is not an email address");
      ++count;
    }
  }
  if (count == 0) return fail("the message has no recipient");
  return Status::success();
}

NewMessage outgoing_message(const OutgoingMail& mail, const Address& from, int64_t now_ms) {
  NewMessage m;
  m.id = "m" + random_hex(10);
  size_t at = from.email.find('@');
  std::string domain = at == std::string::npos ? "quillpost.invalid" : from.email.substr(at + 1);
  m.rfc_message_id = "<" + random_hex(12) + "@" + domain + ">";
  m.subject = mail.subject;
  m.from = from;
  m.to = parse_address_list(mail.to);
  m.cc = parse_address_list(mail.cc);
  m.bcc = parse_address_list(mail.bcc);
  m.date_ms = now_ms;
  m.text = mail.body;
  m.html = mail.html;
  return m;
}

std::string store_message(Database& db, int64_t account_id, const std::optional<std::string>& thread_id,
                          const NewMessage& m) {
  MailWriter writer(db);
  // An existing thread is reused only when it belongs to this account; any other id falls through
  // to a new thread.
  if (thread_id) {
    auto exists = db.prepare("SELECT 1 FROM threads WHERE id = ?1 AND account_id = ?2");
    exists.bind_all(*thread_id, account_id);
    if (exists.step()) {
      writer.add_message(*thread_id, account_id, m);
      // Refreshes the thread's summary after the message is added.
      refresh_thread(db, *thread_id);
      return *thread_id;
    }
  }
  NewThread t;
  t.id = "t" + random_hex(10);
  t.account_id = account_id;
  // A new thread is labelled Drafts or Sent from the message's draft flag, and gets no label when
  // the account has none of that kind.
  auto label = label_of_kind(db, account_id, m.draft ? "drafts" : "sent");
  if (label) t.label_ids.push_back(*label);
  t.messages.push_back(m);
  writer.add_thread(t);
  return t.id;
}

std::string message_as_eml(Database& db, const StoredMessage& m) {
  // Two random boundaries, one for the mixed and one for the alternative part.
  std::string boundary = "qp-" + random_hex(12);
  std::string alt = "qp-" + random_hex(12);
  std::string out;
  out += "From: " + address_header(format_address(m.from)) + "\r\n";
  if (!m.to.empty()) out += "To: " + address_header(m.to) + "\r\n";
  if (!m.cc.empty()) out += "Cc: " + address_header(m.cc) + "\r\n";
  out += "Subject: " + header_value(m.subject) + "\r\n";
  out += "Date: " + rfc_date(m.date_ms) + "\r\n";
  if (!m.rfc_message_id.empty()) out += "Message-ID: " + header_value(m.rfc_message_id) + "\r\n";
  out += "MIME-Version: 1.0\r\n";
  out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
  out += "--" + boundary + "\r\nContent-Type: multipart/alternative; boundary=\"" + alt + "\"\r\n\r\n";
  // The text part is written even when the text is empty; the HTML part only when there is HTML.
  out += "--" + alt + "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n";
  out += crlf_lines(m.text);
  if (!m.html.empty()) {
    out += "--" + alt + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n";
    out += crlf_lines(m.html);
  }
  out += "--" + alt + "--\r\n";
  auto files = db.prepare(
      "SELECT filename, mime_type, content_id, inline, data FROM attachments WHERE message_id = ?1 AND data IS NOT NULL"
      " ORDER BY rowid");
  files.bind(1, m.id);
  while (files.step()) {
    std::string mime = files.text(1).empty() ? "application/octet-stream" : files.text(1);
    std::string name = safe_base_name(files.text(0), "attachment");
    // Quotes become '_' because the name sits inside quotes in both headers.
    std::replace(name.begin(), name.end(), '"', '_');
    name = header_value(name);
    out += "--" + boundary + "\r\nContent-Type: " + header_value(mime) + "; name=\"" + name + "\"\r\n";
    out += "Content-Transfer-Encoding: base64\r\n";
    // A Content-ID is written only when one is stored and not empty.
    if (auto cid = files.optional_text(2); cid && !cid->empty()) out += "Content-ID: <" + header_value(*cid) + ">\r\n";
    out += std::string("Content-Disposition: ") + (files.int64(3) ? "inline" : "attachment") + "; filename=\"" + name +
           "\"\r\n\r\n";
    out += mime_base64(files.blob(4));
  }
  // The closing boundary ends the multipart/mixed body.
  out += "--" + boundary + "--\r\n";
  return out;
}

std::string eml_file_name(const std::string& subject) {
  std::string name;
  for (char c : subject) name += std::string_view("/\\:*?\"<>|").find(c) == std::string_view::npos ? c : '_';
  return safe_base_name(name, "message") + ".eml";
}

void push_folder(MethodContext& ctx, std::string_view kind, int64_t account_id) {
  // Sends a "folder" notice carrying the kind and account id.
  ctx.notices.push("folder", {{"kind", kind}, {"accountId", account_id}});
}

}  // namespace qp::sidecar
