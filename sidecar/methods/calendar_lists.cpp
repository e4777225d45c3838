// The user's calendar list: which calendars each account has, and taking a
// shared calendar off the list or deleting an own one with its events. In the
// stand-in a calendar the account may not write to is one shared with it.
// Google asks once per account, on its consent page, before the list may be
// changed and again before calendars may be deleted; what was allowed is kept.
#include <map>

#include "accounts/sign_ins.h"
#include "consent/consent_server.h"
#include "methods/method_table.h"
#include "methods/params.h"
#include "store/sync_state.h"

namespace qp::sidecar {
namespace {

struct Entry {
  int64_t account_id;
  std::string calendar_id;
  bool shared;
};

Result<std::pair<int64_t, std::string>> entry_key(const nlohmann::json& params) {
  auto account = int_param(params, "accountId", 0);
  if (!account) return fail(account.error());
  if (*account <= 0) return fail("invalid params: accountId must be an account's id");
  auto calendar = string_param(params, "calendarId");
  if (!calendar) return fail(calendar.error());
  return std::pair{*account, *calendar};
}

std::optional<Entry> find_entry(Database& db, int64_t account, const std::string& calendar) {
  auto q = db.prepare("SELECT writable FROM calendars WHERE account_id = ?1 AND id = ?2");
  q.bind_all(account, calendar);
  if (!q.step()) return std::nullopt;
  return Entry{account, calendar, q.int64(0) == 0};
}

constexpr std::string_view kListGrant = "list";
constexpr std::string_view kManageGrant = "manage";
constexpr const char* kCancelled = "Google sign-in cancelled.";

std::string grant_key(int64_t account, std::string_view grant) {
  return "calendar.grant." + std::string(grant) + "." + std::to_string(account);
}

// Whether Google still has to ask before this account's calendars change that way.
bool needs_grant(Database& db, int64_t account, std::string_view grant) {
  auto provider = db.prepare("SELECT provider FROM accounts WHERE id = ?1");
  provider.bind(1, account);
  if (!provider.step() || provider.text(0) != "gmail") return false;
  auto granted = db.prepare("SELECT 1 FROM settings WHERE key = ?1");
  granted.bind(1, grant_key(account, grant));
  return !granted.step();
}

MethodResult calendar_lists(MethodContext& ctx, const nlohmann::json&) {
  return ctx.store.run([&](Database& db) -> MethodResult {
    std::map<int64_t, std::pair<bool, bool>> needs;
    auto needs_of = [&](int64_t account) {
      auto it = needs.find(account);
      if (it == needs.end()) {
        it = needs.emplace(account, std::pair{needs_grant(db, account, kListGrant), needs_grant(db, account, kManageGrant)}).first;
      }
      return it->second;
    };
    auto q = db.prepare(
        "SELECT account_id, id, name, writable FROM calendars WHERE account_id > 0 ORDER BY account_id, name");
    nlohmann::json calendars = nlohmann::json::array();
    while (q.step()) {
      auto [list, manage] = needs_of(q.int64(0));
      calendars.push_back({{"accountId", q.int64(0)},
                           {"calendarId", q.text(1)},
                           {"name", q.text(2)},
                           {"kind", q.int64(3) == 0 ? "shared" : "own"},
                           {"needsPermission", list},
                           {"needsDeletePermission", manage}});
    }
    return nlohmann::json{{"calendars", calendars}};
  });
}

// Drops the calendar and its events, when it is of the wanted kind.
MethodResult drop_calendar(MethodContext& ctx, const std::pair<int64_t, std::string>& key, bool want_shared) {
  return ctx.store.run([&](Database& db) -> MethodResult {
    auto entry = find_entry(db, key.first, key.second);
    if (!entry) return fail("That calendar is no longer in the account.");
    if (entry->shared != want_shared) {
      return fail(want_shared ? "Only a calendar shared with you can be taken off the list."
                              : "Only your own calendars can be deleted.");
    }
    Transaction tx(db);
    db.prepare("DELETE FROM events WHERE account_id = ?1 AND calendar_id = ?2").bind_all(key.first, key.second).run();
    db.prepare("DELETE FROM calendars WHERE account_id = ?1 AND id = ?2").bind_all(key.first, key.second).run();
    bump_sync_version(db);
    tx.commit();
    return nlohmann::json{{"ok", true}};
  });
}

// Asks Google first when the account has not allowed this kind of change yet;
// a refusal or a closed page changes nothing.
void change_list(MethodContext& ctx, const nlohmann::json& params, Reply reply, bool want_shared) {
  auto key = entry_key(params);
  if (!key) return reply(fail(key.error()));
  std::string_view grant = want_shared ? kListGrant : kManageGrant;
  auto [needs, address] = ctx.store.run([&](Database& db) {
    auto email = db.prepare("SELECT email FROM accounts WHERE id = ?1");
    email.bind(1, key->first);
    return std::pair{needs_grant(db, key->first, grant), email.step() ? email.text(0) : std::string()};
  });
  if (!needs) return reply(drop_calendar(ctx, *key, want_shared));
  if (!ctx.sign_ins) return reply(fail("sign-in is not available in this engine"));
  ConsentPage page;
  page.provider = "Google";
  page.access = {want_shared ? "See and change the list of calendars you follow" : "Create, change and delete your calendars"};
  page.addresses = {address};
  page.other_address = false;
  MethodContext* context = &ctx;
  auto step = ctx.sign_ins->consent().begin(
      std::move(page), [context, entry = *key, grant = std::string(grant), want_shared, reply](ConsentOutcome outcome) {
        if (outcome.end != ConsentEnd::allowed) return reply(fail(kCancelled));
        context->store.run([&](Database& db) {
          db.prepare("INSERT OR REPLACE INTO settings (key, value) VALUES (?1, '1')")
              .bind_all(grant_key(entry.first, grant))
              .run();
        });
        reply(drop_calendar(*context, entry, want_shared));
      });
  if (!step) reply(fail(step.error()));
}

void calendar_remove_from_list(MethodContext& ctx, const nlohmann::json& params, Reply reply) {
  change_list(ctx, params, std::move(reply), true);
}

void calendar_delete_calendar(MethodContext& ctx, const nlohmann::json& params, Reply reply) {
  change_list(ctx, params, std::move(reply), false);
}

}  // namespace

void add_calendar_list_methods(MethodTable& table) {
  table.add("calendar.lists", calendar_lists);
  table.add_async("calendar.removeFromList", calendar_remove_from_list);
  table.add_async("calendar.deleteCalendar", calendar_delete_calendar);
}

}  // namespace qp::sidecar
