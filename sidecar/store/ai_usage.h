// The record of what the AI requests used: tokens and calls per month and
// model, and the day the record began.
#pragma once

#include <cstdint>
#include <string_view>

#include "store/database.h"

namespace qp::sidecar {

struct AiCall {
  std::string_view provider;
  std::string_view model;
  int64_t input_tokens = 0;
  int64_t output_tokens = 0;
  int64_t calls = 1;
};

// Adds the call to the line of its month (local time of `now_ms`) and model;
// the first call ever also marks the day the record began. Caller holds the
// store lock.
void record_ai_usage(Database& db, int64_t now_ms, const AiCall& call);

}  // namespace qp::sidecar
