/*
 * Holds per-method one-shot faults and the set of unreachable account ids behind a single mutex,
 * so any thread may arm, take or query them at once.
 */
#include "methods/fault_plan.h"

namespace qp::sidecar {

void FaultPlan::arm(const std::string& method, Fault fault) {
  std::lock_guard lock(mutex_);
  armed_[method] = std::move(fault);
}

// Taking erases the entry, so an armed fault affects only one call; a second take for that method
// returns nullopt.
std::optional<Fault> FaultPlan::take(const std::string& method) {
  std::lock_guard lock(mutex_);
  auto it = armed_.find(method);
  if (it == armed_.end()) return std::nullopt;
  Fault fault = std::move(it->second);
  armed_.erase(it);
  return fault;
}

// Repeating either setting changes nothing, since the set holds each id at most once.
void FaultPlan::set_unreachable(int64_t account_id, bool unreachable) {
  std::lock_guard lock(mutex_);
  if (unreachable) unreachable_.insert(account_id);
  else unreachable_.erase(account_id);
}

bool FaultPlan::unreachable(int64_t account_id) {
  std::lock_guard lock(mutex_);
  return unreachable_.count(account_id) > 0;
}

}  // namespace qp::sidecar
