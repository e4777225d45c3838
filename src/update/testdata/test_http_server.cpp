#include "update/testdata/test_http_server.h"

#include <sys/socket.h>

#include <algorithm>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <optional>

#include "update/testdata/signing_fixture.h"

namespace qp::update::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

TestHttpServer::Options TestHttpServer::Options::https() {
  Options o;
  // The first call to test_pki may run openssl to make the certificates.
  o.certificate_chain = test_pki().server_chain;
  o.private_key = test_pki().server_key;
  return o;
}

TestHttpServer::Options TestHttpServer::Options::plain_http() {
  Options o;
  o.tls = false;
  return o;
}

TestHttpServer::Options TestHttpServer::Options::silent_https() {
  Options o = https();
  o.speak = false;
  return o;
}

struct TestHttpServer::Impl {
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::optional<asio::ssl::context> tls;
};

TestHttpServer::TestHttpServer(Options options) : options_(std::move(options)), impl_(std::make_unique<Impl>()) {
  if (options_.tls) {
    impl_->tls.emplace(asio::ssl::context::tls_server);
    impl_->tls->use_certificate_chain_file(options_.certificate_chain.string());
    impl_->tls->use_private_key_file(options_.private_key.string(), asio::ssl::context::pem);
  }
  tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
  impl_->acceptor.open(endpoint.protocol());
  impl_->acceptor.set_option(tcp::acceptor::reuse_address(true));
  impl_->acceptor.bind(endpoint);
  impl_->acceptor.listen();
  // Port 0 lets the OS pick a free port; the real one is read back for url().
  port_ = impl_->acceptor.local_endpoint().port();
  // Started last, after port_ is set, since the thread uses this object.
  acceptor_thread_ = std::thread([this] { accept_loop(); });
}

TestHttpServer::~TestHttpServer() {
  std::vector<std::thread> connections;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Shutting down under the lock wakes connection threads blocked in a read or write; each
    // thread still closes its own socket.
    for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
  }
  stop_cv_.notify_all();
  ::shutdown(impl_->acceptor.native_handle(), SHUT_RDWR);
  acceptor_thread_.join();
  {
    std::lock_guard lock(mutex_);
    // Once the accept loop has ended no thread can be added; the joins happen outside the lock
    // because each connection thread takes mutex_ in finish.
    connections.swap(connections_);
  }
  for (auto& t : connections) t.join();
}

void TestHttpServer::set(const std::string& target, TestResponse response) {
  std::lock_guard lock(mutex_);
  routes_[target] = std::move(response);
}

std::string TestHttpServer::url(const std::string& target) const {
  return std::string(options_.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + target;
}

std::vector<SeenRequest> TestHttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return seen_;
}

TestResponse TestHttpServer::response_for(const std::string& target) const {
  std::lock_guard lock(mutex_);
  auto it = routes_.find(target);
  // Exact target first, then the part before '?': a request for "/latest.json?x=1" falls back to
  // "/latest.json"; a target without '?' is looked up whole again.
  if (it == routes_.end()) it = routes_.find(target.substr(0, target.find('?')));
  if (it != routes_.end()) return it->second;
  TestResponse missing;
  missing.status = 404;
  return missing;
}

bool TestHttpServer::wait_for_stop(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // True when the server is stopping, false when the timeout passed first.
  return stop_cv_.wait_for(lock, timeout, [this] { return stopping_; });
}

void TestHttpServer::accept_loop() {
  for (;;) {
    boost::system::error_code ec;
    tcp::socket socket = impl_->acceptor.accept(ec);
    // Checking stopping_ and recording the socket under one lock means the destructor either shuts
    // this socket down or the loop returns before serving it.
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    if (ec) continue;
    // Takes the descriptor out of the socket so the socket's destructor does not close it; serve
    // now owns it.
    int fd = socket.release(ec);
    if (ec) continue;
    open_fds_.push_back(fd);
    // The thread is stored under the same lock, so the destructor joins it.
    connections_.emplace_back([this, fd] { serve(fd); });
  }
}

namespace {

template <class Stream>
void answer(Stream& stream, const TestResponse& r) {
  boost::system::error_code ec;
  if (r.behaviour == TestResponse::Behaviour::StallBody) {
    // Written by hand to announce a 100000000-byte body and send only the first part, leaving the
    // client waiting for the rest; the reason phrase is "OK" whatever the status.
    std::string head = "HTTP/1.1 " + std::to_string(r.status) +
                       " OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 100000000\r\n\r\n" + r.body;
    asio::write(stream, asio::buffer(head), ec);
    return;
  }
  // 11 means HTTP/1.1.
  http::response<http::string_body> res{static_cast<http::status>(r.status), 11};
  res.set(http::field::connection, "close");
  for (const auto& [name, value] : r.headers) res.set(name, value);
  res.body() = r.body;
  // Sets Content-Length from the body.
  res.prepare_payload();
  http::write(stream, res, ec);
}

}  // namespace

void TestHttpServer::serve(int fd) {
  asio::io_context io;
  boost::system::error_code ec;
  // The socket adopts the descriptor and closes it in finish.
  tcp::socket socket(io, tcp::v4(), fd);
  auto finish = [&] {
    {
      std::lock_guard lock(mutex_);
      // Leaves open_fds_ before the close, so the destructor never shuts down a descriptor number
      // that was closed and reused.
      open_fds_.erase(std::remove(open_fds_.begin(), open_fds_.end(), fd), open_fds_.end());
    }
    socket.shutdown(tcp::socket::shutdown_both, ec);
    socket.close(ec);
  };
  if (!options_.speak) {
    // A silent server neither reads nor starts the TLS handshake; the connection stays open until
    // the server stops or an hour passes.
    wait_for_stop(std::chrono::hours(1));
    return finish();
  }

  auto handle = [&](auto& stream) {
    beast::flat_buffer buffer;
    http::request<http::string_body> request;
    http::read(stream, buffer, request, ec);
    if (ec) return;
    const std::string target(request.target());
    {
      std::lock_guard lock(mutex_);
      // Recorded before answering, so requests() lists even requests that never get an answer.
      seen_.push_back(
          {target, std::string(request[http::field::accept]), std::string(request[http::field::user_agent])});
    }
    TestResponse r = response_for(target);
    if (r.behaviour == TestResponse::Behaviour::NeverAnswer) {
      wait_for_stop(std::chrono::hours(1));
      return;
    }
    // When the server stops during the delay, nothing is sent.
    if (r.delay.count() > 0 && wait_for_stop(r.delay)) return;
    answer(stream, r);
    // After the partial body the connection is held open until the server stops.
    if (r.behaviour == TestResponse::Behaviour::StallBody) wait_for_stop(std::chrono::hours(1));
  };

  if (impl_->tls) {
    asio::ssl::stream<tcp::socket&> stream(socket, *impl_->tls);
    stream.handshake(asio::ssl::stream_base::server, ec);
    if (!ec) handle(stream);
  } else {
    handle(socket);
  }
  finish();
}

uint16_t closed_port() {
  asio::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  return acceptor.local_endpoint().port();  // closed again when `acceptor` goes
}

}  // namespace qp::update::testing
