// Parameters shared by the thread methods: thread ids and account ids.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/result.h"

namespace qp::sidecar {

// A non-empty list of thread ids under `key`.
inline Result<std::vector<std::string>> thread_ids_param(const nlohmann::json& params, std::string_view key) {
  auto it = params.find(key);
  if (it == params.end() || !it->is_array() || it->empty()) {
    return fail("invalid params: " + std::string(key) + " must be a list of thread ids");
  }
  std::vector<std::string> ids;
  for (const auto& v : *it) {
    if (!v.is_string()) return fail("invalid params: " + std::string(key) + " must be a list of thread ids");
    ids.push_back(v.get<std::string>());
  }
  return ids;
}

// An optional account id: absent or null means none.
inline Result<std::optional<int64_t>> account_param(const nlohmann::json& params, std::string_view key) {
  auto it = params.find(key);
  if (it == params.end() || it->is_null()) return std::optional<int64_t>();
  if (!it->is_number_integer()) return fail("invalid params: " + std::string(key) + " must be an account id");
  return std::optional<int64_t>(it->get<int64_t>());
}

}  // namespace qp::sidecar
