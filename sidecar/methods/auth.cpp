// Accounts and sign-in.
#include "methods/method_table.h"

namespace qp::sidecar {
namespace {

// `AuthStatus`: whether any account exists, what the sidecar may do, and the
// accounts as `AccountInfo` with the signature that applies to each.
MethodResult auth_status(MethodContext& ctx, const nlohmann::json&) {
  return ctx.store.run([](Database& db) -> MethodResult {
    auto stmt = db.prepare(
        "SELECT a.id, a.email, a.name, a.provider, a.can_modify, a.can_send,"
        " COALESCE((SELECT html FROM signatures WHERE account_id = a.id ORDER BY id LIMIT 1),"
        "          (SELECT html FROM signatures WHERE account_id IS NULL ORDER BY id LIMIT 1))"
        " FROM accounts a ORDER BY a.position, a.id");
    nlohmann::json accounts = nlohmann::json::array();
    bool can_modify = true, can_send = true;
    while (stmt.step()) {
      nlohmann::json account = {
          {"id", stmt.int64(0)},           {"email", stmt.text(1)},
          {"provider", stmt.text(3)},      {"canModify", stmt.int64(4) != 0},
          {"canSend", stmt.int64(5) != 0},
      };
      if (auto name = stmt.text(2); !name.empty()) account["name"] = name;
      if (auto signature = stmt.optional_text(6); signature && !signature->empty()) account["signature"] = *signature;
      can_modify = can_modify && stmt.int64(4) != 0;
      can_send = can_send && stmt.int64(5) != 0;
      accounts.push_back(std::move(account));
    }
    bool any = !accounts.empty();
    return nlohmann::json{
        {"account", any ? nlohmann::json(accounts[0]["email"]) : nlohmann::json(nullptr)},
        // The stand-in has no Google sign-in of its own.
        {"configured", false},
        {"canModify", any && can_modify},
        {"canSend", any && can_send},
        {"accounts", accounts},
    };
  });
}

// auth.start: the Google sign-in. The stand-in has no consent page yet; the
// sign-in completes at once and renews every account's rights to change and
// send mail, as a fresh consent would.
MethodResult auth_start(MethodContext& ctx, const nlohmann::json&) {
  return ctx.store.run([](Database& db) -> MethodResult {
    if (!db.query_int("SELECT 1 FROM accounts LIMIT 1")) return fail("there is no account to sign in to");
    db.exec("UPDATE accounts SET can_modify = 1, can_send = 1");
    return nlohmann::json(nullptr);
  });
}

}  // namespace

void add_auth_methods(MethodTable& table) {
  table.add("auth.status", auth_status);
  table.add("auth.start", auth_start);
}

}  // namespace qp::sidecar
