// rules.ask: turns a sentence into a rule. The engine writes it locally from
// fixed words (an address, a quoted subject, "read", "star", "archive",
// "move to X", "trash", "spam") so the describing path runs without a model.
#include <algorithm>
#include <regex>

#include "methods/ai.h"
#include "methods/method_table.h"
#include "methods/params.h"
#include "methods/rules.h"

namespace qp::sidecar {

namespace {

constexpr size_t kMaxDescription = 500;
constexpr size_t kMaxSuggestedName = 60;
// Tokens of the instructions sent with a description and of the rule that comes back.
constexpr int64_t kRulePromptTokens = 400;
constexpr int64_t kRuleAnswerTokens = 80;

bool has_word(const std::string& lower, const char* word) {
  return std::regex_search(lower, std::regex(std::string("\\b") + word + "\\b"));
}

std::string lowered(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

MethodResult rules_ask(MethodContext& ctx, const nlohmann::json& params) {
  auto given = string_param(params, "text");
  if (!given) return fail(given.error());
  std::string text = trimmed_text(*given);
  if (text.empty()) return fail("Describe the rule first.");
  if (text.size() > kMaxDescription) return fail("a description can be at most 500 characters long");
  bool on = ctx.store.run([](Database& db) { return ai_feature_on(db, "rules"); });
  if (!on) return fail("Describing rules is off. Turn it on in Settings > AI.");
  // The description and the instructions go out; a rule in JSON comes back.
  ctx.store.run([&](Database& db) {
    record_ai_call(db, ctx.now_ms(), kRulePromptTokens + static_cast<int64_t>(text.size()) / 4 + 1, kRuleAnswerTokens);
  });
  return suggest_rule(text);
}

}  // namespace

Result<nlohmann::json> suggest_rule(const std::string& text) {
  const std::string lower = lowered(text);
  nlohmann::json actions = nlohmann::json::object();
  std::string mailbox = has_word(lower, "spam") ? "spam" : "inbox";
  std::vector<std::string> terms;
  std::smatch m;
  if (std::regex_search(text, m, std::regex(R"([A-Za-z0-9._%+\-]+@[A-Za-z0-9.\-]+\.[A-Za-z]{2,})"))) {
    terms.push_back("from:" + lowered(m[0].str()));
  }
  if (std::regex_search(text, m, std::regex("\"([^\"]+)\""))) terms.push_back("subject:\"" + m[1].str() + "\"");
  if (has_word(lower, "read")) actions["markRead"] = true;
  if (has_word(lower, "trash") || has_word(lower, "delete")) {
    actions["trash"] = true;
  } else if (mailbox == "inbox") {
    if (has_word(lower, "star")) actions["star"] = true;
    std::smatch move;
    if (std::regex_search(text, move, std::regex(R"(\b[Mm]ove\b(?:[^,;]*?)\bto ([A-Za-z0-9][A-Za-z0-9 _\-]*[A-Za-z0-9]|[A-Za-z0-9]))"))) {
      std::string folder = move[1].str();
      if (lowered(folder) == "archive") {
        actions["archive"] = true;
      } else {
        actions["moveTo"] = folder;
      }
    } else if (has_word(lower, "archive") || lower.find("skip the inbox") != std::string::npos) {
      actions["archive"] = true;
    }
  }
  if (terms.empty() && mailbox == "inbox") {
    return fail("Name a sender's address or a subject in quotes, for example: archive mail from news@shop.example");
  }
  if (actions.empty()) return fail("Say what the rule does: mark read, star, archive, move to a folder or trash.");
  std::string query;
  for (const auto& t : terms) query += (query.empty() ? "" : " ") + t;
  // Cut on a character boundary, never inside a UTF-8 sequence.
  size_t cut = std::min(text.size(), kMaxSuggestedName);
  while (cut > 0 && cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  std::string name = text.substr(0, cut);
  return nlohmann::json{{"name", trimmed_text(name)}, {"query", query}, {"mailbox", mailbox}, {"actions", actions}};
}

void add_rule_writer_methods(MethodTable& table) { table.add("rules.ask", rules_ask); }

}  // namespace qp::sidecar
