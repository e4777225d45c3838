// Drafts: the messages a user left unsent, stored in their conversation (or
// one of their own) under the account's Drafts folder.
#include "methods/method_table.h"
#include "methods/outgoing_mail.h"
#include "methods/params.h"
#include "store/sync_state.h"
#include "store/thread_upkeep.h"

namespace qp::sidecar {
namespace {

// drafts.open {threadId} → {messageId, accountId, threadId, inReplyTo,
// references, to, cc, bcc, subject, body, html, attachments}: the thread's
// newest draft.
MethodResult drafts_open(MethodContext& ctx, const nlohmann::json& params) {
  auto thread_id = string_param(params, "threadId");
  if (!thread_id) return fail(thread_id.error());
  return ctx.store.run([&](Database& db) -> MethodResult {
    auto draft = newest_in_thread(db, *thread_id, true);
    if (!draft) return fail("this draft no longer exists");
    nlohmann::json out = {
        {"messageId", draft->id},
        {"accountId", draft->account_id},
        {"threadId", draft->thread_id},
        {"to", draft->to},
        {"cc", draft->cc},
        {"bcc", draft->bcc},
        {"subject", draft->subject},
        {"body", draft->text},
        {"html", draft->html},
        {"attachments", stored_attachments(db, draft->id)},
    };
    if (!draft->in_reply_to.empty()) out["inReplyTo"] = draft->in_reply_to;
    if (!draft->references.empty()) out["references"] = draft->references;
    return out;
  });
}

// The draft a request names as replaced or deleted: it must be a draft of the account.
Result<StoredMessage> own_draft(Database& db, const std::string& message_id, int64_t account_id) {
  auto draft = stored_message(db, message_id);
  if (!draft || !draft->draft || draft->account_id != account_id) return fail("this draft no longer exists");
  return *draft;
}

// drafts.save {accountId, to, cc, bcc, subject, body, html, attachments?,
// draftOf?, threadId?, inReplyTo?, references?} → {messageId, threadId}. The
// draft `draftOf` is replaced; attachments given without data are taken from
// it. A draft of a reply stays in its conversation.
MethodResult drafts_save(MethodContext& ctx, const nlohmann::json& params) {
  auto account_id = int_param(params, "accountId", -1);
  if (!account_id) return fail(account_id.error());
  if (*account_id < 0) return fail("invalid params: accountId must be an integer");
  auto mail = outgoing_mail_param(params);
  if (!mail) return fail(mail.error());
  auto draft_of = optional_text_param(params, "draftOf");
  if (!draft_of) return fail(draft_of.error());
  auto thread_id = optional_text_param(params, "threadId");
  if (!thread_id) return fail(thread_id.error());
  auto in_reply_to = optional_text_param(params, "inReplyTo");
  if (!in_reply_to) return fail(in_reply_to.error());
  auto references = optional_text_param(params, "references");
  if (!references) return fail(references.error());

  auto saved = ctx.store.run([&](Database& db) -> MethodResult {
    auto from = account_sender(db, *account_id, false);
    if (!from) return fail(from.error());
    std::optional<StoredMessage> replaced;
    if (*draft_of) {
      // A draft already sent or deleted elsewhere is simply not there to replace.
      auto draft = own_draft(db, **draft_of, *account_id);
      if (draft) replaced = *draft;
    }
    std::vector<std::string> sources;
    if (replaced) sources.push_back(replaced->id);
    auto files = resolve_attachments(db, mail->attachments, sources);
    if (!files) return fail(files.error());
    NewMessage m = outgoing_message(*mail, *from, ctx.now_ms());
    m.draft = true;
    m.attachments = std::move(*files);
    m.in_reply_to = *in_reply_to;
    m.references = references->value_or("");
    std::optional<std::string> into = *thread_id;
    if (!into && replaced) into = replaced->thread_id;
    Transaction tx(db);
    // The new draft goes in first, so a draft alone in its thread keeps the thread.
    std::string thread = store_message(db, *account_id, into, m);
    if (replaced) remove_message(db, replaced->id);
    bump_sync_version(db);
    tx.commit();
    return nlohmann::json{{"messageId", m.id}, {"threadId", thread}};
  });
  if (saved) push_folder(ctx, "drafts", *account_id);
  return saved;
}

// drafts.delete {messageId, accountId} → null.
MethodResult drafts_delete(MethodContext& ctx, const nlohmann::json& params) {
  auto message_id = string_param(params, "messageId");
  if (!message_id) return fail(message_id.error());
  auto account_id = int_param(params, "accountId", -1);
  if (!account_id) return fail(account_id.error());
  auto done = ctx.store.run([&](Database& db) -> MethodResult {
    auto draft = own_draft(db, *message_id, *account_id);
    if (!draft) return fail(draft.error());
    Transaction tx(db);
    remove_message(db, draft->id);
    bump_sync_version(db);
    tx.commit();
    return nlohmann::json(nullptr);
  });
  if (done) push_folder(ctx, "drafts", *account_id);
  return done;
}

}  // namespace

void add_draft_methods(MethodTable& table) {
  table.add("drafts.open", drafts_open);
  table.add("drafts.save", drafts_save);
  table.add("drafts.delete", drafts_delete);
}

}  // namespace qp::sidecar
