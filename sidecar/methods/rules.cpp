// Mail rules: listing, writing, ordering, previewing and running them. A rule's query is
// matched by the search's own code; its actions are the thread edits the
// list offers. Every method that changes rules answers the whole list.
#include "methods/rules.h"

#include <algorithm>
#include <optional>
#include <set>

#include "methods/categories.h"
#include "methods/method_table.h"
#include "methods/params.h"
#include "methods/search_query.h"
#include "methods/thread_batch.h"
#include "methods/thread_params.h"
#include "protocol/shown_input.h"
#include "store/sync_state.h"
#include "store/thread_edits.h"

namespace qp::sidecar {
namespace {

// One row of the rules table as load_rules reads it. The defaults matter to rules_preview, which
// fills in only the query and the mailbox.
struct Rule {
  int64_t id = 0;
  std::string name;
  std::string query;
  std::string mailbox = "inbox";
  nlohmann::json actions = nlohmann::json::object();
  bool enabled = true;
};

// Both limits are compared with size() of the trimmed text, so they count bytes.
constexpr size_t kMaxRuleName = 200;
constexpr size_t kMaxRuleQuery = 2000;

std::vector<Rule> load_rules(Database& db) {
  // Rules load, list and run in their list order; the id breaks ties between equal positions.
  auto stmt = db.prepare("SELECT id, name, query, mailbox, actions, enabled FROM rules ORDER BY position, id");
  std::vector<Rule> rules;
  while (stmt.step()) {
    // Parsing does not throw. Stored actions that do not parse, or that are not an object, load as
    // an empty object, so one bad row does not fail the whole list.
    auto actions = nlohmann::json::parse(stmt.text(4), nullptr, false);
    // enabled is stored as an integer; any non-zero value counts as on.
    rules.push_back({stmt.int64(0), stmt.text(1), stmt.text(2), stmt.text(3),
                     actions.is_object() ? actions : nlohmann::json::object(), stmt.int64(5) != 0});
  }
  return rules;
}

nlohmann::json rule_list(Database& db) {
  nlohmann::json out = nlohmann::json::array();
  for (const auto& r : load_rules(db)) {
    out.push_back({{"id", r.id},
                   {"name", r.name},
                   {"query", r.query},
                   {"mailbox", r.mailbox},
                   {"actions", r.actions},
                   {"enabled", r.enabled}});
  }
  return out;
}

// The actions as stored: the known keys with values of their types; a
// category must exist. At least one action.
Result<nlohmann::json> checked_actions(Database& db, const nlohmann::json& given) {
  if (!given.is_object()) return fail("invalid params: actions must be an object");
  nlohmann::json actions = nlohmann::json::object();
  // Each flag defaults to false and only true flags are stored, so {"star": false} stores nothing.
  for (const char* key : {"markRead", "star", "trash", "archive"}) {
    auto on = bool_param(given, key, false);
    if (!on) return fail(on.error());
    if (*on) actions[key] = true;
  }
  // A missing or null value is skipped, a non-text value is refused, and text that is blank after
  // trimming is dropped. Only the category is checked here; a moveTo folder is looked up for each
  // thread when the rule runs.
  for (const char* key : {"moveTo", "category", "tag"}) {
    auto it = given.find(key);
    if (it == given.end() || it->is_null()) continue;
    if (!it->is_string()) return fail("invalid params: " + std::string(key) + " must be a text");
    std::string value = trimmed_text(it->get<std::string>());
    if (value.empty()) continue;
    if (std::string(key) == "category" && !category_known(db, value)) {
      return fail("there is no category " + shown_input(value));
    }
    actions[key] = value;
  }
  // For example, {"star": false, "moveTo": " "} leaves nothing and is refused.
  if (actions.empty()) return fail("a rule needs at least one action");
  return actions;
}

// The rule's query as a condition on `threads t`. `mailbox` restricts it to
// the rule's own mailbox; without it an inbox rule matches anywhere but Spam
// and Trash (the search's default).
Result<SqlCondition> rule_condition(const Rule& rule, bool mailbox) {
  // A Spam rule always gets in:spam, so its query may be empty and it then matches all of Spam.
  auto terms = parse_search_query(rule.query);
  if (rule.mailbox == "spam") {
    terms.push_back({false, "in", "spam"});
  } else {
    // An inbox rule with an empty query is refused whatever `mailbox` is, so it can never match
    // every thread.
    if (terms.empty()) return fail("the rule " + shown_input(rule.name) + " has no query");
    if (mailbox) terms.push_back({false, "in", "inbox"});
  }
  return search_condition(terms);
}

// The ids of the threads the condition matches, among `among` when given.
std::vector<std::string> matching(Database& db, const SqlCondition& condition,
                                  const std::optional<std::vector<std::string>>& among) {
  std::vector<std::string> out;
  // The condition's own binds take the first numbers and the id list takes the next one; with
  // three condition binds the list is ?4.
  const int next = static_cast<int>(condition.binds.size()) + 1;
  if (among) {
    // One statement for them all: the condition gathers its sets (senders,
    // Spam and Trash) once, not once per thread.
    auto stmt = db.prepare("SELECT t.id FROM threads t WHERE t.id IN (SELECT value FROM json_each(?" +
                           std::to_string(next) + ")) AND " + condition.where);
    bind_condition(stmt, condition);
    stmt.bind(next, nlohmann::json(*among).dump());
    std::set<std::string> found;
    while (stmt.step()) found.insert(stmt.text(0));
    // The result keeps the order of `among` and drops ids the condition did not match.
    for (const auto& id : *among) {
      if (found.count(id) > 0) out.push_back(id);
    }
    return out;
  }
  // Without a list, every matching thread in the store is returned, newest conversation first.
  auto stmt = db.prepare("SELECT t.id FROM threads t WHERE " + condition.where + " ORDER BY t.last_message_at DESC");
  bind_condition(stmt, condition);
  while (stmt.step()) out.push_back(stmt.text(0));
  return out;
}

// What a thread looks like to the rules' actions, to tell whether they changed it.
std::string thread_state(Database& db, const std::string& id) {
  // Joins unread, starred, category, labels and tags into one text. Label and tag ids are sorted
  // first, so the same sets always give the same text.
  auto stmt = db.prepare(
      "SELECT unread || '/' || starred || '/' || coalesce(category, '') || '/' ||"
      " coalesce((SELECT group_concat(label_id, ',') FROM (SELECT label_id FROM thread_labels WHERE thread_id = ?1"
      "   ORDER BY label_id)), '') || '/' ||"
      " coalesce((SELECT group_concat(tag_id, ',') FROM (SELECT tag_id FROM thread_tags WHERE thread_id = ?1"
      "   ORDER BY tag_id)), '')"
      " FROM threads WHERE id = ?1");
  stmt.bind(1, id);
  // A thread that is not found gives an empty text.
  return stmt.step() ? stmt.text(0) : std::string();
}

// The folder of the thread's account named `name` (letter case ignored).
std::optional<std::string> folder_named(Database& db, const std::string& thread_id, const std::string& name) {
  // The join limits the search to folders of the thread's own account. Among folders of the same
  // name, the one with the lowest position wins.
  auto stmt = db.prepare(
      "SELECT l.id FROM labels l JOIN threads t ON t.account_id = l.account_id WHERE t.id = ?1"
      " AND l.kind IN ('user', 'archive') AND l.name = ?2 COLLATE NOCASE ORDER BY l.position LIMIT 1");
  stmt.bind_all(thread_id, name);
  if (!stmt.step()) return std::nullopt;
  return stmt.text(0);
}

class RuleRunner {
 public:
  explicit RuleRunner(Database& db) : db_(db) {}

  // A rule whose condition cannot be built records its message and matches nothing; other rules in
  // the same run still go on.
  void run(const Rule& rule, bool mailbox, const std::optional<std::vector<std::string>>& among) {
    auto condition = rule_condition(rule, mailbox);
    if (!condition) return error(condition.error());
    for (const auto& id : matching(db_, *condition, among)) apply(rule, id);
  }

  RuleOutcome outcome() const {
    // threads is the number of distinct threads whose state changed. A thread changed by two rules
    // counts once.
    return {static_cast<int64_t>(changed_.size()), errors_};
  }

 private:
  void error(const std::string& text) {
    // Each message is kept once, so a missing folder met on many threads is reported a single
    // time.
    if (std::find(errors_.begin(), errors_.end(), text) == errors_.end()) errors_.push_back(text);
  }

  void apply(const Rule& rule, const std::string& id) {
    // A refusal skips only this thread; the rule goes on to its other matches.
    if (auto allowed = may_change_threads(db_, {id}); !allowed) return error(allowed.error());
    const auto& a = rule.actions;
    // The state is taken before any action, so any change made by this rule is noticed.
    std::string before = thread_state(db_, id);
    if (a.value("markRead", false)) set_thread_read(db_, id, true);
    if (a.value("star", false)) {
      auto star = db_.prepare("UPDATE threads SET starred = 1 WHERE id = ?1");
      star.bind(1, id).run();
    }
    if (a.contains("category")) set_thread_category(db_, id, a["category"].get<std::string>(), true);
    if (a.contains("tag")) add_thread_tag(db_, id, tag_named(db_, a["tag"].get<std::string>())["id"]);
    // Trash, moveTo and archive are exclusive, in that order of precedence. Mark read, star,
    // category and tag have already been applied by this point.
    if (a.value("trash", false)) {
      trash_thread(db_, id);
    } else if (a.contains("moveTo")) {
      std::string name = a["moveTo"].get<std::string>();
      if (auto folder = folder_named(db_, id, name)) {
        move_thread_to_folder(db_, id, *folder);
      } else {
        // The message names the thread's account address, or is left without one if no account row
        // is found.
        auto account = db_.prepare("SELECT a.email FROM accounts a JOIN threads t ON t.account_id = a.id WHERE t.id = ?1");
        account.bind(1, id);
        std::string email = account.step() ? account.text(0) : std::string();
        error(rule.name + ": there is no folder " + shown_input(name) + " in " + email);
      }
    } else if (a.value("archive", false)) {
      archive_thread(db_, id);
    }
    // A thread counts only if its visible state differs. Running the rule again on a thread it
    // already read and archived adds nothing.
    if (thread_state(db_, id) != before) changed_.insert(id);
  }

  Database& db_;
  std::set<std::string> changed_;
  std::vector<std::string> errors_;
};

MethodResult rules_list(MethodContext& ctx, const nlohmann::json&) {
  return ctx.store.run([](Database& db) -> MethodResult { return rule_list(db); });
}

// The name, query and mailbox of a rule being written, checked as the list
// keeps them; the query must be one the search can read.
Result<Rule> read_rule(const nlohmann::json& params) {
  auto raw_name = string_param(params, "name");
  if (!raw_name) return fail(raw_name.error());
  Rule rule;
  rule.name = trimmed_text(*raw_name);
  if (rule.name.empty()) return fail("a rule needs a name");
  if (rule.name.size() > kMaxRuleName) return fail("a rule name can be at most 200 characters long");
  auto query = string_param(params, "query");
  if (!query) return fail(query.error());
  rule.query = trimmed_text(*query);
  if (rule.query.size() > kMaxRuleQuery) return fail("a rule query can be at most 2000 characters long");
  if (auto it = params.find("mailbox"); it != params.end() && !it->is_null()) {
    if (!it->is_string() || (*it != "inbox" && *it != "spam")) return fail("invalid params: mailbox must be inbox or spam");
    rule.mailbox = it->get<std::string>();
  }
  if (auto condition = rule_condition(rule, true); !condition) return fail(condition.error());
  return rule;
}

// A Spam rule keeps only what its form offers there.
nlohmann::json actions_for(const std::string& mailbox, nlohmann::json actions) {
  // Inbox rules pass through unchanged. For Spam, {"star": true, "trash": true} becomes {"trash":
  // true}, and a rule left with no actions is then refused by checked_actions.
  if (mailbox != "spam") return actions;
  nlohmann::json kept = nlohmann::json::object();
  for (const char* key : {"markRead", "trash"}) {
    if (actions.contains(key)) kept[key] = actions[key];
  }
  return kept;
}

// {name, query, actions, mailbox?} → every rule.
MethodResult rules_create(MethodContext& ctx, const nlohmann::json& params) {
  auto rule = read_rule(params);
  if (!rule) return fail(rule.error());
  auto actions_it = params.find("actions");
  // Only presence is checked here; checked_actions checks the type.
  if (actions_it == params.end()) return fail("invalid params: actions must be an object");
  return ctx.store.run([&](Database& db) -> MethodResult {
    auto actions = checked_actions(db, actions_for(rule->mailbox, *actions_it));
    if (!actions) return fail(actions.error());
    Transaction tx(db);
    // A new rule goes to the end of the list; with no rules, coalesce gives position 0.
    int64_t position = db.query_int("SELECT coalesce(max(position) + 1, 0) FROM rules").value_or(0);
    auto insert = db.prepare(
        "INSERT INTO rules (name, query, actions, enabled, position, mailbox) VALUES (?1, ?2, ?3, 1, ?4, ?5)");
    insert.bind_all(rule->name, rule->query, actions->dump(), position, rule->mailbox).run();
    tx.commit();
    return rule_list(db);
  });
}

bool rule_exists(Database& db, int64_t id) {
  auto stmt = db.prepare("SELECT 1 FROM rules WHERE id = ?1");
  stmt.bind(1, id);
  return stmt.step();
}

// {id, enabled} switches a rule; {id, name, query, actions, mailbox} rewrites
// it. → every rule.
MethodResult rules_update(MethodContext& ctx, const nlohmann::json& params) {
  auto id = int_param(params, "id", 0);
  if (!id) return fail(id.error());
  // The toggle form needs enabled without name. Anything else is a full rewrite needing name,
  // query and actions, which keeps the rule's position and enabled state.
  if (!params.contains("name") && params.contains("enabled")) {
    auto on = bool_param(params, "enabled", true);
    if (!on) return fail(on.error());
    return ctx.store.run([&](Database& db) -> MethodResult {
      if (!rule_exists(db, *id)) return fail("there is no such rule");
      auto stmt = db.prepare("UPDATE rules SET enabled = ?2 WHERE id = ?1");
      stmt.bind_all(*id, *on).run();
      return rule_list(db);
    });
  }
  auto rule = read_rule(params);
  if (!rule) return fail(rule.error());
  auto actions_it = params.find("actions");
  if (actions_it == params.end()) return fail("invalid params: actions must be an object");
  return ctx.store.run([&](Database& db) -> MethodResult {
    if (!rule_exists(db, *id)) return fail("there is no such rule");
    auto actions = checked_actions(db, actions_for(rule->mailbox, *actions_it));
    if (!actions) return fail(actions.error());
    auto stmt = db.prepare("UPDATE rules SET name = ?2, query = ?3, actions = ?4, mailbox = ?5 WHERE id = ?1");
    stmt.bind_all(*id, rule->name, rule->query, actions->dump(), rule->mailbox).run();
    return rule_list(db);
  });
}

// {ids: every rule id, in the new order} → every rule. A list that leaves a
// rule out or names one twice is refused, so no rule loses its place.
MethodResult rules_reorder(MethodContext& ctx, const nlohmann::json& params) {
  auto it = params.find("ids");
  if (it == params.end() || !it->is_array()) return fail("invalid params: ids must be a list of rule ids");
  std::vector<int64_t> ids;
  for (const auto& v : *it) {
    if (!v.is_number_integer()) return fail("invalid params: ids must be a list of rule ids");
    ids.push_back(v.get<int64_t>());
  }
  return ctx.store.run([&](Database& db) -> MethodResult {
    std::set<int64_t> known;
    for (const auto& r : load_rules(db)) known.insert(r.id);
    std::set<int64_t> given(ids.begin(), ids.end());
    // Comparing the sets catches ids that are missing or unknown; comparing sizes catches
    // duplicates, which the set collapses. Known {1, 2} with ids [1, 1, 2] gives the set {1, 2},
    // but its size of 2 is not 3, so it is refused.
    if (given != known || given.size() != ids.size()) return fail("the rules changed meanwhile; reopen Settings to try again");
    Transaction tx(db);
    auto stmt = db.prepare("UPDATE rules SET position = ?2 WHERE id = ?1");
    for (size_t i = 0; i < ids.size(); ++i) {
      // Positions become 0 to n-1 in the given order. The reset lets the same statement be bound
      // again.
      stmt.bind_all(ids[i], static_cast<int64_t>(i)).run();
      stmt.reset();
    }
    tx.commit();
    return rule_list(db);
  });
}

// {id} → every rule.
MethodResult rules_delete(MethodContext& ctx, const nlohmann::json& params) {
  auto id = int_param(params, "id", 0);
  if (!id) return fail(id.error());
  return ctx.store.run([&](Database& db) -> MethodResult {
    if (!rule_exists(db, *id)) return fail("there is no such rule");
    // The other rules keep their positions, so a gap remains, but ordering by position still
    // holds.
    auto stmt = db.prepare("DELETE FROM rules WHERE id = ?1");
    stmt.bind(1, *id).run();
    return rule_list(db);
  });
}

// {query, mailbox} → {valid, count}: how many conversations the rule would
// act on now. An inbox rule without a condition, or a query the search cannot
// read, is not valid.
MethodResult rules_preview(MethodContext& ctx, const nlohmann::json& params) {
  auto query = string_param(params, "query");
  if (!query) return fail(query.error());
  Rule rule;
  rule.query = trimmed_text(*query);
  if (rule.query.size() > kMaxRuleQuery) return fail("a rule query can be at most 2000 characters long");
  if (auto it = params.find("mailbox"); it != params.end() && !it->is_null()) {
    if (!it->is_string() || (*it != "inbox" && *it != "spam")) return fail("invalid params: mailbox must be inbox or spam");
    rule.mailbox = it->get<std::string>();
  }
  auto condition = rule_condition(rule, true);
  // A query that cannot be used is answered as not valid with a count of 0, not as a failure; only
  // the length and mailbox checks fail the call.
  if (!condition) return nlohmann::json{{"valid", false}, {"count", 0}};
  return ctx.store.run([&](Database& db) -> MethodResult {
    // Counts over the whole store with the mailbox restriction, newest first, though only the size
    // is used.
    auto count = static_cast<int64_t>(matching(db, *condition, std::nullopt).size());
    return nlohmann::json{{"valid", true}, {"count", count}};
  });
}

// {} runs every enabled inbox rule on the inbox; {id} one rule on its own
// mailbox; {threadIds} every enabled rule on those threads. → {threads, errors}.
MethodResult rules_run_now(MethodContext& ctx, const nlohmann::json& params) {
  std::optional<int64_t> one;
  // A null id is treated the same as no id.
  if (auto it = params.find("id"); it != params.end() && !it->is_null()) {
    auto id = int_param(params, "id", 0);
    if (!id) return fail(id.error());
    one = *id;
  }
  std::optional<std::vector<std::string>> among;
  if (auto it = params.find("threadIds"); it != params.end() && !it->is_null()) {
    auto ids = thread_ids_param(params, "threadIds");
    if (!ids) return fail(ids.error());
    among = std::move(*ids);
  }
  return ctx.store.run([&](Database& db) -> MethodResult {
    auto rules = load_rules(db);
    // Rules are loaded before the transaction opens; every change made in this run commits
    // together.
    Transaction tx(db);
    RuleRunner runner(db);
    if (one) {
      auto it = std::find_if(rules.begin(), rules.end(), [&](const Rule& r) { return r.id == *one; });
      if (it == rules.end()) return fail("there is no such rule");
      // A single rule runs even when it is disabled, with the mailbox restriction, over `among`
      // when given.
      runner.run(*it, true, among);
    } else {
      for (const auto& rule : rules) {
        // Without threadIds, only inbox rules run, limited to the inbox. With threadIds, every
        // enabled rule runs without the inbox limit, and Spam rules still match only Spam because
        // rule_condition always adds in:spam.
        if (!rule.enabled || (!among && rule.mailbox != "inbox")) continue;
        runner.run(rule, !among, among);
      }
    }
    auto outcome = runner.outcome();
    // The sync version moves only when some thread actually changed.
    if (outcome.threads > 0) bump_sync_version(db);
    tx.commit();
    return nlohmann::json{{"threads", outcome.threads}, {"errors", outcome.errors}};
  });
}

}  // namespace

// Runs each enabled inbox rule, limited to the inbox, over the given threads. Unlike
// run_spam_rules_if_due, it opens no transaction and leaves the sync version alone.
RuleOutcome apply_rules_to_new_mail(Database& db, const std::vector<std::string>& thread_ids) {
  RuleRunner runner(db);
  for (const auto& rule : load_rules(db)) {
    if (rule.enabled && rule.mailbox == "inbox") runner.run(rule, true, thread_ids);
  }
  return runner.outcome();
}

RuleOutcome run_spam_rules_if_due(Database& db, int64_t now_ms) {
  // The last run time is stored as settings text and cast to an integer.
  auto last = db.query_int("SELECT CAST(value AS INTEGER) FROM settings WHERE key = 'rules.spamRunAt'");
  // A run is skipped only when the clock is at or after the last run and less than
  // kSpamRulesEveryMs has passed. No stored value, or a clock earlier than the last run, lets the
  // rules run.
  if (last && now_ms >= *last && now_ms - *last < kSpamRulesEveryMs) return {};
  RuleRunner runner(db);
  for (const auto& rule : load_rules(db)) {
    // Spam rules look over the whole store, not a given list of threads.
    if (rule.enabled && rule.mailbox == "spam") runner.run(rule, true, std::nullopt);
  }
  auto stmt = db.prepare(
      "INSERT INTO settings (key, value) VALUES ('rules.spamRunAt', ?1)"
      " ON CONFLICT (key) DO UPDATE SET value = excluded.value");
  // The time is written even when nothing changed or errors were recorded, so the next run waits a
  // full interval.
  stmt.bind(1, std::to_string(now_ms)).run();
  auto outcome = runner.outcome();
  if (outcome.threads > 0) bump_sync_version(db);
  return outcome;
}

void add_rule_methods(MethodTable& table) {
  table.add("rules.list", rules_list);
  table.add("rules.create", rules_create);
  table.add("rules.update", rules_update);
  table.add("rules.reorder", rules_reorder);
  table.add("rules.delete", rules_delete);
  table.add("rules.preview", rules_preview);
  table.add("rules.runNow", rules_run_now);
  // rules.ask is registered alongside the other rule methods.
  add_rule_writer_methods(table);
}

}  // namespace qp::sidecar
