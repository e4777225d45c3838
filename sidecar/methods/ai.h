// The stored AI choice (provider, model, feature switches), as the AI
// methods read it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "store/ai_usage.h"
#include "store/database.h"

namespace qp::sidecar {

// The stored choice (settings key "ai"), an empty object when there is none.
// Caller holds the store lock.
nlohmann::json stored_ai_choice(Database& db);

// A provider and model are chosen and the provider's key is known.
bool ai_configured(const nlohmann::json& stored);

// The feature ("sort", "ask", "rules", "translate") is switched on and usable.
// Caller holds the store lock.
bool ai_feature_on(Database& db, std::string_view feature);

}  // namespace qp::sidecar

namespace qp::sidecar {

// Where a provider's API key is kept in the secret store.
std::string ai_key_secret_key(std::string_view provider);

}  // namespace qp::sidecar

namespace qp::sidecar {

// The list price of so many tokens of a model; none when its price is unknown.
std::optional<double> ai_model_cost(std::string_view model, int64_t input_tokens, int64_t output_tokens);

// Records a simulated request to the provider and model in use. Caller holds
// the store lock.
void record_ai_call(Database& db, int64_t now_ms, int64_t input_tokens, int64_t output_tokens, int64_t calls = 1);

}  // namespace qp::sidecar
