// iCalendar (.ics) text read into events, and those events written into one
// calendar of the store: what a subscribed link and an imported file become.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/database.h"

namespace qp::sidecar {

// One VEVENT as the store can hold it.
struct IcsEvent {
  std::string uid;
  std::string title, location, notes, organizer;
  bool all_day = false;
  // All-day: its first date and the date after its last.
  std::chrono::year_month_day first{}, after{};
  // Timed: its instants, and the IANA zone its times were written in.
  int64_t start_ms = 0, end_ms = 0;
  std::string zone;
  // The RRULE value as written, if any.
  std::optional<std::string> repeat_rule;
  // Occurrences EXDATE takes out, named as a series' exceptions name them.
  std::vector<std::string> exceptions;
  // A RECURRENCE-ID: one changed occurrence of a series.
  bool changed_occurrence = false;
  bool busy = true;
};

struct IcsFile {
  // X-WR-CALNAME, when the file names itself.
  std::optional<std::string> name;
  std::vector<IcsEvent> events;
  // VEVENTs without a readable start.
  int64_t unreadable = 0;
};

// Reads the text: lines unfolded (CRLF or LF), values unescaped, times in
// their TZID's zone (an unknown zone and a floating time count in `host`'s).
// Nullopt when the text holds no VCALENDAR.
std::optional<IcsFile> read_ics(std::string_view text, std::string_view host_zone);

struct IcsCounts {
  int64_t added = 0;    // events written as they are
  int64_t once = 0;     // series whose rule the store cannot repeat, written as their first occurrence
  int64_t skipped = 0;  // uids the account has already, changed occurrences, unreadable events
};

// Writes the file's events into that calendar of the account. An event whose
// uid the account already has, a changed occurrence of a series (the series
// yields that date anyway) and an event without a start are left out. `href`:
// whether the events get a server address (a calendar of the account's own)
// or not (a subscribed one). Caller holds the store lock and a transaction.
IcsCounts add_ics_events(Database& db, int64_t account_id, const std::string& calendar_id, const IcsFile& file,
                         bool href);

}  // namespace qp::sidecar
