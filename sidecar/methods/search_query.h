// The search text of the search box and smart folders: words and operators
// ("from:ann", "-is:read", "subject:\"big news\""), turned into a condition
// on the thread rows with bound parameters only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/result.h"
#include "store/database.h"

namespace qp::sidecar {

struct SearchTerm {
  bool negated = false;
  std::string op;  // lower case; empty for a plain word or phrase
  std::string value;
  bool operator==(const SearchTerm&) const = default;
};

// Splits the text into terms. A word with a colon counts as an operator only
// when the part before it is a known operator and a value follows; double
// quotes keep a phrase together.
std::vector<SearchTerm> parse_search_query(std::string_view text);

using SqlValue = std::variant<int64_t, std::string>;

struct SqlCondition {
  std::string where;  // over `threads t`; placeholders ?1 … ?N
  std::vector<SqlValue> binds;
};

// Binds the condition's values to ?1 … ?N of a statement made from its `where`.
void bind_condition(Statement& stmt, const SqlCondition& condition);

// The condition that matches the terms (all of them). Spam and Trash are left
// out unless an "in:" term names a place. Dates are local days, written
// 2026-11-20 or as words counted back from `now_ms` (today, yesterday,
// last-week, last-month, last-year, 7d); a negative `now_ms` takes the wall
// clock. Fails on a date it cannot read.
Result<SqlCondition> search_condition(const std::vector<SearchTerm>& terms, int64_t now_ms = -1);

}  // namespace qp::sidecar
