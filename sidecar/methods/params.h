// Reading request parameters with the page's error texts. A key that is
// absent (or null) takes the fallback; one of the wrong type is an error.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/result.h"

namespace qp::sidecar {

// An absent or null key returns the fallback without checking it against min and max.
inline Result<int64_t> int_param(const nlohmann::json& params, std::string_view key, int64_t fallback,
                                 int64_t min = std::numeric_limits<int64_t>::min(),
                                 int64_t max = std::numeric_limits<int64_t>::max()) {
  auto it = params.find(key);
  if (it == params.end() || it->is_null()) return fallback;
  // A non-integer number such as 1.5 is an error, not rounded.
  if (!it->is_number_integer()) return fail("invalid params: " + std::string(key) + " must be an integer");
  int64_t v = it->get<int64_t>();
  // Bounds are inclusive: with min 1 and max 12, 13 fails with "must be between 1 and 12".
  if (v < min || v > max) {
    return fail("invalid params: " + std::string(key) + " must be between " + std::to_string(min) + " and " +
                std::to_string(max));
  }
  return v;
}

inline Result<bool> bool_param(const nlohmann::json& params, std::string_view key, bool fallback) {
  auto it = params.find(key);
  if (it == params.end() || it->is_null()) return fallback;
  if (!it->is_boolean()) return fail("invalid params: " + std::string(key) + " must be true or false");
  return it->get<bool>();
}

// The text without the white space around it.
inline std::string trimmed_text(std::string_view text) {
  // Only ASCII white space is trimmed, at both ends; an all-space text gives "".
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return std::string(text);
}

inline Result<std::string> string_param(const nlohmann::json& params, std::string_view key) {
  auto it = params.find(key);
  // Unlike the other readers here there is no fallback: absent, null or non-text are all the same
  // error.
  if (it == params.end() || !it->is_string()) return fail("invalid params: " + std::string(key) + " must be a text");
  return it->get<std::string>();
}

}  // namespace qp::sidecar
