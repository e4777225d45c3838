/*
 * Keeps running totals of AI usage in SQLite: one row per local month, provider and model is
 * upserted with each call's tokens and count, and the day the record began is written once.
 */
#include "store/ai_usage.h"

#include <ctime>
#include <string>

namespace qp::sidecar {
namespace {

// Formats the local time of ms as year-month or year-month-day; 16 bytes hold either.
std::string local_date(int64_t ms, bool with_day) {
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  localtime_r(&secs, &tm);
  char text[16];
  std::strftime(text, sizeof text, with_day ? "%Y-%m-%d" : "%Y-%m", &tm);
  return text;
}

}  // namespace

void record_ai_usage(Database& db, int64_t now_ms, const AiCall& call) {
  // A call without a model records nothing, not even the start day.
  if (call.model.empty()) return;
  auto add = db.prepare(
      "INSERT INTO ai_usage (month, provider, model, input_tokens, output_tokens, calls) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"
      " ON CONFLICT (month, provider, model) DO UPDATE SET input_tokens = input_tokens + excluded.input_tokens,"
      " output_tokens = output_tokens + excluded.output_tokens, calls = calls + excluded.calls");
  add.bind_all(local_date(now_ms, false), call.provider, call.model, call.input_tokens, call.output_tokens, call.calls)
      .run();
  // DO NOTHING keeps the first day ever stored; every later call leaves it as it is.
  auto since = db.prepare("INSERT INTO settings (key, value) VALUES ('aiUsageSince', ?1) ON CONFLICT (key) DO NOTHING");
  since.bind(1, local_date(now_ms, true));
  since.run();
}

}  // namespace qp::sidecar
