/*
 * Exercises Server over real loopback connections using the WsClient and IdleSocket test clients.
 * A fixture runs the io_context on two threads, and a fake handler answers on its own pool of
 * eight threads, so answers arrive from other threads and out of order. The tests cover the hello
 * gate, pings, malformed frames, answer matching by id, reading pauses, frame size and nesting
 * limits, origins, notices, stop, and the shedding of idle or non-reading peers.
 */
#include "protocol/server.h"

#include <sodium.h>

#include <atomic>
#include <set>
#include <thread>

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <gtest/gtest.h>

#include "testing/ws_client.h"

namespace qp::sidecar {
namespace {

using testing::WsClient;
using namespace std::chrono_literals;

// Methods for exercising the connection: "echo" answers its params after a
// random short delay (so answers come back out of order), "slow" after 800 ms,
// "big" with a text of `n` bytes.
class FakeHandler : public RpcHandler {
 public:
  std::atomic<int> handled{0};

  // handled is counted on the network thread when a request is dispatched, before the pool runs
  // it.
  void handle(Lane, std::string method, nlohmann::json params, Done done) override {
    ++handled;
    boost::asio::post(pool_, [method = std::move(method), params = std::move(params), done = std::move(done)] {
      if (method == "big") {
        done(nlohmann::json(std::string(params.value("n", size_t{0}), 'b')));
      } else if (method == "echo") {
        // randombytes_uniform relies on the sodium_init call in start.
        std::this_thread::sleep_for(std::chrono::microseconds(randombytes_uniform(2000)));
        done(params);
      } else if (method == "slow") {
        std::this_thread::sleep_for(800ms);
        done(nlohmann::json("slow done"));
      } else {
        done(fail("unknown method: " + method));
      }
    });
  }
  // Waits for queued jobs, so no done call runs after the handler has gone.
  ~FakeHandler() override { pool_.join(); }

 private:
  boost::asio::thread_pool pool_{8};
};

class SidecarServer : public ::testing::Test {
 protected:
  // The token and welcome are always overwritten, so tests pass only the limits they change.
  void start(ServerOptions options = {}) {
    ASSERT_GE(sodium_init(), 0);
    options.token = "the-token";
    options.welcome = {{"version", "test"}};
    server_ = std::make_unique<Server>(io_, options, handler_);
    auto port = server_->listen();
    ASSERT_TRUE(port.ok());
    port_ = *port;
    // Two threads run the io_context, so each session's strand really does keep its handlers
    // apart.
    for (int i = 0; i < 2; ++i) threads_.emplace_back([this] { io_.run(); });
  }

  // stop closes the connections, and releasing the work guard and stopping io_ lets both run calls
  // return before the join.
  void TearDown() override {
    if (server_) server_->stop();
    work_.reset();
    io_.stop();
    for (auto& t : threads_) t.join();
  }

  std::unique_ptr<WsClient> welcomed_client() {
    auto client = WsClient::connect(port_);
    EXPECT_TRUE(client);
    EXPECT_TRUE(client && client->hello("the-token"));
    return client;
  }

  boost::asio::io_context io_;
  // Keeps io_.run from returning while there is no work pending.
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_ = boost::asio::make_work_guard(io_);
  FakeHandler handler_;
  std::unique_ptr<Server> server_;
  std::vector<std::thread> threads_;
  uint16_t port_ = 0;
};

TEST_F(SidecarServer, WelcomesARightHello) {
  start();
  auto client = WsClient::connect(port_);
  ASSERT_TRUE(client);
  auto welcome = client->hello("the-token");
  ASSERT_TRUE(welcome);
  EXPECT_EQ((*welcome)["version"], "test");
}

// Each first frame, even a valid ping or rpc, must produce nothing but a close with policy_error.
TEST_F(SidecarServer, ClosesOnAnythingButARightHelloFirst) {
  start();
  const std::string first_frames[] = {
      R"({"type":"hello","token":"wrong"})",
      R"({"type":"hello","token":"the-token-plus"})",
      R"({"type":"hello"})",
      R"({"type":"rpc","id":1,"method":"echo","params":{}})",
      R"({"type":"ping","t":1})",
      "not json",
  };
  for (const auto& frame : first_frames) {
    auto client = WsClient::connect(port_);
    ASSERT_TRUE(client);
    client->send(frame);
    // Nothing but the close: no welcome, no answer, no pong.
    EXPECT_FALSE(client->receive_text(3s)) << frame;
    EXPECT_TRUE(client->closed()) << frame;
    EXPECT_EQ(client->close_reason().code, boost::beast::websocket::close_code::policy_error) << frame;
  }
  auto binary = WsClient::connect(port_);
  // Even the right hello is refused when it is sent as a binary message.
  binary->send_binary(R"({"type":"hello","token":"the-token"})");
  EXPECT_FALSE(binary->receive_text(3s));
}

TEST_F(SidecarServer, ClosesAConnectionThatNeverSaysHello) {
  ServerOptions options;
  options.hello_timeout = 200ms;
  start(options);
  auto client = WsClient::connect(port_);
  ASSERT_TRUE(client);
  EXPECT_TRUE(client->wait_closed(3s));
}

TEST_F(SidecarServer, PongEchoesTheTimeOfThePing) {
  start();
  auto client = welcomed_client();
  client->send(R"({"type":"ping","t":51234.875})");
  EXPECT_EQ(*client->receive(), (nlohmann::json{{"type", "pong"}, {"t", 51234.875}}));
  client->send(R"({"type":"ping"})");
  EXPECT_EQ(*client->receive(), (nlohmann::json{{"type", "pong"}}));
}

// An rpc with no readable id is answered with a null id, while one with an id keeps it. A second
// hello gets an error instead of a close, and the connection still answers a ping afterwards.
TEST_F(SidecarServer, MalformedFramesGetAnErrorAndTheConnectionStays) {
  start();
  auto client = welcomed_client();
  const std::pair<std::string, nlohmann::json> frames[] = {
      {"not json", nullptr},
      {"[1,2,3]", nullptr},
      {R"({"no":"type"})", nullptr},
      {R"({"type":"rpc","method":"echo"})", nullptr},
      {R"({"type":"rpc","id":41})", 41},
      {R"({"type":"rpc","id":42,"method":"echo","params":"x"})", 42},
      {R"({"type":"hello","token":"the-token"})", nullptr},
  };
  for (const auto& [text, id] : frames) {
    client->send(text);
    auto answer = client->receive();
    ASSERT_TRUE(answer) << text;
    EXPECT_EQ((*answer)["type"], "rpc-error") << text;
    EXPECT_EQ((*answer)["id"], id) << text;
    EXPECT_TRUE((*answer)["error"]["message"].is_string()) << text;
  }
  client->send_binary("\x01\x02");
  EXPECT_EQ((*client->receive())["type"], "rpc-error");
  client->send(R"({"type":"ping","t":1})");
  EXPECT_EQ((*client->receive())["type"], "pong");
}

// A thousand requests sent at once go well beyond the default 64 in flight, so reading pauses and
// resumes many times. The random delays in "echo" make answers overtake one another, and the test
// requires that they do.
TEST_F(SidecarServer, AnswersEveryRequestOfAThousandInFlightByItsId) {
  start();
  auto client = welcomed_client();
  for (int id = 1; id <= 1000; ++id) {
    client->send(nlohmann::json{{"type", "rpc"}, {"id", id}, {"method", "echo"}, {"params", {{"n", id}}}});
  }
  std::set<int> seen;
  bool in_order = true;
  for (int i = 0; i < 1000; ++i) {
    auto answer = client->receive(10s);
    ASSERT_TRUE(answer) << "after " << i << " answers";
    ASSERT_EQ((*answer)["type"], "rpc-result");
    int id = (*answer)["id"];
    EXPECT_EQ((*answer)["result"]["n"], id);
    in_order = in_order && id == i + 1;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 1000u);
  EXPECT_EQ(*seen.begin(), 1);
  EXPECT_EQ(*seen.rbegin(), 1000);
  EXPECT_FALSE(in_order) << "answers were expected to overtake each other";
}

// With only 3 in flight, 20 requests force reading to pause and resume several times; every one of
// them must still be answered.
TEST_F(SidecarServer, ReadingPausesAtTheInFlightLimitAndResumes) {
  ServerOptions options;
  options.max_in_flight = 3;
  start(options);
  auto client = welcomed_client();
  for (int id = 1; id <= 20; ++id) client->send(nlohmann::json{{"type", "rpc"}, {"id", id}, {"method", "echo"}});
  std::set<int> seen;
  for (int i = 0; i < 20; ++i) {
    auto answer = client->receive();
    ASSERT_TRUE(answer);
    seen.insert((*answer)["id"].get<int>());
  }
  EXPECT_EQ(seen.size(), 20u);
}

// "slow" holds a pool thread for 800 ms, while the ping is answered on the strand, so the pong
// comes back first.
TEST_F(SidecarServer, ASlowRequestDoesNotHoldUpAPong) {
  start();
  auto client = welcomed_client();
  client->send(R"({"type":"rpc","id":1,"method":"slow"})");
  client->send(R"({"type":"ping","t":5})");
  EXPECT_EQ((*client->receive())["type"], "pong");
  auto answer = client->receive();
  EXPECT_EQ((*answer)["type"], "rpc-result");
  EXPECT_EQ((*answer)["result"], "slow done");
}

TEST_F(SidecarServer, ErrorsOfAMethodReachTheCallerAsRpcError) {
  start();
  auto client = welcomed_client();
  client->send(R"({"type":"rpc","id":9,"method":"x"})");
  EXPECT_EQ(*client->receive(), (nlohmann::json{{"type", "rpc-error"}, {"id", 9},
                                                {"error", {{"message", "unknown method: x"}}}}));
}

// A message of over 2000 bytes against a limit of 1024 fails the read and closes that connection
// only.
TEST_F(SidecarServer, ClosesOnAFrameAboveTheSizeLimit) {
  ServerOptions options;
  options.max_frame_bytes = 1024;
  start(options);
  auto client = welcomed_client();
  client->send(R"({"type":"rpc","id":1,"method":"echo","params":{"s":")" + std::string(2000, 'x') + "\"}}");
  EXPECT_TRUE(client->wait_closed(3s));
  EXPECT_TRUE(WsClient::connect(port_)) << "the server goes on after closing one connection";
}

// About 36,000,000 bytes stays below the default 48 MiB limit of 50,331,648 bytes.
TEST_F(SidecarServer, TakesTheFrameOfAMessageWithA25MiBAttachment) {
  start();
  auto client = welcomed_client();
  // 25 MiB in Base64 is about 35 MB, and the message comes around it.
  client->send(R"({"type":"rpc","id":1,"method":"big","params":{"n":2,"s":")" + std::string(36'000'000, 'x') + "\"}}");
  auto answer = client->receive(60s);
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, (nlohmann::json{{"type", "rpc-result"}, {"id", 1}, {"result", "bb"}}));
}

// Both deep frames get rpc-error answers, the rpc keeping its id 5, and the later pong shows the
// connection stayed open.
TEST_F(SidecarServer, DeeplyNestedFramesAreRefusedNotFollowedDown) {
  start();
  auto client = welcomed_client();
  const std::string open(1'000'000, '['), close(1'000'000, ']');
  client->send(R"({"type":"ping","t":)" + open + close + "}");
  auto pong_answer = client->receive(10s);
  ASSERT_TRUE(pong_answer);
  EXPECT_EQ((*pong_answer)["type"], "rpc-error");
  client->send(R"({"type":"rpc","id":5,"method":"echo","params":{"a":)" + open + close + "}}");
  auto rpc_answer = client->receive(10s);
  ASSERT_TRUE(rpc_answer);
  EXPECT_EQ((*rpc_answer)["type"], "rpc-error");
  EXPECT_EQ((*rpc_answer)["id"], 5);
  client->send(R"({"type":"ping","t":1})");
  EXPECT_EQ((*client->receive())["type"], "pong");
}

// 101 means the upgrade was accepted and 403 is the refuse path for a bad origin; the last connect
// fails because its origin is refused.
TEST_F(SidecarServer, RefusesUpgradesFromOtherOrigins) {
  start();
  EXPECT_EQ(testing::upgrade_status(port_, std::nullopt), 101);
  EXPECT_EQ(testing::upgrade_status(port_, "quillpost://localhost"), 101);
  EXPECT_EQ(testing::upgrade_status(port_, "http://localhost:5173"), 101);
  EXPECT_EQ(testing::upgrade_status(port_, "https://evil.example"), 403);
  EXPECT_EQ(testing::upgrade_status(port_, "null"), 403);
  EXPECT_FALSE(WsClient::connect(port_, "http://127.0.0.1.evil.example:5173"));
}

// The stranger had not said hello when the notice went out, so after its welcome the first frame
// it receives is the pong, not the notice.
TEST_F(SidecarServer, NoticesReachEveryWelcomedConnection) {
  start();
  auto first = welcomed_client();
  auto second = welcomed_client();
  auto stranger = WsClient::connect(port_);
  server_->push("mail", {{"count", 2}, {"from", "Ben"}});
  nlohmann::json expected = {{"type", "event"}, {"event", "mail"}, {"count", 2}, {"from", "Ben"}};
  EXPECT_EQ(*first->receive(), expected);
  EXPECT_EQ(*second->receive(), expected);
  // A connection that had not said hello when the notice went out never gets it.
  auto welcome = stranger->hello("the-token");
  ASSERT_TRUE(welcome);
  stranger->send(R"({"type":"ping","t":1})");
  EXPECT_EQ((*stranger->receive())["type"], "pong");
}

TEST_F(SidecarServer, StopClosesConnectionsAsGoingAway) {
  start();
  auto client = welcomed_client();
  server_->stop();
  EXPECT_TRUE(client->wait_closed(3s));
  EXPECT_EQ(client->close_reason().code, boost::beast::websocket::close_code::going_away);
}

// The idle socket never sends an upgrade request, so the 200 ms upgrade_timeout ends the read and
// closes it.
TEST_F(SidecarServer, ClosesAConnectionThatNeverUpgrades) {
  ServerOptions options;
  options.upgrade_timeout = 200ms;
  start(options);
  auto idle = testing::IdleSocket::connect(port_);
  ASSERT_TRUE(idle);
  EXPECT_TRUE(idle->wait_closed(10s));
}

// With max_waiting at 4, twelve idle sockets cause eight drops, idle 0 to 7. The page's connection
// then drops idle 8. Once the page is welcomed it leaves the waiting list, so twelve more sockets
// drop idle 9 to 11 and the first eight newcomers, but never the page.
TEST_F(SidecarServer, IdleSocketsBeyondTheCapMakeWayAndThePageStillGetsIn) {
  ServerOptions options;
  options.max_waiting = 4;
  start(options);
  std::vector<std::unique_ptr<testing::IdleSocket>> idle;
  for (int i = 0; i < 12; ++i) {
    idle.push_back(testing::IdleSocket::connect(port_));
    ASSERT_TRUE(idle.back());
  }
  auto page = welcomed_client();
  ASSERT_TRUE(page);
  page->send(R"({"type":"ping","t":1})");
  EXPECT_EQ((*page->receive())["type"], "pong");
  // The oldest went first: the first eight are closed long before their
  // upgrade time would have run out.
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(idle[i]->wait_closed(4s)) << "idle socket " << i;
  // A welcomed connection is never shed for newcomers.
  std::vector<std::unique_ptr<testing::IdleSocket>> more;
  for (int i = 0; i < 12; ++i) more.push_back(testing::IdleSocket::connect(port_));
  EXPECT_TRUE(more.front()->wait_closed(4s));
  page->send(R"({"type":"ping","t":2})");
  EXPECT_EQ((*page->receive())["type"], "pong");
}

// Bounds small enough for a few answers of the "big" method to reach them.
ServerOptions tight_flow(std::chrono::milliseconds stall) {
  // Reading pauses above 64 KiB queued, and a queue above 2 MiB (2,097,152 bytes) for the stall
  // time closes the connection.
  ServerOptions options;
  options.max_in_flight = 4;
  options.pause_bytes = 64 * 1024;
  options.max_queued_bytes = 2u << 20;
  options.stall_timeout = stall;
  options.close_timeout = 300ms;
  return options;
}

// Each answer is about 1 MiB (1,048,576 bytes), and four in flight can queue over 2 MiB. Once that
// peer stops reading, the stall timer closes it after 300 ms, and the pauses mean that fewer than
// all 60 requests are ever handled.
TEST_F(SidecarServer, AClientThatStopsReadingIsNoLongerServedAndIsClosed) {
  start(tight_flow(300ms));
  auto stuck = WsClient::connect(port_, std::nullopt, 4096);
  ASSERT_TRUE(stuck && stuck->hello("the-token"));
  constexpr int kRequests = 60;
  for (int id = 1; id <= kRequests; ++id) {
    stuck->send(nlohmann::json{{"type", "rpc"}, {"id", id}, {"method", "big"}, {"params", {{"n", 1 << 20}}}});
  }
  // Another connection is served all the while.
  auto other = welcomed_client();
  for (int id = 1; id <= 20; ++id) {
    other->send(nlohmann::json{{"type", "rpc"}, {"id", id}, {"method", "echo"}, {"params", {{"n", id}}}});
    auto answer = other->receive(10s);
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["type"], "rpc-result");
  }
  EXPECT_TRUE(stuck->wait_dropped_unread(20s)) << "the non-reading connection was kept open";
  // Requests stopped being read once its answers piled up, not after all of them.
  EXPECT_LT(handler_.handled.load(), kRequests);
  int answers = 0;
  while (stuck->receive(5s)) ++answers;
  EXPECT_LT(answers, kRequests);
}

// Four answers of 400 KiB come to 1,638,400 bytes, under the 2 MiB bound, so the stall timer never
// arms. Reading still pauses above 64 KiB queued and resumes as the client reads.
TEST_F(SidecarServer, ASlowButSteadyReaderGetsEveryAnswer) {
  start(tight_flow(2s));
  auto client = WsClient::connect(port_, std::nullopt, 4096);
  ASSERT_TRUE(client && client->hello("the-token"));
  // Reading pauses again and again, and always resumes; four answers in
  // flight stay under the bound, so no amount of load gets this closed.
  constexpr int kRequests = 30;
  for (int id = 1; id <= kRequests; ++id) {
    client->send(nlohmann::json{{"type", "rpc"}, {"id", id}, {"method", "big"}, {"params", {{"n", 400 * 1024}}}});
  }
  std::set<int> seen;
  for (int i = 0; i < kRequests; ++i) {
    auto answer = client->receive(10s);
    ASSERT_TRUE(answer) << "after " << i << " answers";
    seen.insert((*answer)["id"].get<int>());
  }
  EXPECT_EQ(seen.size(), size_t{kRequests});
}

}  // namespace
}  // namespace qp::sidecar
