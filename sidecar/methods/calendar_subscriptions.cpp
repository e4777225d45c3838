// Subscribed calendars (published links read every hour, shown read-only
// beside the user's own) and calendar files imported into an account's
// calendar.
#include <algorithm>

#include "methods/calendar_feeds.h"
#include "methods/method_table.h"
#include "methods/params.h"
#include "store/calendar_events.h"
#include "store/ics_events.h"
#include "store/sync_state.h"
#include "store/zone_time.h"

namespace qp::sidecar {
namespace {

// A subscription's id is its calendar's key, "<account id>:<calendar id>".
std::string subscription_id(int64_t account_id, const std::string& calendar_id) {
  return std::to_string(account_id) + ":" + calendar_id;
}

// calendar.subscriptions → {subscriptions: [{id, name, url, error?}]}, the
// newest last.
MethodResult calendar_subscriptions(MethodContext& ctx, const nlohmann::json&) {
  return ctx.store.run([](Database& db) -> MethodResult {
    nlohmann::json list = nlohmann::json::array();
    auto q = db.prepare(
        "SELECT account_id, id, name, subscription_url, read_error FROM calendars"
        " WHERE subscription_url IS NOT NULL ORDER BY account_id DESC, id");
    while (q.step()) {
      nlohmann::json s = {{"id", subscription_id(q.int64(0), q.text(1))}, {"name", q.text(2)}, {"url", q.text(3)}};
      if (auto error = q.optional_text(4)) s["error"] = *error;
      list.push_back(std::move(s));
    }
    return nlohmann::json{{"subscriptions", std::move(list)}};
  });
}

// calendar.subscribe {url} → {id}: reads the link at once; only a link that
// gives a calendar is kept. Each subscription is a calendar of its own under
// a fresh negative account id.
MethodResult calendar_subscribe(MethodContext& ctx, const nlohmann::json& params) {
  auto given = string_param(params, "url");
  if (!given) return fail(given.error());
  auto link = check_calendar_link(*given);
  if (!link) return fail(link.error());
  bool known = ctx.store.run([&](Database& db) {
    auto q = db.prepare("SELECT 1 FROM calendars WHERE subscription_url = ?1");
    q.bind(1, link->given);
    return q.step();
  });
  if (known) return fail("You're already subscribed to this calendar.");
  // The network is read without the store lock.
  auto text = ctx.feeds->download(*link);
  if (!text) return fail(text.error());
  auto file = read_ics(*text, ZoneClock::host().id());
  if (!file) return fail("This link doesn't lead to a calendar.");
  int64_t now = ctx.now_ms();
  return ctx.store.run([&](Database& db) -> MethodResult {
    Transaction tx(db);
    // Ids are never given twice, so what the page keeps by a calendar's key
    // (its colour, whether it is shown) never passes to another subscription.
    int64_t lowest = std::min<int64_t>(
        {0, db.query_int("SELECT MIN(account_id) FROM calendars").value_or(0),
         db.query_int("SELECT CAST(value AS INTEGER) FROM settings WHERE key = 'calendar.subscriptions.lowest'")
             .value_or(0)});
    int64_t account = lowest - 1;
    db.prepare(
          "INSERT INTO settings (key, value) VALUES ('calendar.subscriptions.lowest', ?1)"
          " ON CONFLICT (key) DO UPDATE SET value = excluded.value")
        .bind(1, std::to_string(account))
        .run();
    const std::string calendar_id = "subscription";
    auto add = db.prepare(
        "INSERT INTO calendars (account_id, id, name, writable, is_primary, subscription_url, read_at)"
        " VALUES (?1, ?2, ?3, 0, 0, ?4, ?5)");
    add.bind_all(account, calendar_id, file->name.value_or(link->host), link->given, now).run();
    add_ics_events(db, account, calendar_id, *file, false);
    bump_sync_version(db);
    tx.commit();
    return nlohmann::json{{"id", subscription_id(account, calendar_id)}};
  });
}

// calendar.unsubscribe {id} → {ok}: the calendar and its events go at once.
MethodResult calendar_unsubscribe(MethodContext& ctx, const nlohmann::json& params) {
  auto id = string_param(params, "id");
  if (!id) return fail(id.error());
  size_t colon = id->find(':');
  if (colon == std::string::npos) return fail("No subscription has this id.");
  int64_t account = 0;
  try {
    size_t used = 0;
    account = std::stoll(id->substr(0, colon), &used);
    if (used != colon) account = 0;
  } catch (const std::exception&) {
    account = 0;
  }
  std::string calendar = id->substr(colon + 1);
  return ctx.store.run([&](Database& db) -> MethodResult {
    Transaction tx(db);
    auto q = db.prepare("SELECT 1 FROM calendars WHERE account_id = ?1 AND id = ?2 AND subscription_url IS NOT NULL");
    q.bind_all(account, calendar);
    if (account >= 0 || !q.step()) return fail("No subscription has this id.");
    db.prepare("DELETE FROM events WHERE account_id = ?1 AND calendar_id = ?2").bind_all(account, calendar).run();
    db.prepare("DELETE FROM calendars WHERE account_id = ?1 AND id = ?2").bind_all(account, calendar).run();
    bump_sync_version(db);
    tx.commit();
    return nlohmann::json{{"ok", true}};
  });
}

constexpr std::string_view kImportProviders[] = {"gmail", "outlook", "icloud"};

// calendar.import {accountId, ics} → {added, once, skipped}: the file's
// events go into the account's main calendar; nobody is emailed.
MethodResult calendar_import(MethodContext& ctx, const nlohmann::json& params) {
  auto account = int_param(params, "accountId", 0);
  if (!account) return fail(account.error());
  auto ics = string_param(params, "ics");
  if (!ics) return fail(ics.error());
  if (ics->size() > kCalendarFileMaxBytes) return fail("The file is larger than 5 MB.");
  auto file = read_ics(*ics, ZoneClock::host().id());
  if (!file) return fail("This is not a calendar (.ics) file.");
  return ctx.store.run([&](Database& db) -> MethodResult {
    bool ready = false;
    for (const auto& a : calendar_access(db)) {
      bool provider = std::find(std::begin(kImportProviders), std::end(kImportProviders), a.provider) !=
                      std::end(kImportProviders);
      ready |= a.account_id == *account && a.state == "ready" && provider;
    }
    auto calendar = db.prepare(
        "SELECT id FROM calendars WHERE account_id = ?1 AND writable = 1 ORDER BY is_primary DESC, id LIMIT 1");
    calendar.bind(1, *account);
    if (*account <= 0 || !ready || !calendar.step()) return fail("This account's calendar can't take an import.");
    std::string calendar_id = calendar.text(0);
    Transaction tx(db);
    IcsCounts counts = add_ics_events(db, *account, calendar_id, *file, true);
    bump_sync_version(db);
    tx.commit();
    return nlohmann::json{{"added", counts.added}, {"once", counts.once}, {"skipped", counts.skipped}};
  });
}

}  // namespace

void add_calendar_subscription_methods(MethodTable& table) {
  table.add("calendar.subscriptions", calendar_subscriptions);
  table.add("calendar.subscribe", calendar_subscribe);
  table.add("calendar.unsubscribe", calendar_unsubscribe);
  table.add("calendar.import", calendar_import);
}

}  // namespace qp::sidecar
