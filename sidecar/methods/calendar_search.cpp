// Finding events by their text: the title, the place, the notes and the
// people. The stand-in reads a year either side of now, keeps one occurrence
// per series (the next one, or the last when the series is over) and answers
// in order of start, at most a page's worth.
#include <string>
#include <unordered_map>
#include <unordered_set>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "methods/method_table.h"
#include "methods/params.h"
#include "store/calendar_events.h"
#include "store/zone_time.h"

namespace qp::sidecar {
namespace {

constexpr int64_t kSearchDayMs = 86'400'000;
constexpr int64_t kReachDays = 365;
constexpr size_t kMaxResults = 50;
constexpr int32_t kMinQueryChars = 2;

std::string folded(const std::string& text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
  u.foldCase();
  std::string out;
  u.toUTF8String(out);
  return out;
}

std::string text_of(const nlohmann::json& record, const char* key) {
  auto it = record.find(key);
  return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Everything a query may match in one event, folded, fields apart so that a
// query cannot match across two of them.
std::string searchable(const nlohmann::json& record) {
  std::string all = text_of(record, "title") + '\n' + text_of(record, "location") + '\n' + text_of(record, "notes");
  auto people = record.find("people");
  if (people != record.end() && people->is_array()) {
    for (const auto& p : *people) {
      if (!p.is_object()) continue;
      all += '\n' + text_of(p, "name") + '\n' + text_of(p, "email");
    }
  }
  all += '\n' + text_of(record, "organizer");
  return folded(all);
}

// All-day events start at their date's UTC midnight, near enough for order.
int64_t start_ms_of(const nlohmann::json& record) {
  std::string start = text_of(record, "start");
  if (start.size() == 10) start += "T00:00:00Z";
  auto ms = parse_iso_instant(start);
  return ms ? *ms : 0;
}

// calendar.search {q} → {events}.
MethodResult calendar_search(MethodContext& ctx, const nlohmann::json& params) {
  auto q = string_param(params, "q");
  if (!q) return fail(q.error());
  std::string needle = *q;
  auto not_space = [](unsigned char c) { return c != ' ' && c != '\t' && c != '\n' && c != '\r'; };
  while (!needle.empty() && !not_space(static_cast<unsigned char>(needle.back()))) needle.pop_back();
  size_t lead = 0;
  while (lead < needle.size() && !not_space(static_cast<unsigned char>(needle[lead]))) ++lead;
  needle.erase(0, lead);
  if (icu::UnicodeString::fromUTF8(needle).countChar32() < kMinQueryChars) {
    return fail("invalid params: q must hold at least 2 characters");
  }
  needle = folded(needle);

  int64_t now = ctx.now_ms();
  return ctx.store.run([&](Database& db) -> MethodResult {
    std::vector<int64_t> ready;
    for (const auto& a : calendar_access(db)) {
      if (a.state == "ready") ready.push_back(a.account_id);
    }
    RangeEvents found = events_in_range(db, now - kReachDays * kSearchDayMs, now + kReachDays * kSearchDayMs, ready);

    // Occurrences of one series share a uid; the records come by start.
    std::vector<nlohmann::json> hits;
    std::unordered_map<std::string, size_t> series_at;
    std::unordered_set<std::string> series_settled;
    for (auto& record : found.events) {
      if (searchable(record).find(needle) == std::string::npos) continue;
      if (!record.value("recurring", false)) {
        hits.push_back(std::move(record));
        continue;
      }
      std::string series = std::to_string(record.value("accountId", int64_t{0})) + '\n' + text_of(record, "uid");
      if (series_settled.count(series)) continue;
      auto at = series_at.find(series);
      if (at == series_at.end()) {
        series_at.emplace(series, hits.size());
        hits.push_back(std::move(record));
      } else {
        // A later occurrence replaces one that is over, until one is to come.
        hits[at->second] = std::move(record);
      }
      if (start_ms_of(hits[series_at[series]]) >= now) series_settled.insert(series);
    }
    std::stable_sort(hits.begin(), hits.end(),
                     [](const nlohmann::json& a, const nlohmann::json& b) { return start_ms_of(a) < start_ms_of(b); });
    nlohmann::json events = nlohmann::json::array();
    for (auto& hit : hits) {
      if (events.size() == kMaxResults) break;
      events.push_back(std::move(hit));
    }
    return nlohmann::json{{"events", std::move(events)}};
  });
}

}  // namespace

void add_calendar_search_methods(MethodTable& table) { table.add("calendar.search", calendar_search); }

}  // namespace qp::sidecar
