// The page connection: a WebSocket server on 127.0.0.1 that checks the
// upgrade's Origin, admits a connection only after a `hello` with the right
// token, answers pings on its network thread and hands requests to an
// RpcHandler, so a slow request never delays a pong. Every stage has a time
// limit and every connection a bound on what it may hold, so neither anonymous
// sockets nor a peer that stops reading can starve the page.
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
  // Which connection a request came from; no two connections share one.
  using Lane = uint64_t;
  // Runs one request and calls `done` exactly once, from any thread. Called on
  // a network thread: must not block. Requests of one lane should not hold up
  // those of another.
  virtual void handle(Lane lane, std::string method, nlohmann::json params, Done done) = 0;
};

struct ServerOptions {
  std::string token;
  nlohmann::json welcome = nlohmann::json::object();  // extra fields of every welcome frame
  // A 25 MiB attachment is about 35 MB in Base64, with the message around it.
  size_t max_frame_bytes = 48u << 20;
  // From the TCP accept to the upgrade request, and from the upgrade to the
  // hello: a connection that takes longer is closed.
  std::chrono::milliseconds upgrade_timeout{5'000};
  std::chrono::milliseconds hello_timeout{5'000};
  // Connections that have not said hello; a new one beyond this drops the
  // oldest, so idle sockets cannot use up the descriptors the page needs.
  size_t max_waiting = 64;
  // Per connection, requests read and not yet answered on the wire; reading
  // pauses beyond it. With `pause_bytes` it bounds what a peer that stops
  // reading can make the engine hold.
  size_t max_in_flight = 64;
  // Per connection, reading also pauses while more than this waits to be sent.
  size_t pause_bytes = 1u << 20;
  // A connection with more than this waiting to be sent for `stall_timeout`
  // has stopped reading and is closed. Above the largest single answer (a
  // thread's pictures, a composer's attachments) with room to spare.
  size_t max_queued_bytes = 128u << 20;
  std::chrono::milliseconds stall_timeout{10'000};
  // A close handshake the peer does not finish in this time ends anyway.
  std::chrono::milliseconds close_timeout{3'000};
  // How long accepting rests when the process is out of descriptors.
  std::chrono::milliseconds accept_backoff{100};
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
