// Writing whole conversations into the store: the thread row with its list
// summary, its messages, attachments, invitation, labels, tags, snooze and
// follow-up, with statements prepared once for bulk loads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/database.h"

namespace qp::sidecar {

struct Address {
  std::string name;   // may be empty
  std::string email;
};

// "Name <email>", or the bare address when there is no name.
std::string format_address(const Address& a);
std::string format_address_list(const std::vector<Address>& list);
// An address list as format_address_list writes it and as people type it:
// entries split at commas outside double quotes and angle brackets, each
// "Name <address>" or a bare address (a quoted name loses its quotes). Empty
// entries are dropped; an entry without "@" is kept, with the whole text as
// its address. (Defined with the other mail text in mail_text.cpp.)
std::vector<Address> parse_address_list(std::string_view text);

struct NewAttachment {
  std::string id;
  std::string filename;
  std::string mime_type;
  std::optional<std::string> content_id;  // inline parts referenced as cid:
  bool inline_part = false;
  std::vector<uint8_t> data;
};

struct NewInvitation {
  std::string method = "REQUEST";
  std::string uid;
  std::string title;
  std::string start;  // ISO 8601 date-time, or YYYY-MM-DD when all_day
  std::string end;
  bool all_day = false;
  std::string location;
  std::string meeting_url;
  Address organizer;
  nlohmann::json attendees = nlohmann::json::array();  // [{name, email, response}]
  bool organized_by_me = false;
  std::optional<std::string> my_response;
  bool recurring = false;
  std::string ical;
};

// The message's body in another language, as the translation service gives it.
struct NewTranslation {
  std::string language;  // English name: "English", "German"
  std::string text;
};

struct NewMessage {
  std::string id;
  std::string rfc_message_id;
  std::optional<std::string> in_reply_to;
  std::string references;  // the thread's earlier message ids, space-separated
  std::string subject;
  Address from;
  std::vector<Address> to;
  std::vector<Address> cc;
  std::vector<Address> bcc;
  int64_t date_ms = 0;
  std::string text;
  std::string html;
  bool body_pending = false;
  bool images_pending = false;
  bool sent = false;
  bool draft = false;
  bool unread = false;
  std::vector<NewAttachment> attachments;
  std::optional<NewInvitation> invitation;
  std::vector<NewTranslation> translations;
};

struct NewThread {
  std::string id;
  int64_t account_id = 0;
  std::vector<std::string> label_ids;  // must exist in labels for the account
  std::vector<std::string> tag_ids;    // must exist in tags
  std::optional<std::string> category;
  std::optional<std::string> responded;  // "replied" or "forwarded"
  bool starred = false;
  bool pinned = false;
  bool muted = false;
  std::optional<int64_t> snoozed_until;
  std::optional<int64_t> follow_up_due;
  std::vector<NewMessage> messages;  // oldest first; at least one
};

// The list preview of a message: its text without quoted lines and signature,
// white space folded, cut to about 160 characters.
std::string snippet_of(const std::string& text);

// Holds prepared statements for one database; use within one Store::run call.
class MailWriter {
 public:
  explicit MailWriter(Database& db);

  // Inserts the thread and everything it carries. Throws DatabaseError (a
  // duplicate id included); the caller owns the transaction.
  void add_thread(const NewThread& thread);

  // Inserts one message with its attachments (not its invitation) into an
  // existing thread; the thread's summary is the caller's to bring up to
  // date. Throws DatabaseError; the caller owns the transaction.
  void add_message(const std::string& thread_id, int64_t account_id, const NewMessage& m);

 private:
  Database& db_;
  Statement thread_;
  Statement message_;
  Statement attachment_;
  Statement invitation_;
  Statement label_;
  Statement tag_;
  Statement snooze_;
  Statement follow_up_;
  Statement translation_;
};

}  // namespace qp::sidecar
