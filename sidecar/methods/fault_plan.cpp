#include "methods/fault_plan.h"

namespace qp::sidecar {

void FaultPlan::arm(const std::string& method, Fault fault) {
  std::lock_guard lock(mutex_);
  armed_[method] = std::move(fault);
}

std::optional<Fault> FaultPlan::take(const std::string& method) {
  std::lock_guard lock(mutex_);
  auto it = armed_.find(method);
  if (it == armed_.end()) return std::nullopt;
  Fault fault = std::move(it->second);
  armed_.erase(it);
  return fault;
}

}  // namespace qp::sidecar
