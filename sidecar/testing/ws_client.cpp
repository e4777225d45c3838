#include "testing/ws_client.h"

#include <boost/beast/http.hpp>

namespace qp::sidecar::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

std::unique_ptr<WsClient> WsClient::connect(uint16_t port, std::optional<std::string> origin) {
  auto client = std::make_unique<WsClient>();
  beast::error_code ec;
  auto& lowest = beast::get_lowest_layer(client->ws_);
  lowest.expires_after(5s);
  lowest.socket().connect(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port), ec);
  if (ec) return nullptr;
  client->ws_.set_option(beast::websocket::stream_base::decorator([origin](beast::websocket::request_type& req) {
    if (origin) req.set(http::field::origin, *origin);
  }));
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
  ws_.async_read(buffer_, [&](beast::error_code ec, size_t) {
    result = ec;
    done = true;
  });
  io_.restart();
  io_.run_for(timeout);
  if (!done) {
    beast::get_lowest_layer(ws_).close();
    io_.restart();
    io_.run();
    closed_ = true;
    return std::nullopt;
  }
  if (result) {
    closed_ = true;
    return std::nullopt;
  }
  std::string text = beast::buffers_to_string(buffer_.data());
  buffer_.consume(buffer_.size());
  return text;
}

std::optional<nlohmann::json> WsClient::receive(std::chrono::milliseconds timeout) {
  auto text = receive_text(timeout);
  if (!text) return std::nullopt;
  return nlohmann::json::parse(*text);
}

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

std::optional<nlohmann::json> WsClient::hello(const std::string& token) {
  send(nlohmann::json{{"type", "hello"}, {"token", token}});
  auto welcome = receive();
  if (!welcome || (*welcome)["type"] != "welcome") return std::nullopt;
  return welcome;
}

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
  parser.skip(true);
  http::read_header(stream, buffer, parser, ec);
  if (ec) return 0;
  return static_cast<int>(parser.get().result_int());
}

}  // namespace qp::sidecar::testing
