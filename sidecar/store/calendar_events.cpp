/*
 * Turns stored event rows into the page's records for a time range. Each query reads rows through
 * kRowSelect and read_row and hands them to a RangeReader: single() keeps a row that touches the
 * range, series() works a repeat rule out into occurrences and drops those its exceptions name,
 * and finish() sorts the results by start and counts them per account. find_event reads one row
 * directly, or splits an occurrence id into series id and name and works the series out over the
 * small window that name stands for. new_event_id hashes a seed with a rising salt until an unused
 * id comes out.
 */
#include "store/calendar_events.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "store/repeat_rule.h"
#include "store/zone_time.h"

namespace qp::sidecar {
namespace {

using namespace std::chrono;

// Milliseconds in one day.
constexpr int64_t kDayMs = 86'400'000;

// Overlap with the half-open [from, to), plus zero-length events that start inside it. With from
// 10 and to 20: start 10, end 10 touches; start 20, end 20 does not; start 5, end 10 does not.
bool touches(int64_t start, int64_t end, int64_t from, int64_t to) {
  return start < to && (end > from || (end == start && start >= from));
}

// The instants an all-day range may mean in any zone.
int64_t all_day_start(year_month_day date) { return utc_midnight(date) - kZoneReachMs; }
int64_t all_day_end(year_month_day date) { return utc_midnight(date) + kZoneReachMs; }

year_month_day utc_date(int64_t ms) {
  // Floor division: ms -1 gives day -1, the day before the epoch, where plain division would give
  // day 0.
  int64_t days = ms / kDayMs - (ms % kDayMs < 0 ? 1 : 0);
  return year_month_day{sys_days{std::chrono::days{days}}};
}

// Turns "YYYY-MM-DD" into "YYYYMMDD" and an ISO time into its digits with "T".
std::string compact(std::string text) {
  std::erase_if(text, [](char c) { return c == '-' || c == ':'; });
  return text;
}

// A stored JSON list; an empty one when it is not a list.
nlohmann::json json_list(const std::string& text) {
  // Parsing with exceptions off yields a discarded value on bad JSON, which is not an array, so
  // bad text becomes an empty list too.
  if (text.empty() || text == "[]") return nlohmann::json::array();
  auto parsed = nlohmann::json::parse(text, nullptr, false);
  return parsed.is_array() ? parsed : nlohmann::json::array();
}

// One event row, the fields every occurrence shares.
struct Row {
  int64_t account_id;
  std::string id, calendar_id;
  std::optional<std::string> href;
  std::string uid, calendar, title, start_at, end_at;
  bool all_day;
  int64_t start_ms, end_ms;
  std::optional<std::string> response;
  bool busy;
  std::string reminders;
  std::optional<std::string> meeting_url;
  std::string location, notes, people, organizer;
  bool organized_by_me, recurring;
  std::optional<std::string> repeat_rule, time_zone, local_start;
  std::string exceptions;
};

constexpr std::string_view kRowSelect =
    "SELECT e.account_id, e.id, e.calendar_id, e.href, e.uid, c.name, e.title, e.start_at, e.end_at, e.all_day,"
    " e.start_ms, e.end_ms, e.response, e.busy, e.reminders, e.meeting_url, e.location, e.notes, e.people,"
    " e.organizer, e.organized_by_me, e.recurring, e.repeat_rule, e.time_zone, e.local_start, e.exceptions"
    " FROM events e JOIN calendars c ON c.account_id = e.account_id AND c.id = e.calendar_id";

// Boolean columns are stored as integers; any non-zero value is true.
Row read_row(Statement& s) {
  return Row{s.int64(0),          s.text(1),           s.text(2),          s.optional_text(3),
             s.text(4),           s.text(5),           s.text(6),          s.text(7),
             s.text(8),           s.int64(9) != 0,     s.int64(10),        s.int64(11),
             s.optional_text(12), s.int64(13) != 0,    s.text(14),         s.optional_text(15),
             s.text(16),          s.text(17),          s.text(18),         s.text(19),
             s.int64(20) != 0,    s.int64(21) != 0,    s.optional_text(22), s.optional_text(23),
             s.optional_text(24), s.text(25)};
}

// A stored timed text with its offset as it is; anything else from the instant.
std::string timed_text(const std::string& stored, int64_t ms, ZoneClock* zone) {
  // A stored text that parses as an instant keeps its own offset; otherwise the text comes from
  // the ms, in the row's zone or in UTC when that zone could not be opened.
  if (parse_iso_instant(stored)) return stored;
  return zone ? zone->iso(ms) : utc_iso(ms);
}

// How an occurrence id ends for a timed start: UTC "YYYYMMDDTHHMMSSZ".
std::string occurrence_name(int64_t start_ms) { return compact(utc_iso(start_ms).substr(0, 19)) + "Z"; }

// sort_key is the occurrence's start in ms, the UTC midnight of the date for all-day ones.
struct Occurrence {
  nlohmann::json event;
  int64_t sort_key;
};

// Collects the records touching [from_, to_) over many rows; lists_ is set from each row before
// its add calls, and zone clocks are kept across rows.
class RangeReader {
 public:
  RangeReader(int64_t from, int64_t to) : from_(from), to_(to) {}

  void single(const Row& row) {
    lists_ = {json_list(row.reminders), json_list(row.people)};
    if (row.all_day) {
      auto first = parse_date_text(row.start_at);
      auto after = parse_date_text(row.end_at);
      // A row whose dates do not parse is left out without a failure.
      if (!first || !after || !touches(all_day_start(*first), all_day_end(*after), from_, to_)) return;
      add(row, row.id, row.start_at, row.end_at, utc_midnight(*first));
      return;
    }
    if (!touches(row.start_ms, row.end_ms, from_, to_)) return;
    ZoneClock* zone = zone_of(row);
    add(row, row.id, timed_text(row.start_at, row.start_ms, zone), timed_text(row.end_at, row.end_ms, zone),
        row.start_ms);
  }

  void series(const Row& row) {
    auto rule = parse_repeat_rule(row.repeat_rule.value_or(""));
    // A rule this engine cannot read is left out rather than shown wrongly.
    if (!rule) return;
    lists_ = {json_list(row.reminders), json_list(row.people)};
    std::unordered_set<std::string> skipped;
    for (const auto& name : json_list(row.exceptions)) {
      if (name.is_string()) skipped.insert(name.get<std::string>());
    }
    if (row.all_day) {
      // An all-day series counts from local_start when one is stored, else from start_at.
      auto first = parse_date_text(row.local_start.value_or(row.start_at));
      auto first_end = parse_date_text(row.end_at);
      if (!first || !first_end) return;
      auto length = sys_days{*first_end} - sys_days{*first};
      // An end on or before the start still gives one-day occurrences.
      if (length.count() < 1) length = days{1};
      // The first date is moved back by the zone reach and the length, so an occurrence that began
      // before the range but runs into it is still worked out.
      auto from_date = year_month_day{sys_days{utc_date(from_ - kZoneReachMs)} - length};
      auto to_date = utc_date(to_ + kZoneReachMs);
      for (auto date : repeat_dates(*rule, *first, from_date, to_date)) {
        year_month_day end{sys_days{date} + length};
        if (!touches(all_day_start(date), all_day_end(end), from_, to_)) continue;
        std::string start_text = date_text(date);
        std::string name = compact(start_text);
        // All-day exceptions are named by the bare date digits.
        if (skipped.count(name)) continue;
        add(row, row.id + "_" + name, start_text, date_text(end), utc_midnight(date));
      }
      return;
    }
    ZoneClock* zone = zone_of(row);
    auto local = parse_local_time(row.local_start.value_or(""));
    // A timed series needs a zone that opens and a readable local start; without either it yields
    // nothing.
    if (!zone || !local) return;
    // A stored end before the start gives zero-length occurrences.
    int64_t length = std::max<int64_t>(0, row.end_ms - row.start_ms);
    // One day either side covers any offset between the zone and UTC.
    auto from_date = year_month_day{sys_days{zone->local(from_ - length).date} - days{1}};
    auto to_date = year_month_day{sys_days{zone->local(to_).date} + days{1}};
    for (auto date : repeat_dates(*rule, local->date, from_date, to_date)) {
      // Each occurrence keeps the first one's local hour, minute and second, turned into an
      // instant in the series' zone.
      int64_t start = zone->instant({date, local->hour, local->minute, local->second});
      int64_t end = start + length;
      if (!touches(start, end, from_, to_)) continue;
      // Timed exceptions are named by the UTC start, whatever the series' zone.
      std::string name = occurrence_name(start);
      if (skipped.count(name)) continue;
      add(row, row.id + "_" + name, zone->iso(start), zone->iso(end), start);
    }
  }

  RangeEvents finish() {
    // A stable sort keeps equal starts in reading order; events_in_range reads singles before
    // series.
    std::stable_sort(found_.begin(), found_.end(),
                     [](const Occurrence& a, const Occurrence& b) { return a.sort_key < b.sort_key; });
    RangeEvents out;
    for (auto& o : found_) {
      ++out.counts[o.event["accountId"].get<int64_t>()];
      out.events.push_back(std::move(o.event));
    }
    return out;
  }

 private:
  // Every zone id is opened at most once per reader, failures included (kept as none); an empty id
  // means the host's zone.
  ZoneClock* zone_of(const Row& row) {
    std::string id = row.time_zone.value_or("");
    auto it = zones_.find(id);
    if (it == zones_.end()) {
      std::optional<ZoneClock> clock = id.empty() ? std::optional<ZoneClock>(ZoneClock::host()) : ZoneClock::open(id);
      it = zones_.emplace(id, std::move(clock)).first;
    }
    return it->second ? &*it->second : nullptr;
  }

  // recurring is true for every occurrence of a series, even when the row's own flag is false.
  void add(const Row& row, std::string id, std::string start, std::string end, int64_t sort_key) {
    nlohmann::json e = {
        {"accountId", row.account_id},
        {"id", std::move(id)},
        {"calendarId", row.calendar_id},
        {"uid", row.uid},
        {"calendar", row.calendar},
        {"title", row.title},
        {"start", std::move(start)},
        {"end", std::move(end)},
        {"allDay", row.all_day},
        {"response", row.response ? nlohmann::json(*row.response) : nlohmann::json(nullptr)},
        {"busy", row.busy},
        {"reminders", lists_.first},
        {"meetingUrl", row.meeting_url ? nlohmann::json(*row.meeting_url) : nlohmann::json(nullptr)},
        {"location", row.location},
        {"notes", row.notes},
        {"people", lists_.second},
        {"organizer", row.organizer},
        {"organizedByMe", row.organized_by_me},
        {"recurring", row.recurring || row.repeat_rule.has_value()},
    };
    // Without a stored href the field is left out, not null.
    if (row.href) e["href"] = *row.href;
    found_.push_back({std::move(e), sort_key});
  }

  int64_t from_, to_;
  // The row's reminders and people, read once for all its occurrences.
  std::pair<nlohmann::json, nlohmann::json> lists_;
  std::unordered_map<std::string, std::optional<ZoneClock>> zones_;
  std::vector<Occurrence> found_;
};

// The instants an occurrence name may stand for: [from, to).
std::optional<std::pair<int64_t, int64_t>> occurrence_window(std::string_view name) {
  // The bounds check comes first, so a short name is never read past its end.
  auto digits = [&](size_t at, size_t n) {
    return name.size() >= at + n &&
           std::all_of(name.begin() + static_cast<ptrdiff_t>(at), name.begin() + static_cast<ptrdiff_t>(at + n),
                       [](char c) { return c >= '0' && c <= '9'; });
  };
  // The date text is built only when the name is long enough; otherwise it stays empty.
  std::string date = name.size() >= 8 ? std::string(name.substr(0, 4)) + "-" + std::string(name.substr(4, 2)) + "-" +
                                             std::string(name.substr(6, 2))
                                       : "";
  if (name.size() == 8 && digits(0, 8)) {
    auto day = parse_date_text(date);
    if (!day) return std::nullopt;
    // The window spans the date in every zone, the +1 making all_day_end itself part of it; the id
    // match in find_event then picks out the one occurrence.
    return std::pair{all_day_start(*day), all_day_end(*day) + 1};
  }
  // A timed name is rebuilt as ISO text and parsed. Its window is the single millisecond at that
  // instant, which an occurrence starting there touches whether or not it has length.
  if (name.size() == 16 && digits(0, 8) && name[8] == 'T' && digits(9, 6) && name[15] == 'Z') {
    auto at = parse_iso_instant(date + "T" + std::string(name.substr(9, 2)) + ":" + std::string(name.substr(11, 2)) +
                                ":" + std::string(name.substr(13, 2)) + "Z");
    if (!at) return std::nullopt;
    return std::pair{*at, *at + 1};
  }
  return std::nullopt;
}

}  // namespace

std::optional<FoundEvent> find_event(Database& db, int64_t account_id, const std::string& id) {
  auto own = db.prepare(std::string(kRowSelect) + " WHERE e.account_id = ?1 AND e.id = ?2");
  own.bind_all(account_id, id);
  if (own.step()) {
    Row row = read_row(own);
    // A series is only ever seen through its occurrences.
    if (row.repeat_rule) return std::nullopt;
    // Near-whole int64 limits so any stored time touches the window.
    RangeReader reader(std::numeric_limits<int64_t>::min() / 2, std::numeric_limits<int64_t>::max() / 2);
    reader.single(row);
    RangeEvents found = reader.finish();
    // A row whose all-day dates do not parse is not found.
    if (found.events.empty()) return std::nullopt;
    return FoundEvent{std::move(found.events[0]), row.id, std::nullopt};
  }
  // The last underscore splits, so a series id that holds underscores itself, such as "a_b" in
  // "a_b_YYYYMMDD", stays whole.
  size_t cut = id.rfind('_');
  if (cut == std::string::npos) return std::nullopt;
  std::string series_id = id.substr(0, cut), name = id.substr(cut + 1);
  auto window = occurrence_window(name);
  if (!window) return std::nullopt;
  // Only a row with a rule can be the series.
  auto series = db.prepare(std::string(kRowSelect) + " WHERE e.account_id = ?1 AND e.id = ?2 AND e.repeat_rule IS NOT NULL");
  series.bind_all(account_id, series_id);
  if (!series.step()) return std::nullopt;
  RangeReader reader(window->first, window->second);
  reader.series(read_row(series));
  // Several occurrences may touch the window; only the one with this exact id counts. An
  // occurrence the exceptions list was never added, so it finds nothing.
  for (auto& e : reader.finish().events) {
    if (e["id"] == id) return FoundEvent{std::move(e), series_id, name};
  }
  return std::nullopt;
}

std::vector<CalendarAccess> calendar_access(Database& db) {
  // The LEFT JOIN keeps accounts with no stored state, which then get the default.
  auto stmt = db.prepare(
      "SELECT a.id, a.provider, ca.state, ca.error FROM accounts a"
      " LEFT JOIN calendar_access ca ON ca.account_id = a.id ORDER BY a.position, a.id");
  std::vector<CalendarAccess> out;
  while (stmt.step()) {
    CalendarAccess access{stmt.int64(0), stmt.text(1), "", stmt.optional_text(3)};
    access.state = stmt.optional_text(2).value_or(access.provider == "imap" ? "unsupported" : "ready");
    out.push_back(std::move(access));
  }
  return out;
}

RangeEvents events_in_range(Database& db, int64_t from_ms, int64_t to_ms, const std::vector<int64_t>& ready_accounts) {
  std::unordered_set<int64_t> ready(ready_accounts.begin(), ready_accounts.end());
  // Negative account ids are subscribed calendars and are always shown; the others only when
  // ready.
  auto shown = [&](int64_t account) { return account < 0 || ready.count(account) > 0; };
  RangeReader reader(from_ms, to_ms);

  // Single events by their stored span (all-day rows hold their any-zone span).
  auto singles = db.prepare(std::string(kRowSelect) +
                            " WHERE e.repeat_rule IS NULL AND e.start_ms < ?2 AND e.end_ms >= ?1");
  singles.bind_all(from_ms, to_ms);
  while (singles.step()) {
    if (shown(singles.int64(0))) reader.single(read_row(singles));
  }
  // Series that began before the range's end, worked out per request.
  auto series = db.prepare(std::string(kRowSelect) + " WHERE e.repeat_rule IS NOT NULL AND e.start_ms < ?1");
  series.bind(1, to_ms);
  while (series.step()) {
    if (shown(series.int64(0))) reader.series(read_row(series));
  }
  return reader.finish();
}

// Hashes "seed#salt" for salt 0, 1, … and writes the lowest 56 bits as 14 hex digits, lowest
// nibble first, returning the first id the account does not have. std::hash's values are not fixed
// by the standard, so a seed's id may differ between builds.
std::string new_event_id(Database& db, int64_t account_id, const std::string& seed) {
  static constexpr char kHex[] = "0123456789abcdef";
  auto taken = db.prepare("SELECT 1 FROM events WHERE account_id = ?1 AND id = ?2");
  for (uint64_t salt = 0;; ++salt) {
    uint64_t v = std::hash<std::string>{}(seed + "#" + std::to_string(salt));
    std::string id = "qp";
    for (int i = 0; i < 14; ++i, v >>= 4) id += kHex[v & 0xF];
    // Reset before each new binding lets one prepared statement serve every try.
    taken.reset();
    taken.bind_all(account_id, id);
    if (!taken.step()) return id;
  }
}

}  // namespace qp::sidecar
