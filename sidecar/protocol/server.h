// The page connection: a WebSocket server on 127.0.0.1 that checks the
// upgrade's Origin, admits a connection only after a `hello` with the right
// token, answers pings on its network thread and hands requests to an
// RpcHandler, so a slow request never delays a pong.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <boost/asio/io_context.hpp>
#include <nlohmann/json.hpp>

#include "platform/result.h"
#include "protocol/notices.h"

namespace qp::sidecar {

class RpcHandler {
 public:
  virtual ~RpcHandler() = default;
  using Done = std::function<void(Result<nlohmann::json>)>;
  // Runs one request and calls `done` exactly once, from any thread. Called on
  // a network thread: must not block.
  virtual void handle(std::string method, nlohmann::json params, Done done) = 0;
};

struct ServerOptions {
  std::string token;
  nlohmann::json welcome = nlohmann::json::object();  // extra fields of every welcome frame
  size_t max_frame_bytes = 16u << 20;
  std::chrono::milliseconds hello_timeout{10'000};
  size_t max_in_flight = 4096;  // per connection; reading pauses beyond it
};

class Server : public Notices {
 public:
  // The handler must outlive the server and the io_context's threads.
  Server(boost::asio::io_context& io, ServerOptions options, RpcHandler& rpc);
  ~Server() override;
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds 127.0.0.1 on a port the OS picks and starts accepting. Call once,
  // before running the io_context. Fails with the system's message.
  Result<uint16_t> listen();

  void push(std::string_view event, const nlohmann::json& fields) override;

  // Stops accepting and closes every connection ("going away"). Any thread.
  void stop();

  struct Core;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace qp::sidecar
