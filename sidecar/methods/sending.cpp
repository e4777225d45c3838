// Sending: a new message, a reply and a forward (or a message sent again).
// This engine's "server" is its store: what is sent goes into Sent and into
// its conversation, and the pages showing Sent hear of it.
#include <algorithm>

#include "methods/method_table.h"
#include "methods/outgoing_mail.h"
#include "methods/params.h"
#include "store/mail_text.h"
#include "store/sync_state.h"
#include "store/thread_upkeep.h"

namespace qp::sidecar {
namespace {

struct Sending {
  int64_t account_id = 0;
  std::optional<std::string> thread_id;
  // Messages whose attachments may be named by id; the first holding one wins.
  std::vector<std::string> sources;
  std::optional<std::string> in_reply_to;
  std::string references;
  // The draft this message replaces, removed once it is sent.
  std::optional<std::string> draft_of;
  // "replied" or "forwarded": what the conversation shows the user did.
  std::optional<std::string> responded;
};

// Checks and stores the message as sent; the caller holds the store lock.
MethodResult send_in(MethodContext& ctx, Database& db, const OutgoingMail& mail, Sending s) {
  if (auto ok = check_recipients(mail); !ok) return fail(ok.error());
  auto from = account_sender(db, s.account_id, true);
  if (!from) return fail(from.error());
  auto files = resolve_attachments(db, mail.attachments, s.sources);
  if (!files) return fail(files.error());
  NewMessage m = outgoing_message(mail, *from, ctx.now_ms());
  m.sent = true;
  m.attachments = std::move(*files);
  m.in_reply_to = s.in_reply_to;
  m.references = s.references;
  Transaction tx(db);
  std::string thread = store_message(db, s.account_id, s.thread_id, m);
  if (s.draft_of) remove_message(db, *s.draft_of);
  if (s.responded) {
    auto mark = db.prepare("UPDATE threads SET responded = ?2 WHERE id = ?1");
    mark.bind_all(thread, *s.responded).run();
  }
  bump_sync_version(db);
  tx.commit();
  return nlohmann::json{{"messageId", m.id}, {"threadId", thread}};
}

MethodResult told(MethodContext& ctx, MethodResult result, int64_t account_id, bool draft_removed) {
  if (result) {
    push_folder(ctx, "sent", account_id);
    if (draft_removed) push_folder(ctx, "drafts", account_id);
  }
  return result;
}

// The reply headers of an answer to `m`.
void answer_headers(Sending& s, const StoredMessage& m) {
  if (!m.rfc_message_id.empty()) s.in_reply_to = m.rfc_message_id;
  s.references = m.references;
  if (!m.rfc_message_id.empty()) s.references += (s.references.empty() ? "" : " ") + m.rfc_message_id;
}

// mail.send {accountId, to, cc, bcc, subject, body, html, attachments?,
// draftOf?, threadId?, inReplyTo?, references?} → {messageId, threadId}.
MethodResult mail_send(MethodContext& ctx, const nlohmann::json& params) {
  auto account_id = int_param(params, "accountId", -1);
  if (!account_id) return fail(account_id.error());
  if (*account_id < 0) return fail("invalid params: accountId must be an integer");
  auto mail = outgoing_mail_param(params);
  if (!mail) return fail(mail.error());
  Sending s;
  s.account_id = *account_id;
  for (auto [key, field] : {std::pair{"draftOf", &s.draft_of}, {"threadId", &s.thread_id}, {"inReplyTo", &s.in_reply_to}}) {
    auto value = optional_text_param(params, key);
    if (!value) return fail(value.error());
    *field = *value;
  }
  auto references = optional_text_param(params, "references");
  if (!references) return fail(references.error());
  s.references = references->value_or("");
  bool draft_removed = false;
  auto result = ctx.store.run([&](Database& db) -> MethodResult {
    if (s.draft_of) {
      auto draft = stored_message(db, *s.draft_of);
      if (draft && draft->draft && draft->account_id == s.account_id) {
        s.sources.push_back(draft->id);
        draft_removed = true;
      } else {
        s.draft_of.reset();
      }
    }
    if (s.in_reply_to && s.thread_id) s.responded = "replied";
    return send_in(ctx, db, *mail, s);
  });
  return told(ctx, std::move(result), *account_id, draft_removed);
}

// thread.reply {threadId, messageId, to, cc, bcc, subject, body, html,
// attachments?} → {messageId, threadId}: into the conversation, answering
// that message.
MethodResult thread_reply(MethodContext& ctx, const nlohmann::json& params) {
  auto thread_id = string_param(params, "threadId");
  if (!thread_id) return fail(thread_id.error());
  auto message_id = string_param(params, "messageId");
  if (!message_id) return fail(message_id.error());
  auto mail = outgoing_mail_param(params);
  if (!mail) return fail(mail.error());
  int64_t account_id = 0;
  auto result = ctx.store.run([&](Database& db) -> MethodResult {
    auto original = stored_message(db, *message_id);
    if (!original || original->draft || original->thread_id != *thread_id) return fail("this message no longer exists");
    account_id = original->account_id;
    Sending s;
    s.account_id = account_id;
    s.thread_id = *thread_id;
    s.sources = {original->id};
    s.responded = "replied";
    answer_headers(s, *original);
    return send_in(ctx, db, *mail, s);
  });
  return told(ctx, std::move(result), account_id, false);
}

// mail.forward {messageId, to, cc, bcc, subject, body, html, attachments?} →
// {messageId, threadId}: a forward, or a message of the user's sent again,
// into the conversation of that message.
MethodResult mail_forward(MethodContext& ctx, const nlohmann::json& params) {
  auto message_id = string_param(params, "messageId");
  if (!message_id) return fail(message_id.error());
  auto mail = outgoing_mail_param(params);
  if (!mail) return fail(mail.error());
  int64_t account_id = 0;
  auto result = ctx.store.run([&](Database& db) -> MethodResult {
    auto original = stored_message(db, *message_id);
    if (!original || original->draft) return fail("this message no longer exists");
    account_id = original->account_id;
    bool own = written_by_user(*original, own_addresses(db));
    Sending s;
    s.account_id = account_id;
    s.thread_id = original->thread_id;
    s.sources = {original->id};
    if (!own) s.responded = "forwarded";
    return send_in(ctx, db, *mail, s);
  });
  return told(ctx, std::move(result), account_id, false);
}

}  // namespace

void add_sending_methods(MethodTable& table) {
  table.add("mail.send", mail_send);
  table.add("thread.reply", thread_reply);
  table.add("mail.forward", mail_forward);
}

}  // namespace qp::sidecar
