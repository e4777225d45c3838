// Pick-a-time offers: the links a message offers free times with, the picks
// people make on them and the notices that tell the user about each pick. The
// stand-in is its own pick-a-time service: an offer lives in the store, and
// `dev.pick` plays the person who opens the link and picks a time.
#include "methods/offers.h"

#include <cstdlib>
#include <map>

#include "methods/method_table.h"
#include "methods/params.h"
#include "secrets/random_hex.h"
#include "store/calendar_events.h"
#include "store/mail_text.h"
#include "store/sync_state.h"
#include "store/zone_time.h"

namespace qp::sidecar {

// Used when QUILLPOST_PICK_BASE is unset or empty; .invalid is a reserved domain that never
// resolves.
constexpr std::string_view kDefaultPickBase = "https://pick.quillpost.invalid";
constexpr size_t kMaxOfferSlots = 12;
// The title and name limits count UTF-8 characters through utf8_chars; the video link limit counts
// bytes.
constexpr size_t kMaxOfferTitle = 80;
constexpr size_t kMaxOfferName = 60;
constexpr size_t kMaxVideoLink = 500;
// How long a notice must sit untouched in the 'booking' state before offers_check books it: 5 ×
// 60,000 ms = 300,000 ms.
constexpr int64_t kBookingRetryMs = 5 * 60'000;

std::string pick_base() {
  const char* env = std::getenv("QUILLPOST_PICK_BASE");
  std::string base = env && *env ? env : std::string(kDefaultPickBase);
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

namespace {

// Counts each byte that is not a UTF-8 continuation byte (10xxxxxx), so "é", which is two bytes,
// counts as one character.
size_t utf8_chars(std::string_view text) {
  size_t n = 0;
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

bool is_https_link(std::string_view text) {
  if (text.size() <= 8 || lower_ascii(text.substr(0, 8)) != "https://") return false;
  for (char c : text) {
    if (static_cast<unsigned char>(c) <= ' ') return false;
  }
  return true;
}

// Whether `address` appears as a whole address in a list of addresses.
bool lists_address(const std::string& list, const std::string& address) {
  std::string haystack = lower_ascii(list);
  std::string needle = lower_ascii(address);
  auto edge = [](char c) { return c == ' ' || c == '<' || c == '>' || c == ',' || c == ';' || c == '"' || c == '\''; };
  // Searching again one past each hit tries every position, so a partial match can't hide a later
  // whole one.
  for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) {
    bool before = at == 0 || edge(haystack[at - 1]);
    size_t after = at + needle.size();
    if (before && (after == haystack.size() || edge(haystack[after]))) return true;
  }
  return false;
}

// One offers row as the pick flow needs it; slots is always a JSON array of {start, end} in ms.
struct Offer {
  std::string id;
  int64_t account_id = 0;
  std::string url;
  std::string title;
  std::string video;
  nlohmann::json slots;
};

// An empty id matches any offer, so the newest one is returned; otherwise the id or the link
// itself selects the offer, newest first.
std::optional<Offer> read_offer(Database& db, const std::string& id) {
  auto s = db.prepare(
      "SELECT id, account_id, url, title, video, slots FROM offers"
      " WHERE (?1 = '' OR id = ?1 OR url = ?1) ORDER BY created_at DESC, rowid DESC LIMIT 1");
  s.bind(1, id);
  if (!s.step()) return std::nullopt;
  // Parsed without exceptions; stored text that is not an array becomes an empty list, which
  // dev_pick refuses.
  auto slots = nlohmann::json::parse(s.text(5), nullptr, false);
  return Offer{s.text(0), s.int64(1), s.text(2), s.text(3), s.text(4), slots.is_array() ? slots : nlohmann::json::array()};
}

// Gives the state of the first calendar_access entry for the account, or nullopt when it has none,
// which callers treat like any state other than "ready".
std::optional<std::string> calendar_state(Database& db, int64_t account_id) {
  for (const auto& a : calendar_access(db)) {
    if (a.account_id == account_id) return a.state;
  }
  return std::nullopt;
}

// The title of an event that keeps the user busy in [start, end), if any.
std::optional<std::string> busy_with(Database& db, int64_t start, int64_t end) {
  // Only accounts whose calendar is ready are searched.
  std::vector<int64_t> ready;
  for (const auto& a : calendar_access(db)) {
    if (a.state == "ready") ready.push_back(a.account_id);
  }
  auto found = events_in_range(db, start, end, ready);
  for (const auto& e : found.events) {
    // All-day events, events marked free and declined invitations never make the user busy; a
    // missing busy flag counts as busy.
    if (e.value("allDay", false) || !e.value("busy", true) || e.value("response", nlohmann::json()) == "declined") continue;
    auto from = parse_iso_instant(e.value("start", ""));
    auto to = parse_iso_instant(e.value("end", ""));
    // Half-open overlap: an event that ends at 11:00 does not clash with a slot that starts at
    // 11:00. Events whose times don't parse are skipped, the first match wins, and an empty title
    // still counts as busy.
    if (from && to && *from < end && *to > start) return e.value("title", "");
  }
  return std::nullopt;
}

// Whether the offer's message went to the address: a sent message of the
// offer's account that holds the offer's link and has the address among its
// recipients.
bool offer_mailed_to(Database& db, const Offer& offer, const std::string& email) {
  // The three recipient lists are joined with commas so that lists_address searches them as one
  // list; the link may be in the HTML body or the plain body.
  auto s = db.prepare(
      "SELECT to_addrs || ',' || cc_addrs || ',' || bcc_addrs FROM messages WHERE account_id = ?1 AND sent = 1"
      " AND (instr(html_body, ?2) > 0 OR instr(text_body, ?2) > 0)");
  s.bind_all(offer.account_id, offer.url);
  while (s.step()) {
    if (lists_address(s.text(0), email)) return true;
  }
  return false;
}

struct Booked {
  // Set when "meet" was asked but the account's provider gets no generated meeting link.
  bool no_meet = false;
};

// Puts the picked time into the account's main writable calendar with the
// person who picked as a guest.
Result<Booked> book_event(Database& db, int64_t account_id, const std::string& notice_id, const std::string& title,
                          int64_t start, int64_t end, const std::string& email, const std::string& video) {
  // Only writable calendars of the account itself qualify, not subscribed feeds; the primary one
  // comes first, then the lowest id.
  auto cal = db.prepare(
      "SELECT c.id, a.email, a.provider FROM calendars c JOIN accounts a ON a.id = c.account_id"
      " WHERE c.account_id = ?1 AND c.writable = 1 AND c.subscription_url IS NULL ORDER BY c.is_primary DESC, c.id LIMIT 1");
  cal.bind(1, account_id);
  if (!cal.step()) return fail("That account has no calendar to add the meeting to.");
  std::string calendar_id = cal.text(0);
  std::string me = cal.text(1);
  std::string provider = cal.text(2);
  Booked booked;
  std::optional<std::string> meeting;
  if (video == "meet") {
    if (provider == "gmail") {
      std::string code = random_hex(5);
      // The random hex text is cut into pieces of 3, 4 and 3 characters joined by dashes.
      meeting = "https://meet.google.com/" + code.substr(0, 3) + "-" + code.substr(3, 4) + "-" + code.substr(7, 3);
    } else {
      booked.no_meet = true;
    }
  } else if (!video.empty()) {
    // Any other non-empty value is a link that offers_create already checked, and it is stored as
    // given.
    meeting = video;
  }
  // The event id and uid come from the notice id, which ties each booked event to the pick notice
  // that made it.
  std::string id = "pick-" + notice_id;
  nlohmann::json people = nlohmann::json::array({{{"name", ""}, {"email", email}, {"response", "needs-action"}}});
  // The user is the organizer and has accepted; the person who picked is the only guest and has
  // not answered yet.
  db.prepare(
        "INSERT INTO events (account_id, id, calendar_id, uid, title, start_at, end_at, start_ms, end_ms, response,"
        " meeting_url, people, organizer, organized_by_me) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 'accepted',"
        " ?10, ?11, ?12, 1)")
      .bind_all(account_id, id, calendar_id, id + "@pick.quillpost", title, utc_iso(start), utc_iso(end), start, end,
                meeting, people.dump(), me)
      .run();
  // Marks the store as changed for anything that reads the sync version.
  bump_sync_version(db);
  return booked;
}

// Reads columns by position, so the SELECT in offers_notices must keep this order: id, pick_id,
// state, start_ms, email, title, no_meet, clash, account_id.
nlohmann::json notice_json(Statement& s) {
  return {
      {"id", s.text(0)},     {"pickId", s.text(1)},    {"state", s.text(2)},  {"start", s.int64(3)},
      {"email", s.text(4)},  {"title", s.text(5)},     {"noMeet", s.int64(6) != 0},
      {"clash", s.text(7)},  {"accountId", s.int64(8)},
  };
}

// offers.name {accountId} → {name}: the sender name offers from the account carry by default.
MethodResult offers_name(MethodContext& ctx, const nlohmann::json& params) {
  auto account = int_param(params, "accountId", 0, 1);
  if (!account) return fail(account.error());
  return ctx.store.run([&](Database& db) -> MethodResult {
    auto s = db.prepare("SELECT name FROM accounts WHERE id = ?1");
    s.bind(1, *account);
    if (!s.step()) return fail("no account with that id");
    // The stored name is trimmed before it is returned.
    return nlohmann::json{{"name", trimmed_text(s.text(0))}};
  });
}

// offers.create {accountId, base, title, from, slots, video} → {url}: a new
// offer of up to 12 times on this engine's pick-a-time service.
MethodResult offers_create(MethodContext& ctx, const nlohmann::json& params) {
  auto account = int_param(params, "accountId", 0, 1);
  if (!account) return fail(account.error());
  // An accountId of 0 is refused, so a real account must be named.
  if (*account == 0) return fail("invalid params: accountId must be an integer");
  auto base = string_param(params, "base");
  if (!base) return fail(base.error());
  std::string own = pick_base();
  std::string asked = *base;
  while (!asked.empty() && asked.back() == '/') asked.pop_back();
  // The caller must ask for this engine's own base, compared after both sides lose their trailing
  // slashes; any other address is refused.
  if (own.empty() || asked != own) return fail("Quillpost can't make links on that pick-a-time address.");
  auto title_param = string_param(params, "title");
  if (!title_param) return fail(title_param.error());
  std::string title = trimmed_text(*title_param);
  if (title.empty()) return fail("Give the meeting a title.");
  // Counts characters, not bytes, so 80 accented letters pass.
  if (utf8_chars(title) > kMaxOfferTitle) return fail("The title is too long (at most 80 characters).");
  auto from_param = string_param(params, "from");
  if (!from_param) return fail(from_param.error());
  std::string from = trimmed_text(*from_param);
  if (from.empty()) return fail("Add your name.");
  if (utf8_chars(from) > kMaxOfferName) return fail("The name is too long (at most 60 characters).");
  std::string video;
  // A missing or null video means none; "meet" asks book_event for a generated meeting link.
  if (auto it = params.find("video"); it != params.end() && !it->is_null()) {
    if (!it->is_string()) return fail("invalid params: video must be a text");
    video = trimmed_text(it->get<std::string>());
    if (!video.empty() && video != "meet" && (!is_https_link(video) || video.size() > kMaxVideoLink)) {
      return fail("A video call link starts with https://");
    }
  }
  auto slots_it = params.find("slots");
  if (slots_it == params.end() || !slots_it->is_array()) return fail("invalid params: slots must be a list");
  if (slots_it->empty() || slots_it->size() > kMaxOfferSlots) return fail("An offer holds 1 to 12 times.");
  nlohmann::json slots = nlohmann::json::array();
  // Each slot must be an object with an integer start and end and start < end; only those two
  // fields are kept.
  for (const auto& slot : *slots_it) {
    if (!slot.is_object() || !slot.contains("start") || !slot.contains("end") || !slot["start"].is_number_integer() ||
        !slot["end"].is_number_integer() || slot["start"].get<int64_t>() >= slot["end"].get<int64_t>()) {
      return fail("invalid params: each slot needs a start before its end");
    }
    slots.push_back({{"start", slot["start"].get<int64_t>()}, {"end", slot["end"].get<int64_t>()}});
  }
  int64_t now = ctx.now_ms();
  std::string id = random_hex(16);
  // The random offer id is also the last part of the link: base + "/p/" + id.
  std::string url = own + "/p/" + id;
  // The account check and the insert run in one store call, so an unknown account leaves no offer
  // behind.
  return ctx.store.run([&](Database& db) -> MethodResult {
    auto known = db.prepare("SELECT 1 FROM accounts WHERE id = ?1");
    known.bind(1, *account);
    if (!known.step()) return fail("no account with that id");
    db.prepare(
          "INSERT INTO offers (id, account_id, url, title, sender, video, slots, created_at)"
          " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
        .bind_all(id, *account, url, title, from, video, slots.dump(), now)
        .run();
    return nlohmann::json{{"url", url}};
  });
}

// offers.notices → {notices}: the pick notices the user has not closed or declined.
MethodResult offers_notices(MethodContext& ctx, const nlohmann::json&) {
  // Closed and declined notices are left out; booked ones stay until the user closes them.
  return ctx.store.run([](Database& db) -> MethodResult {
    auto s = db.prepare(
        "SELECT id, pick_id, state, start_ms, email, title, no_meet, clash, account_id FROM pick_notices"
        " WHERE closed = 0 AND (answer IS NULL OR answer = 'book') ORDER BY created_at, rowid");
    nlohmann::json notices = nlohmann::json::array();
    while (s.step()) notices.push_back(notice_json(s));
    return nlohmann::json{{"notices", std::move(notices)}};
  });
}

// offers.check → {ok}: asks the service for news. Picks reach the stand-in's
// store as they are made; what is left is the booking that waits for its next
// try, made once 5 minutes have passed since the last.
MethodResult offers_check(MethodContext& ctx, const nlohmann::json&) {
  int64_t now = ctx.now_ms();
  bool changed = ctx.store.run([&](Database& db) {
    Transaction tx(db);
    auto due = db.prepare(
        "SELECT n.id, n.account_id, n.title, n.start_ms, n.end_ms, n.email, o.video FROM pick_notices n"
        " JOIN offers o ON o.id = n.offer_id WHERE n.state = 'booking' AND n.closed = 0 AND n.updated_at <= ?1");
    // Only notices untouched for 5 minutes are due: with now = 400,000 the cutoff is 100,000.
    due.bind(1, now - kBookingRetryMs);
    struct Due {
      std::string id, title, email, video;
      int64_t account, start, end;
    };
    // All due rows are read before any update or booking runs.
    std::vector<Due> list;
    while (due.step()) list.push_back({due.text(0), due.text(2), due.text(5), due.text(6), due.int64(1), due.int64(3), due.int64(4)});
    bool any = false;
    for (const auto& d : list) {
      // A time that has already started is marked missed without booking.
      std::string state = d.start <= now ? "missed" : "booked";
      bool no_meet = false;
      if (state == "booked") {
        auto booked = book_event(db, d.account, d.id, d.title, d.start, d.end, d.email, d.video);
        // A failed booking leaves the notice in 'booking' with its old updated_at, so a later
        // check tries it again.
        if (!booked) continue;
        no_meet = booked->no_meet;
      }
      db.prepare("UPDATE pick_notices SET state = ?1, no_meet = ?2, updated_at = ?3 WHERE id = ?4")
          .bind_all(state, no_meet, now, d.id)
          .run();
      any = true;
    }
    // All changes commit together, and one "picks" notice goes out only if at least one notice
    // changed.
    tx.commit();
    return any;
  });
  if (changed) ctx.notices.push("picks", nlohmann::json::object());
  return nlohmann::json{{"ok", true}};
}

// offers.answer {id, pickId, action, accountId?} → {ok}: "book", "decline" or
// "close" on one notice. An answer the notice already has changes nothing,
// so a repeated "book" never books twice.
MethodResult offers_answer(MethodContext& ctx, const nlohmann::json& params) {
  auto id = string_param(params, "id");
  if (!id) return fail(id.error());
  auto pick = string_param(params, "pickId");
  if (!pick) return fail(pick.error());
  auto action = string_param(params, "action");
  if (!action) return fail(action.error());
  if (*action != "book" && *action != "decline" && *action != "close") {
    return fail("invalid params: action must be book, decline or close");
  }
  auto chosen = int_param(params, "accountId", 0, 1);
  if (!chosen) return fail(chosen.error());
  int64_t now = ctx.now_ms();
  auto answered = ctx.store.run([&](Database& db) -> Result<bool> {
    Transaction tx(db);
    auto s = db.prepare(
        "SELECT n.state, n.answer, n.account_id, n.title, n.start_ms, n.end_ms, n.email, o.video FROM pick_notices n"
        " JOIN offers o ON o.id = n.offer_id WHERE n.id = ?1 AND n.pick_id = ?2");
    s.bind_all(*id, *pick);
    if (!s.step()) return fail("This pick is no longer there.");
    std::string state = s.text(0);
    std::optional<std::string> answer = s.optional_text(1);
    int64_t account = s.int64(2);
    std::string title = s.text(3), email = s.text(6), video = s.text(7);
    int64_t start = s.int64(4), end = s.int64(5);
    // The states in which a notice still waits for the user's answer.
    bool waits = state == "ask" || state == "clash" || state == "calendar" || state == "unsure";
    // Closing works in any state, even after an answer, and it always sends the "picks" notice.
    if (*action == "close") {
      db.prepare("UPDATE pick_notices SET closed = 1, updated_at = ?1 WHERE id = ?2").bind_all(now, *id).run();
    } else if (answer || !waits) {
      return false;  // answered before: nothing more to do
    } else if (*action == "decline") {
      db.prepare("UPDATE pick_notices SET answer = 'decline', updated_at = ?1 WHERE id = ?2").bind_all(now, *id).run();
    } else {
      // A chosen account overrides the offer's account; a notice in the "calendar" state has no
      // usable account, so the user must choose one.
      if (*chosen != 0) account = *chosen;
      else if (state == "calendar") return fail("Choose a calendar to add it to.");
      // An unknown account gives nullopt, which fails here as well.
      if (calendar_state(db, account) != "ready") return fail("That account's calendar can't be reached now.");
      auto booked = book_event(db, account, *id, title, start, end, email, video);
      if (!booked) return fail(booked.error());
      // The notice records the account it was booked into, which can differ from the offer's
      // account.
      db.prepare(
            "UPDATE pick_notices SET answer = 'book', state = 'booked', no_meet = ?1, account_id = ?2,"
            " updated_at = ?3 WHERE id = ?4")
          .bind_all(booked->no_meet, account, now, *id)
          .run();
    }
    tx.commit();
    return true;
  });
  if (!answered) return fail(answered.error());
  // Only a change sends the notice; the answer is ok either way.
  if (*answered) ctx.notices.push("picks", nlohmann::json::object());
  return nlohmann::json{{"ok", true}};
}

// calendar.accounts → {accounts}: each account's address and calendar state.
MethodResult calendar_accounts(MethodContext& ctx, const nlohmann::json&) {
  // calendar_access entries with no matching accounts row are left out, and the order follows
  // calendar_access.
  return ctx.store.run([](Database& db) -> MethodResult {
    std::map<int64_t, std::string> emails;
    auto s = db.prepare("SELECT id, email FROM accounts");
    while (s.step()) emails[s.int64(0)] = s.text(1);
    nlohmann::json accounts = nlohmann::json::array();
    for (const auto& a : calendar_access(db)) {
      auto it = emails.find(a.account_id);
      if (it == emails.end()) continue;
      accounts.push_back({{"accountId", a.account_id}, {"email", it->second}, {"state", a.state}});
    }
    return nlohmann::json{{"accounts", std::move(accounts)}};
  });
}

// dev.pick {offer?, email?, start?, state?} → {id, pickId, state}: somebody
// picks a time of an offer (the newest, or the one with that id or link): the
// first time still ahead unless `start` names one. What follows comes from
// the store: a past time is missed, an account without a ready calendar asks
// for one, an address the offer's mail did not go to asks, a busy time
// clashes, anything else is booked. `state` "booking" or "unsure" plays a
// calendar that did not take the event or could not all be read.
MethodResult dev_pick(MethodContext& ctx, const nlohmann::json& params) {
  std::string offer_key = params.value("offer", "");
  // A non-string email becomes empty and is then refused, because the key is present but the text
  // has no "@".
  std::string email = params.contains("email") && params["email"].is_string() ? trimmed_text(params["email"].get<std::string>()) : "";
  if (params.contains("email") && email.find('@') == std::string::npos) return fail("invalid params: email");
  std::string forced = params.value("state", "");
  if (!forced.empty() && forced != "booking" && forced != "unsure") {
    return fail("invalid params: state must be booking or unsure");
  }
  int64_t now = ctx.now_ms();
  auto made = ctx.store.run([&](Database& db) -> MethodResult {
    Transaction tx(db);
    auto offer = read_offer(db, offer_key);
    if (!offer) return fail("there is no offer to pick from");
    if (offer->slots.empty()) return fail("the offer has no times");
    const nlohmann::json* slot = nullptr;
    // When start is given it must equal a slot's start exactly; if several slots share it, the
    // last one wins.
    if (auto it = params.find("start"); it != params.end() && !it->is_null()) {
      if (!it->is_number_integer()) return fail("invalid params: start must be an integer");
      for (const auto& s : offer->slots) {
        if (s["start"] == *it) slot = &s;
      }
      if (!slot) return fail("the offer has no time that starts then");
    } else {
      // Otherwise the first slot in stored order that starts after now, or else the first slot,
      // which then counts as missed. Example: now = 1,000 and slots starting at 500 and 2,000 pick
      // the one at 2,000.
      for (const auto& s : offer->slots) {
        if (!slot && s["start"].get<int64_t>() > now) slot = &s;
      }
      if (!slot) slot = &offer->slots.front();
    }
    int64_t start = (*slot)["start"].get<int64_t>();
    int64_t end = (*slot)["end"].get<int64_t>();
    // An empty email gets a fixed test address.
    if (email.empty()) email = "sam.rivera@pick.test";

    std::string id = random_hex(12);
    std::string pick_id = random_hex(12);
    std::string state;
    std::string clash;
    // The checks run in this order, so a past time is missed even when a state is forced, and a
    // forced state skips the calendar, mail and busy checks.
    if (start <= now) state = "missed";
    else if (!forced.empty()) state = forced;
    else if (calendar_state(db, offer->account_id) != "ready") state = "calendar";
    else if (!offer_mailed_to(db, *offer, email)) state = "ask";
    else if (auto busy = busy_with(db, start, end)) {
      state = "clash";
      clash = *busy;
    } else {
      state = "booked";
    }
    bool no_meet = false;
    if (state == "booked") {
      // Only the booked state writes an event, and a booking failure fails the whole pick.
      auto booked = book_event(db, offer->account_id, id, offer->title, start, end, email, offer->video);
      if (!booked) return fail(booked.error());
      no_meet = booked->no_meet;
    }
    // created_at and updated_at both take now through ?12.
    db.prepare(
          "INSERT INTO pick_notices (id, pick_id, offer_id, account_id, state, start_ms, end_ms, email, title, no_meet,"
          " clash, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?12)")
        .bind_all(id, pick_id, offer->id, offer->account_id, state, start, end, email, offer->title, no_meet, clash, now)
        .run();
    tx.commit();
    return nlohmann::json{{"id", id}, {"pickId", pick_id}, {"state", state}};
  });
  // Only a successful pick sends the notice.
  if (made) ctx.notices.push("picks", nlohmann::json::object());
  return made;
}

}  // namespace

// Registers seven methods, among them calendar.accounts and dev.pick, which are defined here with
// the offer methods.
void add_offer_methods(MethodTable& table) {
  table.add("offers.name", offers_name);
  table.add("offers.create", offers_create);
  table.add("offers.notices", offers_notices);
  table.add("offers.check", offers_check);
  table.add("offers.answer", offers_answer);
  table.add("calendar.accounts", calendar_accounts);
  table.add("dev.pick", dev_pick);
}

}  // namespace qp::sidecar
