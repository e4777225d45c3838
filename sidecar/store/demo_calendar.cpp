/*
 * Fills the store with demonstration calendar data: two extra accounts with their folders and
 * calendars, a fixed set of events placed around the current week, and, on request, large batches
 * of random events. Week turns day offsets and local hours into instants through the host's
 * ZoneClock. The small lambdas in seed_demo_calendars build EventSpecs for timed, all-day, invited
 * and self-organised events, and EventWriter inserts each spec through one prepared statement and
 * counts the rows. Event ids come from a 64-bit Mersenne Twister seeded from the current time, so
 * ids differ between runs. Only generate_events wraps its writes in a transaction.
 */
#include "store/demo_calendar.h"

#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "store/calendar_events.h"
#include "store/demo_data.h"
#include "store/demo_text.h"
#include "store/zone_time.h"

namespace qp::sidecar {
namespace {

using namespace std::chrono;
using namespace demo;

// Milliseconds per minute; event instants are Unix milliseconds.
constexpr int64_t kMinuteMs = 60'000;
constexpr int64_t kHourMs = 60 * kMinuteMs;

constexpr Person kMeOutlook{"Maya Lindqvist", "maya.lindqvist@outlook.com", "en"};
constexpr Person kMeIcloud{"Maya Lindqvist", "maya.lindqvist@icloud.com", "en"};

// Accounts 3 and 4 have their own addresses. Any other account, including 1 and the subscription's
// -1, falls back to kMeGmail.
const char* owner_email(int64_t account) {
  switch (account) {
    case 3: return kMeOutlook.email.data();
    case 4: return kMeIcloud.email.data();
    default: return kMeGmail.email.data();
  }
}

// The calendar that holds an account's invitations; empty when it has none.
std::string primary_calendar(int64_t account) {
  // Invitations for accounts other than 1, 3 and 4 get no calendar and are skipped by
  // seed_demo_calendars.
  switch (account) {
    case 1: return "primary";
    case 3: return "calendar";
    case 4: return "home";
    default: return "";
  }
}

// One events row before insertion. The defaults give a busy timed event on account 1's "primary"
// calendar, with reminder list [10], an href, and no response or organizer.
struct EventSpec {
  int64_t account = 1;
  std::string calendar = "primary";
  std::string title;
  // Timed events: the instants. All-day events: the first day and the day
  // after the last.
  int64_t start_ms = 0, end_ms = 0;
  // all_day chooses which of the two field pairs add() uses. first and after form a half-open
  // range of days.
  bool all_day = false;
  year_month_day first{}, after{};
  // nullopt binds NULL, as it does for events the user organised.
  std::optional<std::string> response;
  bool busy = true;
  std::string reminders = "[10]";
  std::optional<std::string> meeting_url;
  std::string location, notes;
  nlohmann::json people = nlohmann::json::array();
  std::string organizer;
  bool organized_by_me = false;
  std::optional<std::string> repeat_rule;
  // When false the row gets a NULL href.
  bool href = true;
  // Empty means add() builds the uid from the generated id.
  std::string uid;
};

class EventWriter {
 public:
  // The INSERT is prepared once. add() binds all 24 parameters and runs it, and run() resets and
  // clears the bindings for the next row. The ZoneClock and the Database must outlive the writer.
  EventWriter(Database& db, const ZoneClock& zone, uint64_t seed)
      : zone_(zone),
        rng_(seed),
        insert_(db.prepare(
            "INSERT INTO events (account_id, id, calendar_id, href, uid, title, start_at, end_at, all_day, start_ms,"
            " end_ms, response, busy, reminders, meeting_url, location, notes, people, organizer, organized_by_me,"
            " recurring, repeat_rule, time_zone, local_start) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11,"
            " ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24)")) {}

  std::mt19937_64& rng() { return rng_; }

  // Writes the low nibble into the last slot first, so the 16 digits read most significant first;
  // a value ending 0xab gives a string ending "ab". Each call uses one draw from rng_.
  std::string hex_id() {
    static constexpr char kHex[] = "0123456789abcdef";
    uint64_t v = rng_();
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, v >>= 4) out[static_cast<size_t>(i)] = kHex[v & 0xF];
    return out;
  }

  void add(const EventSpec& e) {
    std::string id = hex_id();
    // Events given an explicit uid keep it, so one meeting added to two accounts shares its uid.
    // Every other event gets the random id plus a fixed suffix.
    std::string uid = e.uid.empty() ? id + "@quillpost-demo" : e.uid;
    std::optional<std::string> href;
    // The path has the form /calendars/<calendar>/<id>.ics.
    if (e.href) href = "/calendars/" + e.calendar + "/" + id + ".ics";
    bool series = e.repeat_rule.has_value();
    std::optional<std::string> zone, local_start;
    if (e.all_day) {
      // An all-day series records its first date as local_start but no time zone.
      if (series) local_start = date_text(e.first);
      // start_at and end_at hold plain dates. start_ms and end_ms widen the UTC midnights of the
      // first day and of the day after by kZoneReachMs on each side.
      insert_.bind_all(e.account, id, e.calendar, href, uid, e.title, date_text(e.first), date_text(e.after), true,
                       utc_midnight(e.first) - kZoneReachMs, utc_midnight(e.after) + kZoneReachMs, e.response, e.busy,
                       e.reminders, e.meeting_url, e.location, e.notes, e.people.dump(), e.organizer,
                       e.organized_by_me, series, e.repeat_rule, zone, local_start);
    } else {
      // A timed series stores the host zone's id and the local wall time of its start beside the
      // UTC instants; single events leave both NULL.
      if (series) {
        zone = zone_.id();
        local_start = local_time_text(zone_.local(e.start_ms));
      }
      // start_at and end_at hold ISO text in the host zone, and start_ms and end_ms hold the same
      // instants as numbers.
      insert_.bind_all(e.account, id, e.calendar, href, uid, e.title, zone_.iso(e.start_ms), zone_.iso(e.end_ms), false,
                       e.start_ms, e.end_ms, e.response, e.busy, e.reminders, e.meeting_url, e.location, e.notes,
                       e.people.dump(), e.organizer, e.organized_by_me, series, e.repeat_rule, zone, local_start);
    }
    insert_.run();
    // Counted only after run() returns; a failed insert throws before this line.
    ++added_;
  }

  int64_t added() const { return added_; }

 private:
  const ZoneClock& zone_;
  std::mt19937_64 rng_;
  Statement insert_;
  int64_t added_ = 0;
};

// Days and times of the week of now, on this process's clock.
class Week {
 public:
  Week(const ZoneClock& zone, int64_t now_ms) : zone_(zone) {
    // Today is the host-local date of now, not the UTC date.
    sys_days today{zone.local(now_ms).date};
    today_ = today;
    // C encoding counts from Sunday as 0, so (c + 6) % 7 gives the days since Monday: Wednesday 3
    // gives 2 and Sunday 0 gives 6.
    monday_ = today - days{(weekday{today}.c_encoding() + 6) % 7};
  }
  // Day `d` of the week (0 = Monday; may be negative or past Sunday).
  year_month_day day(int d) const { return year_month_day{monday_ + days{d}}; }
  // Counts from today rather than from Monday.
  year_month_day from_today(int d) const { return year_month_day{today_ + days{d}}; }
  // Converts a local date and wall time to an instant through the zone; seconds are always 0.
  int64_t at(year_month_day date, int hour, int minute = 0) const { return zone_.instant({date, hour, minute, 0}); }
  int64_t at(int d, int hour, int minute = 0) const { return at(day(d), hour, minute); }

 private:
  const ZoneClock& zone_;
  sys_days monday_, today_;
};

nlohmann::json person(const Person& p, std::string_view response) {
  return {{"name", p.name}, {"email", p.email}, {"response", response}};
}

// The user's own attendee entry for one account: a fixed display name with that account's address.
nlohmann::json person(std::string_view email, std::string_view response) {
  return {{"name", "Maya Lindqvist"}, {"email", email}, {"response", response}};
}

std::string weekday_code(year_month_day date) {
  // Indexed by C encoding, Sunday first, giving iCalendar BYDAY codes.
  static constexpr const char* kCodes[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
  return kCodes[weekday{sys_days{date}}.c_encoding()];
}

}  // namespace

// INSERT OR IGNORE lets this run again: both seed_demo_calendars and generate_events call it, and
// rows already present are left as they are.
void add_demo_calendar_accounts(Database& db, int64_t now_ms) {
  auto account = db.prepare(
      "INSERT OR IGNORE INTO accounts (id, email, name, provider, delimiter, position, created_at)"
      " VALUES (?1, ?2, '', ?3, '/', ?4, ?5)");
  // The name column is stored as empty text. Positions 2 and 3 order these accounts in the list.
  account.bind_all(3, kMeOutlook.email, "outlook", 2, now_ms).run();
  account.bind_all(4, kMeIcloud.email, "icloud", 3, now_ms).run();

  auto label = db.prepare(
      "INSERT OR IGNORE INTO labels (account_id, id, name, kind, position) VALUES (?1, ?2, ?2, ?3, ?4)");
  struct L {
    int account;
    const char* name;
    const char* kind;
  };
  const L labels[] = {
      {3, "Inbox", "inbox"}, {3, "Sent Items", "sent"}, {3, "Drafts", "drafts"}, {3, "Deleted Items", "trash"},
      {3, "Junk Email", "spam"}, {3, "Archive", "archive"},
      {4, "INBOX", "inbox"}, {4, "Sent Messages", "sent"}, {4, "Drafts", "drafts"}, {4, "Deleted Messages", "trash"},
      {4, "Junk", "spam"}, {4, "Archive", "archive"},
  };
  // position runs from 0 to 11 across both accounts rather than restarting for each account.
  int position = 0;
  for (const auto& l : labels) label.bind_all(l.account, l.name, l.kind, position++).run();

  auto calendar = db.prepare(
      "INSERT OR IGNORE INTO calendars (account_id, id, name, color, writable, is_primary, subscription_url)"
      " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  struct C {
    int account;
    const char* id;
    const char* name;
    const char* color;
    bool writable, primary;
    const char* url;
  };
  // Account -1 holds the read-only subscription, the only row here with a URL.
  const C calendars[] = {
      {1, "primary", "maya.lindqvist@gmail.com", nullptr, true, true, nullptr},
      {1, "family", "Family", "#10b981", true, false, nullptr},
      // A display name with ":" in it: calendar keys split at the first one.
      {1, "projects", "Work: Projects", nullptr, true, false, nullptr},
      {3, "calendar", "Calendar", nullptr, true, true, nullptr},
      {4, "home", "Home", nullptr, true, true, nullptr},
      {4, "travel", "Travel", "#f59e0b", true, false, nullptr},
      {-1, "stockholm-culture", "Stockholm culture", nullptr, false, false,
       "https://calendars.example.invalid/stockholm-culture.ics"},
  };
  for (const auto& c : calendars) {
    // A null color or url binds NULL rather than an empty string.
    calendar.bind_all(c.account, c.id, c.name, c.color ? std::optional<std::string>(c.color) : std::nullopt,
                      c.writable, c.primary, c.url ? std::optional<std::string>(c.url) : std::nullopt);
    calendar.run();
  }
  // The demo's subscription counts as read now; its link leads nowhere, so the
  // hourly reading then keeps its failure beside the events it has.
  db.prepare("UPDATE calendars SET read_at = ?1 WHERE subscription_url IS NOT NULL AND read_at IS NULL")
      .bind_all(now_ms)
      .run();
}

// Each invitation comes paired with its account number and is placed on that account's invitation
// calendar after the fixed events. No transaction is opened here.
void seed_demo_calendars(Database& db, int64_t now_ms, const std::vector<std::pair<NewInvitation, int>>& invitations) {
  add_demo_calendar_accounts(db, now_ms);
  ZoneClock zone = ZoneClock::host();
  Week week(zone, now_ms);
  // The seed changes with each minute of now_ms, so ids drawn in the same order repeat only within
  // one minute.
  EventWriter w(db, zone, 0xCA1E0DA5ull ^ static_cast<uint64_t>(now_ms / kMinuteMs));
  // Fixed positions in people(), which must hold at least 11 entries.
  const auto& who = people();
  const Person& ben = who[1];
  const Person& marta = who[5];
  const Person& jonas = who[6];
  const Person& mamma = who[7];
  const Person& tom = who[9];
  const Person& noor = who[10];
  const std::string gmail(kMeGmail.email), outlook(kMeOutlook.email), icloud(kMeIcloud.email);

  // Returns a spec with EventSpec's defaults: busy, reminder [10], an href, and no organizer or
  // response.
  auto timed = [&](int64_t account, std::string calendar, std::string title, int64_t start, int64_t end) {
    EventSpec e;
    e.account = account;
    e.calendar = std::move(calendar);
    e.title = std::move(title);
    e.start_ms = start;
    e.end_ms = end;
    return e;
  };
  // All-day events default to free time with no reminders.
  auto all_day = [&](int64_t account, std::string calendar, std::string title, year_month_day first,
                     year_month_day after) {
    EventSpec e;
    e.account = account;
    e.calendar = std::move(calendar);
    e.title = std::move(title);
    e.all_day = true;
    e.first = first;
    e.after = after;
    e.busy = false;
    e.reminders = "[]";
    return e;
  };
  // An invitation from someone else: the organizer's address, the guest list and the user's
  // response.
  auto theirs = [](EventSpec e, const Person& organizer, nlohmann::json people, std::string response) {
    e.organizer = std::string(organizer.email);
    e.people = std::move(people);
    e.response = std::move(response);
    return e;
  };
  // The organizer is the account's own address and organized_by_me is set; the response stays
  // unset.
  auto mine = [&](EventSpec e) {
    e.organizer = owner_email(e.account);
    e.organized_by_me = true;
    return e;
  };

  // Gmail-like account.
  w.add(theirs(timed(1, "primary", "Climbing with Ben", week.at(5, 10), week.at(5, 12)), ben,
               {person(ben, "accepted"), person(gmail, "accepted")}, "accepted"));
  {
    auto e = theirs(timed(1, "primary", "Lunch with Jonas", week.at(2, 12), week.at(2, 13)), jonas,
                    {person(jonas, "accepted"), person(gmail, "accepted")}, "accepted");
    e.location = "Café Pascal";
    w.add(e);
  }
  {
    auto e = mine(timed(1, "primary", "Dentist", week.at(3, 8, 15), week.at(3, 9)));
    e.location = "Folktandvården Södermalm";
    e.reminders = "[60, 1440]";
    w.add(e);
  }
  {
    // A weekly series that starts 20 days before this Monday. Its BYDAY is taken from that same
    // date, so the first instance falls on the rule.
    auto e = mine(timed(1, "primary", "Yoga", week.at(-20, 7), week.at(-20, 8)));
    e.repeat_rule = "FREQ=WEEKLY;BYDAY=" + weekday_code(week.day(-20));
    w.add(e);
  }
  {
    auto e = theirs(timed(1, "primary", "Portfolio review", week.at(1, 14), week.at(1, 15)), marta,
                    {person(marta, "accepted"), person(gmail, "accepted")}, "accepted");
    e.meeting_url = "https://meet.google.com/xkq-rbzu-ptn";
    e.notes = "Bring the printed proofs of the Acme catalogue.";
    w.add(e);
  }
  {
    // A zero-length event: start and end are the same instant.
    auto e = mine(timed(1, "primary", "Submit portfolio", week.at(3, 17), week.at(3, 17)));
    e.notes = "Deadline for the design award.";
    w.add(e);
  }
  // One meeting seen through two accounts: not answered here, accepted in Outlook.
  std::string acme_uid = w.hex_id() + "@acme-outdoor.com";
  {
    // This first copy has no response, so account 1 shows it unanswered. The same spec, with the
    // same uid, is then added to account 3 with the user added and accepted.
    auto e = timed(1, "primary", "Acme weekly sync", week.at(3, 15, 30), week.at(3, 16));
    e.organizer = std::string(tom.email);
    e.people = {person(tom, "accepted"), person(noor, "accepted")};
    e.meeting_url = "https://acme-outdoor.zoom.us/j/84823456712";
    e.uid = acme_uid;
    w.add(e);
    e.account = 3;
    e.calendar = "calendar";
    e.people.push_back(person(outlook, "accepted"));
    e.response = "accepted";
    w.add(e);
  }
  {
    auto e = mine(all_day(1, "family", "Mamma's birthday", week.day(4), week.day(5)));
    year_month_day date = week.day(4);
    // Starts the yearly series two years back on the same day, so earlier years also have
    // instances.
    e.first = year_month_day{date.year() - years{2}, date.month(), date.day()};
    // A 29 February two years back does not exist, so the current date is used instead.
    if (!e.first.ok()) e.first = date;  // a 29 February
    // after is recomputed from the new first day.
    e.after = year_month_day{sys_days{e.first} + days{1}};
    e.repeat_rule = "FREQ=YEARLY;BYMONTH=" + std::to_string(static_cast<unsigned>(e.first.month())) +
                    ";BYMONTHDAY=" + std::to_string(static_cast<unsigned>(e.first.day()));
    e.reminders = "[1440]";
    w.add(e);
  }
  {
    auto e = mine(timed(1, "family", "Call with Mamma", week.at(6, 18), week.at(6, 18, 30)));
    e.meeting_url = "https://facetime.apple.com/join#v=1&p=Qm9va2luZ0NhbGw";
    e.people = {person(mamma, "accepted")};
    w.add(e);
  }
  // Around tomorrow's invitation at 10:00: two clashes, one declined, one free.
  {
    // Placed on tomorrow through from_today, not on a weekday offset, so it overlaps the
    // invitation whatever today is.
    auto e = theirs(timed(1, "projects", "Design crit", week.at(week.from_today(1), 10, 30),
                          week.at(week.from_today(1), 11, 15)),
                    marta, {person(marta, "accepted"), person(gmail, "accepted")}, "accepted");
    e.meeting_url = "https://teams.microsoft.com/l/meetup-join/19%3ameeting_design-crit";
    w.add(e);
  }
  {
    // From 09:00 to 12:00 tomorrow, covering the invitation, but marked free.
    auto e = mine(timed(1, "projects", "Focus time", week.at(week.from_today(1), 9), week.at(week.from_today(1), 12)));
    e.busy = false;
    e.reminders = "[]";
    w.add(e);
  }
  {
    auto e = theirs(timed(1, "projects", "Supplier call", week.at(2, 16), week.at(2, 16, 45)), noor,
                    {person(noor, "accepted"), person(gmail, "tentative")}, "tentative");
    e.meeting_url = "https://acme.webex.com/meet/noor.haddad";
    w.add(e);
  }

  // Outlook-like account.
  {
    auto e = theirs(timed(3, "calendar", "Standup", week.at(-7, 9, 30), week.at(-7, 9, 45)), jonas,
                    {person(jonas, "accepted"), person(outlook, "accepted")}, "accepted");
    e.repeat_rule = "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR";
    e.meeting_url = "https://teams.live.com/meet/9381726450";
    w.add(e);
  }
  {
    // One timed event across three days, from Wednesday 09:00 to Friday 17:00.
    auto e = theirs(timed(3, "calendar", "Conference: Form & Function", week.at(2, 9), week.at(4, 17)), marta,
                    {person(marta, "accepted"), person(outlook, "tentative")}, "tentative");
    e.location = "Svenska Mässan, Göteborg";
    w.add(e);
  }
  w.add(theirs(timed(3, "calendar", "Board game night", week.at(1, 19), week.at(1, 22)), ben,
               {person(ben, "accepted"), person(outlook, "declined")}, "declined"));
  w.add(theirs(timed(3, "calendar", "Budget check-in", week.at(week.from_today(1), 10, 45),
                     week.at(week.from_today(1), 11, 30)),
               tom, {person(tom, "accepted"), person(outlook, "accepted")}, "accepted"));
  w.add(theirs(timed(3, "calendar", "Vendor demo", week.at(week.from_today(1), 10),
                     week.at(week.from_today(1), 10, 30)),
               noor, {person(noor, "accepted"), person(outlook, "declined")}, "declined"));

  // iCloud-like account: some events without a server reference.
  {
    // Crosses midnight, from Friday 22:30 to Saturday 07:15.
    auto e = mine(timed(4, "travel", "Night train to Kiruna", week.at(4, 22, 30), week.at(5, 7, 15)));
    e.location = "Stockholm C";
    w.add(e);
  }
  {
    // A weekly series from 33 days before this Monday, on that date's weekday.
    auto e = mine(timed(4, "home", "Piano lesson", week.at(-33, 17), week.at(-33, 17, 45)));
    e.repeat_rule = "FREQ=WEEKLY;BYDAY=" + weekday_code(week.day(-33));
    w.add(e);
  }
  {
    auto e = theirs(timed(4, "home", "Book club", week.at(3, 19), week.at(3, 21)), mamma,
                    {person(mamma, "accepted"), person(icloud, "needs-action")}, "needs-action");
    e.href = false;
    e.location = "Rosenlundsgatan 8";
    w.add(e);
  }
  {
    // Covers next Monday to Wednesday (days 7 to 9), because day 10 is the exclusive end.
    auto e = mine(all_day(4, "travel", "Lisbon trip", week.day(7), week.day(10)));
    e.href = false;
    w.add(e);
  }

  // The subscribed calendar.
  {
    // owner_email would fall back to the user's address for account -1, so the organizer is set by
    // hand.
    auto e = all_day(-1, "stockholm-culture", "Culture night", week.day(5), week.day(6));
    e.organizer = "events@stockholm.example.invalid";
    w.add(e);
    auto jazz = timed(-1, "stockholm-culture", "Jazz in Kungsträdgården", week.at(6, 14), week.at(6, 17));
    jazz.busy = false;
    jazz.reminders = "[]";
    jazz.location = "Kungsträdgården";
    w.add(jazz);
  }

  // The invitations waiting for an answer are in the calendar too.
  for (const auto& [inv, account] : invitations) {
    std::string calendar = primary_calendar(account);
    auto start = parse_iso_instant(inv.start);
    auto end = parse_iso_instant(inv.end);
    // Invitations on accounts with no invitation calendar, or whose times do not parse, are
    // skipped without an error.
    if (calendar.empty() || !start || !end) continue;
    auto e = timed(account, calendar, inv.title, *start, *end);
    e.uid = inv.uid;
    // An invitation the user has not answered gets needs-action.
    e.response = inv.my_response.value_or("needs-action");
    e.meeting_url = inv.meeting_url;
    e.location = inv.location;
    e.people = inv.attendees;
    e.organizer = inv.organizer.email;
    w.add(e);
  }
}

// All inserts run in one transaction committed at the end; if anything throws, Transaction rolls
// it back. Returns the number of events added.
int64_t generate_events(Database& db, GeneratedEvents kind, int64_t now_ms) {
  Transaction tx(db);
  ensure_demo_accounts(db, now_ms);
  add_demo_calendar_accounts(db, now_ms);
  ZoneClock zone = ZoneClock::host();
  Week week(zone, now_ms);
  // Mixes now with the current event count times 7919, so calls in the same millisecond against
  // different counts draw different ids.
  uint64_t seed = static_cast<uint64_t>(now_ms) ^
                  static_cast<uint64_t>(db.query_int("SELECT count(*) FROM events").value_or(0) * 7919);
  EventWriter w(db, zone, seed);
  auto& rng = w.rng();
  // below(n) returns a value from 0 to n-1 by modulo.
  auto below = [&](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
  struct Place {
    int64_t account;
    const char* calendar;
  };
  constexpr Place kPlaces[] = {{1, "primary"}, {1, "projects"}, {1, "family"}, {3, "calendar"}, {4, "home"}};
  constexpr const char* kTitles[] = {"Planning",       "Design review", "1:1",          "Client call",
                                     "Workshop",       "Lunch",         "Interview",    "Sprint demo",
                                     "Coffee chat",    "Budget review", "Photo shoot",  "Studio visit"};
  constexpr int kLengths[] = {30, 45, 60, 60, 90, 120};
  auto random_event = [&](year_month_day date, int first_hour, int hours) {
    const Place& place = kPlaces[below(std::size(kPlaces))];
    EventSpec e;
    e.account = place.account;
    e.calendar = place.calendar;
    e.title = kTitles[below(std::size(kTitles))];
    // The start hour is first_hour plus 0 to hours-1, and the minute is 0, 15, 30 or 45. With
    // first_hour 8 and hours 10, starts range from 08:00 to 17:45.
    e.start_ms = week.at(date, first_hour + below(hours), below(4) * 15);
    // 60 appears twice in kLengths, so an hour is drawn twice as often as any other length.
    e.end_ms = e.start_ms + kLengths[below(std::size(kLengths))] * kMinuteMs;
    e.organizer = owner_email(e.account);
    e.organized_by_me = below(3) == 0;
    // Events not organised by the user are accepted four times in five and otherwise await an
    // answer; the organizer still holds the account's own address.
    if (!e.organized_by_me) e.response = below(5) == 0 ? "needs-action" : "accepted";
    if (below(3) == 0) e.meeting_url = "https://meet.google.com/gen-" + w.hex_id().substr(0, 8);
    return e;
  };
  if (kind == GeneratedEvents::crowded_week) {
    // Crowded week: 2000 events on Monday to Friday of the current week.
    for (int i = 0; i < 2000; ++i) w.add(random_event(week.day(below(5)), 8, 10));
  } else {
    // Otherwise 365 days, from 182 days back to 182 ahead.
    for (int d = -182; d <= 182; ++d) {
      year_month_day date = week.from_today(d);
      bool working = weekday{sys_days{date}}.iso_encoding() <= 5;
      // Weekdays get 4 to 8 events from 08:00; weekend days get 0 to 2 from 10:00.
      int count = working ? 4 + below(5) : below(3);
      for (int i = 0; i < count; ++i) w.add(random_event(date, working ? 8 : 10, working ? 10 : 8));
      // On about one day in six a trip of 1 to 3 days starts; trips may overlap.
      if (below(6) == 0) {
        EventSpec e;
        e.account = 4;
        e.calendar = "travel";
        e.title = "Trip";
        e.all_day = true;
        e.first = date;
        e.after = year_month_day{sys_days{date} + days{1 + below(3)}};
        e.busy = false;
        w.add(e);
      }
    }
    // A few series that run through the year.
    EventSpec standup = random_event(week.from_today(-182), 9, 1);
    standup.title = "Standup";
    standup.end_ms = standup.start_ms + 15 * kMinuteMs;
    standup.repeat_rule = "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR";
    w.add(standup);
    EventSpec gym = random_event(week.from_today(-182), 18, 1);
    gym.title = "Gym";
    gym.repeat_rule = "FREQ=WEEKLY;BYDAY=" + weekday_code(week.from_today(-182));
    w.add(gym);
  }
  // Committed after every insert, so the returned count matches what was stored.
  tx.commit();
  return w.added();
}

}  // namespace qp::sidecar
