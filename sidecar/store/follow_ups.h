// "Remind me if no reply": a follow-up waits on a thread the user wrote in
// and fires at its time when nobody has answered since.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/result.h"
#include "store/database.h"

namespace qp::sidecar {

// Every follow-up as `FollowUpReminder` {threadId, subject, to, sentAt,
// firedAt}, the soonest due first. Caller holds the store lock.
nlohmann::json follow_up_list(Database& db);

// Waits from the user's last message in the thread until `due_at`; replaces
// an earlier follow-up of the thread. Fails when the user has written nothing
// there. Caller holds the store lock and a transaction.
Status set_follow_up(Database& db, const std::string& thread_id, int64_t due_at);

// Fires the follow-ups due at `now_ms` that got no reply and drops those
// that did. Returns how many fired. Caller holds the store lock and a transaction.
int64_t fire_due_follow_ups(Database& db, int64_t now_ms);

}  // namespace qp::sidecar
