/*
 * Runs a loopback WebSocket server in which each accepted socket becomes a Session on its own
 * strand. The session reads the HTTP upgrade, checks its origin, accepts, then waits for a hello
 * carrying the token. After that it answers pings and bad frames itself and passes rpc requests to
 * the RpcHandler, whose done callback posts the serialised answer back to the strand. Every
 * outgoing frame goes through one queue that is written one frame at a time. Reading pauses on
 * unanswered requests or queued bytes, and a stall timer closes a peer that stops reading. Core
 * holds the session lists under a mutex as weak pointers, and other threads reach a session only
 * by posting to its strand.
 */
#include "protocol/server.h"

#include <cerrno>
#include <algorithm>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "protocol/frames.h"
#include "protocol/origin.h"
#include "protocol/token.h"

namespace qp::sidecar {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

class Session;

// Shared by the Server, every Session and every pending accept or timer handler, so it stays alive
// after the Server is destroyed for as long as any of them runs.
struct Server::Core : std::enable_shared_from_this<Server::Core> {
  Core(asio::io_context& io_context, ServerOptions opts, RpcHandler& handler)
      : io(io_context),
        options(std::move(opts)),
        rpc(handler),
        acceptor(asio::make_strand(io_context)),
        accept_timer(acceptor.get_executor()) {}

  asio::io_context& io;
  const ServerOptions options;
  RpcHandler& rpc;
  tcp::acceptor acceptor;         // used on its own strand
  asio::steady_timer accept_timer;  // on the acceptor's strand

  std::mutex mutex;
  // Only sessions that have passed the hello; push sends notices to these.
  std::vector<std::weak_ptr<Session>> welcomed;  // guarded by mutex
  // Every admitted session, welcomed or not; stop shuts all of them down.
  std::vector<std::weak_ptr<Session>> all;       // guarded by mutex
  // Weak pointers never keep a session alive; entries for sessions that have gone are pruned by
  // forget, mark_welcomed and the shedding loops.
  std::deque<std::weak_ptr<Session>> waiting;    // guarded by mutex; not yet welcomed, oldest first
  // Starts at 1 and goes up by one per admitted socket, so each session gets its own lane.
  RpcHandler::Lane next_lane = 1;                // guarded by mutex
  bool stopped = false;                          // guarded by mutex

  void accept_next();
  void admit(tcp::socket socket);
  // Drops up to `count` of the oldest connections that have not said hello;
  // returns how many.
  size_t shed_oldest_waiting(size_t count);
  void mark_welcomed(const Session* session);
  void forget(const Session* session);
};

namespace {

// The view points into the parser's header storage and is used only while that request is alive.
std::optional<std::string_view> origin_of(const http::request<http::empty_body>& req) {
  auto it = req.find(http::field::origin);
  if (it == req.end()) return std::nullopt;
  return std::string_view(it->value().data(), it->value().size());
}

// Exhaustion shows up as several named asio codes, and ENFILE, the system-wide file table being
// full, is matched by its raw system value.
bool out_of_descriptors(const beast::error_code& ec) {
  return ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space || ec == asio::error::no_memory ||
         (ec.category() == boost::system::system_category() && ec.value() == ENFILE);
}

}  // namespace

// One connection. Everything runs on the connection's strand.
class Session : public std::enable_shared_from_this<Session> {
 public:
  // The socket's executor is the strand that accept_next made for it, so the stream, the WebSocket
  // and the three timers all share one strand.
  Session(tcp::socket socket, std::shared_ptr<Server::Core> core, RpcHandler::Lane lane)
      : strand_(socket.get_executor()),
        stream_(std::move(socket)),
        core_(std::move(core)),
        lane_(lane),
        hello_timer_(strand_),
        stall_timer_(strand_),
        close_timer_(strand_) {
    // Caps the upgrade request's headers at 16 KiB.
    parser_.header_limit(16 * 1024);
  }

  void start() {
    asio::post(strand_, [self = shared_from_this()] {
      // The expiry on tcp_stream bounds the time from accept to a complete upgrade request. When
      // it runs out, the read fails and on_upgrade_request ends the session.
      self->stream_.expires_after(self->core_->options.upgrade_timeout);
      http::async_read(self->stream_, self->http_buffer_, self->parser_,
                       [self](beast::error_code ec, size_t) { self->on_upgrade_request(ec); });
    });
  }

  // Post-only entry points for other threads.
  void post_event(std::shared_ptr<const std::string> frame) {
    // Checked again on the strand; send also drops the frame once the session is closing or ended.
    asio::post(strand_, [self = shared_from_this(), frame] {
      if (self->welcomed_) self->send(*frame);
    });
  }
  void post_shutdown() {
    // Before the upgrade there is no WebSocket to close politely, so the socket is just closed.
    asio::post(strand_, [self = shared_from_this()] {
      if (self->ws_) {
        self->close(websocket::close_code::going_away, "shutting down");
      } else {
        self->end();
      }
    });
  }
  // Makes room for newer connections at once, without a close handshake that
  // would keep the descriptor; one that said hello in the meantime stays.
  void post_drop() {
    asio::post(strand_, [self = shared_from_this()] {
      // Checked on the strand: a hello handled before this runs keeps the connection.
      if (!self->welcomed_) self->end();
    });
  }

 private:
  // A close entry has empty text and holds the reason; write_next turns it into async_close.
  struct Outgoing {
    std::string text;
    bool answer = false;  // counted in in_flight_ until written
    std::optional<websocket::close_reason> close;
  };

  const ServerOptions& options() const { return core_->options; }

  // The checks run in order: a read error or timeout ends the session, a non-upgrade request gets
  // 400 and a refused origin gets 403.
  void on_upgrade_request(beast::error_code ec) {
    if (ec) return end();
    const auto& req = parser_.get();
    if (!websocket::is_upgrade(req)) return refuse(http::status::bad_request, "WebSocket only\n");
    if (!origin_allowed(origin_of(req))) return refuse(http::status::forbidden, "origin not allowed\n");
    // The tcp_stream expiry would otherwise still apply; the WebSocket timeout option takes over
    // once the stream is moved into ws_.
    stream_.expires_never();
    // From here on only ws_ owns the socket, which is why end and post_shutdown check ws_.
    ws_.emplace(std::move(stream_));
    ws_->set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws_->set_option(websocket::stream_base::decorator(
        [](websocket::response_type& res) { res.set(http::field::server, "quillpost-sidecar"); }));
    // A message above this limit fails the read, and on_read then ends the connection.
    ws_->read_message_max(options().max_frame_bytes);
    // Large answers (thread lists, bodies) go out as one frame, not 4 KiB pieces.
    ws_->auto_fragment(false);
    ws_->async_accept(req, [self = shared_from_this()](beast::error_code accept_ec) { self->on_accept(accept_ec); });
  }

  void refuse(http::status status, std::string_view body) {
    // 11 is the HTTP/1.1 version number.
    auto res = std::make_shared<http::response<http::string_body>>(status, 11);
    res->set(http::field::server, "quillpost-sidecar");
    res->set(http::field::content_type, "text/plain");
    res->keep_alive(false);
    res->body() = std::string(body);
    res->prepare_payload();
    // The lambda captures res so the response stays alive until the write completes. The socket is
    // shut down and the session ended whether or not the write succeeded.
    http::async_write(stream_, *res, [self = shared_from_this(), res](beast::error_code, size_t) {
      beast::error_code ignored;
      self->stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
      self->end();
    });
  }

  void on_accept(beast::error_code ec) {
    // ended_ covers a shutdown or drop that ran while the handshake was still pending.
    if (ec || ended_) return end();
    hello_timer_.expires_after(options().hello_timeout);
    hello_timer_.async_wait([self = shared_from_this()](beast::error_code timer_ec) {
      // A hello cancels the timer, which arrives here as an error; the welcomed_ check covers a
      // timer that had already fired.
      if (!timer_ec && !self->welcomed_) self->close(websocket::close_code::policy_error, "unauthorized");
    });
    read_next();
  }

  // A pause is lifted by read_next after each completed write. For example, with 64 unanswered
  // requests under the default limit, no more are read until one answer has gone out. Queued bytes
  // exactly equal to pause_bytes still allow reading.
  bool may_read() const {
    return !reading_ && !closing_ && !ended_ && in_flight_ < options().max_in_flight &&
           queued_bytes_ <= options().pause_bytes;
  }

  void read_next() {
    if (!ws_ || !may_read()) return;
    reading_ = true;
    ws_->async_read(read_buffer_, [self = shared_from_this()](beast::error_code ec, size_t) { self->on_read(ec); });
  }

  void on_read(beast::error_code ec) {
    reading_ = false;
    if (ec) return end();
    // The buffer is emptied before any branch so the next read starts clean.
    std::string text = beast::buffers_to_string(read_buffer_.data());
    read_buffer_.consume(read_buffer_.size());
    bool binary = !ws_->got_text();
    // A frame that arrives while closing is dropped, and read_next is not called, so reading stops
    // for good.
    if (closing_) return;

    // Before the hello, anything but a hello with the right token closes the connection with
    // policy_error and no error frame. A binary message becomes an empty BadFrame, so it always
    // fails.
    if (!welcomed_) {
      auto frame = binary ? ClientFrame(BadFrame{}) : parse_client_frame(text);
      auto* hello = std::get_if<HelloFrame>(&frame);
      if (!hello || !token_matches(options().token, hello->token)) {
        return close(websocket::close_code::policy_error, "unauthorized");
      }
      welcomed_ = true;
      hello_timer_.cancel();
      // The welcome is queued in this handler, and any notice posted after mark_welcomed runs
      // later on this strand, so the welcome is always the first frame out.
      core_->mark_welcomed(this);
      send(welcome_frame(options().welcome));
      return read_next();
    }

    // After the hello, a binary message gets an error with a null id and the connection stays
    // open.
    if (binary) {
      send(rpc_error_frame(nullptr, "malformed frame: binary message"));
    } else {
      auto frame = parse_client_frame(text);
      std::visit([this](auto& f) { serve(f); }, frame);
    }
    read_next();
  }

  void serve(HelloFrame&) { send(rpc_error_frame(nullptr, "hello already received")); }
  void serve(PingFrame& ping) { send(pong_frame(ping.t)); }
  void serve(BadFrame& bad) { send(rpc_error_frame(bad.id, bad.message)); }
  void serve(RpcFrame& rpc) {
    // Counted when dispatched; send lowers it again once the answer has been written or dropped.
    ++in_flight_;
    auto self = shared_from_this();
    // The id is copied into the callback, so moving method and params out of the frame does not
    // touch it.
    core_->rpc.handle(lane_, std::move(rpc.method), std::move(rpc.params),
                      [self, id = rpc.id](Result<nlohmann::json> result) mutable {
                        // Serialised on the worker, so a large answer costs the network thread nothing.
                        auto frame = result ? rpc_result_frame(id, *result) : rpc_error_frame(id, result.error());
                        // send changes state that belongs to the strand, so the answer is posted
                        // there. self keeps the session alive until then; if it has ended by that
                        // time, send drops the answer and still lowers in_flight_.
                        asio::post(self->strand_, [self, frame = std::move(frame)]() mutable {
                          self->send(std::move(frame), /*answer=*/true);
                        });
                      });
  }

  // Dropped text still counts as an answer when answer is set, so in_flight_ stays balanced with
  // serve.
  void send(std::string text, bool answer = false) {
    if (closing_ || ended_) {
      if (answer) --in_flight_;
      return;
    }
    queued_bytes_ += text.size();
    queue_.push_back({std::move(text), answer, std::nullopt});
    watch_queue();
    write_next();
  }

  // A peer that leaves more than the bound unread for the stall time has
  // stopped reading: it is closed rather than allowed to grow the engine.
  void watch_queue() {
    // Acts only when the queue crosses the bound, in either direction.
    bool over = queued_bytes_ > options().max_queued_bytes;
    if (over == stall_armed_) return;
    stall_armed_ = over;
    // A timer armed earlier may already have fired and be queued before its cancel. The generation
    // lets that timer see it is stale: if the queue goes over, under and over again within
    // stall_timeout, only the second timer can close the connection.
    ++stall_generation_;
    if (!over) {
      stall_timer_.cancel();
      return;
    }
    stall_timer_.expires_after(options().stall_timeout);
    stall_timer_.async_wait([self = shared_from_this(), generation = stall_generation_](beast::error_code ec) {
      if (ec || generation != self->stall_generation_ || !self->stall_armed_) return;
      self->close_stalled();
    });
  }

  void close_stalled() {
    // What has not started going out never will; only the frame on the wire stays.
    size_t keep = writing_ ? 1 : 0;
    // async_write still refers to the front frame's text while writing_ is set, so that frame must
    // stay until its write completes.
    while (queue_.size() > keep) {
      queued_bytes_ -= queue_.back().text.size();
      if (queue_.back().answer) --in_flight_;
      queue_.pop_back();
    }
    close(websocket::close_code::policy_error, "answers not read");
  }

  // The close entry is queued behind the frames already waiting, so it goes out only after them.
  void close(websocket::close_code code, std::string_view reason) {
    if (closing_ || ended_) return;
    closing_ = true;
    // The reason is copied into the queue entry, so the caller's string need not outlive the call.
    queue_.push_back({{}, false, websocket::close_reason(code, beast::string_view(reason.data(), reason.size()))});
    // A peer that never reads would never see the close frame.
    close_timer_.expires_after(options().close_timeout);
    close_timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (!ec) self->end();
    });
    write_next();
  }

  void write_next() {
    // Only one write may be outstanding on the WebSocket stream, and writing_ enforces that.
    if (writing_ || queue_.empty() || ended_) return;
    writing_ = true;
    Outgoing& next = queue_.front();
    if (next.close) {
      // writing_ stays set after the close, so nothing else is written; the session ends whether
      // the handshake succeeds or not.
      ws_->async_close(*next.close, [self = shared_from_this()](beast::error_code) { self->end(); });
      return;
    }
    // Every data frame goes out as a text message.
    ws_->text(true);
    ws_->async_write(asio::buffer(next.text), [self = shared_from_this()](beast::error_code ec, size_t) {
      self->writing_ = false;
      if (ec || self->ended_) return self->end();
      // The front is the frame whose write just finished, because only this handler pops it while
      // writing_ is set.
      Outgoing& sent = self->queue_.front();
      self->queued_bytes_ -= sent.text.size();
      if (sent.answer) --self->in_flight_;
      self->queue_.pop_front();
      self->watch_queue();
      self->write_next();
      // The write may have lowered in_flight_ or queued_bytes_ enough to lift a reading pause.
      self->read_next();
    });
  }

  // Safe to call more than once. Closing the socket makes pending reads and writes finish with
  // errors, and their handlers call end again, which returns at once.
  void end() {
    if (ended_) return;
    ended_ = true;
    queue_.clear();
    queued_bytes_ = 0;
    hello_timer_.cancel();
    stall_timer_.cancel();
    close_timer_.cancel();
    // After this, push and stop no longer reach the session.
    core_->forget(this);
    beast::error_code ignored;
    if (ws_) {
      beast::get_lowest_layer(*ws_).socket().close(ignored);
    } else {
      stream_.socket().close(ignored);
    }
  }

  asio::any_io_executor strand_;
  beast::tcp_stream stream_;
  // No permessage-deflate: the page's frames are small and the code it would
  // bring is never negotiated.
  std::optional<websocket::stream<beast::tcp_stream, false>> ws_;
  std::shared_ptr<Server::Core> core_;
  const RpcHandler::Lane lane_;
  asio::steady_timer hello_timer_;
  asio::steady_timer stall_timer_;
  asio::steady_timer close_timer_;
  beast::flat_buffer http_buffer_;
  beast::flat_buffer read_buffer_;
  http::request_parser<http::empty_body> parser_;
  std::deque<Outgoing> queue_;
  // Rises in send and falls when a frame is written or dropped while stalled.
  size_t queued_bytes_ = 0;  // the text of every frame in queue_
  // Requests passed to the handler whose answers have not yet been written or dropped.
  size_t in_flight_ = 0;
  // Raised at each arming or disarming of the stall timer; a timer compares it with the value it
  // captured.
  uint64_t stall_generation_ = 0;
  bool stall_armed_ = false;
  bool welcomed_ = false;
  bool reading_ = false;
  bool writing_ = false;
  bool closing_ = false;
  bool ended_ = false;
};

// Each accepted socket is given a new strand of its own.
void Server::Core::accept_next() {
  // The handler holds the core, so it outlives a Server destroyed while accepting.
  acceptor.async_accept(asio::make_strand(io), [this, keep = shared_from_this()](beast::error_code ec,
                                                                                 tcp::socket socket) {
    // An aborted accept or a closed acceptor means stop has run, so accepting is not started
    // again.
    if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
    if (ec && out_of_descriptors(ec)) {
      // Accepting again at once would fail again at once, round and round.
      // Free descriptors from the oldest anonymous sockets, so the page's
      // connection, the newest, gets in; rest long only when none was freed.
      size_t waiting_now;
      {
        std::lock_guard lock(mutex);
        waiting_now = waiting.size();
      }
      // Sheds a quarter of the waiting sessions, and at least one. With 20 waiting it asks for 5;
      // with none waiting it asks for 1, gets 0, and the retry rests for accept_backoff (100 ms by
      // default).
      size_t shed = shed_oldest_waiting(std::max<size_t>(1, waiting_now / 4));
      // Drops are posted and free their descriptors shortly, so a retry after 2 ms is likely to
      // succeed.
      accept_timer.expires_after(shed ? std::chrono::milliseconds(2) : options.accept_backoff);
      accept_timer.async_wait([this, keep](beast::error_code timer_ec) {
        if (!timer_ec) accept_next();
      });
      return;
    }
    // Any other accept error loses only that socket, and accepting goes on.
    if (!ec) admit(std::move(socket));
    accept_next();
  });
}

void Server::Core::admit(tcp::socket socket) {
  // Small answers go out at once instead of waiting for the page's ACK.
  beast::error_code ignored;
  socket.set_option(tcp::no_delay(true), ignored);
  std::shared_ptr<Session> session;
  std::vector<std::shared_ptr<Session>> dropped;
  {
    std::lock_guard lock(mutex);
    // stopped is read under the same lock that stop sets it under, so no session can be added
    // after stop has collected the list.
    if (stopped) return;
    session = std::make_shared<Session>(std::move(socket), shared_from_this(), next_lane++);
    all.push_back(session);
    waiting.push_back(session);
    // With max_waiting at 4, the fifth connection pushes the first out. Expired entries are popped
    // without a drop.
    while (waiting.size() > options.max_waiting) {
      if (auto oldest = waiting.front().lock()) dropped.push_back(std::move(oldest));
      waiting.pop_front();
    }
  }
  // Drops and the start are posted outside the lock, so no session's strand runs while the mutex
  // is held.
  for (auto& s : dropped) s->post_drop();
  session->start();
}

size_t Server::Core::shed_oldest_waiting(size_t count) {
  std::vector<std::shared_ptr<Session>> oldest;
  {
    std::lock_guard lock(mutex);
    // Only live sessions count towards count, so expired entries are popped in addition to them.
    while (oldest.size() < count && !waiting.empty()) {
      if (auto s = waiting.front().lock()) oldest.push_back(std::move(s));
      waiting.pop_front();
    }
  }
  for (auto& s : oldest) s->post_drop();
  return oldest.size();
}

void Server::Core::mark_welcomed(const Session* session) {
  std::lock_guard lock(mutex);
  // Also clears out expired entries while holding the lock.
  std::erase_if(waiting, [session](const std::weak_ptr<Session>& w) {
    auto s = w.lock();
    return !s || s.get() == session;
  });
  // Only the raw pointer is passed in, so the weak pointer to add to welcomed is found again in
  // all.
  for (auto& w : all) {
    if (auto s = w.lock(); s && s.get() == session) welcomed.push_back(w);
  }
}

// Called from end while the session is still alive; it also drops expired entries from all three
// lists.
void Server::Core::forget(const Session* session) {
  std::lock_guard lock(mutex);
  auto drop = [session](auto& list) {
    std::erase_if(list, [session](const std::weak_ptr<Session>& w) {
      auto s = w.lock();
      return !s || s.get() == session;
    });
  };
  drop(welcomed);
  drop(all);
  drop(waiting);
}

Server::Server(asio::io_context& io, ServerOptions options, RpcHandler& rpc)
    : core_(std::make_shared<Core>(io, std::move(options), rpc)) {}

Server::~Server() { stop(); }

Result<uint16_t> Server::listen() {
  beast::error_code ec;
  // Port 0 lets the system choose one, and the address keeps the server on loopback only.
  tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), 0);
  core_->acceptor.open(endpoint.protocol(), ec);
  if (!ec) core_->acceptor.bind(endpoint, ec);
  if (!ec) core_->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return fail("cannot listen on 127.0.0.1: " + ec.message());
  uint16_t port = core_->acceptor.local_endpoint(ec).port();
  if (ec) return fail("cannot read the listening port: " + ec.message());
  core_->accept_next();
  return port;
}

void Server::push(std::string_view event, const nlohmann::json& fields) {
  // Serialised once and shared by every target.
  auto frame = std::make_shared<const std::string>(event_frame(event, fields));
  std::vector<std::shared_ptr<Session>> targets;
  {
    // The lock is held only long enough to collect live sessions; posting happens after it is
    // released.
    std::lock_guard lock(core_->mutex);
    for (auto& w : core_->welcomed) {
      if (auto s = w.lock()) targets.push_back(std::move(s));
    }
  }
  for (auto& s : targets) s->post_event(frame);
}

void Server::stop() {
  std::vector<std::shared_ptr<Session>> sessions;
  {
    std::lock_guard lock(core_->mutex);
    // Safe to call more than once; a second call returns here.
    if (core_->stopped) return;
    core_->stopped = true;
    for (auto& w : core_->all) {
      if (auto s = w.lock()) sessions.push_back(std::move(s));
    }
  }
  // The acceptor is used only on its strand, so it is closed there. The pending accept then
  // completes with operation_aborted, and its handler does not accept again.
  asio::post(core_->acceptor.get_executor(), [core = core_] {
    beast::error_code ignored;
    core->acceptor.close(ignored);
    core->accept_timer.cancel();
  });
  // Every admitted session is told to shut down, welcomed or not.
  for (auto& s : sessions) s->post_shutdown();
}

}  // namespace qp::sidecar
