// The frames of the page connection: reading what the page sends, writing
// what the sidecar answers. Every frame is one JSON object in a text message.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace qp::sidecar {

struct HelloFrame {
  std::string token;
};

struct PingFrame {
  std::optional<nlohmann::json> t;  // echoed unchanged; absent stays absent
};

struct RpcFrame {
  nlohmann::json id;  // a number
  std::string method;
  nlohmann::json params;  // an object; {} when the frame had none
};

// A frame that cannot be served. `id` is the request's id when one could be
// read (so the answer reaches its caller), else null.
struct BadFrame {
  nlohmann::json id;
  std::string message;
};

using ClientFrame = std::variant<HelloFrame, PingFrame, RpcFrame, BadFrame>;

// How deep arrays and objects may nest in a frame (the frame object itself is
// level 0); the page's requests stay far below it.
inline constexpr int kMaxFrameDepth = 64;

// Reads one text message from the page; a frame nested deeper than
// kMaxFrameDepth is a BadFrame. Never throws.
ClientFrame parse_client_frame(std::string_view text);

std::string welcome_frame(const nlohmann::json& fields);
std::string pong_frame(const std::optional<nlohmann::json>& t);
std::string rpc_result_frame(const nlohmann::json& id, const nlohmann::json& result);
std::string rpc_error_frame(const nlohmann::json& id, std::string_view message);
// A pushed notice: {"type":"event","event":name, …fields}. `fields` must be an
// object; its own "type" and "event" keys are overwritten.
std::string event_frame(std::string_view event, const nlohmann::json& fields);

}  // namespace qp::sidecar
