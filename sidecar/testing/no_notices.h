// A notice sink for method tests whose notices nobody reads.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "protocol/notices.h"

namespace qp::sidecar::testing {

struct NoNotices : Notices {
  void push(std::string_view, const nlohmann::json&) override {}
};

}  // namespace qp::sidecar::testing
