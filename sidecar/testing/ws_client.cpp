/*
 * A test client for the sidecar's WebSocket and TCP server on 127.0.0.1. WsClient does the
 * handshake, sends text and binary frames, and receives with timeouts by running its own
 * io_context for a bounded time. Once any read or write fails, closed_ is set and later receives
 * return nullopt at once. IdleSocket is a plain TCP connection that never sends anything, used to
 * watch how the server treats silent peers. upgrade_status sends a bare upgrade request and
 * returns only the HTTP status.
 */
#include "testing/ws_client.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/beast/http.hpp>

namespace qp::sidecar::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

std::unique_ptr<WsClient> WsClient::connect(uint16_t port, std::optional<std::string> origin, int receive_buffer) {
  auto client = std::make_unique<WsClient>();
  beast::error_code ec;
  auto& lowest = beast::get_lowest_layer(client->ws_);
  // The 5 s expiry covers both connect and the handshake. It is lifted afterwards, so that reads
  // are bounded only by the timeout each call passes in.
  lowest.expires_after(5s);
  if (receive_buffer > 0) {
    // Set before connecting, so the window the server sees is small from the start.
    lowest.socket().open(tcp::v4(), ec);
    if (!ec) lowest.socket().set_option(asio::socket_base::receive_buffer_size(receive_buffer), ec);
    if (ec) return nullptr;
  }
  lowest.socket().connect(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port), ec);
  if (ec) return nullptr;
  // The Origin header is added only when one is given, so tests can also send a request with no
  // Origin at all.
  client->ws_.set_option(beast::websocket::stream_base::decorator([origin](beast::websocket::request_type& req) {
    if (origin) req.set(http::field::origin, *origin);
  }));
  // Incoming messages may be up to 64 MiB.
  client->ws_.read_message_max(64u << 20);
  client->ws_.handshake("127.0.0.1:" + std::to_string(port), "/", ec);
  if (ec) return nullptr;
  lowest.expires_never();
  return client;
}

void WsClient::send(const std::string& text) {
  beast::error_code ec;
  ws_.text(true);
  ws_.write(asio::buffer(text), ec);
  if (ec) closed_ = true;
}

void WsClient::send_binary(const std::string& bytes) {
  beast::error_code ec;
  ws_.binary(true);
  ws_.write(asio::buffer(bytes), ec);
  if (ec) closed_ = true;
}

std::optional<std::string> WsClient::receive_text(std::chrono::milliseconds timeout) {
  if (closed_) return std::nullopt;
  bool done = false;
  beast::error_code result;
  // The handler writes to locals captured by reference. On timeout, the socket is closed and
  // io_.run() lets the cancelled handler finish before those locals go out of scope.
  ws_.async_read(buffer_, [&](beast::error_code ec, size_t) {
    result = ec;
    done = true;
  });
  // restart() is required because a previous run_for or run leaves io_ stopped.
  io_.restart();
  io_.run_for(timeout);
  if (!done) {
    beast::get_lowest_layer(ws_).close();
    io_.restart();
    io_.run();
    closed_ = true;
    return std::nullopt;
  }
  // Any read error, a close frame included, marks the client closed.
  if (result) {
    closed_ = true;
    return std::nullopt;
  }
  std::string text = beast::buffers_to_string(buffer_.data());
  // The buffer is emptied so that the next message does not start with this one's bytes.
  buffer_.consume(buffer_.size());
  return text;
}

std::optional<nlohmann::json> WsClient::receive(std::chrono::milliseconds timeout) {
  auto text = receive_text(timeout);
  if (!text) return std::nullopt;
  // Text that is not valid JSON makes parse throw instead of returning nullopt.
  return nlohmann::json::parse(*text);
}

// Reads and discards messages until a read fails. It returns false if the deadline passes first,
// and closes the socket in that case.
bool WsClient::wait_closed(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!closed_) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left <= 0ms) return false;
    bool done = false;
    beast::error_code result;
    ws_.async_read(buffer_, [&](beast::error_code ec, size_t) {
      result = ec;
      done = true;
    });
    io_.restart();
    io_.run_for(left);
    if (!done) {
      beast::get_lowest_layer(ws_).close();
      io_.restart();
      io_.run();
      closed_ = true;
      return false;
    }
    buffer_.consume(buffer_.size());
    if (result) closed_ = true;
  }
  return true;
}

bool WsClient::wait_dropped_unread(std::chrono::milliseconds timeout) {
  // Polling for POLLRDHUP notices the peer hanging up without reading anything, so any frames
  // still waiting stay unread.
  pollfd p{beast::get_lowest_layer(ws_).socket().native_handle(), POLLRDHUP, 0};
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The timeout is at least 1 ms, so that poll never gets a zero timeout, which would return at
    // once.
    int n = ::poll(&p, 1, static_cast<int>(std::max<int64_t>(left.count(), 1)));
    if (n > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) return true;
  }
  return false;
}

// Shutting down the raw socket drops the connection without a WebSocket close frame.
void WsClient::abort_connection() { ::shutdown(beast::get_lowest_layer(ws_).socket().native_handle(), SHUT_RDWR); }

std::unique_ptr<IdleSocket> IdleSocket::connect(uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // On a failed connect the descriptor is closed here, since no IdleSocket exists yet to own it.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<IdleSocket>(new IdleSocket(fd));
}

IdleSocket::~IdleSocket() { ::close(fd_); }

bool IdleSocket::wait_closed(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  pollfd p{fd_, POLLIN | POLLRDHUP, 0};
  while (std::chrono::steady_clock::now() < deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // A poll timeout or an error just goes around the loop again until the deadline.
    if (::poll(&p, 1, static_cast<int>(std::max<int64_t>(left.count(), 1))) <= 0) continue;
    char buf[4096];
    ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
    // A read of 0 bytes (an orderly close) or a hard error counts as closed. Any data that arrives
    // is discarded, and polling continues.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return true;
  }
  return false;
}

std::optional<nlohmann::json> WsClient::hello(const std::string& token) {
  send(nlohmann::json{{"type", "hello"}, {"token", token}});
  auto welcome = receive();
  // Any reply whose type is not "welcome", or no reply at all, gives nullopt.
  if (!welcome || (*welcome)["type"] != "welcome") return std::nullopt;
  return welcome;
}

// Returns the status of the server's reply to an upgrade request, or 0 if connecting, writing or
// reading the reply header fails.
int upgrade_status(uint16_t port, std::optional<std::string> origin) {
  asio::io_context io;
  beast::tcp_stream stream(io);
  beast::error_code ec;
  stream.expires_after(5s);
  stream.socket().connect(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port), ec);
  if (ec) return 0;
  http::request<http::empty_body> req(http::verb::get, "/", 11);
  req.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  req.set(http::field::upgrade, "websocket");
  req.set(http::field::connection, "Upgrade");
  req.set(http::field::sec_websocket_key, "dGhlIHNhbXBsZSBub25jZQ==");
  req.set(http::field::sec_websocket_version, "13");
  if (origin) req.set(http::field::origin, *origin);
  http::write(stream, req, ec);
  if (ec) return 0;
  beast::flat_buffer buffer;
  http::response_parser<http::empty_body> parser;
  // skip(true) tells the parser the response has no body, so only the header is read and the
  // upgrade is never completed.
  parser.skip(true);
  http::read_header(stream, buffer, parser, ec);
  if (ec) return 0;
  return static_cast<int>(parser.get().result_int());
}

}  // namespace qp::sidecar::testing
