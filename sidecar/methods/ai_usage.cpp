// ai.usage: what the AI requests have used, month by month and model by
// model, priced from the made-up list prices of the stand-in providers'
// models. A server of one's own and a model without a listed price are
// unpriced.
#include <optional>
#include <string>
#include <string_view>

#include "methods/ai.h"
#include "methods/method_table.h"

namespace qp::sidecar {
namespace {

// Dollars per million tokens, in and out.
struct ModelPrice {
  std::string_view model;
  double input;
  double output;
};

constexpr ModelPrice kModelPrices[] = {
    {"quill-haiku-2", 0.80, 4.00},   {"quill-sonnet-2", 3.00, 15.00}, {"quill-opus-2", 15.00, 75.00},
    {"inkwell-mini", 0.15, 0.60},    {"inkwell-4", 2.50, 10.00},      {"inkwell-4-large", 10.00, 30.00},
    {"lumen-flash", 0.10, 0.40},     {"lumen-pro", 1.25, 10.00},      {"vector-fast", 0.20, 0.50},
    {"vector-2", 3.00, 15.00},       {"demo-model", 0.80, 4.00},      {"demo-large", 3.00, 15.00},
    {"demo-free", 0.0, 0.0},
};

}  // namespace

std::optional<double> ai_model_cost(std::string_view model, int64_t input_tokens, int64_t output_tokens) {
  for (const auto& p : kModelPrices) {
    if (p.model == model) {
      return (static_cast<double>(input_tokens) * p.input + static_cast<double>(output_tokens) * p.output) / 1e6;
    }
  }
  return std::nullopt;
}

namespace {

// ai.usage → {lines: [{month, model, costUsd, inputTokens, outputTokens, calls}], since?}
MethodResult ai_usage(MethodContext& ctx, const nlohmann::json&) {
  return ctx.store.run([](Database& db) -> MethodResult {
    auto stmt = db.prepare(
        "SELECT month, provider, model, input_tokens, output_tokens, calls FROM ai_usage"
        " ORDER BY month DESC, provider, model");
    nlohmann::json lines = nlohmann::json::array();
    while (stmt.step()) {
      std::string provider = stmt.text(1), model = stmt.text(2);
      int64_t input = stmt.int64(3), output = stmt.int64(4);
      auto cost = provider == "custom" ? std::nullopt : ai_model_cost(model, input, output);
      lines.push_back({{"month", stmt.text(0)},
                       {"model", model},
                       {"costUsd", cost ? nlohmann::json(*cost) : nlohmann::json(nullptr)},
                       {"inputTokens", input},
                       {"outputTokens", output},
                       {"calls", stmt.int64(5)}});
    }
    nlohmann::json answer = {{"lines", lines}};
    auto since = db.prepare("SELECT value FROM settings WHERE key = 'aiUsageSince'");
    if (since.step()) answer["since"] = since.text(0);
    return answer;
  });
}

}  // namespace

void record_ai_call(Database& db, int64_t now_ms, int64_t input_tokens, int64_t output_tokens, int64_t calls) {
  auto choice = stored_ai_choice(db);
  std::string provider = choice.value("provider", "");
  std::string model = choice.value("model", "");
  record_ai_usage(db, now_ms, {provider, model, input_tokens, output_tokens, calls});
}

void add_ai_usage_methods(MethodTable& table) { table.add("ai.usage", ai_usage); }

}  // namespace qp::sidecar
