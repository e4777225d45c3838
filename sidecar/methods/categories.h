// The categories threads are listed under: the built-in ones, which the page
// always has and which are not stored, and the user's own.
#pragma once

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

#include "store/database.h"

namespace qp::sidecar {

inline constexpr std::string_view kBuiltInCategories[] = {"needs-reply", "notifications", "newsletters", "receipts",
                                                          "other"};

inline bool is_built_in_category(std::string_view id) {
  return std::find(std::begin(kBuiltInCategories), std::end(kBuiltInCategories), id) != std::end(kBuiltInCategories);
}

// A built-in category or one of the user's. Caller holds the store lock.
inline bool category_known(Database& db, const std::string& id) {
  if (is_built_in_category(id)) return true;
  auto stmt = db.prepare("SELECT 1 FROM categories WHERE id = ?1");
  stmt.bind(1, id);
  return stmt.step();
}

}  // namespace qp::sidecar
