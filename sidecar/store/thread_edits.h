// The changes one stored thread can undergo: read state, where it is kept
// (inbox, archive, a folder, Spam, Trash), its category and its tags. The
// thread methods and the rules share them. Every function expects the store
// lock held and a transaction open, and does nothing to a thread id that is
// not stored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "store/database.h"

namespace qp::sidecar {

// The account a stored thread belongs to, or nullopt.
std::optional<int64_t> thread_account(Database& db, const std::string& thread_id);

// Read: the thread and all its messages; unread: the thread and its newest message.
void set_thread_read(Database& db, const std::string& thread_id, bool read);

// Out of the inbox; into the account's archive folder where it has one.
void archive_thread(Database& db, const std::string& thread_id);

// Into the account's Trash or Spam, out of everywhere else; a snooze ends.
void trash_thread(Database& db, const std::string& thread_id);
void spam_thread(Database& db, const std::string& thread_id);

// Out of the inbox, the archive, Spam, Trash and other folders, into the
// account's folder `folder_id`; a snooze ends. The folder must be the thread's
// account's (the caller checks).
void move_thread_to_folder(Database& db, const std::string& thread_id, const std::string& folder_id);

// Back into the inbox from `from`: a folder id of the thread's account, or
// "SPAM" / "TRASH" for the account's Spam or Trash.
void return_thread_to_inbox(Database& db, const std::string& thread_id, const std::string& from);

// The category the thread is listed under; `by_user` marks a choice the user
// made, which sorting again leaves alone.
void set_thread_category(Database& db, const std::string& thread_id, const std::string& category, bool by_user);

// The tag named `name` (letter case ignored), created when missing: {id, name}.
nlohmann::json tag_named(Database& db, std::string_view name);

void add_thread_tag(Database& db, const std::string& thread_id, const std::string& tag_id);
void remove_thread_tag(Database& db, const std::string& thread_id, const std::string& tag_id);

// Every tag as {id, name}, by name.
nlohmann::json tag_list(Database& db);

}  // namespace qp::sidecar
