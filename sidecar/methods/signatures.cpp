// The stored signatures: at most one for each account and one for all
// accounts (account_id NULL). Every method answers the whole list.
#include "methods/method_table.h"
#include "methods/params.h"

namespace qp::sidecar {
namespace {

constexpr size_t kMaxSignatureHtml = 100 * 1024;

// Builds the list every method answers, in id order. A NULL account_id becomes JSON null, which
// marks the all-accounts signature.
nlohmann::json signature_list(Database& db) {
  auto stmt = db.prepare("SELECT id, account_id, html FROM signatures ORDER BY id");
  nlohmann::json out = nlohmann::json::array();
  while (stmt.step()) {
    auto account = stmt.optional_int64(1);
    out.push_back({{"id", stmt.int64(0)},
                   {"accountId", account ? nlohmann::json(*account) : nlohmann::json(nullptr)},
                   {"html", stmt.text(2)}});
  }
  return out;
}

// The target of a signature: an account id, or nullopt for all accounts.
Result<std::optional<int64_t>> target_param(const nlohmann::json& params) {
  // A missing key is refused and is not read as "all accounts": only an explicit null means all
  // accounts. A non-integer such as the string "1" is refused and not converted.
  auto it = params.find("accountId");
  if (it == params.end()) return fail("invalid params: accountId must be an account id or null");
  if (it->is_null()) return std::optional<int64_t>{};
  if (!it->is_number_integer()) return fail("invalid params: accountId must be an account id or null");
  return std::optional<int64_t>{it->get<int64_t>()};
}

// Refuses a target that is not an account, or that another signature has.
Status target_free(Database& db, const std::optional<int64_t>& account, int64_t except_id) {
  // Only a given account has to exist; the all-accounts target needs no check.
  if (account) {
    auto known = db.prepare("SELECT 1 FROM accounts WHERE id = ?1");
    known.bind(1, *account);
    if (!known.step()) return fail("there is no such account");
  }
  // `IS` is used rather than `=` so that a bound NULL matches the all-accounts row. With `=`, NULL
  // would match nothing and a second all-accounts signature would get through. except_id leaves
  // out the signature being moved so it may keep its own target; signatures_add passes 0.
  auto used = db.prepare("SELECT 1 FROM signatures WHERE account_id IS ?1 AND id <> ?2");
  if (account) {
    used.bind(1, *account);
  } else {
    used.bind_null(1);
  }
  used.bind(2, except_id);
  if (used.step()) {
    return fail(account ? "that account already has a signature" : "there is already a signature for all accounts");
  }
  return {};
}

// Update and delete call this first: an UPDATE or DELETE that matches no row still succeeds, so
// without it an unknown id would answer the list as if it had worked.
bool signature_exists(Database& db, int64_t id) {
  auto stmt = db.prepare("SELECT 1 FROM signatures WHERE id = ?1");
  stmt.bind(1, id);
  return stmt.step();
}

MethodResult signatures_list(MethodContext& ctx, const nlohmann::json&) {
  return ctx.store.run([](Database& db) -> MethodResult { return signature_list(db); });
}

// {accountId: id | null} → the list, the new empty signature last.
MethodResult signatures_add(MethodContext& ctx, const nlohmann::json& params) {
  auto target = target_param(params);
  if (!target) return fail(target.error());
  return ctx.store.run([&](Database& db) -> MethodResult {
    // The check and the insert happen in the same store run, so no other call's signature can take
    // the target in between.
    if (auto free = target_free(db, *target, 0); !free) return fail(free.error());
    auto insert = db.prepare("INSERT INTO signatures (account_id, html) VALUES (?1, '')");
    // *target is the optional account and **target the id itself; an empty optional stores NULL.
    if (*target) {
      insert.bind(1, **target);
    } else {
      insert.bind_null(1);
    }
    insert.run();
    return signature_list(db);
  });
}

// {id, accountId} moves a signature to another target; {id, html} stores its
// content. An id no longer stored is refused, never made again.
MethodResult signatures_update(MethodContext& ctx, const nlohmann::json& params) {
  auto id = int_param(params, "id", 0);
  if (!id) return fail(id.error());
  // When "html" is present it picks the content update, and any accountId sent with it is ignored.
  // The limit counts bytes: 100 × 1024 = 102400, so 102401 is refused before the store is touched.
  if (params.contains("html")) {
    auto html = string_param(params, "html");
    if (!html) return fail(html.error());
    if (html->size() > kMaxSignatureHtml) return fail("a signature can be at most 100 KB");
    return ctx.store.run([&](Database& db) -> MethodResult {
      if (!signature_exists(db, *id)) return fail("there is no such signature");
      auto stmt = db.prepare("UPDATE signatures SET html = ?2 WHERE id = ?1");
      stmt.bind_all(*id, *html).run();
      return signature_list(db);
    });
  }
  // Without html, accountId is required, and a missing key is refused by target_param.
  auto target = target_param(params);
  if (!target) return fail(target.error());
  return ctx.store.run([&](Database& db) -> MethodResult {
    if (!signature_exists(db, *id)) return fail("there is no such signature");
    // Passing the signature's own id lets it be set to the target it already has.
    if (auto free = target_free(db, *target, *id); !free) return fail(free.error());
    auto stmt = db.prepare("UPDATE signatures SET account_id = ?2 WHERE id = ?1");
    stmt.bind(1, *id);
    if (*target) {
      stmt.bind(2, **target);
    } else {
      stmt.bind_null(2);
    }
    stmt.run();
    return signature_list(db);
  });
}

MethodResult signatures_delete(MethodContext& ctx, const nlohmann::json& params) {
  auto id = int_param(params, "id", 0);
  if (!id) return fail(id.error());
  return ctx.store.run([&](Database& db) -> MethodResult {
    if (!signature_exists(db, *id)) return fail("there is no such signature");
    auto stmt = db.prepare("DELETE FROM signatures WHERE id = ?1");
    stmt.bind(1, *id).run();
    return signature_list(db);
  });
}

}  // namespace

// Each of these methods answers the full signature list on success.
void add_signature_methods(MethodTable& table) {
  table.add("signatures.list", signatures_list);
  table.add("signatures.add", signatures_add);
  table.add("signatures.update", signatures_update);
  table.add("signatures.delete", signatures_delete);
}

}  // namespace qp::sidecar
