// The reader's methods: a thread's messages (stored and "live"), their
// embedded images, saving and downloading attachments, and saving, opening
// and reading pictures.
#include "methods/reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sodium.h>

#include <cctype>
#include <cerrno>
#include <mutex>
#include <optional>
#include <system_error>

#include "desktop/opener.h"
#include "methods/method_table.h"
#include "methods/params.h"
#include "secrets/random_hex.h"
#include "store/mail_writer.h"
#include "store/mail_text.h"

namespace qp::sidecar {
namespace {

namespace fs = std::filesystem;


// Strips spaces, tabs, newlines, carriage returns and form feeds from both ends; a text made only
// of these becomes empty.
std::string_view trim_blank(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// Only `s` is lower-cased, so `prefix` must already be lower case; an `s` shorter than the prefix
// never matches.
bool starts_with_ci(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && lower_ascii(s.substr(0, prefix.size())) == prefix;
}

// The value of one hexadecimal digit in either case, or -1 for any other character, which
// percent_decode treats as damage.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes %XX escapes to bytes and copies every other byte as it is, so "+" stays "+". A "%" needs
// two hex digits after it: "%41" gives 'A', while "%4", a trailing "%" or "%zz" makes the whole
// text nullopt.
std::optional<std::vector<uint8_t>> percent_decode(std::string_view s) {
  std::vector<uint8_t> out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out.push_back(static_cast<uint8_t>(s[i]));
      continue;
    }
    // i + 2 must still index a character; for "%4" at the end, i + 2 equals the size and the text
    // is refused.
    if (i + 2 >= s.size()) return std::nullopt;
    int hi = hex_value(s[i + 1]), lo = hex_value(s[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<uint8_t>(hi * 16 + lo));
    // Skips the two digits just read; the loop's ++i moves past the last of them.
    i += 2;
  }
  return out;
}

// The system's text for an errno value, used in the failure messages of the file writers.
std::string os_error(int e) { return std::system_category().message(e); }

// ---------------------------------------------------------------- messages

}  // namespace

// Reads fourteen columns from `at` onward; thread_messages passes 12, so its row's columns 12 to
// 25 hold the invitation.
nlohmann::json invitation_json(Statement& row, int at) {
  nlohmann::json invite = {
      {"method", row.text(at)},
      {"uid", row.text(at + 1)},
      {"title", row.text(at + 2)},
      {"start", row.text(at + 3)},
      {"end", row.text(at + 4)},
      {"allDay", row.int64(at + 5) != 0},
      {"location", row.text(at + 6)},
      {"meetingUrl", row.text(at + 7)},
  };
  // An organizer is only given when its email column is not null; a missing name then becomes "".
  auto organizer_email = row.optional_text(at + 9);
  if (organizer_email) invite["organizer"] = {{"name", row.optional_text(at + 8).value_or("")}, {"email", *organizer_email}};
  // Parsed without exceptions: text that is not JSON yields a discarded value, and that or any
  // other non-array is replaced by an empty array.
  auto attendees = nlohmann::json::parse(row.text(at + 10), nullptr, false);
  invite["attendees"] = attendees.is_array() ? attendees : nlohmann::json::array();
  invite["organizedByMe"] = row.int64(at + 11) != 0;
  // myResponse is left out, not set to null, when the column is null.
  if (auto response = row.optional_text(at + 12)) invite["myResponse"] = *response;
  invite["recurring"] = row.int64(at + 13) != 0;
  return invite;
}

namespace {

// Which copy thread_messages builds: stored hides unfetched bodies, live shows every body as
// stored.
enum class Copy { stored, live };

// The thread's messages, oldest first. The stored copy shows a message whose
// body has not been fetched as pending, with its short text only.
nlohmann::json thread_messages(Database& db, const std::string& thread_id, Copy copy) {
  // The LEFT JOIN keeps messages without an invitation, whose invitation columns are then null;
  // ordering by date and then id keeps messages with equal dates in a fixed order. Drafts are left
  // out.
  auto stmt = db.prepare(
      "SELECT m.id, m.subject, m.from_name, m.from_email, m.to_addrs, m.cc_addrs, m.date_ms, m.text_body,"
      " m.html_body, m.body_pending, m.images_pending, m.sent,"
      " i.method, i.uid, i.title, i.start_at, i.end_at, i.all_day, i.location, i.meeting_url, i.organizer_name,"
      " i.organizer_email, i.attendees, i.organized_by_me, i.my_response, i.recurring"
      " FROM messages m LEFT JOIN invitations i ON i.message_id = m.id"
      " WHERE m.thread_id = ?1 AND m.draft = 0 ORDER BY m.date_ms, m.id");
  stmt.bind(1, thread_id);
  // Prepared once and rebound for each message; ORDER BY rowid gives the attachments in the order
  // they were stored.
  auto files = db.prepare("SELECT id, filename, mime_type, inline FROM attachments WHERE message_id = ?1 ORDER BY rowid");
  nlohmann::json out = nlohmann::json::array();
  while (stmt.step()) {
    // body_pending only matters for the stored copy; the live copy shows the full text and html
    // even while the flag is still set.
    bool pending = stmt.int64(9) != 0 && copy == Copy::stored;
    nlohmann::json m = {
        {"id", stmt.text(0)},
        {"subject", stmt.text(1)},
        {"fromName", stmt.text(2)},
        {"fromEmail", stmt.text(3)},
        {"to", stmt.text(4)},
        {"cc", stmt.text(5)},
        {"dateMs", stmt.int64(6)},
        {"text", pending ? snippet_of(stmt.text(7)) : stmt.text(7)},
        {"html", pending ? "" : stmt.text(8)},
    };
    if (pending) m["pending"] = true;
    if (stmt.int64(10) != 0) m["imagesPending"] = true;
    if (stmt.int64(11) != 0) m["sent"] = true;
    // Column 12 is the invitation's method; when the LEFT JOIN found no invitation row it is null
    // and no invite key is written.
    if (!stmt.is_null(12)) m["invite"] = invitation_json(stmt, 12);
    files.bind(1, stmt.text(0));
    nlohmann::json attachments = nlohmann::json::array();
    while (files.step()) {
      attachments.push_back({{"attachmentId", files.text(0)},
                             {"filename", files.text(1)},
                             {"mimeType", files.text(2)},
                             {"inline", files.int64(3) != 0}});
    }
    // Reset so the next message's bind and step start the attachment query afresh.
    files.reset();
    // A message without attachments has no attachments key rather than an empty list.
    if (!attachments.empty()) m["attachments"] = std::move(attachments);
    out.push_back(std::move(m));
  }
  return out;
}

// thread.cached {threadId} → the stored copy, possibly empty.
MethodResult thread_cached(MethodContext& ctx, const nlohmann::json& params) {
  // A missing or non-text threadId fails before the store is touched.
  auto id = string_param(params, "threadId");
  if (!id) return fail(id.error());
  // An unknown thread yields an empty array, not a failure.
  return ctx.store.run([&](Database& db) -> MethodResult { return thread_messages(db, *id, Copy::stored); });
}

// thread.get {threadId} → the live copy. This engine's store is its mail
// server: fetching a pending body only marks it fetched.
MethodResult thread_get(MethodContext& ctx, const nlohmann::json& params) {
  auto id = string_param(params, "threadId");
  if (!id) return fail(id.error());
  return ctx.store.run([&](Database& db) -> MethodResult {
    // Clearing the flag first, in the same store call, means the read that follows and every later
    // thread.cached see these bodies as fetched.
    db.prepare("UPDATE messages SET body_pending = 0 WHERE thread_id = ?1 AND body_pending = 1").bind(1, *id).run();
    return thread_messages(db, *id, Copy::live);
  });
}

// Replaces every occurrence of `from`; the search resumes after the inserted text, so a `to` that
// contains `from` is not replaced again. An empty `from` returns the text unchanged, as it would
// match everywhere.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// How much picture data one `thread.images` answer may carry. A small mail can
// name one large picture hundreds of times; each reference becomes a copy.
constexpr size_t kMaxImagesAnswerBytes = 40u << 20;

// Counts non-overlapping occurrences: in "aaa", "aa" is counted once.
size_t count_of(std::string_view text, std::string_view what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// One embedded picture of a message, with the cid: text its html uses to name it.
struct InlinePicture {
  std::string reference;  // "cid:<content id>"
  // Lower case, as thread_images reads it; also the type written into the data: address.
  std::string mime;
  std::vector<uint8_t> bytes;
  // "data:<mime>;base64," and the encoded bytes.
  size_t url_size() const { return 5 + mime.size() + 8 + (bytes.size() + 2) / 3 * 4; }
};

// One message whose pictures are pending: its stored html and those of its image parts that have a
// content id and fetched bytes.
struct PendingImages {
  std::string message_id;
  std::string html;
  std::vector<InlinePicture> pictures;
};

// thread.images {threadId} → {messageId: html} for the messages whose embedded
// pictures were pending, each "cid:" reference replaced by a data: address.
// A message whose pictures would take the answer past its limit keeps its own
// html (the pictures stay unshown) and is named in the log.
MethodResult thread_images(MethodContext& ctx, const nlohmann::json& params) {
  auto id = string_param(params, "threadId");
  if (!id) return fail(id.error());
  // Only the reading happens under the store's lock; the text is built after.
  auto pending = ctx.store.run([&](Database& db) {
    // The first query skips drafts and messages whose images are not pending; the second skips
    // parts without a content id or without fetched bytes, so neither kind contributes.
    auto messages = db.prepare(
        "SELECT id, html_body FROM messages WHERE thread_id = ?1 AND images_pending = 1 AND draft = 0");
    messages.bind(1, *id);
    auto parts = db.prepare(
        "SELECT content_id, mime_type, data FROM attachments"
        " WHERE message_id = ?1 AND content_id IS NOT NULL AND content_id <> '' AND data IS NOT NULL");
    std::vector<PendingImages> out;
    while (messages.step()) {
      PendingImages m{messages.text(0), messages.text(1), {}};
      parts.bind(1, m.message_id);
      while (parts.step()) {
        std::string mime = lower_ascii(parts.text(1));
        // Parts whose type is not image/… are skipped even with a content id; the type is lowered
        // first, so "IMAGE/PNG" counts.
        if (mime.rfind("image/", 0) != 0) continue;
        m.pictures.push_back({"cid:" + parts.text(0), std::move(mime), parts.blob(2)});
      }
      // Reset before the statement is rebound for the next message.
      parts.reset();
      out.push_back(std::move(m));
    }
    return out;
  });

  // Keyed by message id; a message none of whose pictures is named still appears, with its html
  // unchanged.
  nlohmann::json out = nlohmann::json::object();
  size_t total = 0;
  for (auto& m : pending) {
    // Counted on the stored html, before any copy is made: a reference that
    // another's replacement swallows is counted too, so this is never short.
    size_t size = m.html.size();
    // size starts as the html and adds, per picture, its uses times how much longer its data:
    // address is than its reference. For an 11-byte PNG named once as "cid:logo@x", url_size is 5
    // + 9 + 8 + 16 = 38, so the html grows by 38 − 10 = 28.
    for (const auto& p : m.pictures) {
      size_t uses = count_of(m.html, p.reference);
      // The url_size check guards the unsigned subtraction; a picture never used adds nothing.
      if (uses && p.url_size() > p.reference.size()) size += uses * (p.url_size() - p.reference.size());
    }
    // total holds what earlier messages already put in the answer. Example: 60 uses of a 1 MiB
    // picture come to about 80 MiB, past the 40 MiB limit, so that message is sent without
    // pictures, while a later small one still fits.
    if (total + size > kMaxImagesAnswerBytes) {
      if (ctx.log) ctx.log("thread.images: the pictures of message " + m.message_id + " would take the answer to " +
              std::to_string((total + size) >> 20) + " MiB, past its limit of " +
              std::to_string(kMaxImagesAnswerBytes >> 20) + " MiB; it is sent without them");
      // The message sent without pictures still adds its plain html to total, so later messages
      // are measured against what the answer really holds.
      total += m.html.size();
      out[m.message_id] = std::move(m.html);
      continue;
    }
    total += size;
    for (const auto& p : m.pictures) {
      // Pictures the html never names are not encoded at all.
      if (m.html.find(p.reference) == std::string::npos) continue;
      // Each picture is encoded once, and replace_all puts that address in place of every use of
      // its reference.
      m.html = replace_all(std::move(m.html), p.reference, "data:" + p.mime + ";base64," + base64_encode(p.bytes));
    }
    out[m.message_id] = std::move(m.html);
  }
  return out;
}

// ---------------------------------------------------------------- attachments

struct AttachmentBytes {
  // The attachment's name from the mail; attachment_save never uses it.
  std::string filename;
  std::vector<uint8_t> bytes;
};

// Both ids are checked before the store is read. A missing row and a row whose data is null fail
// with different texts, so the page can tell a vanished attachment from one not yet fetched.
Result<AttachmentBytes> attachment_bytes(MethodContext& ctx, const nlohmann::json& params) {
  auto message = string_param(params, "messageId");
  if (!message) return fail(message.error());
  auto attachment = string_param(params, "attachmentId");
  if (!attachment) return fail(attachment.error());
  return ctx.store.run([&](Database& db) -> Result<AttachmentBytes> {
    auto stmt = db.prepare("SELECT filename, data FROM attachments WHERE message_id = ?1 AND id = ?2");
    stmt.bind_all(*message, *attachment);
    if (!stmt.step()) return fail("this attachment no longer exists");
    if (stmt.is_null(1)) return fail("this attachment hasn't been downloaded yet");
    return AttachmentBytes{stmt.text(0), stmt.blob(1)};
  });
}

// attachment.save {messageId, attachmentId, path} → null. `path` is what the
// user chose in the save dialog; the attachment's own name never reaches it.
MethodResult attachment_save(MethodContext& ctx, const nlohmann::json& params) {
  auto path_text = string_param(params, "path");
  if (!path_text) return fail(path_text.error());
  // The path is checked before the attachment is read, so a bad path fails without touching the
  // store.
  auto path = checked_save_path(*path_text);
  if (!path) return fail(path.error());
  auto file = attachment_bytes(ctx, params);
  if (!file) return fail(file.error());
  // An existing file at the path is replaced whole; when writing fails, it is left as it was.
  auto written = write_file_atomically(*path, file->bytes);
  if (!written) return fail(written.error());
  return nlohmann::json(nullptr);
}

// attachment.download {messageId, attachmentId} → {base64}.
MethodResult attachment_download(MethodContext& ctx, const nlohmann::json& params) {
  auto file = attachment_bytes(ctx, params);
  if (!file) return fail(file.error());
  // The bytes travel to the page as Base64 text inside the JSON answer.
  return nlohmann::json{{"base64", base64_encode(file->bytes)}};
}

// ---------------------------------------------------------------- images

// image.save {src, path} → null.
MethodResult image_save(MethodContext&, const nlohmann::json& params) {
  // No context is needed: the picture comes from `src` itself, never from the store.
  auto src = string_param(params, "src");
  if (!src) return fail(src.error());
  auto path_text = string_param(params, "path");
  if (!path_text) return fail(path_text.error());
  auto path = checked_save_path(*path_text);
  if (!path) return fail(path.error());
  auto image = image_from_source(*src);
  if (!image) return fail(image.error());
  auto written = write_file_atomically(*path, image->bytes);
  if (!written) return fail(written.error());
  return nlohmann::json(nullptr);
}

// Guards the process-wide opener, which set_file_opener may change from another thread while
// image_open reads it.
std::mutex opener_mutex;
// A function-local static, built on first use; while it is empty, image_open uses the desktop's
// handler.
FileOpener& file_opener() {
  static FileOpener opener;  // guarded by opener_mutex
  return opener;
}

// The desktop's handler for images, named in its failure.
Status open_image_with_desktop(const fs::path& file) {
  // open_with_desktop's failure text is kept in parentheses after a sentence the page can show.
  auto opened = open_with_desktop(file.string());
  if (!opened) return fail("no program is set up to open images here (" + opened.error() + ")");
  return {};
}

// image.open {src, name} → null: the picture is written under the base name
// of `name` into this engine's own temporary directory and opened from there.
MethodResult image_open(MethodContext&, const nlohmann::json& params) {
  auto src = string_param(params, "src");
  if (!src) return fail(src.error());
  auto name = string_param(params, "name");
  if (!name) return fail(name.error());
  auto image = image_from_source(*src);
  if (!image) return fail(image.error());
  // The same directory is reused across calls while it exists, so a name opened twice overwrites
  // the earlier file.
  auto dir = image_temp_dir();
  if (!dir) return fail(dir.error());
  // Only the base name reaches the path, so a name like "../../.bashrc" becomes "bashrc" inside
  // the temporary directory.
  fs::path file = *dir / safe_base_name(*name, "image");
  auto written = write_file_atomically(file, image->bytes);
  if (!written) return fail(written.error());
  // The opener is copied out under the lock and called after it is released, so a slow opener does
  // not block set_file_opener or other image_open calls.
  FileOpener opener;
  {
    std::lock_guard lock(opener_mutex);
    opener = file_opener();
  }
  // An empty opener, the default and what set_file_opener(nullptr) restores, means the desktop's
  // handler.
  auto opened = opener ? opener(file) : open_image_with_desktop(file);
  if (!opened) return fail(opened.error());
  return nlohmann::json(nullptr);
}

// image.data {src} → {url}: the picture as a data: address the page may draw.
MethodResult image_data(MethodContext&, const nlohmann::json& params) {
  auto src = string_param(params, "src");
  if (!src) return fail(src.error());
  auto image = image_from_source(*src);
  if (!image) return fail(image.error());
  // The mime type comes back lower-cased, so "data:IMAGE/PNG;…" returns as "data:image/png;…", and
  // the payload is re-encoded in Base64 even when it came percent-encoded.
  return nlohmann::json{{"url", "data:" + image->mime_type + ";base64," + base64_encode(image->bytes)}};
}

// ---------------------------------------------------------------- fixtures

Result<std::vector<uint8_t>> base64_field(const nlohmann::json& part) {
  // Reads the part's "base64" text and decodes it; white space in it is allowed, anything else
  // that is not Base64 fails as invalid params.
  auto text = string_param(part, "base64");
  if (!text) return fail(text.error());
  auto bytes = base64_decode(*text);
  if (!bytes) return fail("invalid params: base64 is not Base64");
  return *bytes;
}

// dev.addThread {subject, fromName?, fromEmail, html?, text?, bodyPending?,
// imagesPending?, parts?: [{filename, mimeType, base64, contentId?}]} →
// {threadId, messageId}: one message in the first account's inbox, exactly as
// given. The browser tests bring their own mail with it; a real engine has none.
MethodResult dev_add_thread(MethodContext& ctx, const nlohmann::json& params) {
  auto subject = string_param(params, "subject");
  if (!subject) return fail(subject.error());
  auto from_email = string_param(params, "fromEmail");
  if (!from_email) return fail(from_email.error());
  // Both pending flags are false when not given.
  auto body_pending = bool_param(params, "bodyPending", false);
  if (!body_pending) return fail(body_pending.error());
  auto images_pending = bool_param(params, "imagesPending", false);
  if (!images_pending) return fail(images_pending.error());

  NewThread t;
  // The thread id is random; the message id derives from it, and the Message-ID uses the .invalid
  // domain, which never resolves.
  t.id = "dev-" + random_hex(8);
  t.label_ids = {"INBOX"};
  NewMessage m;
  m.id = t.id + "-m";
  m.rfc_message_id = "<" + m.id + "@quillpost.invalid>";
  m.subject = *subject;
  m.from = {params.value("fromName", ""), *from_email};
  // Every message made here has the same fixed recipient.
  m.to = {{"", "me@example.com"}};
  m.date_ms = ctx.now_ms();
  m.html = params.value("html", "");
  m.text = params.value("text", "");
  m.body_pending = *body_pending;
  m.images_pending = *images_pending;
  m.unread = true;
  // parts defaults to an empty array; a part that is not an object, or whose base64 fails, stops
  // the whole call before anything is stored.
  for (const auto& part : params.value("parts", nlohmann::json::array())) {
    if (!part.is_object()) return fail("invalid params: parts must hold objects");
    auto bytes = base64_field(part);
    if (!bytes) return fail(bytes.error());
    NewAttachment a;
    a.id = "a" + random_hex(6);
    a.filename = part.value("filename", "");
    a.mime_type = part.value("mimeType", "");
    // A contentId makes the part inline, which thread.images can then put into the html.
    if (part.contains("contentId")) {
      a.content_id = part.at("contentId").get<std::string>();
      a.inline_part = true;
    }
    a.data = std::move(*bytes);
    m.attachments.push_back(std::move(a));
  }
  t.messages.push_back(std::move(m));
  return ctx.store.run([&](Database& db) -> MethodResult {
    // The first account by position, then id, receives the thread; with no account the call fails
    // and nothing is written.
    auto account = db.query_int("SELECT id FROM accounts ORDER BY position, id LIMIT 1");
    if (!account) return fail("there is no account to add mail to");
    t.account_id = *account;
    // add_thread runs inside a transaction that is committed only after it returns.
    Transaction tx(db);
    MailWriter(db).add_thread(t);
    tx.commit();
    return nlohmann::json{{"threadId", t.id}, {"messageId", t.messages.front().id}};
  });
}

}  // namespace

// ---------------------------------------------------------------- files

std::optional<std::vector<uint8_t>> base64_decode(std::string_view text) {
  // Four Base64 characters carry three bytes, so size * 3 / 4 plus a little slack is room enough
  // for the decoded bytes.
  std::vector<uint8_t> out(text.size() * 3 / 4 + 3);
  size_t len = 0;
  const char* end = nullptr;
  // Spaces, tabs and line breaks are skipped; `end` must reach the text's end, so text with a
  // character that stops decoding, such as "@@@" or "!", is refused even when a prefix decoded.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), " \t\r\n", &len, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  // Shrinks the buffer to the decoded length.
  out.resize(len);
  return out;
}

std::string base64_encode(std::span<const uint8_t> bytes) {
  constexpr int kVariant = sodium_base64_VARIANT_ORIGINAL;
  // ENCODED_LEN counts the NUL sodium writes: 4 bytes give "JVBERg==", 8 characters, plus the NUL.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), kVariant), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), kVariant);
  out.pop_back();  // the terminating NUL
  return out;
}

Result<ImageBytes> image_from_source(std::string_view src) {
  std::string_view text = trim_blank(src);
  if (starts_with_ci(text, "http:") || starts_with_ci(text, "https:")) {
    return fail("this mail engine has no network, so it can't fetch pictures from the web");
  }
  // Every other scheme, and text with none such as "/etc/passwd", is refused; so is "cid:…".
  if (!starts_with_ci(text, "data:")) return fail("only web and data: pictures can be used");
  text.remove_prefix(5);
  size_t comma = text.find(',');
  if (comma == std::string_view::npos) return fail("this data: address is incomplete");
  // Only the header before the first comma is lower-cased; the payload keeps its case, which
  // Base64 needs.
  std::string header = lower_ascii(text.substr(0, comma));
  std::string_view payload = text.substr(comma + 1);
  bool base64 = false;
  std::string mime = header;
  // The mime type is what comes before the first ';', and the payload is Base64 only when the
  // header ends in ";base64": "image/png;charset=x;base64" gives mime "image/png" and Base64.
  if (size_t semi = header.find(';'); semi != std::string::npos) {
    mime = header.substr(0, semi);
    std::string_view rest = std::string_view(header).substr(semi);
    base64 = rest.size() >= 7 && rest.substr(rest.size() - 7) == ";base64";
  }
  mime = std::string(trim_blank(mime));
  // "image/" with nothing after it is refused, as is any type outside image/.
  if (mime.rfind("image/", 0) != 0 || mime.size() == 6) return fail("this data: address holds no picture");
  // Without ";base64" the payload is percent-decoded: "%3Csvg%2F%3E" gives the bytes of "<svg/>".
  auto bytes = base64 ? base64_decode(payload) : percent_decode(payload);
  if (!bytes) return fail("this data: address is damaged");
  // A well-formed address holding no bytes is refused with its own text.
  if (bytes->empty()) return fail("this picture is empty");
  return ImageBytes{mime, std::move(*bytes)};
}

std::string safe_base_name(std::string_view name, std::string_view fallback) {
  // Cuts at the last slash or backslash, so both kinds of path give their last segment:
  // "C:\Users\x\evil.png" gives "evil.png".
  size_t cut = name.find_last_of("/\\");
  if (cut != std::string_view::npos) name = name.substr(cut + 1);
  std::string out;
  for (char c : name) {
    auto u = static_cast<unsigned char>(c);
    // Control bytes below 0x20 and DEL are dropped; bytes from 0x80 up are kept, so UTF-8 names
    // survive.
    if (u < 0x20 || u == 0x7f) continue;
    out += c;
  }
  // After trimming, leading dots and spaces are removed: ". .hidden" gives "hidden", and ".." or
  // "..." leave nothing, hence the fallback.
  std::string_view kept = trim_blank(out);
  while (!kept.empty() && (kept.front() == '.' || kept.front() == ' ')) kept.remove_prefix(1);
  std::string result(kept);
  constexpr size_t kMax = 200;
  // Cut to 200 bytes, moving back over UTF-8 continuation bytes (10xxxxxx) so no character is
  // split; 300 ASCII letters give exactly 200.
  if (result.size() > kMax) {
    size_t end = kMax;
    while (end > 0 && (static_cast<unsigned char>(result[end]) & 0xC0) == 0x80) --end;
    result.resize(end);
  }
  return result.empty() ? std::string(fallback) : result;
}

Result<fs::path> checked_save_path(std::string_view text) {
  // Each failure text here goes to the page as it is.
  if (text.empty()) return fail("no file was chosen");
  // A NUL would end the path early in the C calls that later use it, so it is refused.
  if (text.find('\0') != std::string_view::npos) return fail("this file name can't be used");
  fs::path path(text);
  // Relative paths such as "report.pdf" or "../report.pdf" are refused.
  if (!path.is_absolute()) return fail("the file to save to must be given with its full path");
  fs::path name = path.filename();
  // A trailing slash leaves an empty file name, and "." and ".." name directories, so all three
  // fail.
  if (name.empty() || name == "." || name == "..") return fail("the path to save to names no file");
  std::error_code ec;
  // An error while checking counts as a missing folder. Whether the path itself is a directory is
  // not checked here; writing over one fails in write_file_atomically.
  if (!fs::is_directory(path.parent_path(), ec)) return fail("the folder to save to does not exist");
  return path;
}

Status write_file_atomically(const fs::path& path, std::span<const uint8_t> bytes) {
  // The temporary file sits beside the target under a hidden name, so the final rename stays
  // within one file system; mkstemp fills in the XXXXXX.
  std::string temp = (path.parent_path() / ("." + path.filename().string() + ".part-XXXXXX")).string();
  int fd = mkstemp(temp.data());
  if (fd < 0) return fail("could not save the file: " + os_error(errno));
  // On any failure after mkstemp, the descriptor is closed and the temporary file removed before
  // the error is returned.
  auto give_up = [&](int e) {
    ::close(fd);
    ::unlink(temp.c_str());
    return Status(fail("could not save the file: " + os_error(e)));
  };
  size_t done = 0;
  // write may write fewer bytes than asked, so it loops until all are written, retrying on EINTR.
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return give_up(errno);
    }
    done += static_cast<size_t>(n);
  }
  // The umask can only be read by setting it, so it is set to 0 and restored at once.
  mode_t mask = ::umask(0);
  ::umask(mask);
  // mkstemp creates the file for its owner only; this gives it the mode a new file would normally
  // get, e.g. 0644 under a umask of 022.
  if (::fchmod(fd, 0666 & ~mask) != 0) return give_up(errno);
  // Data is flushed before the rename, so the name never points at a file whose content is not yet
  // stored.
  if (::fsync(fd) != 0) return give_up(errno);
  // close is not done through give_up, which would close the descriptor a second time.
  if (::close(fd) != 0) {
    int e = errno;
    ::unlink(temp.c_str());
    return fail("could not save the file: " + os_error(e));
  }
  // rename replaces an existing file at `path` in one step; over a directory it fails, and the
  // temporary file is removed.
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    int e = errno;
    ::unlink(temp.c_str());
    return fail("could not save the file: " + os_error(e));
  }
  return {};
}

Result<fs::path> image_temp_dir() {
  // Shared by all threads; the lock covers both the check and the creation, so concurrent callers
  // get one directory.
  static std::mutex mutex;
  static std::optional<fs::path> dir;  // guarded by mutex
  std::lock_guard lock(mutex);
  std::error_code ec;
  // A directory removed since it was made is replaced by a new one on the next call.
  if (dir && fs::is_directory(*dir, ec)) return *dir;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) return fail("no temporary folder: " + ec.message());
  std::string pattern = (base / "quillpost-images-XXXXXX").string();
  // mkdtemp replaces the XXXXXX and makes the directory for its owner only.
  if (!mkdtemp(pattern.data())) return fail("could not make a temporary folder: " + os_error(errno));
  dir = fs::path(pattern);
  return *dir;
}

// Passing nullptr clears the opener, which makes image_open use the desktop's handler again.
void set_file_opener(FileOpener opener) {
  std::lock_guard lock(opener_mutex);
  file_opener() = std::move(opener);
}

// The names the page calls each method by; dev.addThread is registered along with the others.
void add_reader_methods(MethodTable& table) {
  table.add("thread.cached", thread_cached);
  table.add("thread.get", thread_get);
  table.add("thread.images", thread_images);
  table.add("attachment.save", attachment_save);
  table.add("attachment.download", attachment_download);
  table.add("image.save", image_save);
  table.add("image.open", image_open);
  table.add("image.data", image_data);
  table.add("dev.addThread", dev_add_thread);
}

}  // namespace qp::sidecar
