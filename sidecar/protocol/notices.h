// Pushing notices to every connected page.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace qp::sidecar {

class Notices {
 public:
  virtual ~Notices() = default;
  // Sends {"type":"event","event":event, …fields} to every welcomed
  // connection. Any thread; returns at once; never fails.
  virtual void push(std::string_view event, const nlohmann::json& fields) = 0;
};

}  // namespace qp::sidecar
