// Calendars: the events of a range, live and as held, and answers to
// invitations. The stand-in's store is both the providers' calendars and what
// the engine holds of them, so both readings answer from it.
#include <algorithm>

#include "accounts/sign_ins.h"
#include "consent/consent_server.h"
#include "methods/method_table.h"
#include "methods/params.h"
#include "store/calendar_events.h"
#include "store/sync_state.h"
#include "store/zone_time.h"
#include "store/mail_text.h"

namespace qp::sidecar {
namespace {

constexpr int64_t kMaxDays = 400;
constexpr size_t kMaxNoteChars = 1000;

struct Range {
  int64_t from;
  int64_t to;
};

// {from, days}: [from, from + days × 24 h + 1 h), the extra hour for a day
// that a clock change makes 25 hours long; without `from`, the next `days` days.
Result<Range> range_of(MethodContext& ctx, const nlohmann::json& params) {
  auto days = int_param(params, "days", 0, 1, kMaxDays);
  if (!days) return fail(days.error());
  if (*days == 0) return fail("invalid params: days must be an integer");
  auto from_it = params.find("from");
  if (from_it == params.end() || from_it->is_null()) {
    int64_t now = ctx.now_ms();
    return Range{now, now + *days * 24 * kHourMs};
  }
  std::optional<int64_t> from = from_it->is_string() ? parse_iso_instant(from_it->get<std::string>()) : std::nullopt;
  if (!from) return fail("invalid params: from must be an ISO 8601 date-time with a zone");
  return Range{*from, *from + *days * 24 * kHourMs + kHourMs};
}

MethodResult read_calendars(MethodContext& ctx, const nlohmann::json& params) {
  auto range = range_of(ctx, params);
  if (!range) return fail(range.error());
  return ctx.store.run([&](Database& db) -> MethodResult {
    auto access = calendar_access(db);
    std::vector<int64_t> ready;
    for (const auto& a : access) {
      if (a.state == "ready") ready.push_back(a.account_id);
    }
    RangeEvents found = events_in_range(db, range->from, range->to, ready);
    nlohmann::json accounts = nlohmann::json::array();
    for (const auto& a : access) {
      nlohmann::json state = {{"accountId", a.account_id}, {"provider", a.provider}, {"state", a.state}};
      if (a.error) state["error"] = *a.error;
      if (a.state == "ready") state["events"] = found.counts[a.account_id];
      accounts.push_back(std::move(state));
    }
    return nlohmann::json{{"events", std::move(found.events)}, {"accounts", std::move(accounts)}};
  });
}

// The range scanned for new invitations: the next 60 days.
constexpr int64_t kInviteScanDays = 60;

// calendar.invites → {events, accounts, to, mailed}: the events from now to
// `to`, and the uids of invitations whose mail sits in the inbox (the user
// sees those there, so the page gives them no notice).
MethodResult calendar_invites(MethodContext& ctx, const nlohmann::json&) {
  int64_t now = ctx.now_ms();
  int64_t to = now + kInviteScanDays * 24 * kHourMs;
  auto scan = read_calendars(ctx, {{"days", kInviteScanDays}});
  if (!scan) return scan;
  auto mailed = ctx.store.run([](Database& db) {
    std::vector<std::string> uids;
    auto s = db.prepare(
        "SELECT DISTINCT i.uid FROM invitations i JOIN messages m ON m.id = i.message_id"
        " JOIN threads t ON t.id = m.thread_id WHERE t.in_inbox = 1");
    while (s.step()) uids.push_back(s.text(0));
    return uids;
  });
  nlohmann::json answer = std::move(*scan);
  answer["to"] = to;
  answer["mailed"] = std::move(mailed);
  return answer;
}

// calendar.events {from?, days} → {events, accounts}.
MethodResult calendar_events(MethodContext& ctx, const nlohmann::json& params) { return read_calendars(ctx, params); }

// calendar.cached {from?, days} → {events, accounts}: what the engine holds.
MethodResult calendar_cached(MethodContext& ctx, const nlohmann::json& params) { return read_calendars(ctx, params); }

size_t utf8_length(std::string_view text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}



// The people list with `me` answering `response` (when `me` is in it).
std::string with_my_answer(const std::string& people_json, const std::string& me, const std::string& response) {
  auto people = nlohmann::json::parse(people_json, nullptr, false);
  if (!people.is_array()) return people_json;
  for (auto& p : people) {
    if (p.is_object() && p.value("email", "") != "" && lower_ascii(p.value("email", "")) == lower_ascii(me)) {
      p["response"] = response;
    }
  }
  return people.dump();
}

// invite.respond {threadId, messageId, response, note?}: the user's answer to
// the invitation in that message of that thread, recorded on the invitation
// and on the event in the account's calendar.
MethodResult invite_respond(MethodContext& ctx, const nlohmann::json& params) {
  auto thread_id = string_param(params, "threadId");
  if (!thread_id) return fail(thread_id.error());
  auto message_id = string_param(params, "messageId");
  if (!message_id) return fail(message_id.error());
  auto response = string_param(params, "response");
  if (!response) return fail(response.error());
  if (*response != "accepted" && *response != "tentative" && *response != "declined") {
    return fail("invalid params: response must be accepted, tentative or declined");
  }
  std::optional<std::string> note;
  if (auto it = params.find("note"); it != params.end() && !it->is_null()) {
    if (!it->is_string()) return fail("invalid params: note must be a text");
    std::string text = trimmed(it->get<std::string>());
    if (utf8_length(text) > kMaxNoteChars) return fail("The note is too long (at most 1000 characters).");
    if (!text.empty()) note = std::move(text);
  }
  int64_t now = ctx.now_ms();
  return ctx.store.run([&](Database& db) -> MethodResult {
    Transaction tx(db);
    // Only the invitation of that very message in that very thread.
    auto found = db.prepare(
        "SELECT i.uid, i.method, i.organized_by_me, i.attendees, m.account_id, a.email"
        " FROM messages m JOIN invitations i ON i.message_id = m.id JOIN accounts a ON a.id = m.account_id"
        " WHERE m.id = ?1 AND m.thread_id = ?2");
    found.bind_all(*message_id, *thread_id);
    if (!found.step()) return fail("This message has no invitation to answer.");
    std::string uid = found.text(0);
    if (found.text(1) != "REQUEST" || found.int64(2) != 0) return fail("This invitation does not ask for an answer.");
    std::string attendees = found.text(3);
    int64_t account = found.int64(4);
    std::string me = found.text(5);

    auto invitation = db.prepare(
        "UPDATE invitations SET my_response = ?1, attendees = ?2, answer_note = ?3, answered_at = ?4"
        " WHERE message_id = ?5");
    invitation.bind_all(*response, with_my_answer(attendees, me, *response), note, now, *message_id).run();

    auto copies = db.prepare("SELECT id, people FROM events WHERE account_id = ?1 AND uid = ?2");
    copies.bind_all(account, uid);
    std::vector<std::pair<std::string, std::string>> events;
    while (copies.step()) events.emplace_back(copies.text(0), copies.text(1));
    auto update = db.prepare("UPDATE events SET response = ?1, people = ?2 WHERE account_id = ?3 AND id = ?4");
    for (const auto& [id, people] : events) {
      update.bind_all(*response, with_my_answer(people, me, *response), account, id).run();
    }
    bump_sync_version(db);
    tx.commit();
    return nlohmann::json{{"ok", true}};
  });
}

// The provider's name on its consent page, by the account's provider.
std::string consent_provider(const std::string& provider) {
  if (provider == "gmail") return "Google";
  if (provider == "outlook") return "Microsoft";
  if (provider == "icloud") return "Apple";
  return provider;
}

struct ConnectTarget {
  std::string provider;
  std::string email;
  bool ready = false;
};

// From now on the account's calendars are read and its last failure is gone.
MethodResult grant_calendar_access(MethodContext& ctx, int64_t account) {
  return ctx.store.run([&](Database& db) -> MethodResult {
    db.prepare(
          "INSERT INTO calendar_access (account_id, state, error) VALUES (?1, 'ready', NULL)"
          " ON CONFLICT (account_id) DO UPDATE SET state = 'ready', error = NULL")
        .bind_all(account)
        .run();
    bump_sync_version(db);
    return nlohmann::json{{"ok", true}};
  });
}

// calendar.connect {accountId} → {ok}: asks the account's provider for access
// to its calendars on the provider's consent page in the browser, and answers
// once the user has answered there (or the page expired). An account that can
// be read already is not asked again.
void calendar_connect(MethodContext& ctx, const nlohmann::json& params, Reply reply) {
  auto account = int_param(params, "accountId", 0, 1);
  if (!account) return reply(fail(account.error()));
  if (*account == 0) return reply(fail("invalid params: accountId must be an integer"));
  auto target = ctx.store.run([&](Database& db) -> Result<ConnectTarget> {
    for (const auto& a : calendar_access(db)) {
      if (a.account_id != *account) continue;
      if (a.state == "unsupported") return fail("Quillpost reads calendars from Gmail, iCloud and Outlook accounts.");
      auto email = db.prepare("SELECT email FROM accounts WHERE id = ?1");
      email.bind(1, *account);
      return ConnectTarget{a.provider, email.step() ? email.text(0) : std::string(), a.state == "ready"};
    }
    return fail("no account with that id");
  });
  if (!target) return reply(fail(target.error()));
  if (target->ready) return reply(grant_calendar_access(ctx, *account));
  if (!ctx.sign_ins) return reply(fail("sign-in is not available in this engine"));
  ConsentPage page;
  page.provider = consent_provider(target->provider);
  page.access = {"See your calendars and their events", "Add and change events in your calendars"};
  page.addresses = {target->email};
  page.other_address = false;
  MethodContext* context = &ctx;
  auto step = ctx.sign_ins->consent().begin(
      std::move(page), [context, id = *account, provider = consent_provider(target->provider), reply](ConsentOutcome outcome) {
        switch (outcome.end) {
          case ConsentEnd::allowed:
            return reply(grant_calendar_access(*context, id));
          case ConsentEnd::denied:
            return reply(fail(provider + " calendar access was not allowed."));
          case ConsentEnd::expired:
            return reply(fail("The browser page waited too long for an answer. Connect again."));
          case ConsentEnd::cancelled:
            break;
        }
        reply(fail("Connecting the calendar was cancelled."));
      });
  if (!step) reply(fail(step.error()));
}

}  // namespace

void add_calendar_methods(MethodTable& table) {
  table.add("calendar.events", calendar_events);
  table.add("calendar.cached", calendar_cached);
  table.add_async("calendar.connect", calendar_connect);
  table.add("invite.respond", invite_respond);
  table.add("calendar.invites", calendar_invites);
}

}  // namespace qp::sidecar
