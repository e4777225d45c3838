#include "methods/dispatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

#include <boost/asio/thread_pool.hpp>

#include "methods/mailbox_fixture.h"

namespace qp::sidecar {
namespace {

class DispatcherFaults : public testing::MailboxFixture {
 protected:
  MethodResult request(const std::string& method, nlohmann::json params = nlohmann::json::object()) {
    std::promise<MethodResult> answer;
    dispatcher_.handle(1, method, std::move(params), [&](MethodResult r) { answer.set_value(std::move(r)); });
    return answer.get_future().get();
  }

  boost::asio::thread_pool pool_{2};
  Dispatcher dispatcher_{method_table(), ctx_, pool_};
};

TEST_F(DispatcherFaults, AnArmedFailureHitsOnlyTheNextCallOfThatMethod) {
  ASSERT_TRUE(request("dev.fail", {{"method", "auth.status"}, {"message", "engine on fire"}}).ok());
  EXPECT_TRUE(request("threads.list").ok());
  auto failed = request("auth.status");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "engine on fire");
  EXPECT_TRUE(request("auth.status").ok());
}

TEST_F(DispatcherFaults, ALateAnswerStillAnswersAndAFailureWithoutTextNamesTheMethod) {
  ASSERT_TRUE(request("dev.fail", {{"method", "auth.status"}, {"delayMs", 30}}).ok());
  EXPECT_TRUE(request("auth.status").ok());
  ASSERT_TRUE(request("dev.fail", {{"method", "auth.status"}, {"delayMs", 30}, {"message", "late and wrong"}}).ok());
  EXPECT_EQ(request("auth.status").error(), "late and wrong");
  ASSERT_TRUE(request("dev.fail", {{"method", "auth.status"}}).ok());
  EXPECT_EQ(request("auth.status").error(), R"(simulated failure of "auth.status")");
}

TEST_F(DispatcherFaults, RefusesBadParams) {
  for (const auto& params : {nlohmann::json::object(), nlohmann::json{{"method", ""}},
                             nlohmann::json{{"method", "x"}, {"delayMs", -1}},
                             nlohmann::json{{"method", "x"}, {"message", 3}}}) {
    EXPECT_FALSE(request("dev.fail", params).ok()) << params.dump();
  }
}

using DispatcherLanes = DispatcherFaults;

// Methods whose work the test lets through one at a time, so the order in
// which the workers take the lanes' requests does not hang on how busy the
// machine is.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  int permits = 0;        // holds that may finish
  int holds_started = 0;
  int holds_finished = 0;
  bool quick_done = false;

  // Waits (bounded) until `ready` holds; false when it never did.
  template <typename F>
  bool wait(std::unique_lock<std::mutex>& lock, F ready) {
    return changed.wait_for(lock, std::chrono::seconds(60), ready);
  }
};
Gate* gate = nullptr;

MethodResult hold(MethodContext&, const nlohmann::json&) {
  std::unique_lock lock(gate->mutex);
  ++gate->holds_started;
  gate->changed.notify_all();
  gate->changed.wait(lock, [] { return gate->permits > 0; });
  --gate->permits;
  ++gate->holds_finished;
  gate->changed.notify_all();
  return nlohmann::json(nullptr);
}

MethodResult quick(MethodContext&, const nlohmann::json&) {
  std::lock_guard lock(gate->mutex);
  gate->quick_done = true;
  gate->changed.notify_all();
  return nlohmann::json(nullptr);
}

TEST_F(DispatcherLanes, OneConnectionsFloodDoesNotQueueAheadOfAnothersRequest) {
  Gate g;
  gate = &g;
  MethodTable table;
  table.add("test.hold", hold);
  table.add("test.quick", quick);
  boost::asio::thread_pool pool{2};
  Dispatcher dispatcher{table, ctx_, pool};
  // Whatever happens below, every hold may finish before the pool is joined.
  struct ReleaseAll {
    Gate& g;
    ~ReleaseAll() {
      std::lock_guard lock(g.mutex);
      g.permits = 1 << 20;
      g.changed.notify_all();
    }
  } release_all{g};
  constexpr int kFlood = 50;
  for (int i = 0; i < kFlood; ++i) dispatcher.handle(1, "test.hold", nlohmann::json::object(), [](MethodResult) {});

  std::unique_lock lock(g.mutex);
  // The flood holds both workers before the other connection asks.
  ASSERT_TRUE(g.wait(lock, [&] { return g.holds_started == 2; }));
  lock.unlock();
  dispatcher.handle(2, "test.quick", nlohmann::json::object(), [](MethodResult) {});
  lock.lock();

  // One flood request at a time may finish; after each, the freed worker
  // takes either the other connection's request or the flood's next one.
  int let_through = 0;
  while (!g.quick_done && let_through < kFlood) {
    ++g.permits;
    ++let_through;
    g.changed.notify_all();
    ASSERT_TRUE(g.wait(lock, [&] { return g.holds_finished == let_through; }));
    ASSERT_TRUE(g.wait(lock, [&] { return g.quick_done || g.holds_started == let_through + 2; }));
  }
  EXPECT_TRUE(g.quick_done);
  // Only as many of the flood as one connection may run at once come first.
  EXPECT_LE(let_through, 2) << "the other connection's request waited behind " << let_through
                            << " requests of the flood";

}

}  // namespace
}  // namespace qp::sidecar
