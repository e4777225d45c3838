// Demo and test methods of the stand-in engine; a real engine has none.
#include "methods/method_table.h"
#include "store/demo_data.h"

namespace qp::sidecar {
namespace {

// dev.deliver: a new unread conversation arrives in the first account's inbox
// and a `mail` notice goes out, as if a fetch had found it. → {threadId}.
MethodResult dev_deliver(MethodContext& ctx, const nlohmann::json&) {
  int64_t now = ctx.now_ms();
  auto mail = ctx.store.run([now](Database& db) {
    Transaction tx(db);
    auto delivered = deliver_demo_mail(db, now);
    db.exec(
        "INSERT INTO settings (key, value) VALUES ('sync.version', '1')"
        " ON CONFLICT (key) DO UPDATE SET value = CAST(value AS INTEGER) + 1");
    tx.commit();
    return delivered;
  });
  ctx.notices.push("mail", {
                               {"count", 1},
                               {"from", mail.from},
                               {"subject", mail.subject},
                               {"woke", 0},
                               {"reminded", 0},
                               {"items", {{{"accountId", mail.account_id}, {"from", mail.from}, {"subject", mail.subject}}}},
                           });
  return nlohmann::json{{"threadId", mail.thread_id}};
}

}  // namespace

void add_dev_methods(MethodTable& table) { table.add("dev.deliver", dev_deliver); }

}  // namespace qp::sidecar
