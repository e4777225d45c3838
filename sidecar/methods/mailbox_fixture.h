// Test fixture of the mailbox methods: the two demo accounts with their
// folders, no mail, and threads added one by one with the labels a test needs.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "accounts/sign_ins.h"
#include "methods/method_table.h"
#include "store/demo_data.h"
#include "store/mail_writer.h"
#include "testing/sidecar_process.h"

namespace qp::sidecar::testing {

// Records each pushed event with its fields, in order, so a test can check what a method
// announced.
struct RecordedNotices : Notices {
  std::vector<std::pair<std::string, nlohmann::json>> pushed;
  void push(std::string_view event, const nlohmann::json& fields) override {
    pushed.emplace_back(std::string(event), fields);
  }
};

// Each test gets a fresh temporary directory and store. The constructor seeds the demo accounts
// inside one transaction, and now_ fixes the time the methods see.
class MailboxFixture : public ::testing::Test {
 protected:
  // The time is in milliseconds, the same unit as date_ms and now_.
  static constexpr int64_t kNow = 1'741'600'800'000;
  static constexpr int64_t kMinute = 60'000;

  MailboxFixture() {
    store_.run([](Database& db) {
      Transaction tx(db);
      ensure_demo_accounts(db, kNow);
      tx.commit();
    });
  }

  // A thread of `account` dated `minutes_ago`, in the given labels.
  std::string add(const std::string& id, int64_t account, std::vector<std::string> labels, int64_t minutes_ago,
                  bool unread = false, bool attachment = false) {
    // Builds a thread with one message whose ids, subject and text derive from id; add("w1", ...)
    // gives message w1-m with Message-ID <w1@test>. The date is kNow minus minutes_ago minutes, so
    // minutes_ago 2 gives kNow − 120000.
    NewThread t;
    t.id = id;
    t.account_id = account;
    t.label_ids = std::move(labels);
    NewMessage m;
    m.id = id + "-m";
    m.rfc_message_id = "<" + id + "@test>";
    m.subject = "Subject " + id;
    m.from = {"Ann Example", "ann@example.com"};
    m.to = {{"", "me@example.com"}};
    m.date_ms = kNow - minutes_ago * kMinute;
    m.text = "Text of " + id;
    m.unread = unread;
    if (attachment) m.attachments.push_back({id + "-a", "report.pdf", "application/pdf", std::nullopt, false, {1}});
    t.messages.push_back(std::move(m));
    // MailWriter writes the whole thread inside store.run.
    store_.run([&](Database& db) { MailWriter(db).add_thread(t); });
    return id;
  }

  // Calls through the shared method table with this fixture's context. params defaults to an empty
  // object.
  MethodResult call(const std::string& method, const nlohmann::json& params = nlohmann::json::object()) {
    return method_table().call(ctx_, method, params);
  }

  // Turns a failed call into a test failure that shows the error, then returns null json so the
  // test can carry on.
  nlohmann::json ok(const std::string& method, const nlohmann::json& params = nlohmann::json::object()) {
    auto result = call(method, params);
    EXPECT_TRUE(result.ok()) << method << ": " << (result.ok() ? "" : result.error());
    return result.ok() ? *result : nlohmann::json();
  }

  // Connects a drive as its owner allowing access on the consent page would.
  MethodResult connect_drive(const std::string& cloud, const std::string& address) {
    // On first use, creates the sign-ins with an opener that returns an empty Status for any
    // address.
    if (!ctx_.sign_ins) {
      SignInOptions options;
      options.opener = [](const std::string&) { return Status(); };
      ctx_.sign_ins = std::make_shared<SignIns>(options);
    }
    // Starts the connection asynchronously. Its answer arrives through the promise only once
    // consent is given, so the consent call has to come after call_async and before the wait.
    auto promise = std::make_shared<std::promise<MethodResult>>();
    method_table().call_async(ctx_, "files.connectStorage", {{"cloud", cloud}},
                              [promise](MethodResult r) { promise->set_value(std::move(r)); });
    auto answer = promise->get_future();
    // A cloud of drive maps to google consent, and any other cloud maps to microsoft.
    auto consent = call("dev.consent", {{"provider", cloud == "drive" ? "google" : "microsoft"}, {"address", address}});
    if (!consent.ok()) return consent;
    // Waits at most 30 seconds, then fails with "no answer" instead of hanging the test.
    if (answer.wait_for(std::chrono::seconds(30)) != std::future_status::ready) return fail("no answer");
    return answer.get();
  }

  static std::vector<std::string> ids(const nlohmann::json& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r["id"]);
    return out;
  }

  // Members are built in declaration order. dir_ exists before store_ opens mail.db inside it, and
  // ctx_ refers to store_, notices_ and now_, which are all declared above it.
  TempDir dir_;
  Store store_{dir_.path() + "/mail.db"};
  RecordedNotices notices_;
  int64_t now_ = kNow;
  // The clock lambda reads now_ on every call, so a test can move time by changing now_.
  MethodContext ctx_{store_, notices_, [this] { return now_; }};
};

}  // namespace qp::sidecar::testing
