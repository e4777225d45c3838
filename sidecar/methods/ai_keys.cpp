// The AI provider's key and model: checking a key by listing the provider's
// models, storing the choice, and forgetting a key. The providers are this
// engine's stand-ins: a fixed list of models each, a key accepted when it is
// long enough, and a server of one's own that is never contacted. Keys go to
// the secret store only; no answer, error text or log line names one.
#include "methods/ai.h"
#include "methods/method_table.h"
#include "methods/params.h"

namespace qp::sidecar {
namespace {

constexpr size_t kMinKeyChars = 8;

struct Provider {
  std::string_view id;
  std::string_view name;
  std::vector<std::string_view> models;
  std::string_view suggested;
};

const std::vector<Provider>& providers() {
  static const std::vector<Provider> list = {
      {"anthropic", "Anthropic", {"quill-haiku-2", "quill-sonnet-2", "quill-opus-2"}, "quill-haiku-2"},
      {"openai", "OpenAI", {"inkwell-mini", "inkwell-4", "inkwell-4-large"}, "inkwell-mini"},
      {"gemini", "Google Gemini", {"lumen-flash", "lumen-pro"}, "lumen-flash"},
      {"xai", "xAI", {"vector-fast", "vector-2"}, "vector-fast"},
      {"custom", "Your own server", {"local-small", "local-medium"}, ""},
  };
  return list;
}

const Provider* provider_of(std::string_view id) {
  for (const auto& p : providers()) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

}  // namespace

std::string ai_key_secret_key(std::string_view provider) { return "ai-key:" + std::string(provider); }

namespace {

bool valid_server(const std::string& url) {
  for (std::string_view scheme : {"http://", "https://"}) {
    if (url.rfind(scheme, 0) == 0 && url.size() > scheme.size() && url[scheme.size()] != '/') return true;
  }
  return false;
}

void write_choice(Database& db, const nlohmann::json& choice) {
  auto stmt = db.prepare(
      "INSERT INTO settings (key, value) VALUES ('ai', ?1) ON CONFLICT (key) DO UPDATE SET value = excluded.value");
  stmt.bind(1, choice.dump());
  stmt.run();
}

// Checks a key (the one given, else the stored one) or a server address the
// way listing the models would; the answer is the refusal, or none.
std::optional<std::string> check_access(MethodContext& ctx, const Provider& p, const nlohmann::json& params,
                                        std::optional<std::string>& typed_key) {
  if (p.id == "custom") {
    std::string url = trimmed_text(params.value("baseUrl", ""));
    if (!valid_server(url)) return "Type the server's address, starting with http:// or https://.";
    return std::nullopt;
  }
  std::string refused = std::string(p.name) + " did not accept this key.";
  auto key = params.find("key");
  if (key != params.end() && key->is_string()) {
    typed_key = trimmed_text(key->get<std::string>());
    if (typed_key->size() < kMinKeyChars) return refused;
    return std::nullopt;
  }
  // Whether a key is kept comes from the stored choice's mark: the key
  // itself stays in the secret store, never read back to answer this.
  auto choice = ctx.store.run([](Database& db) { return stored_ai_choice(db); });
  auto refusals = choice.value("refused", nlohmann::json::object());
  auto marks = choice.value("keys", nlohmann::json::object());
  bool marked = marks.is_object() && marks.value(std::string(p.id), false);
  if (!marked) return "Paste an API key for " + std::string(p.name) + " first.";
  if (refusals.is_object() && refusals.value(std::string(p.id), false)) return refused;
  return std::nullopt;
}

// ai.models {provider, key?, baseUrl?} → {models, suggested?}
MethodResult ai_models(MethodContext& ctx, const nlohmann::json& params) {
  auto id = string_param(params, "provider");
  if (!id) return fail(id.error());
  const Provider* p = provider_of(*id);
  if (!p) return fail("invalid params: unknown AI provider");
  std::optional<std::string> typed;
  if (auto refusal = check_access(ctx, *p, params, typed)) return fail(*refusal);
  nlohmann::json answer = {{"models", p->models}};
  if (!p->suggested.empty()) answer["suggested"] = p->suggested;
  return answer;
}

// ai.configure {provider, key?, model, baseUrl?, features}: the key is kept in
// the secret store first, so a refused keyring leaves the old choice in place.
MethodResult ai_configure(MethodContext& ctx, const nlohmann::json& params) {
  auto id = string_param(params, "provider");
  if (!id) return fail(id.error());
  const Provider* p = provider_of(*id);
  if (!p) return fail("invalid params: unknown AI provider");
  auto model = string_param(params, "model");
  if (!model) return fail(model.error());
  if (trimmed_text(*model).empty()) return fail("Choose a model first.");
  std::optional<std::string> typed;
  if (auto refusal = check_access(ctx, *p, params, typed)) return fail(*refusal);
  if (typed) {
    if (auto kept = ctx.secrets->put(ai_key_secret_key(p->id), *typed); !kept) return fail(kept.error());
  }
  nlohmann::json features = nlohmann::json::object();
  auto asked = params.value("features", nlohmann::json::object());
  for (const char* f : {"sort", "ask", "rules", "translate"}) features[f] = asked.is_object() && asked.value(f, false);
  ctx.store.run([&](Database& db) {
    auto choice = stored_ai_choice(db);
    auto keys = choice.value("keys", nlohmann::json::object());
    auto refused = choice.value("refused", nlohmann::json::object());
    if (!keys.is_object()) keys = nlohmann::json::object();
    if (!refused.is_object()) refused = nlohmann::json::object();
    if (typed) {
      keys[std::string(p->id)] = true;
      refused.erase(std::string(p->id));
    }
    nlohmann::json next = {{"provider", p->id}, {"model", trimmed_text(*model)}, {"features", features},
                           {"keys", keys},      {"refused", refused}};
    if (p->id == "custom") next["baseUrl"] = trimmed_text(params.value("baseUrl", ""));
    write_choice(db, next);
  });
  return nlohmann::json(nullptr);
}

// ai.clearKey {provider}: forgets the provider's key; the choice stays but is
// no longer usable until a new key is given.
MethodResult ai_clear_key(MethodContext& ctx, const nlohmann::json& params) {
  auto id = string_param(params, "provider");
  if (!id) return fail(id.error());
  const Provider* p = provider_of(*id);
  if (!p) return fail("invalid params: unknown AI provider");
  if (auto erased = ctx.secrets->erase(ai_key_secret_key(p->id)); !erased) return fail(erased.error());
  ctx.store.run([&](Database& db) {
    auto choice = stored_ai_choice(db);
    if (choice.contains("keys") && choice["keys"].is_object()) choice["keys"].erase(std::string(p->id));
    if (choice.contains("refused") && choice["refused"].is_object()) choice["refused"].erase(std::string(p->id));
    write_choice(db, choice);
  });
  return nlohmann::json(nullptr);
}

}  // namespace

void add_ai_key_methods(MethodTable& table) {
  table.add("ai.models", ai_models);
  table.add("ai.configure", ai_configure);
  table.add("ai.clearKey", ai_clear_key);
}

}  // namespace qp::sidecar
