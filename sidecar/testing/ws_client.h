// A small blocking WebSocket client for the tests, with time limits.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

namespace qp::sidecar::testing {

using namespace std::chrono_literals;

class WsClient {
 public:
  // Connects to 127.0.0.1:port and upgrades, sending `origin` when given.
  // Null when the upgrade is refused or nothing answers. A `receive_buffer`
  // (bytes) shrinks the socket's receive buffer, for a client that stops
  // reading and should fill up soon.
  static std::unique_ptr<WsClient> connect(uint16_t port, std::optional<std::string> origin = std::nullopt,
                                           int receive_buffer = 0);

  void send(const std::string& text);
  void send(const char* text) { send(std::string(text)); }
  void send(const nlohmann::json& frame) { send(frame.dump()); }
  void send_binary(const std::string& bytes);

  // The next text message; nullopt when the connection ended or the time ran
  // out (after which the client is closed).
  std::optional<std::string> receive_text(std::chrono::milliseconds timeout = 5s);
  // The next message parsed as JSON (a non-JSON message fails the parse).
  std::optional<nlohmann::json> receive(std::chrono::milliseconds timeout = 5s);
  // Waits for the server to end the connection; true when it did in time.
  bool wait_closed(std::chrono::milliseconds timeout = 5s);
  // Sends hello with the token and waits for welcome; the welcome or nullopt.
  std::optional<nlohmann::json> hello(const std::string& token);

  // Waits, without reading anything, for the server to end the connection
  // (its FIN or reset); true when it did in time.
  bool wait_dropped_unread(std::chrono::milliseconds timeout);

  // Shuts the socket down at once, so a send blocked in another thread
  // returns; the only call that may overlap another on this client.
  void abort_connection();

  bool closed() const { return closed_; }
  // The server's close reason, when it sent one.
  const boost::beast::websocket::close_reason& close_reason() const { return ws_.reason(); }

  WsClient() : ws_(io_) {}

 private:
  boost::asio::io_context io_;
  boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
  boost::beast::flat_buffer buffer_;
  bool closed_ = false;
};

// A TCP connection that never sends a byte: what any local process can open
// by the hundred without knowing the token.
class IdleSocket {
 public:
  // Null when the connection cannot be made.
  static std::unique_ptr<IdleSocket> connect(uint16_t port);
  ~IdleSocket();
  IdleSocket(const IdleSocket&) = delete;
  IdleSocket& operator=(const IdleSocket&) = delete;
  // True when the server closed the connection within the timeout.
  bool wait_closed(std::chrono::milliseconds timeout);

 private:
  explicit IdleSocket(int fd) : fd_(fd) {}
  int fd_;
};

// Sends an upgrade request with the given Origin and returns the HTTP status
// of the answer (101 when accepted), or 0 when nothing answered.
int upgrade_status(uint16_t port, std::optional<std::string> origin);

}  // namespace qp::sidecar::testing
