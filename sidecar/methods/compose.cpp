// What a composer starts with when it answers, forwards or sends again a
// stored message: recipients, subject, the original quoted, its attachments
// and the reply headers.
#include <algorithm>
#include <set>

#include "methods/method_table.h"
#include "methods/outgoing_mail.h"
#include "methods/params.h"
#include "methods/reader.h"
#include "store/mail_text.h"

namespace qp::sidecar {
namespace {

// Pictures a quote may carry as data: addresses; beyond it they stay out.
constexpr size_t kMaxQuotedPictureBytes = 16u << 20;

bool has_prefix_ci(std::string_view subject, std::initializer_list<std::string_view> prefixes) {
  std::string l = lower_ascii(subject.substr(0, 8));
  return std::any_of(prefixes.begin(), prefixes.end(), [&](std::string_view p) { return l.rfind(p, 0) == 0; });
}

// Addresses without the user's own and without repeats (case ignored).
class AddressSet {
 public:
  explicit AddressSet(const std::vector<std::string>& skip) : seen_(skip.begin(), skip.end()) {}
  void add(const Address& a) {
    if (seen_.insert(lower_ascii(a.email)).second) list_.push_back(a);
  }
  const std::vector<Address>& list() const { return list_; }

 private:
  std::set<std::string> seen_;
  std::vector<Address> list_;
};

// The plain text of a message that came as HTML only: tags dropped, the
// common entities read, blocks on lines of their own.
std::string text_of_html(std::string_view html) {
  std::string out;
  bool in_tag = false;
  std::string tag;
  for (size_t i = 0; i < html.size(); ++i) {
    char c = html[i];
    if (in_tag) {
      if (c == '>') {
        in_tag = false;
        std::string name = lower_ascii(tag.substr(0, tag.find_first_of(" \t\n/", 1)));
        if (name == "br" || name == "/p" || name == "/div" || name == "/li" || name == "/tr" || name == "/h1" ||
            name == "/h2" || name == "/h3")
          out += '\n';
      } else {
        tag += c;
      }
      continue;
    }
    if (c == '<') {
      in_tag = true;
      tag.clear();
      continue;
    }
    if (c == '&') {
      static constexpr std::pair<std::string_view, char> kEntities[] = {
          {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&nbsp;", ' '}};
      bool matched = false;
      for (auto [entity, ch] : kEntities) {
        if (html.substr(i, entity.size()) == entity) {
          out += ch;
          i += entity.size() - 1;
          matched = true;
          break;
        }
      }
      if (matched) continue;
    }
    out += c;
  }
  return out;
}

std::string plain_text_of(const StoredMessage& m) { return m.text.empty() ? text_of_html(m.html) : m.text; }

// The message's HTML with its embedded pictures ("cid:") as data: addresses,
// so a quote or a resent copy shows them without the original's parts.
std::string html_with_pictures(Database& db, const StoredMessage& m) {
  std::string html = m.html;
  auto parts = db.prepare(
      "SELECT content_id, mime_type, data FROM attachments WHERE message_id = ?1 AND content_id IS NOT NULL"
      " AND content_id <> '' AND data IS NOT NULL");
  parts.bind(1, m.id);
  size_t budget = kMaxQuotedPictureBytes;
  while (parts.step()) {
    std::string mime = lower_ascii(parts.text(1));
    if (mime.rfind("image/", 0) != 0) continue;
    std::string reference = "cid:" + parts.text(0);
    if (html.find(reference) == std::string::npos) continue;
    auto bytes = parts.blob(2);
    std::string url = "data:" + mime + ";base64," + base64_encode(bytes);
    if (url.size() > budget) continue;
    budget -= url.size();
    for (size_t at = html.find(reference); at != std::string::npos; at = html.find(reference, at + url.size())) {
      html.replace(at, reference.size(), url);
    }
  }
  return html;
}

struct Answered {
  std::vector<Address> to, cc;
};

// Who a reply goes to: the sender (or the Reply-To), and for a reply to all
// everyone else the message went to; never the user's own addresses. A reply
// to the user's own message goes to the people it went to.
Answered reply_recipients(const StoredMessage& m, const std::vector<std::string>& mine, bool all) {
  bool from_me = written_by_user(m, mine);
  AddressSet to(mine);
  if (from_me) {
    for (const auto& a : parse_address_list(m.to)) to.add(a);
  } else if (!parse_address_list(m.reply_to).empty()) {
    for (const auto& a : parse_address_list(m.reply_to)) to.add(a);
  } else {
    to.add(m.from);
  }
  if (to.list().empty()) {
    to = AddressSet(std::vector<std::string>{});
    to.add(m.from);
  }
  Answered out{to.list(), {}};
  if (!all) return out;
  std::vector<std::string> skip = mine;
  for (const auto& a : out.to) skip.push_back(lower_ascii(a.email));
  AddressSet cc(skip);
  if (!from_me) {
    for (const auto& a : parse_address_list(m.to)) cc.add(a);
  }
  for (const auto& a : parse_address_list(m.cc)) cc.add(a);
  out.cc = cc.list();
  return out;
}

std::string forward_header_text(const StoredMessage& m) {
  std::string out = "---------- Forwarded message ---------\nFrom: " + format_address(m.from) +
                    "\nDate: " + mail_date_text(m.date_ms) + "\nSubject: " + m.subject + "\nTo: " + m.to;
  if (!m.cc.empty()) out += "\nCc: " + m.cc;
  return out;
}

std::string escaped_lines(const std::string& text) {
  std::string out;
  size_t start = 0;
  for (size_t nl = text.find('\n'); ; nl = text.find('\n', start)) {
    if (!out.empty()) out += "<br>";
    out += html_escape(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return out;
}

// compose.draft {threadId, messageId?, mode: "reply" | "replyAll" | "forward",
// withImages?, asAttachment?} → {messageId, accountId, to, cc, bcc, subject,
// quotedHtml, quotedText, quotedRich?, attachments, inReplyTo?, references?}.
// Without messageId the thread's newest message is answered.
MethodResult compose_draft(MethodContext& ctx, const nlohmann::json& params) {
  auto thread_id = string_param(params, "threadId");
  if (!thread_id) return fail(thread_id.error());
  auto message_id = optional_text_param(params, "messageId");
  if (!message_id) return fail(message_id.error());
  auto mode = string_param(params, "mode");
  if (!mode) return fail(mode.error());
  if (*mode != "reply" && *mode != "replyAll" && *mode != "forward") {
    return fail("invalid params: mode must be reply, replyAll or forward");
  }
  auto with_images = bool_param(params, "withImages", false);
  if (!with_images) return fail(with_images.error());
  auto as_attachment = bool_param(params, "asAttachment", false);
  if (!as_attachment) return fail(as_attachment.error());
  bool forward = *mode == "forward";

  return ctx.store.run([&](Database& db) -> MethodResult {
    auto original = *message_id ? stored_message(db, **message_id) : newest_in_thread(db, *thread_id, false);
    if (!original || original->draft || original->thread_id != *thread_id) return fail("this message no longer exists");
    std::string text = plain_text_of(*original);
    nlohmann::json out = {
        {"messageId", original->id},
        {"accountId", original->account_id},
        {"bcc", ""},
    };
    if (forward) {
      out["to"] = "";
      out["cc"] = "";
      out["subject"] = has_prefix_ci(original->subject, {"fwd:", "fw:"}) ? original->subject : "Fwd: " + original->subject;
    } else {
      auto who = reply_recipients(*original, own_addresses(db), *mode == "replyAll");
      out["to"] = format_address_list(who.to);
      out["cc"] = format_address_list(who.cc);
      out["subject"] = has_prefix_ci(original->subject, {"re:"}) ? original->subject : "Re: " + original->subject;
      out["inReplyTo"] = original->rfc_message_id;
      std::string refs = original->references;
      if (!original->rfc_message_id.empty()) refs += (refs.empty() ? "" : " ") + original->rfc_message_id;
      out["references"] = refs;
    }

    if (forward && *as_attachment) {
      std::string eml = message_as_eml(db, *original);
      out["quotedHtml"] = "";
      out["quotedText"] = "";
      out["attachments"] = nlohmann::json::array({{{"attachmentId", std::string(kEmlAttachmentPrefix) + original->id},
                                                   {"filename", eml_file_name(original->subject)},
                                                   {"mimeType", "message/rfc822"},
                                                   {"size", eml.size()}}});
      return out;
    }

    std::string attribution;
    if (forward) {
      std::string header = forward_header_text(*original);
      out["quotedText"] = header + "\n\n" + text;
      out["quotedHtml"] = "<p></p><p>" + escaped_lines(header) + "</p><blockquote>" + text_to_html(text) + "</blockquote>";
      attribution = "Forwarded message from " + format_address(original->from) + ", " +
                    mail_date_text(original->date_ms) + ":";
      out["attachments"] = stored_attachments(db, original->id);
    } else {
      attribution = reply_attribution(original->date_ms, original->from);
      out["quotedText"] = attribution + "\n" + quote_text(text);
      out["quotedHtml"] = "<p></p><p>" + html_escape(attribution) + "</p><blockquote>" + text_to_html(text) + "</blockquote>";
      out["attachments"] = nlohmann::json::array();
    }
    if (*with_images && !original->html.empty()) {
      out["quotedRich"] = {{"attribution", attribution}, {"html", html_with_pictures(db, *original)}};
    }
    return out;
  });
}

// compose.again {threadId, messageId?} → {messageId, accountId, to, cc, bcc,
// subject, body, html, attachments}: a message the user sent, to send once
// more. Without messageId the newest message the user sent in the thread.
MethodResult compose_again(MethodContext& ctx, const nlohmann::json& params) {
  auto thread_id = string_param(params, "threadId");
  if (!thread_id) return fail(thread_id.error());
  auto message_id = optional_text_param(params, "messageId");
  if (!message_id) return fail(message_id.error());
  return ctx.store.run([&](Database& db) -> MethodResult {
    std::optional<StoredMessage> original;
    if (*message_id) {
      original = stored_message(db, **message_id);
    } else {
      auto sent = db.prepare(
          "SELECT id FROM messages WHERE thread_id = ?1 AND draft = 0 AND sent = 1 ORDER BY date_ms DESC, id DESC LIMIT 1");
      sent.bind(1, *thread_id);
      original = sent.step() ? stored_message(db, sent.text(0)) : newest_in_thread(db, *thread_id, false);
    }
    if (!original || original->draft || original->thread_id != *thread_id) return fail("this message no longer exists");
    return nlohmann::json{
        {"messageId", original->id},
        {"accountId", original->account_id},
        {"to", original->to},
        {"cc", original->cc},
        {"bcc", original->bcc},
        {"subject", original->subject},
        {"body", plain_text_of(*original)},
        {"html", original->html.empty() ? "" : html_with_pictures(db, *original)},
        {"attachments", stored_attachments(db, original->id)},
    };
  });
}

}  // namespace

void add_compose_methods(MethodTable& table) {
  table.add("compose.draft", compose_draft);
  table.add("compose.again", compose_again);
}

}  // namespace qp::sidecar
