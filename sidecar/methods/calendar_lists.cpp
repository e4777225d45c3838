// The user's calendar list: which calendars each account has, and taking a
// shared calendar off the list or deleting an own one with its events. In the
// stand-in a calendar the account may not write to is one shared with it.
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

MethodResult calendar_lists(MethodContext& ctx, const nlohmann::json&) {
  return ctx.store.run([&](Database& db) -> MethodResult {
    auto q = db.prepare(
        "SELECT account_id, id, name, writable FROM calendars WHERE account_id > 0 ORDER BY account_id, name");
    nlohmann::json calendars = nlohmann::json::array();
    while (q.step()) {
      calendars.push_back({{"accountId", q.int64(0)},
                           {"calendarId", q.text(1)},
                           {"name", q.text(2)},
                           {"kind", q.int64(3) == 0 ? "shared" : "own"},
                           {"needsPermission", false},
                           {"needsDeletePermission", false}});
    }
    return nlohmann::json{{"calendars", calendars}};
  });
}

// Drops the calendar and its events, when it is of the wanted kind.
MethodResult drop_calendar(MethodContext& ctx, const nlohmann::json& params, bool want_shared) {
  auto key = entry_key(params);
  if (!key) return fail(key.error());
  return ctx.store.run([&](Database& db) -> MethodResult {
    auto entry = find_entry(db, key->first, key->second);
    if (!entry) return fail("That calendar is no longer in the account.");
    if (entry->shared != want_shared) {
      return fail(want_shared ? "Only a calendar shared with you can be taken off the list."
                              : "Only your own calendars can be deleted.");
    }
    Transaction tx(db);
    db.prepare("DELETE FROM events WHERE account_id = ?1 AND calendar_id = ?2").bind_all(key->first, key->second).run();
    db.prepare("DELETE FROM calendars WHERE account_id = ?1 AND id = ?2").bind_all(key->first, key->second).run();
    bump_sync_version(db);
    tx.commit();
    return nlohmann::json{{"ok", true}};
  });
}

MethodResult calendar_remove_from_list(MethodContext& ctx, const nlohmann::json& params) {
  return drop_calendar(ctx, params, true);
}

MethodResult calendar_delete_calendar(MethodContext& ctx, const nlohmann::json& params) {
  return drop_calendar(ctx, params, false);
}

}  // namespace

void add_calendar_list_methods(MethodTable& table) {
  table.add("calendar.lists", calendar_lists);
  table.add("calendar.removeFromList", calendar_remove_from_list);
  table.add("calendar.deleteCalendar", calendar_delete_calendar);
}

}  // namespace qp::sidecar
