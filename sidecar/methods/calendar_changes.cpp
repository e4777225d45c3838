// Changes to calendar events: new events, changed times and fields, the
// user's answer, reminders and deletion. The engine checks every right the
// page checks (the page only hides what it may not do), and a change to one
// occurrence of a series changes that occurrence only.
#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "methods/method_table.h"
#include "methods/params.h"
#include "store/calendar_events.h"
#include "store/repeat_rule.h"
#include "store/sync_state.h"
#include "store/zone_time.h"
#include "store/mail_text.h"

namespace qp::sidecar {
namespace {

// An all-day row covers its dates in every zone (see the calendar schema).
constexpr int64_t kZoneReachMs = 14 * kHourMs;
constexpr int64_t kMaxReminderMinutes = 4 * 7 * 24 * 60;
constexpr size_t kMaxPeople = 200;
constexpr size_t kMaxTextChars = 100'000;
// A new event's reminders when the page asks for the calendar's usual ones.
constexpr int64_t kUsualReminder = 10;

const char* const kEndsBeforeStart = "The event ends before it starts.";
const char* const kGone = "This event no longer exists.";



// Outlook keeps one reminder per event; the others five.
size_t max_reminders(const std::string& provider) { return provider == "outlook" ? 1 : 5; }

// An optional text param: absent (or null) is nullopt.
Result<std::optional<std::string>> optional_text(const nlohmann::json& params, std::string_view key) {
  auto it = params.find(key);
  if (it == params.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) return fail("invalid params: " + std::string(key) + " must be a text");
  if (it->get_ref<const std::string&>().size() > kMaxTextChars) return fail("The " + std::string(key) + " is too long.");
  return std::optional<std::string>(it->get<std::string>());
}

// The event's key: {accountId, id}; calendarId and href are the page's copy
// of what the store holds and are not trusted.
struct Key {
  int64_t account_id;
  std::string id;
};

Result<Key> key_of(const nlohmann::json& params) {
  auto account = int_param(params, "accountId", 0);
  if (!account) return fail(account.error());
  if (*account == 0) return fail("invalid params: accountId must be an integer");
  auto id = string_param(params, "id");
  if (!id) return fail(id.error());
  return Key{*account, *id};
}

// The times of a new or changed event, as stored.
struct Times {
  bool all_day = false;
  std::string start_at, end_at;
  int64_t start_ms = 0, end_ms = 0;
  // Timed: the zone the page runs in, when this engine knows it.
  std::optional<std::string> zone;
  // The series' first start: wall clock in `zone`, or the date.
  std::string local_start;
};

// {start, end, allDay?, timeZone?}: dates (the end the day after the last)
// or ISO instants.
Result<Times> times_of(const nlohmann::json& params) {
  auto start = string_param(params, "start");
  if (!start) return fail(start.error());
  auto end = string_param(params, "end");
  if (!end) return fail(end.error());
  auto all_day = bool_param(params, "allDay", false);
  if (!all_day) return fail(all_day.error());
  auto zone_id = optional_text(params, "timeZone");
  if (!zone_id) return fail(zone_id.error());
  Times t;
  t.all_day = *all_day;
  if (t.all_day) {
    auto first = parse_date_text(*start);
    auto after = parse_date_text(*end);
    if (!first || !after) return fail("invalid params: start and end of an all-day event must be dates");
    if (std::chrono::sys_days{*after} <= std::chrono::sys_days{*first}) return fail(kEndsBeforeStart);
    t.start_at = date_text(*first);
    t.end_at = date_text(*after);
    t.start_ms = utc_midnight(*first) - kZoneReachMs;
    t.end_ms = utc_midnight(*after) + kZoneReachMs;
    t.local_start = t.start_at;
    return t;
  }
  auto from = parse_iso_instant(*start);
  auto to = parse_iso_instant(*end);
  if (!from || !to) return fail("invalid params: start and end must be ISO 8601 date-times with a zone");
  if (*to <= *from) return fail(kEndsBeforeStart);
  t.start_ms = *from;
  t.end_ms = *to;
  std::optional<ZoneClock> zone = *zone_id ? ZoneClock::open(**zone_id) : std::nullopt;
  if (!zone) zone = ZoneClock::host();
  t.zone = zone->id();
  t.start_at = zone->iso(*from);
  t.end_at = zone->iso(*to);
  t.local_start = local_time_text(zone->local(*from));
  return t;
}

Result<std::vector<std::string>> people_of(const nlohmann::json& params) {
  auto it = params.find("people");
  std::vector<std::string> out;
  if (it == params.end() || it->is_null()) return out;
  if (!it->is_array() || it->size() > kMaxPeople) return fail("invalid params: people must be a list of addresses");
  std::set<std::string> seen;
  for (const auto& p : *it) {
    if (!p.is_string()) return fail("invalid params: people must be a list of addresses");
    std::string address = trimmed(p.get<std::string>());
    size_t at = address.find('@');
    if (at == std::string::npos || at == 0 || at + 1 == address.size() ||
        address.find_first_of(" <>,;\"") != std::string::npos) {
      return fail("Not an email address: " + address);
    }
    if (seen.insert(lower_ascii(address)).second) out.push_back(address);
  }
  return out;
}

// What a new and a changed event both carry.
struct EventFields {
  std::string title;
  Times times;
  std::vector<std::string> people;
  std::optional<std::string> location, notes;
};

Result<EventFields> fields_of(const nlohmann::json& params) {
  auto title = string_param(params, "title");
  if (!title) return fail(title.error());
  auto times = times_of(params);
  if (!times) return fail(times.error());
  auto people = people_of(params);
  if (!people) return fail(people.error());
  auto location = optional_text(params, "location");
  if (!location) return fail(location.error());
  auto notes = optional_text(params, "notes");
  if (!notes) return fail(notes.error());
  return EventFields{*title, *times, *people, *location, *notes};
}

// The people of an event after a change: who stays keeps the name and answer
// they had, who is new has not answered yet.
nlohmann::json people_list(const std::vector<std::string>& addresses, const nlohmann::json& before) {
  nlohmann::json out = nlohmann::json::array();
  for (const auto& address : addresses) {
    nlohmann::json person = {{"name", ""}, {"email", address}, {"response", "needs-action"}};
    for (const auto& p : before) {
      if (p.is_object() && lower_ascii(p.value("email", "")) == lower_ascii(address)) person = p;
    }
    out.push_back(std::move(person));
  }
  return out;
}

// A list of minutes before the start, no repeats, the largest first.
Result<nlohmann::json> reminders_of(const nlohmann::json& value, const std::string& provider) {
  if (!value.is_array()) return fail("invalid params: reminders must be a list of minutes");
  std::set<int64_t, std::greater<>> minutes;
  for (const auto& m : value) {
    if (!m.is_number_integer() || m.get<int64_t>() < 0 || m.get<int64_t>() > kMaxReminderMinutes) {
      return fail("invalid params: reminders must be a list of minutes");
    }
    minutes.insert(m.get<int64_t>());
  }
  size_t most = max_reminders(provider);
  if (minutes.size() > most) {
    return fail(most == 1 ? "This calendar keeps one reminder per event."
                          : "This calendar keeps at most " + std::to_string(most) + " reminders per event.");
  }
  return nlohmann::json(std::vector<int64_t>(minutes.begin(), minutes.end()));
}

// A stand-in for the link Google Meet makes: three, four and three letters
// from the event's id.
std::string meet_link(const std::string& event_id) {
  uint64_t h = std::hash<std::string>{}(event_id) | 1;
  std::string code;
  for (int i = 0; i < 10; ++i) {
    if (i == 3 || i == 7) code += '-';
    code += static_cast<char>('a' + h % 26);
    h = h / 26 * 6364136223846793005ull + 1442695040888963407ull;
  }
  return "https://meet.google.com/" + code;
}

struct Owner {
  std::string provider;
  std::string email;
};

std::optional<Owner> account_owner(Database& db, int64_t account_id) {
  auto s = db.prepare("SELECT provider, email FROM accounts WHERE id = ?1");
  s.bind(1, account_id);
  if (!s.step()) return std::nullopt;
  return Owner{s.text(0), s.text(1)};
}

// What the user may do with a found event.
struct Rights {
  std::string provider;  // empty for a subscribed calendar
  bool subscribed = false;
  bool writable = true;
};

Rights rights_of(Database& db, const FoundEvent& found) {
  Rights r;
  int64_t account = found.record["accountId"];
  r.subscribed = account < 0;
  if (auto owner = account_owner(db, account)) r.provider = owner->provider;
  auto cal = db.prepare("SELECT writable FROM calendars WHERE account_id = ?1 AND id = ?2");
  cal.bind_all(account, found.record["calendarId"].get<std::string>());
  r.writable = cal.step() && cal.int64(0) != 0;
  return r;
}

// Why the event may not be changed or deleted, or nothing when it may.
std::optional<std::string> change_refusal(const FoundEvent& found, const Rights& r) {
  if (r.subscribed) return "Events of subscribed calendars cannot be changed.";
  if (r.provider.empty() || r.provider == "imap") return "Events of this account cannot be changed here.";
  if (!r.writable) return "This calendar cannot be changed.";
  if (!found.record.value("organizedByMe", false)) return "Only the organizer can change this event.";
  if (r.provider == "icloud" && found.record.value("recurring", false)) {
    return "Change repeating iCloud events in Calendar on your Mac or phone.";
  }
  return std::nullopt;
}

std::optional<int64_t> instant_of(const nlohmann::json& text, bool all_day, bool end) {
  if (!text.is_string()) return std::nullopt;
  if (!all_day) return parse_iso_instant(text.get<std::string>());
  auto date = parse_date_text(text.get<std::string>());
  if (!date) return std::nullopt;
  return utc_midnight(*date) + (end ? kZoneReachMs : -kZoneReachMs);
}

// The row of a changed occurrence: the occurrence as the series yields it,
// under its own id, no longer repeating; the series stops yielding it.
void detach_occurrence(Database& db, const FoundEvent& found) {
  const auto& e = found.record;
  bool all_day = e["allDay"];
  auto insert = db.prepare(
      "INSERT INTO events (account_id, id, calendar_id, href, uid, title, start_at, end_at, all_day, start_ms, end_ms,"
      " response, busy, reminders, meeting_url, location, notes, people, organizer, organized_by_me, recurring)"
      " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, 1)");
  insert.bind_all(e["accountId"].get<int64_t>(), e["id"].get<std::string>(), e["calendarId"].get<std::string>(),
                  e.contains("href") ? std::optional<std::string>(e["href"].get<std::string>()) : std::nullopt,
                  e["uid"].get<std::string>(), e["title"].get<std::string>(), e["start"].get<std::string>(),
                  e["end"].get<std::string>(), all_day, instant_of(e["start"], all_day, false).value_or(0),
                  instant_of(e["end"], all_day, true).value_or(0),
                  e["response"].is_string() ? std::optional<std::string>(e["response"].get<std::string>()) : std::nullopt,
                  e["busy"].get<bool>(), e["reminders"].dump(),
                  e["meetingUrl"].is_string() ? std::optional<std::string>(e["meetingUrl"].get<std::string>())
                                              : std::nullopt,
                  e["location"].get<std::string>(), e["notes"].get<std::string>(), e["people"].dump(),
                  e["organizer"].get<std::string>(), e["organizedByMe"].get<bool>());
  insert.run();
}

// The series stops yielding the occurrence.
void skip_occurrence(Database& db, int64_t account_id, const std::string& series_id, const std::string& name) {
  auto read = db.prepare("SELECT exceptions FROM events WHERE account_id = ?1 AND id = ?2");
  read.bind_all(account_id, series_id);
  if (!read.step()) return;
  auto list = nlohmann::json::parse(read.text(0), nullptr, false);
  if (!list.is_array()) list = nlohmann::json::array();
  if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
  auto write = db.prepare("UPDATE events SET exceptions = ?1 WHERE account_id = ?2 AND id = ?3");
  write.bind_all(list.dump(), account_id, series_id).run();
}

// calendar.create {accountId, title, start, end, allDay?, timeZone, people,
// reminders?, location?, notes?, busy?, meet?, repeat?} → {id}.
MethodResult calendar_create(MethodContext& ctx, const nlohmann::json& params) {
  auto account = int_param(params, "accountId", 0);
  if (!account) return fail(account.error());
  auto fields = fields_of(params);
  if (!fields) return fail(fields.error());
  const EventFields& f = *fields;
  auto busy = bool_param(params, "busy", true);
  if (!busy) return fail(busy.error());
  auto meet = bool_param(params, "meet", false);
  if (!meet) return fail(meet.error());
  auto repeat = optional_text(params, "repeat");
  if (!repeat) return fail(repeat.error());
  if (*repeat && !parse_repeat_rule(**repeat)) return fail("This repeat rule is not supported: " + **repeat);
  int64_t now = ctx.now_ms();

  return ctx.store.run([&](Database& db) -> MethodResult {
    std::optional<Owner> owner = *account > 0 ? account_owner(db, *account) : std::nullopt;
    bool ready = false;
    if (owner) {
      for (const auto& a : calendar_access(db)) ready |= a.account_id == *account && a.state == "ready";
    }
    auto calendar = db.prepare(
        "SELECT id FROM calendars WHERE account_id = ?1 AND writable = 1 ORDER BY is_primary DESC, id LIMIT 1");
    calendar.bind(1, *account);
    if (!ready || !calendar.step()) return fail("This account has no calendar to add events to.");
    std::string calendar_id = calendar.text(0);

    nlohmann::json reminders = nlohmann::json::array({kUsualReminder});
    if (auto it = params.find("reminders"); it != params.end() && !it->is_null()) {
      auto list = reminders_of(*it, owner->provider);
      if (!list) return fail(list.error());
      reminders = std::move(*list);
    }

    Transaction tx(db);
    std::string id = new_event_id(
        db, *account, std::to_string(*account) + "|" + f.title + "|" + f.times.start_at + "|" + std::to_string(now));
    std::optional<std::string> meeting;
    if (*meet && owner->provider == "gmail") meeting = meet_link(std::to_string(*account) + ":" + id);
    bool series = repeat->has_value();
    std::optional<std::string> zone = series && !f.times.all_day ? f.times.zone : std::nullopt;
    std::optional<std::string> local_start = series ? std::optional<std::string>(f.times.local_start) : std::nullopt;
    auto insert = db.prepare(
        "INSERT INTO events (account_id, id, calendar_id, href, uid, title, start_at, end_at, all_day, start_ms,"
        " end_ms, response, busy, reminders, meeting_url, location, notes, people, organizer, organized_by_me,"
        " recurring, repeat_rule, time_zone, local_start) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, NULL,"
        " ?12, ?13, ?14, ?15, ?16, ?17, ?18, 1, ?19, ?20, ?21, ?22)");
    insert.bind_all(*account, id, calendar_id, "/calendars/" + calendar_id + "/" + id + ".ics", id + "@quillpost",
                    f.title, f.times.start_at, f.times.end_at, f.times.all_day, f.times.start_ms, f.times.end_ms, *busy,
                    reminders.dump(), meeting, trimmed(f.location.value_or("")), f.notes.value_or(""),
                    people_list(f.people, nlohmann::json::array()).dump(), owner->email, series, *repeat, zone,
                    local_start);
    insert.run();
    tx.commit();
    return nlohmann::json{{"id", id}};
  });
}

// Finds the event of the params' key, or the error text.
Result<FoundEvent> event_of(Database& db, const Key& key) {
  auto found = find_event(db, key.account_id, key.id);
  if (!found) return fail(kGone);
  return std::move(*found);
}

// calendar.update {accountId, id, calendarId, href?, title, start, end,
// allDay?, timeZone, people, location?, notes?, busy?} → {ok}. Absent
// location, notes and busy stay as they are.
MethodResult calendar_update(MethodContext& ctx, const nlohmann::json& params) {
  auto key = key_of(params);
  if (!key) return fail(key.error());
  auto fields = fields_of(params);
  if (!fields) return fail(fields.error());
  const EventFields& f = *fields;
  auto busy_it = params.find("busy");
  if (busy_it != params.end() && !busy_it->is_null() && !busy_it->is_boolean()) {
    return fail("invalid params: busy must be true or false");
  }

  return ctx.store.run([&](Database& db) -> MethodResult {
    auto found = event_of(db, *key);
    if (!found) return fail(found.error());
    if (auto refused = change_refusal(*found, rights_of(db, *found))) return fail(*refused);
    Transaction tx(db);
    if (found->occurrence) {
      detach_occurrence(db, *found);
      skip_occurrence(db, key->account_id, found->row_id, *found->occurrence);
    }
    const auto& e = found->record;
    auto update = db.prepare(
        "UPDATE events SET title = ?1, start_at = ?2, end_at = ?3, all_day = ?4, start_ms = ?5, end_ms = ?6,"
        " people = ?7, location = ?8, notes = ?9, busy = ?10 WHERE account_id = ?11 AND id = ?12");
    bool busy = busy_it != params.end() && busy_it->is_boolean() ? busy_it->get<bool>() : e["busy"].get<bool>();
    // Absent people stay as they are.
    nlohmann::json now_people = params.contains("people") ? people_list(f.people, e["people"]) : e["people"];
    update.bind_all(f.title, f.times.start_at, f.times.end_at, f.times.all_day, f.times.start_ms, f.times.end_ms,
                    now_people.dump(),
                    f.location ? trimmed(*f.location) : e["location"].get<std::string>(),
                    f.notes.value_or(e["notes"].get<std::string>()), busy, key->account_id, key->id);
    update.run();
    tx.commit();
    return nlohmann::json{{"ok", true}};
  });
}

// The people list with the user (`me`) answering `response`.
nlohmann::json with_answer(nlohmann::json people, const std::string& me, const std::string& response) {
  if (!people.is_array()) return people;
  for (auto& p : people) {
    if (p.is_object() && lower_ascii(p.value("email", "")) == lower_ascii(me)) p["response"] = response;
  }
  return people;
}

// calendar.respond {accountId, id, calendarId, href?, response, note?} → {ok}:
// the user's answer, for every copy of the meeting in that account (a series
// answers as a whole) and on its invitations there.
MethodResult calendar_respond(MethodContext& ctx, const nlohmann::json& params) {
  auto key = key_of(params);
  if (!key) return fail(key.error());
  auto response = string_param(params, "response");
  if (!response) return fail(response.error());
  if (*response != "accepted" && *response != "tentative" && *response != "declined") {
    return fail("invalid params: response must be accepted, tentative or declined");
  }
  auto note = optional_text(params, "note");
  if (!note) return fail(note.error());
  std::optional<std::string> note_text;
  if (*note && !trimmed(**note).empty()) note_text = trimmed(**note);
  int64_t now = ctx.now_ms();

  return ctx.store.run([&](Database& db) -> MethodResult {
    auto found = event_of(db, *key);
    if (!found) return fail(found.error());
    if (found->record.value("organizedByMe", false)) return fail("You organize this event; there is nothing to answer.");
    std::string me = account_owner(db, key->account_id).value_or(Owner{}).email;
    std::string uid = found->record["uid"];
    Transaction tx(db);
    auto copies = db.prepare("SELECT id, people FROM events WHERE account_id = ?1 AND uid = ?2");
    copies.bind_all(key->account_id, uid);
    std::vector<std::pair<std::string, std::string>> rows;
    while (copies.step()) rows.emplace_back(copies.text(0), copies.text(1));
    auto update = db.prepare("UPDATE events SET response = ?1, people = ?2 WHERE account_id = ?3 AND id = ?4");
    for (const auto& [id, people] : rows) {
      auto list = nlohmann::json::parse(people, nullptr, false);
      update.bind_all(*response, with_answer(list, me, *response).dump(), key->account_id, id).run();
    }
    // The invitation cards of that meeting in the account's mail show the answer too.
    auto invitations = db.prepare(
        "SELECT i.message_id, i.attendees FROM invitations i JOIN messages m ON m.id = i.message_id"
        " WHERE m.account_id = ?1 AND i.uid = ?2 AND i.organized_by_me = 0");
    invitations.bind_all(key->account_id, uid);
    std::vector<std::pair<std::string, std::string>> cards;
    while (invitations.step()) cards.emplace_back(invitations.text(0), invitations.text(1));
    auto card = db.prepare(
        "UPDATE invitations SET my_response = ?1, attendees = ?2, answer_note = ?3, answered_at = ?4"
        " WHERE message_id = ?5");
    for (const auto& [message, attendees] : cards) {
      auto list = nlohmann::json::parse(attendees, nullptr, false);
      card.bind_all(*response, with_answer(list, me, *response).dump(), note_text, now, message).run();
    }
    if (!cards.empty()) bump_sync_version(db);
    tx.commit();
    return nlohmann::json{{"ok", true}};
  });
}

// calendar.remind {accountId, id, calendarId, href?, reminders} → {ok}: the
// event's whole new list of reminders (a series' for all its occurrences).
MethodResult calendar_remind(MethodContext& ctx, const nlohmann::json& params) {
  auto key = key_of(params);
  if (!key) return fail(key.error());
  auto it = params.find("reminders");
  if (it == params.end()) return fail("invalid params: reminders must be a list of minutes");

  return ctx.store.run([&](Database& db) -> MethodResult {
    auto found = event_of(db, *key);
    if (!found) return fail(found.error());
    Rights r = rights_of(db, *found);
    bool settable = !r.subscribed && (r.provider == "gmail" || r.provider == "outlook" ||
                                      (r.provider == "icloud" && found->record.contains("href")));
    if (!settable) return fail("Reminders of this event cannot be set here.");
    auto list = reminders_of(*it, r.provider);
    if (!list) return fail(list.error());
    auto update = db.prepare("UPDATE events SET reminders = ?1 WHERE account_id = ?2 AND id = ?3");
    update.bind_all(list->dump(), key->account_id, found->row_id).run();
    return nlohmann::json{{"ok", true}};
  });
}

// calendar.delete {accountId, id, calendarId, href?} → {ok}: the event, or
// that one occurrence of its series.
MethodResult calendar_delete(MethodContext& ctx, const nlohmann::json& params) {
  auto key = key_of(params);
  if (!key) return fail(key.error());
  return ctx.store.run([&](Database& db) -> MethodResult {
    auto found = event_of(db, *key);
    if (!found) return fail(found.error());
    if (auto refused = change_refusal(*found, rights_of(db, *found))) return fail(*refused);
    Transaction tx(db);
    if (found->occurrence) {
      skip_occurrence(db, key->account_id, found->row_id, *found->occurrence);
    } else {
      auto remove = db.prepare("DELETE FROM events WHERE account_id = ?1 AND id = ?2");
      remove.bind_all(key->account_id, key->id).run();
    }
    tx.commit();
    return nlohmann::json{{"ok", true}};
  });
}

}  // namespace

void add_calendar_change_methods(MethodTable& table) {
  table.add("calendar.create", calendar_create);
  table.add("calendar.update", calendar_update);
  table.add("calendar.respond", calendar_respond);
  table.add("calendar.remind", calendar_remind);
  table.add("calendar.delete", calendar_delete);
}

}  // namespace qp::sidecar
