// Searching the stored mail: {q} → list of `ThreadSummary`, newest first;
// sender and recipient suggestions for "from:"/"to:"; and the stand-in AI that
// turns a description in words into a query by fixed rules.
#include <algorithm>
#include <cctype>
#include <set>

#include "methods/method_table.h"
#include "methods/params.h"
#include "methods/search_query.h"
#include "store/mail_writer.h"
#include "store/thread_rows.h"

namespace qp::sidecar {
namespace {

constexpr int64_t kMaxResults = 100'000;
// The most rows one page of a paged search may ask for.
constexpr int64_t kMaxPage = 1'000;

// The local matches of a parsed, non-empty query: the WHERE text shared by the
// rows and their count. Mail held on the server only is not searched here; the
// server search finds it.
std::string local_where(const SqlCondition& condition) {
  return " WHERE " + condition.where + " AND +t.id NOT IN (SELECT thread_id FROM server_held)";
}

// {q} → list of `ThreadSummary`, newest first (all matches, up to 100,000).
// {q, limit, offset?} → {threads, more}: one page of that list, for a caller
// that shows the first rows at once and the rest as they are wanted; `more`
// tells that matches follow the page.
MethodResult search(MethodContext& ctx, const nlohmann::json& params) {
  auto q = string_param(params, "q");
  if (!q) return fail(q.error());
  bool paged = params.contains("limit") && !params["limit"].is_null();
  auto limit = int_param(params, "limit", kMaxResults, 1, kMaxPage);
  if (!limit) return fail(limit.error());
  auto offset = int_param(params, "offset", 0, 0, kMaxResults);
  if (!offset) return fail(offset.error());
  auto answer = [&](nlohmann::json rows, bool more) -> nlohmann::json {
    if (!paged) return rows;
    return {{"threads", std::move(rows)}, {"more", more}};
  };
  auto terms = parse_search_query(*q);
  if (terms.empty()) return answer(nlohmann::json::array(), false);
  auto condition = search_condition(terms, ctx.now_ms());
  if (!condition) return fail(condition.error());
  return ctx.store.run([&](Database& db) -> MethodResult {
    size_t n = condition->binds.size();
    // The row id settles ties of time, so that pages follow one order.
    auto stmt = db.prepare(kThreadSummarySelect + local_where(*condition) + " ORDER BY t.last_message_at DESC, t.rowid LIMIT ?" +
                           std::to_string(n + 1) + " OFFSET ?" + std::to_string(n + 2));
    bind_condition(stmt, *condition);
    // A page asks for one row more than it sends, to know whether more follow.
    stmt.bind(static_cast<int>(n) + 1, paged ? *limit + 1 : kMaxResults);
    stmt.bind(static_cast<int>(n) + 2, *offset);
    nlohmann::json rows = nlohmann::json::array();
    bool more = false;
    while (stmt.step()) {
      if (paged && static_cast<int64_t>(rows.size()) == *limit) {
        more = true;
        break;
      }
      rows.push_back(thread_summary_from_row(stmt));
    }
    return answer(std::move(rows), more);
  });
}

// {q} → {count}: how many threads `search` finds for the query, without
// building them.
MethodResult search_count(MethodContext& ctx, const nlohmann::json& params) {
  auto q = string_param(params, "q");
  if (!q) return fail(q.error());
  auto terms = parse_search_query(*q);
  if (terms.empty()) return nlohmann::json{{"count", 0}};
  auto condition = search_condition(terms, ctx.now_ms());
  if (!condition) return fail(condition.error());
  return ctx.store.run([&](Database& db) -> MethodResult {
    auto stmt = db.prepare("SELECT COUNT(*) FROM threads t" + local_where(*condition));
    bind_condition(stmt, *condition);
    stmt.step();
    return nlohmann::json{{"count", std::min(stmt.int64(0), kMaxResults)}};
  });
}

// The newest matches a mail server returns to one search.
constexpr int64_t kServerCap = 50;

// Operators that exist only in the local store: the servers are not asked.
bool local_only(const std::vector<SearchTerm>& terms) {
  return std::any_of(terms.begin(), terms.end(), [](const SearchTerm& t) {
    return t.op == "category" || t.op == "cat" || t.op == "tag" || t.op == "label";
  });
}

// {q} → {threads, failed, capped, localOnly}: the stand-in's mail servers
// answer from every stored thread, the ones held on the server included, which
// are kept locally once found. Accounts marked unreachable are named in
// `failed` and their mail is left out.
MethodResult server_search(MethodContext& ctx, const nlohmann::json& params) {
  auto q = string_param(params, "q");
  if (!q) return fail(q.error());
  auto terms = parse_search_query(*q);
  nlohmann::json answer = {{"threads", nlohmann::json::array()}, {"failed", nlohmann::json::array()},
                           {"capped", false}, {"localOnly", local_only(terms)}};
  if (terms.empty()) return answer;
  if (answer["localOnly"]) {
    auto rows = search(ctx, {{"q", *q}});
    if (!rows) return rows;
    answer["threads"] = std::move(*rows);
    return answer;
  }
  auto condition = search_condition(terms, ctx.now_ms());
  if (!condition) return fail(condition.error());
  return ctx.store.run([&](Database& db) -> MethodResult {
    nlohmann::json unreachable = nlohmann::json::array();
    auto accounts = db.prepare("SELECT id, name, email FROM accounts ORDER BY id");
    while (accounts.step()) {
      if (!ctx.faults->unreachable(accounts.int64(0))) continue;
      unreachable.push_back(accounts.int64(0));
      answer["failed"].push_back(accounts.text(1).empty() ? accounts.text(2) : accounts.text(1));
    }
    size_t n = condition->binds.size();
    auto stmt = db.prepare(kThreadSummarySelect + " WHERE " + condition->where + " AND t.account_id NOT IN (SELECT value FROM json_each(?" +
                           std::to_string(n + 1) + ")) ORDER BY t.last_message_at DESC LIMIT ?" + std::to_string(n + 2));
    bind_condition(stmt, *condition);
    stmt.bind(static_cast<int>(n) + 1, unreachable.dump());
    stmt.bind(static_cast<int>(n) + 2, kServerCap + 1);
    auto keep = db.prepare("DELETE FROM server_held WHERE thread_id = ?1");
    while (stmt.step()) {
      if (static_cast<int64_t>(answer["threads"].size()) == kServerCap) {
        answer["capped"] = true;
        break;
      }
      auto row = thread_summary_from_row(stmt);
      keep.reset();
      keep.bind(1, row["id"].get<std::string>());
      keep.step();
      answer["threads"].push_back(std::move(row));
    }
    return answer;
  });
}

constexpr size_t kMaxSuggestions = 8;
// How many recent recipient lists the recipient suggestions look through.
constexpr int64_t kRecipientScan = 2'000;

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && lower(text.substr(0, prefix.size())) == lower(prefix);
}

std::string like_prefix(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out + "%";
}

// The text a person is offered under: the address when it starts with the
// prefix, else the name when that does; nothing otherwise.
std::string offered(const Address& a, std::string_view prefix) {
  if (starts_with_nocase(a.email, prefix)) return a.email;
  if (!a.name.empty() && starts_with_nocase(a.name, prefix)) return a.name;
  return {};
}

// {field: "from" | "to", prefix} → up to 8 names or addresses starting with
// the prefix (case ignored), most recent first, each once.
MethodResult suggest(MethodContext& ctx, const nlohmann::json& params) {
  auto field = string_param(params, "field");
  if (!field) return fail(field.error());
  if (*field != "from" && *field != "to") return fail("invalid params: field must be \"from\" or \"to\"");
  auto prefix = string_param(params, "prefix");
  if (!prefix) return fail(prefix.error());
  if (prefix->empty()) return fail("invalid params: prefix must not be empty");
  return ctx.store.run([&](Database& db) -> MethodResult {
    nlohmann::json out = nlohmann::json::array();
    std::set<std::string> seen;
    auto take = [&](const Address& a) {
      std::string text = offered(a, *prefix);
      if (text.empty() || out.size() >= kMaxSuggestions || !seen.insert(lower(text)).second) return;
      out.push_back(text);
    };
    // The distinct senders and recipient lists are tested, newest first by
    // their latest message (one index step each), instead of every message.
    if (*field == "from") {
      auto stmt = db.prepare(
          "SELECT s.name, s.email FROM senders s WHERE s.email LIKE ?1 ESCAPE '\\' OR s.name LIKE ?1 ESCAPE '\\'"
          " ORDER BY (SELECT max(m.date_ms) FROM messages m WHERE m.from_email = s.email AND m.from_name = s.name)"
          " DESC LIMIT 200");
      stmt.bind(1, like_prefix(*prefix));
      while (stmt.step() && out.size() < kMaxSuggestions) take({stmt.text(0), stmt.text(1)});
    } else {
      auto stmt = db.prepare(
          "SELECT r.to_addrs, r.cc_addrs FROM recipient_lists r WHERE r.to_addrs LIKE ?1 ESCAPE '\\' OR"
          " r.cc_addrs LIKE ?1 ESCAPE '\\' ORDER BY (SELECT max(m.date_ms) FROM messages m WHERE"
          " m.to_addrs = r.to_addrs AND m.cc_addrs = r.cc_addrs) DESC LIMIT ?2");
      stmt.bind(1, "%" + like_prefix(*prefix));
      stmt.bind(2, kRecipientScan);
      while (stmt.step() && out.size() < kMaxSuggestions) {
        for (const auto& a : parse_address_list(stmt.text(0))) take(a);
        for (const auto& a : parse_address_list(stmt.text(1))) take(a);
      }
    }
    return out;
  });
}

// One rule of the stand-in AI: any of the phrases in the words adds the term.
struct AskRule {
  std::vector<std::string_view> phrases;
  std::string_view term;
  std::string_view said;  // how the summary names it
};

const std::vector<AskRule>& ask_rules() {
  static const std::vector<AskRule> rules = {
      {{"unread", "not read", "haven't read"}, "is:unread", "not yet read"},
      {{"pdf"}, "type:pdf", "with a PDF"},
      {{"spreadsheet", "excel", "xlsx"}, "type:xlsx", "with a spreadsheet"},
      {{"photo", "image", "picture"}, "type:image", "with an image"},
      {{"attachment", "attached", "a file"}, "has:attachment", "with a file attached"},
      {{"invoice"}, "subject:invoice", "about invoices"},
      {{"receipt"}, "subject:receipt", "about receipts"},
      {{"today"}, "after:today", "from today"},
      {{"yesterday"}, "after:yesterday", "since yesterday"},
      {{"this week", "past week"}, "after:7d", "from this week"},
      {{"last week"}, "after:last-week", "since last week"},
      {{"this month", "past month"}, "after:30d", "from this month"},
      {{"last month"}, "after:last-month", "since last month"},
      {{"last year", "this year"}, "after:last-year", "from the last year"},
      {{"no newsletter", "without newsletter", "not newsletter", "no newsletters", "without newsletters"},
       "-category:newsletters", "without newsletters"},
  };
  return rules;
}

// Words after "from" that name no sender.
bool names_no_sender(const std::string& word) {
  static const std::set<std::string> words = {"people", "last", "this", "today", "yesterday", "the", "a",
                                              "anyone", "everyone", "my", "past"};
  return word.empty() || words.count(word) > 0;
}

// {turns: [{role: "user" | "search", text}]} → {query, summary}. The last
// user turn is read by fixed rules; when an earlier search exists the new
// words refine it.
MethodResult ask(MethodContext&, const nlohmann::json& params) {
  auto turns = params.find("turns");
  if (turns == params.end() || !turns->is_array() || turns->empty()) {
    return fail("invalid params: turns must be a list of turns");
  }
  std::string base;
  for (const auto& turn : *turns) {
    if (!turn.is_object() || !turn.contains("role") || !turn["role"].is_string() || !turn.contains("text") ||
        !turn["text"].is_string()) {
      return fail("invalid params: every turn needs a role and a text");
    }
  }
  const auto& last = turns->back();
  if (last["role"] != "user") return fail("invalid params: the last turn must be the user's");
  for (size_t i = 0; i + 1 < turns->size(); ++i) {
    if ((*turns)[i]["role"] == "search") base = (*turns)[i]["text"].get<std::string>();
  }
  std::string words = lower(last["text"].get<std::string>());
  std::vector<std::string> terms;
  for (const auto& term : parse_search_query(base)) {
    std::string text = (term.negated ? "-" : "") + (term.op.empty() ? "" : term.op + ":") + term.value;
    if (text.find(' ') != std::string::npos) text = term.op.empty() ? "\"" + text + "\"" : text;
    terms.push_back(text);
  }
  std::vector<std::string> said;
  auto add = [&](std::string term, std::string what) {
    if (std::find(terms.begin(), terms.end(), term) != terms.end()) return;
    terms.push_back(std::move(term));
    said.push_back(std::move(what));
  };
  for (const auto& rule : ask_rules()) {
    for (auto phrase : rule.phrases) {
      if (words.find(phrase) != std::string::npos) {
        add(std::string(rule.term), std::string(rule.said));
        break;
      }
    }
  }
  // "from maya", "from forgehub.dev": the next word is the sender.
  for (size_t at = words.find("from "); at != std::string::npos; at = words.find("from ", at + 5)) {
    if (at > 0 && std::isalnum(static_cast<unsigned char>(words[at - 1]))) continue;
    size_t start = at + 5, end = start;
    while (end < words.size() && !std::isspace(static_cast<unsigned char>(words[end])) && words[end] != ',') ++end;
    std::string sender = words.substr(start, end - start);
    if (!names_no_sender(sender)) add("from:" + sender, "from " + sender);
  }
  if (said.empty()) {
    return fail("Couldn't turn that into a search. Try naming a sender, a date or a kind of file.");
  }
  std::string query, summary = base.empty() ? "Mail " : "Narrowed to mail ";
  for (const auto& t : terms) query += (query.empty() ? "" : " ") + t;
  for (size_t i = 0; i < said.size(); ++i) summary += (i == 0 ? "" : i + 1 == said.size() ? " and " : ", ") + said[i];
  return nlohmann::json{{"query", query}, {"summary", summary + "."}};
}

}  // namespace

void add_search_methods(MethodTable& table) {
  table.add("search", search);
  table.add("search.count", search_count);
  table.add("search.suggest", suggest);
  table.add("search.ask", ask);
  table.add("search.server", server_search);
}

}  // namespace qp::sidecar
