// Searching the stored mail: {q} → list of `ThreadSummary`, newest first.
#include "methods/method_table.h"
#include "methods/params.h"
#include "methods/search_query.h"
#include "store/thread_rows.h"

namespace qp::sidecar {
namespace {

constexpr int64_t kMaxResults = 100'000;

MethodResult search(MethodContext& ctx, const nlohmann::json& params) {
  auto q = string_param(params, "q");
  if (!q) return fail(q.error());
  auto terms = parse_search_query(*q);
  if (terms.empty()) return nlohmann::json::array();
  auto condition = search_condition(terms);
  if (!condition) return fail(condition.error());
  return ctx.store.run([&](Database& db) -> MethodResult {
    auto stmt = db.prepare(kThreadSummarySelect + " WHERE " + condition->where + " ORDER BY t.last_message_at DESC LIMIT ?" +
                           std::to_string(condition->binds.size() + 1));
    bind_condition(stmt, *condition);
    stmt.bind(static_cast<int>(condition->binds.size()) + 1, kMaxResults);
    nlohmann::json rows = nlohmann::json::array();
    while (stmt.step()) rows.push_back(thread_summary_from_row(stmt));
    return rows;
  });
}

}  // namespace

void add_search_methods(MethodTable& table) { table.add("search", search); }

}  // namespace qp::sidecar
