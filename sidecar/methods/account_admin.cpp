// Keeping accounts: renaming one, removing one with its mail and sign-in, and
// the cloud drives large files are shared from.
#include "methods/account_admin.h"

#include "accounts/accounts.h"
#include "methods/method_table.h"
#include "methods/params.h"
#include "store/database.h"

namespace qp::sidecar {
namespace {

constexpr size_t kMaxNameChars = 40;

bool is_space(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

// Runs of white space folded to one space, trimmed, at most 40 characters
// (counted as UTF-8 code points, never cutting one in half).
std::string folded_account_name(std::string_view typed) {
  std::string out;
  bool space = false;
  for (unsigned char c : typed) {
    if (is_space(c)) {
      space = !out.empty();
      continue;
    }
    if (space) out.push_back(' ');
    space = false;
    out.push_back(static_cast<char>(c));
  }
  size_t chars = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    if ((static_cast<unsigned char>(out[i]) & 0xC0) == 0x80) continue;
    if (++chars > kMaxNameChars) {
      out.resize(i);
      break;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

namespace {

// accounts.rename {accountId, name} → null; an empty name clears it.
MethodResult accounts_rename(MethodContext& ctx, const nlohmann::json& params) {
  auto account_id = int_param(params, "accountId", -1);
  if (!account_id) return fail(account_id.error());
  auto name = string_param(params, "name");
  if (!name) return fail(name.error());
  std::string folded = folded_account_name(*name);
  return ctx.store.run([&](Database& db) -> MethodResult {
    auto rename = db.prepare("UPDATE accounts SET name = ?2 WHERE id = ?1");
    rename.bind_all(*account_id, folded).run();
    if (db.changes() == 0) return fail("This account is no longer connected.");
    return nlohmann::json(nullptr);
  });
}

// auth.remove {accountId} → null: the account's rows go (the store cascades
// them from the account) and then its password and token. Connected drives
// are not the account's and stay.
MethodResult auth_remove(MethodContext& ctx, const nlohmann::json& params) {
  auto account_id = int_param(params, "accountId", -1);
  if (!account_id) return fail(account_id.error());
  auto email = ctx.store.run([&](Database& db) -> std::optional<std::string> {
    Transaction tx(db);
    auto find = db.prepare("SELECT email FROM accounts WHERE id = ?1");
    find.bind(1, *account_id);
    if (!find.step()) return std::nullopt;
    std::string address = find.text(0);
    auto remove = db.prepare("DELETE FROM accounts WHERE id = ?1");
    remove.bind(1, *account_id);
    remove.run();
    tx.commit();
    return address;
  });
  if (!email) return fail("This account is no longer connected.");
  // The mail is gone already; a keyring that refuses is reported so the user
  // knows a sign-in may still be kept there.
  for (const auto& key : {password_secret_key(*email), token_secret_key(*email)}) {
    if (auto erased = ctx.secrets->erase(key); !erased) return fail(erased.error());
  }
  return nlohmann::json(nullptr);
}

// files.clouds → {storage: [{id, cloud, email}]}: the drives connected, in
// the order they were connected, each named by the account that allowed it.
MethodResult files_clouds(MethodContext& ctx, const nlohmann::json&) {
  return ctx.store.run([](Database& db) -> MethodResult {
    auto stmt = db.prepare("SELECT id, cloud, email FROM cloud_drives ORDER BY connected_at, id");
    nlohmann::json storage = nlohmann::json::array();
    while (stmt.step()) storage.push_back({{"id", stmt.int64(0)}, {"cloud", stmt.text(1)}, {"email", stmt.text(2)}});
    return nlohmann::json{{"storage", storage}};
  });
}

// files.disconnectStorage {id} → null, and the drive's token is forgotten.
MethodResult files_disconnect_storage(MethodContext& ctx, const nlohmann::json& params) {
  auto id = int_param(params, "id", -1);
  if (!id) return fail(id.error());
  bool removed = ctx.store.run([&](Database& db) {
    auto remove = db.prepare("DELETE FROM cloud_drives WHERE id = ?1");
    remove.bind(1, *id);
    remove.run();
    return db.changes() > 0;
  });
  if (!removed) return fail("This storage is no longer connected.");
  if (auto erased = ctx.secrets->erase(drive_secret_key(*id)); !erased) return fail(erased.error());
  return nlohmann::json(nullptr);
}

}  // namespace

std::string drive_secret_key(int64_t storage_id) { return "drive:" + std::to_string(storage_id); }

void add_account_admin_methods(MethodTable& table) {
  table.add("accounts.rename", accounts_rename);
  table.add("auth.remove", auth_remove);
  table.add("files.clouds", files_clouds);
  table.add("files.disconnectStorage", files_disconnect_storage);
}

}  // namespace qp::sidecar
