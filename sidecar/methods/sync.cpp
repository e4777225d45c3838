// Fetching: the full fetch and the incremental check. The stand-in has no
// server to ask; what changes between checks is its own store (deliveries,
// the page's changes, snoozes that end), counted by the store's version.
#include <algorithm>

#include "accounts/accounts.h"
#include "methods/method_table.h"
#include "methods/rules.h"
#include "store/follow_ups.h"
#include "store/sync_state.h"

namespace qp::sidecar {
namespace {

struct Woken {
  int64_t snoozes = 0;
  // Follow-ups whose time came without a reply.
  int64_t reminded = 0;
};

// Snoozes that end and follow-ups that are due, at a fetch or a check.
Woken wake_due(Database& db, int64_t now) {
  Woken w;
  w.snoozes = wake_due_snoozes(db, now);
  w.reminded = fire_due_follow_ups(db, now);
  if (w.reminded > 0) bump_sync_version(db);
  return w;
}

void announce_woken(MethodContext& ctx, const Woken& w) {
  if (w.snoozes == 0 && w.reminded == 0) return;
  ctx.notices.push("mail", {{"count", 0}, {"from", ""}, {"subject", ""}, {"woke", w.snoozes}, {"reminded", w.reminded},
                            {"items", nlohmann::json::array()}});
}

// A `mail` notice for the first mail of newly added accounts.
void announce_arrived(MethodContext& ctx, const std::vector<ArrivedMail>& arrived) {
  if (arrived.empty()) return;
  nlohmann::json items = nlohmann::json::array();
  for (const auto& m : arrived) items.push_back({{"accountId", m.account_id}, {"from", m.from}, {"subject", m.subject}});
  ctx.notices.push("mail", {{"count", arrived.size()}, {"from", arrived.front().from},
                            {"subject", arrived.front().subject}, {"woke", 0}, {"reminded", 0}, {"items", items}});
}

// sync.run → {synced}: the number of threads that came in: woken snoozes and
// the first mail of accounts added since the last full fetch.
MethodResult sync_run(MethodContext& ctx, const nlohmann::json&) {
  int64_t now = ctx.now_ms();
  std::vector<ArrivedMail> arrived;
  Woken woke = ctx.store.run([&](Database& db) {
    Transaction tx(db);
    Woken w = wake_due(db, now);
    arrived = fetch_first_mail(db, now);
    run_spam_rules_if_due(db, now);
    bump_sync_version(db);
    tx.commit();
    return w;
  });
  announce_woken(ctx, woke);
  announce_arrived(ctx, arrived);
  return nlohmann::json{{"synced", woke.snoozes + static_cast<int64_t>(arrived.size())}};
}

// sync.incremental → `SyncDelta` {changed, fullResync, version}: `changed`
// counts the changes since the previous check.
MethodResult sync_incremental(MethodContext& ctx, const nlohmann::json&) {
  int64_t now = ctx.now_ms();
  Woken woke;
  auto delta = ctx.store.run([&](Database& db) {
    Transaction tx(db);
    woke = wake_due(db, now);
    // Spam rules go through Spam hourly, whichever check comes first.
    run_spam_rules_if_due(db, now);
    int64_t version = sync_version(db);
    // Before the first check every change so far counts.
    int64_t checked =
        db.query_int("SELECT CAST(value AS INTEGER) FROM settings WHERE key = 'sync.checked'").value_or(0);
    auto write = db.prepare(
        "INSERT INTO settings (key, value) VALUES ('sync.checked', ?1)"
        " ON CONFLICT (key) DO UPDATE SET value = excluded.value");
    write.bind(1, std::to_string(version)).run();
    tx.commit();
    return nlohmann::json{
        {"changed", std::max<int64_t>(0, version - checked)},
        {"fullResync", false},
        {"version", std::to_string(version)},
    };
  });
  announce_woken(ctx, woke);
  return delta;
}

// calendar.replies: answers to the user's invitations would be read here; the
// stand-in's calendar has nobody to answer.
MethodResult calendar_replies(MethodContext&, const nlohmann::json&) { return nlohmann::json{{"updated", 0}}; }

}  // namespace

void add_sync_methods(MethodTable& table) {
  table.add("sync.run", sync_run);
  table.add("sync.incremental", sync_incremental);
  table.add("calendar.replies", calendar_replies);
}

}  // namespace qp::sidecar
