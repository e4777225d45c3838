// Keeping a conversation right after messages are added to it or taken out of
// it: the summary the lists show, and its Sent and Drafts labels.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/database.h"

namespace qp::sidecar {

// The id of the account's label of `kind` ("sent", "drafts", …), or nullopt
// when the account has none. Caller holds the store lock.
std::optional<std::string> label_of_kind(Database& db, int64_t account_id, std::string_view kind);

// Recomputes the thread's list summary (snippet, sender, participants,
// recipients, date, count, attachment flag) from its messages, and gives it
// its account's Drafts label exactly while it holds a draft and its Sent label
// whenever it holds sent mail. A thread left without messages is deleted.
// Caller holds the store lock and a transaction.
void refresh_thread(Database& db, const std::string& thread_id);

// Deletes one message (its attachments go with it) and refreshes its thread.
// Caller holds the store lock and a transaction.
void remove_message(Database& db, const std::string& message_id);

}  // namespace qp::sidecar
