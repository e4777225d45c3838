// The store's change counter, which incremental synchronisation reports as
// its version, and the waking of snoozed threads whose time has come.
#pragma once

#include <cstdint>

#include "store/database.h"

namespace qp::sidecar {

// The current version: raised by every change to threads. 0 for a new store.
// Caller holds the store lock.
int64_t sync_version(Database& db);

// Raises the version by one. Caller holds the store lock and a transaction.
void bump_sync_version(Database& db);

// Puts every thread whose snooze ends at or before now_ms back into its
// account's inbox and drops the snooze; raises the version when any woke.
// Returns the number woken. Caller holds the store lock and a transaction.
int64_t wake_due_snoozes(Database& db, int64_t now_ms);

// Makes sure the thread carries its account's inbox label. Caller holds the
// store lock.
void put_in_inbox(Database& db, const std::string& thread_id);

}  // namespace qp::sidecar
