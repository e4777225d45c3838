// Changing a set of threads in one transaction, as every thread method does:
// the engine checks the account's right to change mail again (the page's
// check is not trusted), skips ids no longer stored (one named id that is
// gone fails), and raises the store's version.
#pragma once

#include <string>
#include <vector>

#include "methods/method_table.h"
#include "methods/params.h"
#include "methods/thread_params.h"
#include "store/mail_settings.h"
#include "store/sync_state.h"
#include "store/thread_edits.h"

namespace qp::sidecar {

inline constexpr const char* kThreadGone = "this conversation no longer exists";

// {threadId} as a list of one id.
inline Result<std::vector<std::string>> one_thread_param(const nlohmann::json& params) {
  auto id = string_param(params, "threadId");
  if (!id) return fail(id.error());
  return std::vector<std::string>{*id};
}

// Archiving at the user's hand, which also marks the thread read when the
// mail settings ask for that (a rule's archiving does not).
inline void archive_by_user(Database& db, const std::string& id) {
  archive_thread(db, id);
  if (load_mail_settings(db).read_on_archive) set_thread_read(db, id, true);
}

// Fails when any of the stored threads belongs to an account whose sign-in
// does not allow changes. Caller holds the store lock.
inline Status may_change_threads(Database& db, const std::vector<std::string>& ids) {
  auto stmt = db.prepare("SELECT a.email FROM threads t JOIN accounts a ON a.id = t.account_id WHERE t.id = ?1 AND a.can_modify = 0");
  for (const auto& id : ids) {
    stmt.bind(1, id);
    if (stmt.step()) {
      std::string email = stmt.text(0);
      stmt.reset();
      return fail("Quillpost may not change mail in " + email + ". Reconnect the account to allow it.");
    }
    stmt.reset();
  }
  return Status::success();
}

// Runs `change(db, id)` for each stored id, in one transaction.
template <class F>
MethodResult change_threads(MethodContext& ctx, const std::vector<std::string>& ids, bool single, F&& change) {
  return ctx.store.run([&](Database& db) -> MethodResult {
    if (auto allowed = may_change_threads(db, ids); !allowed) return fail(allowed.error());
    Transaction tx(db);
    for (const auto& id : ids) {
      if (!thread_account(db, id)) {
        if (single) return fail(kThreadGone);
        continue;
      }
      change(db, id);
    }
    bump_sync_version(db);
    tx.commit();
    return nlohmann::json(nullptr);
  });
}

}  // namespace qp::sidecar
