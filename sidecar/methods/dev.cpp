// Demo and test methods of the stand-in engine; a real engine has none.
#include "methods/method_table.h"
#include "methods/params.h"
#include "methods/rules.h"
#include "protocol/shown_input.h"
#include "store/calendar_events.h"
#include "store/demo_data.h"
#include "store/zone_time.h"

namespace qp::sidecar {
namespace {

// dev.deliver: a new unread conversation arrives in the first account's inbox
// and a `mail` notice goes out, as if a fetch had found it. → {threadId}.
MethodResult dev_deliver(MethodContext& ctx, const nlohmann::json&) {
  int64_t now = ctx.now_ms();
  auto mail = ctx.store.run([now](Database& db) -> Result<DeliveredMail> {
    if (!db.query_int("SELECT 1 FROM accounts LIMIT 1")) return fail("there is no account to deliver to");
    Transaction tx(db);
    auto delivered = deliver_demo_mail(db, now);
    // New inbox mail goes through the user's rules, as at a real fetch.
    apply_rules_to_new_mail(db, {delivered.thread_id});
    db.exec(
        "INSERT INTO settings (key, value) VALUES ('sync.version', '1')"
        " ON CONFLICT (key) DO UPDATE SET value = CAST(value AS INTEGER) + 1");
    tx.commit();
    return delivered;
  });
  if (!mail) return fail(mail.error());
  ctx.notices.push("mail", {
                               {"count", 1},
                               {"from", mail->from},
                               {"subject", mail->subject},
                               {"woke", 0},
                               {"reminded", 0},
                               {"items", {{{"accountId", mail->account_id}, {"from", mail->from}, {"subject", mail->subject}}}},
                           });
  return nlohmann::json{{"threadId", mail->thread_id}};
}

// dev.invite {title?, startsInMinutes?}: an invitation reaches the first
// account with a ready calendar without any mail, as when another device or
// the server's own mail filing took the mail away. → {uid}.
MethodResult dev_invite(MethodContext& ctx, const nlohmann::json& params) {
  auto title = params.contains("title") && params["title"].is_string() ? params["title"].get<std::string>() : "Design review";
  auto minutes = int_param(params, "startsInMinutes", 24 * 60, 0, 60 * 24 * 30);
  if (!minutes) return fail(minutes.error());
  int64_t now = ctx.now_ms();
  return ctx.store.run([&](Database& db) -> MethodResult {
    std::optional<int64_t> account;
    for (const auto& a : calendar_access(db)) {
      if (a.state == "ready" && a.account_id > 0) {
        account = a.account_id;
        break;
      }
    }
    if (!account) return fail("there is no ready calendar to invite to");
    auto cal = db.prepare("SELECT id FROM calendars WHERE account_id = ?1 ORDER BY is_primary DESC, id LIMIT 1");
    cal.bind(1, *account);
    if (!cal.step()) return fail("there is no ready calendar to invite to");
    std::string calendar_id = cal.text(0);
    int64_t n = db.query_int("SELECT COUNT(*) FROM events").value_or(0);
    std::string id = "dev-invite-" + std::to_string(now) + "-" + std::to_string(n);
    std::string uid = id + "@invite.test";
    int64_t start = (now / 60000 + *minutes) * 60000;
    int64_t end = start + 30 * 60000;
    nlohmann::json people = nlohmann::json::array({{{"name", "Dana Lee"}, {"email", "dana@invite.test"}, {"response", "accepted"}}});
    auto ins = db.prepare(
        "INSERT INTO events (account_id, id, calendar_id, uid, title, start_at, end_at, start_ms, end_ms, response,"
        " people, organizer, organized_by_me) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 'needs-action', ?10,"
        " 'dana@invite.test', 0)");
    ins.bind(1, *account);
    ins.bind(2, id);
    ins.bind(3, calendar_id);
    ins.bind(4, uid);
    ins.bind(5, title);
    ins.bind(6, utc_iso(start));
    ins.bind(7, utc_iso(end));
    ins.bind(8, start);
    ins.bind(9, end);
    ins.bind(10, people.dump());
    ins.run();
    return nlohmann::json{{"uid", uid}};
  });
}

// dev.fail {method, message?, delayMs?}: the next call of `method` fails with
// `message` (when given) and answers `delayMs` late (when given). → {ok}.
MethodResult dev_fail(MethodContext& ctx, const nlohmann::json& params) {
  auto method = string_param(params, "method");
  if (!method) return fail(method.error());
  if (method->empty()) return fail("invalid params: method must not be empty");
  auto delay = int_param(params, "delayMs", 0, 0, 600'000);
  if (!delay) return fail(delay.error());
  Fault fault;
  fault.delay_ms = *delay;
  if (auto it = params.find("message"); it != params.end() && !it->is_null()) {
    auto message = string_param(params, "message");
    if (!message) return fail(message.error());
    fault.message = *message;
  }
  if (!fault.message && fault.delay_ms == 0) fault.message = "simulated failure of " + shown_input(*method);
  ctx.faults->arm(*method, std::move(fault));
  return nlohmann::json{{"ok", true}};
}


// dev.setAi {on?, provider?, model?, features?, refused?}: the AI choice as if
// the user had set it up with a key the provider accepted (`refused`: that the
// provider now refuses); `on` false clears it. Every feature is on unless
// `features` names it false. → {ok}.
MethodResult dev_set_ai(MethodContext& ctx, const nlohmann::json& params) {
  auto on = bool_param(params, "on", true);
  if (!on) return fail(on.error());
  nlohmann::json choice = nullptr;
  if (*on) {
    std::string provider = params.value("provider", "anthropic");
    std::string model = params.value("model", "demo-model");
    nlohmann::json features = {{"sort", true}, {"ask", true}, {"rules", true}, {"translate", true}};
    if (auto it = params.find("features"); it != params.end() && it->is_object()) {
      for (const auto& [name, value] : it->items()) {
        if (!features.contains(name) || !value.is_boolean()) return fail("invalid params: features");
        features[name] = value;
      }
    }
    choice = {{"provider", provider}, {"model", model}, {"features", features}, {"keys", {{provider, true}}}};
    if (params.value("refused", false)) choice["refused"] = {{provider, true}};
  }
  ctx.store.run([&](Database& db) {
    if (choice.is_null()) {
      db.prepare("DELETE FROM settings WHERE key = 'ai'").step();
      return;
    }
    auto stmt = db.prepare(
        "INSERT INTO settings (key, value) VALUES ('ai', ?1) ON CONFLICT (key) DO UPDATE SET value = excluded.value");
    stmt.bind(1, choice.dump());
    stmt.step();
  });
  return nlohmann::json{{"ok", true}};
}

// dev.setUnreachable {accountId, unreachable?}: the account's mail server stops
// (or, with false, starts again) answering the server search. → {ok}.
MethodResult dev_set_unreachable(MethodContext& ctx, const nlohmann::json& params) {
  auto account = int_param(params, "accountId", -1, 1);
  if (!account) return fail(account.error());
  auto unreachable = bool_param(params, "unreachable", true);
  if (!unreachable) return fail(unreachable.error());
  bool found = ctx.store.run([&](Database& db) {
    auto stmt = db.prepare("SELECT 1 FROM accounts WHERE id = ?1");
    stmt.bind(1, *account);
    return stmt.step();
  });
  if (!found) return fail("no account with that id");
  ctx.faults->set_unreachable(*account, *unreachable);
  return nlohmann::json{{"ok", true}};
}

// dev.setRights {accountId, canModify?, canSend?, calendar?}: what the
// account's sign-in allows, as if the user had granted less (or renewed it);
// `calendar` "needs-access" withdraws its calendar access, "ready" gives it
// back. → {ok}.
MethodResult dev_set_rights(MethodContext& ctx, const nlohmann::json& params) {
  auto account = int_param(params, "accountId", -1, 1);
  if (!account) return fail(account.error());
  auto can_modify = bool_param(params, "canModify", true);
  if (!can_modify) return fail(can_modify.error());
  auto can_send = bool_param(params, "canSend", true);
  if (!can_send) return fail(can_send.error());
  std::optional<std::string> calendar;
  if (auto it = params.find("calendar"); it != params.end() && !it->is_null()) {
    if (!it->is_string() || (*it != "ready" && *it != "needs-access")) {
      return fail("invalid params: calendar must be \"ready\" or \"needs-access\"");
    }
    calendar = it->get<std::string>();
  }
  bool found = ctx.store.run([&](Database& db) {
    auto stmt = db.prepare("UPDATE accounts SET can_modify = ?1, can_send = ?2 WHERE id = ?3");
    stmt.bind(1, *can_modify);
    stmt.bind(2, *can_send);
    stmt.bind(3, *account);
    stmt.step();
    if (db.changes() == 0) return false;
    if (calendar) {
      db.prepare(
            "INSERT INTO calendar_access (account_id, state, error) VALUES (?1, ?2, NULL)"
            " ON CONFLICT (account_id) DO UPDATE SET state = excluded.state, error = NULL")
          .bind_all(*account, *calendar)
          .run();
    }
    return true;
  });
  if (!found) return fail("no account with that id");
  return nlohmann::json{{"ok", true}};
}

}  // namespace

void add_dev_methods(MethodTable& table) {
  table.add("dev.deliver", dev_deliver);
  table.add("dev.fail", dev_fail);
  table.add("dev.invite", dev_invite);
  table.add("dev.setAi", dev_set_ai);
  table.add("dev.setRights", dev_set_rights);
  table.add("dev.setUnreachable", dev_set_unreachable);
}

}  // namespace qp::sidecar
