// Believable demo mail and calendars, made deterministically in code: the
// store the stand-in starts with, the bulk threads of `--generate`, and single
// arrivals for the demo delivery method.
#pragma once

#include <cstdint>
#include <string>

#include "store/database.h"

namespace qp::sidecar {

// Creates the two demo accounts (a Gmail-like one with labels and categories,
// an IMAP-like one with folders) and their labels, signatures, calendars, tags,
// categories and smart folders, when the store has no account yet. Returns
// true when it created them. Caller holds the store lock and a transaction.
bool ensure_demo_accounts(Database& db, int64_t now_ms);

// The full demo: the accounts, a few hundred threads over the last six weeks
// and the events of the current week. Same content for the same now_ms.
// Caller holds the store lock; runs its own transaction.
void seed_demo_store(Database& db, int64_t now_ms);

// Adds `count` generated threads (accounts made first when missing) in one
// transaction, spread back in time from now_ms. Returns the number added.
int64_t generate_threads(Database& db, int64_t count, int64_t now_ms);

struct DeliveredMail {
  std::string thread_id;
  int64_t account_id = 0;
  std::string from;
  std::string subject;
};

// One new unread conversation in the first account's inbox, dated now_ms.
// Fails with DatabaseError when there is no account. Caller holds the lock.
DeliveredMail deliver_demo_mail(Database& db, int64_t now_ms);

}  // namespace qp::sidecar
