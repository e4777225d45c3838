// The AI provider choice and feature switches.
#include "methods/ai.h"

#include "methods/method_table.h"

namespace qp::sidecar {

// No "ai" row gives an empty object. Malformed JSON parses without throwing to a value that is not
// an object, and any non-object is also replaced by an empty object, so callers can always call
// value() on the result.
nlohmann::json stored_ai_choice(Database& db) {
  auto stmt = db.prepare("SELECT value FROM settings WHERE key = 'ai'");
  auto value = stmt.step() ? nlohmann::json::parse(stmt.text(0), nullptr, false) : nlohmann::json::object();
  return value.is_object() ? value : nlohmann::json::object();
}

// "custom" needs no key mark; any other provider needs keys[provider] to be true. For example
// {provider: "openai", model: "inkwell-mini", keys: {}} is not configured, and neither is any
// choice whose model is empty.
bool ai_configured(const nlohmann::json& stored) {
  std::string provider = stored.value("provider", "");
  std::string model = stored.value("model", "");
  nlohmann::json keys = stored.value("keys", nlohmann::json::object());
  bool has_key = provider == "custom" || (keys.is_object() && keys.value(provider, false));
  return !provider.empty() && !model.empty() && has_key;
}

bool ai_feature_on(Database& db, std::string_view feature) {
  auto stored = stored_ai_choice(db);
  auto features = stored.value("features", nlohmann::json::object());
  return ai_configured(stored) && features.is_object() && features.value(std::string(feature), false);
}

namespace {

// The switches ai.status reports, one entry each in "features" and "enabled".
const char* const kFeatures[] = {"sort", "ask", "rules", "translate"};

// `AiStatus` from the stored choice (settings key "ai": {provider, model,
// baseUrl, features, keys: {provider: true}}); keys themselves are never
// stored here. Without a choice every feature is off.
MethodResult ai_status(MethodContext& ctx, const nlohmann::json&) {
  auto stored = ctx.store.run([](Database& db) { return stored_ai_choice(db); });
  std::string provider = stored.value("provider", "");
  std::string model = stored.value("model", "");
  nlohmann::json keys = stored.value("keys", nlohmann::json::object());
  // "features" shows each switch as chosen, while "enabled" also needs a usable configuration:
  // after a key is cleared, sort can be true in features and false in enabled.
  bool configured = ai_configured(stored);

  nlohmann::json features = nlohmann::json::object(), enabled = nlohmann::json::object();
  nlohmann::json chosen_features = stored.value("features", nlohmann::json::object());
  for (const char* f : kFeatures) {
    bool on = chosen_features.is_object() && chosen_features.value(f, false);
    features[f] = on;
    enabled[f] = configured && on;
  }
  nlohmann::json providers = nlohmann::json::array();
  const std::pair<const char*, const char*> kProviders[] = {
      {"anthropic", "Anthropic"}, {"openai", "OpenAI"}, {"gemini", "Google Gemini"}, {"xai", "xAI"},
      {"custom", "Your own server"}};
  for (const auto& [id, name] : kProviders) {
    // hasKey comes from the mark in the stored choice, so the secret store is never read to build
    // the list.
    providers.push_back({{"id", id}, {"name", name}, {"hasKey", keys.is_object() && keys.value(id, false)}});
  }
  nlohmann::json status = {
      {"configured", configured}, {"chosen", !provider.empty()}, {"features", features},
      {"enabled", enabled},       {"providers", providers},
  };
  // Where a key given now would be kept, so the page never claims more.
  if (auto kind = ctx.secrets->kind_if_known()) status["secretStore"] = std::string(*kind);
  // Provider, model and baseUrl are left out when not chosen, rather than sent as empty strings.
  if (!provider.empty()) status["provider"] = provider;
  if (!model.empty()) status["model"] = model;
  if (stored.contains("baseUrl") && stored["baseUrl"].is_string()) status["baseUrl"] = stored["baseUrl"];
  return status;
}

}  // namespace

void add_ai_methods(MethodTable& table) { table.add("ai.status", ai_status); }

}  // namespace qp::sidecar
