// The user's mail rules: a search query and the actions taken on the threads
// it matches, run on demand and on new inbox mail.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/result.h"
#include "store/database.h"

namespace qp::sidecar {

struct RuleOutcome {
  int64_t threads = 0;              // threads an action changed
  std::vector<std::string> errors;  // what stopped an action, for the page
};

// Runs every enabled inbox rule, top down, on the given new threads (those
// still in the inbox). Caller holds the store lock and a transaction.
RuleOutcome apply_rules_to_new_mail(Database& db, const std::vector<std::string>& thread_ids);

constexpr int64_t kSpamRulesEveryMs = 60 * 60 * 1000;

// Runs the enabled Spam rules over all of Spam when an hour has passed since
// they last ran (or the clock went back). Caller holds the store lock and a
// transaction.
RuleOutcome run_spam_rules_if_due(Database& db, int64_t now_ms);

// The rule a sentence describes ({name, query, mailbox, actions}), written
// from fixed words; fails with what the sentence lacks.
Result<nlohmann::json> suggest_rule(const std::string& text);

class MethodTable;
void add_rule_writer_methods(MethodTable& table);

}  // namespace qp::sidecar
