#include "protocol/frames.h"

#include "protocol/shown_input.h"

namespace qp::sidecar {
namespace {

// Invalid UTF-8 in a result must not make serialisation throw.
std::string dump(const nlohmann::json& frame) {
  return frame.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

ClientFrame parse_client_frame(std::string_view text) {
  // Copying and writing JSON recurse, so a value nested a million deep would
  // overflow the stack; anything below the limit is left out while parsing
  // (which itself does not recurse) and the frame is refused.
  bool too_deep = false;
  auto frame = nlohmann::json::parse(
      text,
      [&too_deep](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
        if (depth <= kMaxFrameDepth) return true;
        too_deep = true;
        return false;
      },
      /*allow_exceptions=*/false);
  if (frame.is_discarded()) return BadFrame{nullptr, "malformed frame: not JSON"};
  if (!frame.is_object()) return BadFrame{nullptr, "malformed frame: not an object"};
  if (too_deep) {
    auto id = frame.find("id");
    bool answerable = id != frame.end() && id->is_number() && frame.value("type", nlohmann::json()) == "rpc";
    return BadFrame{answerable ? *id : nlohmann::json(nullptr), "malformed frame: nested too deeply"};
  }
  auto type = frame.find("type");
  if (type == frame.end() || !type->is_string()) return BadFrame{nullptr, "malformed frame: no type"};
  const auto& kind = type->get_ref<const std::string&>();

  if (kind == "hello") {
    auto token = frame.find("token");
    if (token == frame.end() || !token->is_string()) return BadFrame{nullptr, "hello without a token"};
    return HelloFrame{token->get<std::string>()};
  }
  if (kind == "ping") {
    auto t = frame.find("t");
    return PingFrame{t == frame.end() ? std::nullopt : std::optional<nlohmann::json>(*t)};
  }
  if (kind == "rpc") {
    auto id = frame.find("id");
    if (id == frame.end() || !id->is_number()) return BadFrame{nullptr, "rpc without a numeric id"};
    auto method = frame.find("method");
    if (method == frame.end() || !method->is_string()) return BadFrame{*id, "rpc without a method"};
    auto params = frame.find("params");
    if (params != frame.end() && !params->is_object()) return BadFrame{*id, "rpc params must be an object"};
    return RpcFrame{*id, method->get<std::string>(),
                    params == frame.end() ? nlohmann::json::object() : *params};
  }
  return BadFrame{nullptr, "unknown frame type: " + shown_input(kind)};
}

std::string welcome_frame(const nlohmann::json& fields) {
  nlohmann::json frame = fields.is_object() ? fields : nlohmann::json::object();
  frame["type"] = "welcome";
  return dump(frame);
}

std::string pong_frame(const std::optional<nlohmann::json>& t) {
  nlohmann::json frame = {{"type", "pong"}};
  if (t) frame["t"] = *t;
  return dump(frame);
}

std::string rpc_result_frame(const nlohmann::json& id, const nlohmann::json& result) {
  // Written around the result instead of copying it into a frame object: a
  // list of thousands of threads would be copied whole once more. The keys
  // stand in the order the object would give them.
  return "{\"id\":" + dump(id) + ",\"result\":" + dump(result) + ",\"type\":\"rpc-result\"}";
}

std::string rpc_error_frame(const nlohmann::json& id, std::string_view message) {
  return dump({{"type", "rpc-error"}, {"id", id}, {"error", {{"message", message}}}});
}

std::string event_frame(std::string_view event, const nlohmann::json& fields) {
  nlohmann::json frame = fields.is_object() ? fields : nlohmann::json::object();
  frame["type"] = "event";
  frame["event"] = event;
  return dump(frame);
}

}  // namespace qp::sidecar
