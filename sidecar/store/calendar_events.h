// Reading the calendars: which accounts' calendars are read, and the events
// of a time range as the page's `CalendarEvent` records, with every series
// worked out into its occurrences.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/database.h"

namespace qp::sidecar {

// The widest offsets from UTC: an all-day date spans these hours more than
// its UTC day once every zone is counted.
inline constexpr int64_t kZoneReachMs = 14 * 3'600'000;

struct CalendarAccess {
  int64_t account_id = 0;
  std::string provider;
  // "ready", "needs-access" or "unsupported".
  std::string state;
  std::optional<std::string> error;
};

// Every account, in the accounts' order. Without a stored state an account's
// calendars are "ready", except IMAP accounts, which have none ("unsupported").
std::vector<CalendarAccess> calendar_access(Database& db);

struct RangeEvents {
  // `CalendarEvent` records, by start.
  nlohmann::json events = nlohmann::json::array();
  // Events per account id (subscribed calendars under their negative ids).
  std::map<int64_t, int64_t> counts;
};

// The events that touch [from_ms, to_ms) of the ready accounts and of the
// subscribed calendars: an event belongs when it starts before the end and
// ends after the start, or has no length and starts at or after the start.
// All-day events count by their dates in any zone, so a few from the days
// next to the range come along; the page places them by its own clock. A
// series gives one record per occurrence, each with its own id (the series
// id, "_" and the occurrence's start: UTC "YYYYMMDDTHHMMSSZ" when timed, the
// date "YYYYMMDD" when all-day), the series' uid and `recurring` true.
// Caller holds the store lock.
RangeEvents events_in_range(Database& db, int64_t from_ms, int64_t to_ms, const std::vector<int64_t>& ready_accounts);

// One event as the page holds it.
struct FoundEvent {
  // The `CalendarEvent` record, as events_in_range gives it.
  nlohmann::json record;
  // The stored row: the event's own, or its series'.
  std::string row_id;
  // For an occurrence of a series: how its id ends ("20250310T080000Z" or
  // "20250310"), the name the series' `exceptions` list it under.
  std::optional<std::string> occurrence;
};

// The event of that account with that id: a single event (a changed
// occurrence among them) or one occurrence of a series that still yields it.
// A series' own row id finds nothing. Any account, ready or not. Caller
// holds the store lock.
std::optional<FoundEvent> find_event(Database& db, int64_t account_id, const std::string& id);

// A fresh event id of the account ("qp" and 14 hex digits) worked out from
// `seed`, one no event of the account has. Caller holds the store lock.
std::string new_event_id(Database& db, int64_t account_id, const std::string& seed);

}  // namespace qp::sidecar
