// Demo and test methods of the stand-in engine; a real engine has none.
#include "methods/method_table.h"
#include "methods/params.h"
#include "protocol/shown_input.h"
#include "store/demo_data.h"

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

}  // namespace

void add_dev_methods(MethodTable& table) {
  table.add("dev.deliver", dev_deliver);
  table.add("dev.fail", dev_fail);
}

}  // namespace qp::sidecar
