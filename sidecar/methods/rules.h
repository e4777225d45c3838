// The user's mail rules: a search query and the actions taken on the threads
// it matches, run on demand and on new inbox mail.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/database.h"

namespace qp::sidecar {

struct RuleOutcome {
  int64_t threads = 0;              // threads an action changed
  std::vector<std::string> errors;  // what stopped an action, for the page
};

// Runs every enabled inbox rule, top down, on the given new threads (those
// still in the inbox). Caller holds the store lock and a transaction.
RuleOutcome apply_rules_to_new_mail(Database& db, const std::vector<std::string>& thread_ids);

}  // namespace qp::sidecar
