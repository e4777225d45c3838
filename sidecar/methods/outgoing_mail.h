// What the composer hands over to be saved as a draft or sent, read from a
// request and written into the store: the stored messages it answers or
// replaces, its attachments (given with their bytes, or named by id from those
// messages), and a message as an .eml file for a forward as attachment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "methods/method_table.h"
#include "store/database.h"
#include "store/mail_writer.h"

namespace qp::sidecar {

// The attachment id under which compose.draft offers a message as an .eml file.
inline constexpr std::string_view kEmlAttachmentPrefix = "eml:";

struct OutgoingMail {
  std::string to, cc, bcc, subject, body, html;
  // [{attachmentId, filename, mimeType, size, data?}], as given.
  nlohmann::json attachments = nlohmann::json::array();
};

// The fields of an `OutgoingMail` request; absent texts are empty.
Result<OutgoingMail> outgoing_mail_param(const nlohmann::json& params);

// A request that names the messages it works on: `key` absent or null gives
// nullopt, a non-text an error.
Result<std::optional<std::string>> optional_text_param(const nlohmann::json& params, std::string_view key);

struct StoredMessage {
  std::string id;
  std::string thread_id;
  int64_t account_id = 0;
  std::string rfc_message_id;
  std::string in_reply_to;
  std::string references;
  std::string subject;
  Address from;
  std::string to, cc, bcc, reply_to;
  int64_t date_ms = 0;
  std::string text, html;
  bool sent = false;
  bool draft = false;
};

// One stored message, or nullopt. Caller holds the store lock.
std::optional<StoredMessage> stored_message(Database& db, const std::string& message_id);

// The newest message of the thread that is (`draft`) or is not a draft, or
// nullopt. Caller holds the store lock.
std::optional<StoredMessage> newest_in_thread(Database& db, const std::string& thread_id, bool draft);

// The account as the sender of mail. Fails when it does not exist, or, with
// `sending`, when it may not send. Caller holds the store lock.
Result<Address> account_sender(Database& db, int64_t account_id, bool sending);

// Every address of the user's accounts, in lower case.
std::vector<std::string> own_addresses(Database& db);

// Whether the user wrote the message (sent it, or it is from one of `mine`).
bool written_by_user(const StoredMessage& m, const std::vector<std::string>& mine);

// The message's attachments (not its embedded pictures) without their bytes:
// [{attachmentId, filename, mimeType, size}]. Caller holds the store lock.
nlohmann::json stored_attachments(Database& db, const std::string& message_id);

// The attachments of `mail` ready to store: those with `data` decoded; those
// without taken by id from the first of `sources` (stored message ids) that
// holds one, or built as an .eml file; a file the composer never read (a
// "local:" id without data) is refused. Names are reduced to a base name.
Result<std::vector<NewAttachment>> resolve_attachments(Database& db, const nlohmann::json& list,
                                                       const std::vector<std::string>& sources);

// Fails unless the mail names at least one recipient and every one of them
// is an email address.
Status check_recipients(const OutgoingMail& mail);

// The message as written by `from` at `now_ms`, with a fresh id.
NewMessage outgoing_message(const OutgoingMail& mail, const Address& from, int64_t now_ms);

// Stores `m` in the thread `thread_id` of the account when there is one, else
// in a new thread with the given subject; returns the thread's id. The thread
// gets its summary and labels (Sent, Drafts) from its messages. Caller holds
// the store lock and a transaction.
std::string store_message(Database& db, int64_t account_id, const std::optional<std::string>& thread_id,
                          const NewMessage& m);

// The stored message as an RFC 5322 file: its headers, its text and HTML, and
// its attachments. Caller holds the store lock.
std::string message_as_eml(Database& db, const StoredMessage& m);

// "<subject>.eml" with characters that file names cannot hold replaced.
std::string eml_file_name(const std::string& subject);

// Tells the pages showing the account's Sent or Drafts ("sent", "drafts").
void push_folder(MethodContext& ctx, std::string_view kind, int64_t account_id);

}  // namespace qp::sidecar
