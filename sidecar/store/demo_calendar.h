// The demo's calendars: an Outlook-like and an iCloud-like account beside the
// Gmail-like one (the IMAP one has no calendar), a subscribed calendar, and
// events around the current week that show every kind the views draw; and
// the generated calendars of the benchmarks.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "store/database.h"
#include "store/mail_writer.h"

namespace qp::sidecar {

// Adds the Outlook-like (id 3) and iCloud-like (id 4) accounts with their
// folders, and the calendars of accounts 1, 3, 4 and the subscribed one, where
// missing. The Gmail-like account must exist. Caller holds the store lock and
// a transaction.
void add_demo_calendar_accounts(Database& db, int64_t now_ms);

// The calendars and their events around the week of now_ms, in the zone this
// process runs in, with the calendar copies of the invitations (each with the
// account whose inbox holds it; an account without calendars gets none).
// Same content for the same now_ms. Caller holds the lock and a transaction.
void seed_demo_calendars(Database& db, int64_t now_ms, const std::vector<std::pair<NewInvitation, int>>& invitations);

enum class GeneratedEvents {
  // Events on every day from half a year before now_ms to half a year after.
  year,
  // 2,000 events crowded into the working hours of the week of now_ms.
  crowded_week,
};

// Adds generated events (accounts and calendars made first when missing) in
// one transaction; returns the number of events added. Caller holds the lock.
int64_t generate_events(Database& db, GeneratedEvents kind, int64_t now_ms);

}  // namespace qp::sidecar
