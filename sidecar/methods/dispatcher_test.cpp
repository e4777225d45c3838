#include "methods/dispatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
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

TEST_F(DispatcherLanes, OneConnectionsFloodDoesNotQueueAheadOfAnothersRequest) {
  for (int i = 0; i < 50; ++i) add("t" + std::to_string(i), 1, {"INBOX"}, i);
  std::mutex mutex;
  std::vector<std::string> finished;  // guarded by mutex
  std::promise<void> all_done;
  constexpr int kFlood = 400;
  auto note = [&](std::string what) {
    std::lock_guard lock(mutex);
    finished.push_back(std::move(what));
    if (finished.size() == kFlood + 1) all_done.set_value();
  };
  for (int i = 0; i < kFlood; ++i) {
    dispatcher_.handle(1, "threads.list", nlohmann::json::object(), [&](MethodResult) { note("flood"); });
  }
  size_t finished_before = 0;
  {
    // Held while asking, so nothing finishes between the count and the request.
    std::lock_guard lock(mutex);
    finished_before = finished.size();
    dispatcher_.handle(2, "auth.status", nlohmann::json::object(), [&](MethodResult r) {
      note(r.ok() ? "auth.status" : r.error());
    });
  }
  all_done.get_future().wait();
  auto at = std::find(finished.begin(), finished.end(), "auth.status") - finished.begin();
  // Only what the workers had already taken may finish first.
  EXPECT_LT(at - static_cast<std::ptrdiff_t>(finished_before), 6)
      << "auth.status waited behind " << at - finished_before << " requests of the other connection";
}

}  // namespace
}  // namespace qp::sidecar
