// Thread-list rows (`ThreadSummary`) as every list method sends them, and the
// inbox list query.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "store/database.h"

namespace qp::sidecar {

// The select list and joins of a thread row; a list query appends its WHERE,
// ORDER BY and LIMIT, with the threads table named `t`, and reads each row with
// thread_summary_from_row.
extern const std::string kThreadSummarySelect;

// One `ThreadSummary` from a row of kThreadSummarySelect.
nlohmann::json thread_summary_from_row(const Statement& row);

struct InboxQuery {
  int64_t limit = 200;
  bool attachments_only = false;
};

// The inbox list: threads in any account's inbox that are not snoozed, pinned
// first, then newest first. Caller holds the store lock.
nlohmann::json list_inbox_threads(Database& db, const InboxQuery& query);

}  // namespace qp::sidecar
