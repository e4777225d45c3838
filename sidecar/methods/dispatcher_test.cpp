#include "methods/dispatcher.h"

#include <gtest/gtest.h>

#include <future>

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
  EXPECT_EQ(request("auth.status").error(), "simulated failure of auth.status");
}

TEST_F(DispatcherFaults, RefusesBadParams) {
  for (const auto& params : {nlohmann::json::object(), nlohmann::json{{"method", ""}},
                             nlohmann::json{{"method", "x"}, {"delayMs", -1}},
                             nlohmann::json{{"method", "x"}, {"message", 3}}}) {
    EXPECT_FALSE(request("dev.fail", params).ok()) << params.dump();
  }
}

}  // namespace
}  // namespace qp::sidecar
