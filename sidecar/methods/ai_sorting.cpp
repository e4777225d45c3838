// Sorting mail into categories: ai.triage and ai.resortEstimate. The stand-in
// has no model to ask; it sorts by fixed local rules (the sender, words of
// the subject and preview, the words that describe the user's own
// categories) and prices the work from a fixed table, so the page's whole
// path runs the same way every time.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "methods/ai.h"
#include "methods/categories.h"
#include "methods/method_table.h"
#include "methods/params.h"
#include "protocol/shown_input.h"
#include "store/sync_state.h"
#include "store/thread_edits.h"
#include "store/mail_text.h"

namespace qp::sidecar {
namespace {

constexpr int64_t kDayMs = 86'400'000;
// "The last three months".
constexpr int64_t kRecentSpanMs = 91 * kDayMs;
constexpr int64_t kThreadsPerCall = 20;
constexpr int64_t kPromptTokensPerCall = 600;
constexpr int64_t kTokensPerThread = 300;
constexpr int64_t kOutputTokensPerThread = 20;

// The words of a text, lower-cased: runs of letters and digits.
std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> out;
  std::string word;
  for (char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c)) || (static_cast<unsigned char>(c) >= 0x80)) {
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!word.empty()) {
      out.push_back(std::move(word));
      word.clear();
    }
  }
  if (!word.empty()) out.push_back(std::move(word));
  return out;
}

bool has_word(const std::vector<std::string>& words, std::string_view w) {
  return std::find(words.begin(), words.end(), w) != words.end();
}

bool has_any_word(const std::vector<std::string>& words, std::initializer_list<std::string_view> any) {
  return std::any_of(any.begin(), any.end(), [&](std::string_view w) { return has_word(words, w); });
}

struct UserCategory {
  std::string id;
  // The telling words of its name and description.
  std::vector<std::string> words;
};

// Words too common to tell one category from another.
bool telling(const std::string& w) {
  static constexpr std::string_view kCommon[] = {"the",  "and",  "from", "with", "that", "this", "mail",
                                                 "email", "emails", "about", "for", "all", "any", "are",
                                                 "messages", "message", "your", "my", "our", "into"};
  return w.size() >= 3 && std::find(std::begin(kCommon), std::end(kCommon), w) == std::end(kCommon);
}

std::vector<UserCategory> user_categories(Database& db) {
  auto stmt = db.prepare("SELECT id, name, description FROM categories ORDER BY position, id");
  std::vector<UserCategory> out;
  while (stmt.step()) {
    UserCategory c{stmt.text(0), {}};
    for (auto& w : words_of(stmt.text(1) + " " + stmt.text(2))) {
      if (telling(w) && !has_word(c.words, w)) c.words.push_back(std::move(w));
    }
    out.push_back(std::move(c));
  }
  return out;
}

struct ThreadText {
  std::string id;
  std::string subject;
  std::string snippet;
  std::string from_name;
  std::string from_email;
};

// The category the stand-in sorts a thread into: the user's own categories
// first (a telling word of theirs in the subject, preview or sender), then the
// built-in ones by sender and wording.
std::string category_for(const ThreadText& t, const std::vector<UserCategory>& own) {
  auto text = words_of(t.subject + " " + t.snippet + " " + t.from_name);
  auto sender = words_of(t.from_email);
  for (const auto& c : own) {
    for (const auto& w : c.words) {
      if (has_word(text, w) || has_word(sender, w)) return c.id;
    }
  }
  std::string local = lower_ascii(t.from_email.substr(0, t.from_email.find('@')));
  for (std::string_view robot : {"noreply", "no-reply", "donotreply", "do-not-reply", "notifications", "notification",
                                 "alerts", "alert", "notify", "mailer-daemon"}) {
    if (local == robot || local.find(robot) != std::string::npos) return "notifications";
  }
  if (has_any_word(text, {"receipt", "invoice", "order", "payment", "paid", "refund", "purchase"})) return "receipts";
  if (has_any_word(text, {"newsletter", "digest", "weekly", "edition", "unsubscribe", "roundup"}) ||
      local.find("news") != std::string::npos) {
    return "newsletters";
  }
  if (t.subject.find('?') != std::string::npos || t.snippet.find('?') != std::string::npos) return "needs-reply";
  return "other";
}

const std::string kOutsideSpamAndTrash =
    "NOT EXISTS (SELECT 1 FROM thread_labels tl JOIN labels l ON l.account_id = tl.account_id AND l.id = tl.label_id"
    " WHERE tl.thread_id = t.id AND l.kind IN ('spam', 'trash'))";
// Threads that sorting looks at: not in Spam or Trash, not sorted by the user.
const std::string kSortable = "t.sorted_by_user = 0 AND " + kOutsideSpamAndTrash;

std::vector<ThreadText> threads_where(Database& db, const std::string& where, std::optional<int64_t> since) {
  auto stmt = db.prepare("SELECT t.id, t.subject, t.snippet, t.from_name, t.from_email FROM threads t WHERE " + where +
                         " AND (?1 IS NULL OR t.last_message_at >= ?1) ORDER BY t.last_message_at DESC");
  stmt.bind(1, since);
  std::vector<ThreadText> out;
  while (stmt.step()) out.push_back({stmt.text(0), stmt.text(1), stmt.text(2), stmt.text(3), stmt.text(4)});
  return out;
}

Status sorting_allowed(Database& db) {
  if (!ai_feature_on(db, "sort")) return fail("AI sorting is off. Turn it on in Settings > AI.");
  return Status::success();
}

// Sorts the threads; returns how many were sorted.
int64_t sort_threads(Database& db, const std::vector<ThreadText>& threads) {
  auto own = user_categories(db);
  for (const auto& t : threads) set_thread_category(db, t.id, category_for(t, own), false);
  return static_cast<int64_t>(threads.size());
}

// The figures of one span, priced by the model (null when its price is unknown).
nlohmann::json estimate_of(const std::vector<ThreadText>& threads, const nlohmann::json& choice) {
  int64_t n = static_cast<int64_t>(threads.size());
  int64_t calls = (n + kThreadsPerCall - 1) / kThreadsPerCall;
  int64_t input = calls * kPromptTokensPerCall;
  for (const auto& t : threads) input += kTokensPerThread + static_cast<int64_t>(t.subject.size() + t.snippet.size()) / 4;
  int64_t output = n * kOutputTokensPerThread;
  nlohmann::json cost = nullptr;
  std::string model = choice.value("model", "");
  if (choice.value("provider", "") == "custom") {
    cost = 0.0;  // the user's own server costs nothing per request
  } else {
    if (auto priced = ai_model_cost(model, input, output)) cost = *priced;
  }
  return {{"threads", n}, {"calls", calls}, {"inputTokens", input}, {"outputTokens", output}, {"costUsd", cost}};
}

// ai.triage → {annotated, inView}. Without params the inbox's unsorted mail is
// sorted; with {resort: true, view?, since?} all sortable mail (since that
// time) is sorted again, and `inView` counts the mail now in `view`.
MethodResult ai_triage(MethodContext& ctx, const nlohmann::json& params) {
  auto resort = bool_param(params, "resort", false);
  if (!resort) return fail(resort.error());
  std::optional<std::string> view;
  if (auto it = params.find("view"); it != params.end() && !it->is_null()) {
    auto v = string_param(params, "view");
    if (!v) return fail(v.error());
    view = *v;
  }
  std::optional<int64_t> since;
  if (auto it = params.find("since"); it != params.end() && !it->is_null()) {
    if (!it->is_number_integer()) return fail("invalid params: since must be a time");
    since = it->get<int64_t>();
  }
  return ctx.store.run([&](Database& db) -> MethodResult {
    if (auto allowed = sorting_allowed(db); !allowed) return fail(allowed.error());
    if (view && !category_known(db, *view)) return fail("there is no category " + shown_input(*view));
    Transaction tx(db);
    auto threads = *resort ? threads_where(db, kSortable, since)
                           : threads_where(db, "t.in_inbox = 1 AND t.category IS NULL AND " + kSortable, std::nullopt);
    int64_t annotated = sort_threads(db, threads);
    if (annotated > 0) {
      bump_sync_version(db);
      auto used = estimate_of(threads, stored_ai_choice(db));
      record_ai_call(db, ctx.now_ms(), used["inputTokens"], used["outputTokens"], used["calls"]);
    }
    int64_t in_view = 0;
    if (view) {
      auto count = db.prepare("SELECT count(*) FROM threads t WHERE t.category = ?1 AND " + kOutsideSpamAndTrash);
      count.bind(1, *view);
      if (count.step()) in_view = count.int64(0);
    }
    tx.commit();
    return nlohmann::json{{"annotated", annotated}, {"inView", in_view}};
  });
}

// ai.resortEstimate → `ResortEstimate`: what sorting all mail again would take,
// and the last three months alone when older mail exists.
MethodResult ai_resort_estimate(MethodContext& ctx, const nlohmann::json&) {
  int64_t now = ctx.now_ms();
  return ctx.store.run([&](Database& db) -> MethodResult {
    if (auto allowed = sorting_allowed(db); !allowed) return fail(allowed.error());
    auto choice = stored_ai_choice(db);
    auto all = threads_where(db, kSortable, std::nullopt);
    auto estimate = estimate_of(all, choice);
    estimate["model"] = choice.value("model", "");
    int64_t since = now - kRecentSpanMs;
    auto recent = threads_where(db, kSortable, since);
    if (!recent.empty() && recent.size() < all.size()) {
      auto part = estimate_of(recent, choice);
      part["since"] = since;
      estimate["recent"] = part;
    }
    return estimate;
  });
}

}  // namespace

void add_ai_sorting_methods(MethodTable& table) {
  table.add("ai.triage", ai_triage);
  table.add("ai.resortEstimate", ai_resort_estimate);
}

}  // namespace qp::sidecar
