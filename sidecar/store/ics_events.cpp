/*
 * Parses iCalendar text into an IcsFile and stores its events. read_ics unfolds the lines, splits
 * each into name, parameters and value, and follows BEGIN/END to gather one VEVENT's properties
 * into a Draft while skipping those of nested components such as alarms; finish then makes the
 * draft an IcsEvent. Zones caches the time zones a file names so each TZID is opened once.
 * add_ics_events writes the events into the events table, skipping uids the account already has
 * and keeping a repeat rule only when parse_repeat_rule accepts it.
 */
#include "store/ics_events.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <unordered_set>

#include "store/calendar_events.h"
#include "store/repeat_rule.h"
#include "store/zone_time.h"

namespace qp::sidecar {
namespace {

using namespace std::chrono;

std::string upper(std::string_view text) {
  std::string out(text);
  // The cast through unsigned char keeps toupper defined for bytes above 127.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Lines with their continuations joined: a line that begins with a space or
// a tab goes on the one before, without that first character.
std::vector<std::string> unfolded_lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    // Stripping the CR here makes CRLF and LF files read alike.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A continuation with no line before it stands as its own line. "SUMMARY:Match against "
    // followed by " the league" joins as "SUMMARY:Match against the league", keeping the first
    // line's trailing space.
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !lines.empty()) {
      lines.back().append(line.substr(1));
    } else {
      lines.emplace_back(line);
    }
    // A last line without a newline is still taken, since end was set to the text's size.
    at = end + 1;
  }
  return lines;
}

struct Property {
  std::string name;                           // upper case
  std::map<std::string, std::string> params;  // names upper case, values unquoted
  std::string value;
};

// NAME;PARAM=VALUE;…:value, where a quoted parameter value may hold ":" and ";".
std::optional<Property> parse_property(const std::string& line) {
  Property p;
  size_t i = 0;
  while (i < line.size() && line[i] != ';' && line[i] != ':') ++i;
  // A line holding neither ':' nor ';' is no property; the caller skips it.
  if (i == line.size()) return std::nullopt;
  p.name = upper(std::string_view(line).substr(0, i));
  while (i < line.size() && line[i] == ';') {
    size_t name_start = ++i;
    while (i < line.size() && line[i] != '=' && line[i] != ';' && line[i] != ':') ++i;
    std::string name = upper(std::string_view(line).substr(name_start, i - name_start));
    std::string value;
    if (i < line.size() && line[i] == '=') {
      ++i;
      bool quoted = false;
      while (i < line.size() && (quoted || (line[i] != ';' && line[i] != ':'))) {
        if (line[i] == '"') {
          quoted = !quoted;
        } else {
          value += line[i];
        }
        ++i;
      }
    }
    // A parameter without '=' is kept with an empty value; a repeated name keeps its last value.
    p.params[name] = value;
  }
  if (i >= line.size() || line[i] != ':') return std::nullopt;
  p.value = line.substr(i + 1);
  return p;
}

// A TEXT value: "\n" and "\N" are line breaks, "\," "\;" "\\" the characters.
std::string unescaped(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    // A backslash at the very end is kept as written; any escaped character other than n or N
    // stands for itself.
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    char next = value[++i];
    out += (next == 'n' || next == 'N') ? '\n' : next;
  }
  return out;
}

std::optional<int> digits(std::string_view text, size_t at, size_t count) {
  // Fails on text too short or on any non-digit, so "2025-03-10" fails at the '-'.
  if (at + count > text.size()) return std::nullopt;
  int v = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    v = v * 10 + (text[i] - '0');
  }
  return v;
}

std::optional<year_month_day> ics_date(std::string_view text) {
  auto y = digits(text, 0, 4), m = digits(text, 4, 2), d = digits(text, 6, 2);
  if (!y || !m || !d) return std::nullopt;
  year_month_day date{year{*y}, month{static_cast<unsigned>(*m)}, day{static_cast<unsigned>(*d)}};
  // ok() rejects dates such as 20250230 whose fields are in range but name no real day.
  if (!date.ok()) return std::nullopt;
  return date;
}

// Zones opened once per file: a file names few.
class Zones {
 public:
  explicit Zones(std::string_view host) : host_(host) {}

  // The zone of a TZID, or the host's when ICU does not know it.
  ZoneClock& get(const std::string& id) {
    auto it = zones_.find(id);
    if (it != zones_.end()) return it->second;
    auto zone = ZoneClock::open(id);
    // Falls back to the host zone's name, then to ZoneClock::host(); the result is cached under
    // the requested id, so an unknown TZID is resolved only once per Zones.
    if (!zone) zone = ZoneClock::open(host_);
    if (!zone) zone = ZoneClock::host();
    return zones_.emplace(id, std::move(*zone)).first->second;
  }

 private:
  std::string host_;
  std::map<std::string, ZoneClock> zones_;
};

struct When {
  bool all_day = false;
  year_month_day date{};
  int64_t ms = 0;
  std::string zone;
};

// A DATE or DATE-TIME value: "YYYYMMDD", or "YYYYMMDDTHHMMSS" with "Z" (UTC)
// or in the TZID parameter's zone, else in the host's.
std::optional<When> read_when(std::string_view value, const std::map<std::string, std::string>& params, Zones& zones,
                              std::string_view host) {
  auto date = ics_date(value);
  if (!date) return std::nullopt;
  auto kind = params.find("VALUE");
  // Eight characters read as a date even without VALUE=DATE, while VALUE=DATE on a longer value
  // fails.
  if (value.size() == 8 || (kind != params.end() && upper(kind->second) == "DATE")) {
    if (value.size() != 8) return std::nullopt;
    return When{true, *date, 0, ""};
  }
  if (value.size() < 15 || value[8] != 'T') return std::nullopt;
  auto h = digits(value, 9, 2), mi = digits(value, 11, 2), s = digits(value, 13, 2);
  // A second of 60 passes here and is clamped to 59 below.
  if (!h || !mi || !s || *h > 23 || *mi > 59 || *s > 60) return std::nullopt;
  std::string zone_id;
  // Only exactly 15 characters, or 16 ending in Z, are accepted; with a Z any TZID is ignored.
  if (value.size() == 16 && (value[15] == 'Z' || value[15] == 'z')) {
    zone_id = "UTC";
  } else if (value.size() != 15) {
    return std::nullopt;
  } else if (auto tz = params.find("TZID"); tz != params.end()) {
    zone_id = tz->second;
  } else {
    zone_id = std::string(host);
  }
  ZoneClock& zone = zones.get(zone_id);
  int64_t ms = zone.instant(LocalTime{*date, *h, *mi, std::min(*s, 59)});
  // The zone stored is the id of the zone actually used, which for an unknown TZID is the
  // fallback's.
  return When{false, *date, ms, zone.id()};
}

// A DURATION value ("P1D", "PT1H30M", "-PT15M", "P2W") in ms.
std::optional<int64_t> read_duration(std::string_view value) {
  bool negative = false;
  if (!value.empty() && (value[0] == '+' || value[0] == '-')) {
    negative = value[0] == '-';
    value.remove_prefix(1);
  }
  if (value.empty() || value[0] != 'P') return std::nullopt;
  int64_t total = 0, number = 0;
  bool in_time = false, any = false, pending = false;
  for (char c : value.substr(1)) {
    if (c >= '0' && c <= '9') {
      number = number * 10 + (c - '0');
      // The cap keeps number * unit within int64_t: 100,000,000 weeks is about 6e16 ms.
      if (number > 100'000'000) return std::nullopt;
      pending = true;
      continue;
    }
    int64_t unit = 0;
    if (c == 'T') {
      in_time = true;
      continue;
    }
    // Units are checked against the 'T' section, so M means minutes only after T and fails before
    // it. "PT1H30M" gives 3,600,000 + 1,800,000 = 5,400,000 ms.
    if (c == 'W' && !in_time) unit = 7 * 24 * kHourMs;
    else if (c == 'D' && !in_time) unit = 24 * kHourMs;
    else if (c == 'H' && in_time) unit = kHourMs;
    else if (c == 'M' && in_time) unit = 60'000;
    else if (c == 'S' && in_time) unit = 1000;
    // A unit letter needs digits before it, and an unknown letter leaves unit at 0; either fails
    // the whole value.
    if (unit == 0 || !pending) return std::nullopt;
    total += number * unit;
    number = 0;
    pending = false;
    any = true;
  }
  // Also fails on a bare "P" and on digits left without a unit.
  if (!any || pending) return std::nullopt;
  return negative ? -total : total;
}

std::string compact_date(year_month_day d) {
  std::string text = date_text(d);
  // Drops the dashes of date_text, so 15 March 2025 becomes "20250315", as the test expects.
  text.erase(std::remove(text.begin(), text.end(), '-'), text.end());
  return text;
}

// How the series' exceptions name an occurrence: the date of an all-day one,
// the UTC start of a timed one.
std::string occurrence_name(const When& w) {
  if (w.all_day) return compact_date(w.date);
  // "2025-03-10T23:00:00.000Z" is cut to 19 characters and loses its '-' and ':', giving
  // "20250310T230000Z".
  std::string utc = utc_iso(w.ms).substr(0, 19);  // YYYY-MM-DDTHH:MM:SS
  utc.erase(std::remove(utc.begin(), utc.end(), '-'), utc.end());
  utc.erase(std::remove(utc.begin(), utc.end(), ':'), utc.end());
  return utc + "Z";
}

struct Draft {
  IcsEvent event;
  std::optional<When> start, end;
  std::optional<int64_t> duration;
};

void add_property(Draft& d, const Property& p, Zones& zones, std::string_view host) {
  // A later property of the same name overwrites an earlier one, except EXDATE, whose dates
  // accumulate.
  if (p.name == "UID") d.event.uid = p.value;
  else if (p.name == "SUMMARY") d.event.title = unescaped(p.value);
  else if (p.name == "LOCATION") d.event.location = unescaped(p.value);
  else if (p.name == "DESCRIPTION") d.event.notes = unescaped(p.value);
  else if (p.name == "DTSTART") d.start = read_when(p.value, p.params, zones, host);
  else if (p.name == "DTEND") d.end = read_when(p.value, p.params, zones, host);
  else if (p.name == "DURATION") d.duration = read_duration(p.value);
  else if (p.name == "RRULE") d.event.repeat_rule = p.value;
  else if (p.name == "RECURRENCE-ID") d.event.changed_occurrence = true;
  else if (p.name == "TRANSP") d.event.busy = upper(p.value) != "TRANSPARENT";
  else if (p.name == "ORGANIZER") {
    std::string value = p.value;
    if (upper(value.substr(0, 7)) == "MAILTO:") value = value.substr(7);
    d.event.organizer = value;
  } else if (p.name == "EXDATE") {
    std::string_view rest = p.value;
    while (!rest.empty()) {
      size_t comma = rest.find(',');
      // Each comma-separated time is read with the property's own parameters; one that does not
      // read is dropped without affecting the rest.
      if (auto w = read_when(rest.substr(0, comma), p.params, zones, host)) {
        d.event.exceptions.push_back(occurrence_name(*w));
      }
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
  }
}

// The draft as an event; nullopt without a usable start.
std::optional<IcsEvent> finish(Draft& d) {
  if (!d.start) return std::nullopt;
  IcsEvent e = std::move(d.event);
  e.all_day = d.start->all_day;
  if (e.all_day) {
    e.first = d.start->date;
    // An all-day event lasts one day unless a later all-day DTEND says otherwise.
    sys_days after = sys_days{e.first} + days{1};
    if (d.end && d.end->all_day && sys_days{d.end->date} > sys_days{e.first}) {
      after = sys_days{d.end->date};
    } else if (!d.end && d.duration && *d.duration >= 24 * kHourMs) {
      after = sys_days{e.first} + days{*d.duration / (24 * kHourMs)};
    }
    e.after = year_month_day{after};
  } else {
    e.start_ms = d.start->ms;
    e.zone = d.start->zone;
    e.end_ms = e.start_ms;
    // An end before the start or of the other kind leaves a zero-length event; a positive DURATION
    // is used only when there is no DTEND.
    if (d.end && !d.end->all_day && d.end->ms >= e.start_ms) e.end_ms = d.end->ms;
    else if (!d.end && d.duration && *d.duration > 0) e.end_ms = e.start_ms + *d.duration;
  }
  return e;
}

}  // namespace

std::optional<IcsFile> read_ics(std::string_view text, std::string_view host_zone) {
  IcsFile file;
  Zones zones(host_zone);
  bool calendar = false;
  std::optional<Draft> draft;
  int nested = 0;  // depth of components inside the VEVENT (alarms), whose lines are not the event's
  for (const auto& line : unfolded_lines(text)) {
    auto p = parse_property(line);
    if (!p) continue;
    if (p->name == "BEGIN") {
      std::string what = upper(p->value);
      // VCALENDAR may open anywhere; without one the whole text is rejected at the end.
      if (what == "VCALENDAR") calendar = true;
      // Any BEGIN inside an event, even another VEVENT, adds a level, and any END above depth zero
      // closes one whatever it names.
      if (draft) ++nested;
      else if (what == "VEVENT") draft.emplace(), nested = 0;
      continue;
    }
    if (p->name == "END") {
      if (!draft) continue;
      if (nested > 0) {
        --nested;
        continue;
      }
      // An END of any other kind at depth zero is ignored and the draft stays open.
      if (upper(p->value) == "VEVENT") {
        if (auto e = finish(*draft)) file.events.push_back(std::move(*e));
        else ++file.unreadable;
        draft.reset();
      }
      continue;
    }
    if (draft) {
      if (nested == 0) add_property(*draft, *p, zones, host_zone);
    } else if (p->name == "X-WR-CALNAME" && !file.name) {
      std::string name = unescaped(p->value);
      if (!name.empty()) file.name = name;
    }
  }
  if (!calendar) return std::nullopt;
  return file;
}

IcsCounts add_ics_events(Database& db, int64_t account_id, const std::string& calendar_id, const IcsFile& file,
                         bool href) {
  IcsCounts counts;
  counts.skipped = file.unreadable;
  // Seeded with the account's uids and extended as events are written, so a uid repeated within
  // the file is skipped too.
  std::unordered_set<std::string> known;
  {
    auto uids = db.prepare("SELECT uid FROM events WHERE account_id = ?1");
    uids.bind(1, account_id);
    while (uids.step()) known.insert(uids.text(0));
  }
  auto insert = db.prepare(
      "INSERT INTO events (account_id, id, calendar_id, href, uid, title, start_at, end_at, all_day, start_ms, end_ms,"
      " busy, reminders, location, notes, organizer, recurring, repeat_rule, time_zone, local_start, exceptions)"
      " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, '[]', ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20)");
  std::map<std::string, ZoneClock> zones;
  auto zone_of = [&](const std::string& id) -> ZoneClock& {
    auto it = zones.find(id);
    if (it != zones.end()) return it->second;
    auto zone = ZoneClock::open(id);
    return zones.emplace(id, zone ? std::move(*zone) : ZoneClock::host()).first->second;
  };
  int64_t n = 0;
  for (const auto& e : file.events) {
    // Changed occurrences are skipped before n advances, so generated uids number only the other
    // events.
    if (e.changed_occurrence) {
      ++counts.skipped;
      continue;
    }
    // A file without uids still imports; its events are told apart by place.
    std::string uid = e.uid.empty() ? calendar_id + "-" + std::to_string(n) + "@quillpost" : e.uid;
    ++n;
    if (!known.insert(uid).second) {
      ++counts.skipped;
      continue;
    }
    // An event whose rule parse_repeat_rule rejects is counted as once and written without rule or
    // exceptions, so only its first occurrence remains.
    bool series = e.repeat_rule && parse_repeat_rule(*e.repeat_rule).has_value();
    if (e.repeat_rule && !series) ++counts.once;
    else ++counts.added;
    std::string id = new_event_id(db, account_id, std::to_string(account_id) + "|" + calendar_id + "|" + uid);
    std::optional<std::string> address;
    // Only calendars of the account's own get an address, built from the calendar id and the new
    // event id.
    if (href) address = "/calendars/" + calendar_id + "/" + id + ".ics";
    std::optional<std::string> rule = series ? e.repeat_rule : std::nullopt;
    nlohmann::json exceptions = series ? nlohmann::json(e.exceptions) : nlohmann::json::array();
    // Reset lets the single prepared statement be bound afresh for each event.
    insert.reset();
    if (e.all_day) {
      std::optional<std::string> local_start;
      if (series) local_start = date_text(e.first);
      // All-day rows keep the dates as text, and an ms range from UTC midnight of the first date
      // to UTC midnight of the after date, widened by kZoneReachMs on each side.
      insert.bind_all(account_id, id, calendar_id, address, uid, e.title, date_text(e.first), date_text(e.after), true,
                      utc_midnight(e.first) - kZoneReachMs, utc_midnight(e.after) + kZoneReachMs, e.busy, e.location,
                      e.notes, e.organizer, series, rule, std::optional<std::string>(), local_start,
                      exceptions.dump());
    } else {
      // zone_of opens the event's zone name once, falling back to the host zone; time_zone and
      // local_start are stored only for series.
      ZoneClock& zone = zone_of(e.zone);
      std::optional<std::string> zone_id, local_start;
      if (series) {
        zone_id = zone.id();
        local_start = local_time_text(zone.local(e.start_ms));
      }
      insert.bind_all(account_id, id, calendar_id, address, uid, e.title, zone.iso(e.start_ms), zone.iso(e.end_ms), false,
                      e.start_ms, e.end_ms, e.busy, e.location, e.notes, e.organizer, series, rule, zone_id,
                      local_start, exceptions.dump());
    }
    insert.run();
  }
  return counts;
}

}  // namespace qp::sidecar
