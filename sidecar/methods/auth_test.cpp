/*
 * Tests the sign-in methods by calling them through the method table against a store in a
 * temporary directory. Each fixture builds a MethodContext over that store, a NoNotices sink and a
 * fixed clock. SignInFlows also installs a SignIns object whose opener records URLs instead of
 * opening a browser. The tests then act as the browser through dev.consent. Async methods are
 * turned into futures, so a test starts the method, answers the consent step and only then waits
 * for the result.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "accounts/sign_ins.h"
#include "methods/method_table.h"
#include "store/demo_data.h"
#include "testing/no_notices.h"
#include "testing/sidecar_process.h"

namespace qp::sidecar {
namespace {

using testing::NoNotices;

// Each test gets a fresh store. The context's clock always returns 0 ms, and no SignIns object is
// set.
class AuthStatus : public ::testing::Test {
 protected:
  // Runs auth.status synchronously with empty params.
  nlohmann::json status() {
    auto result = method_table().call(ctx_, "auth.status", nlohmann::json::object());
    EXPECT_TRUE(result.ok());
    // On failure this returns a null json instead of dereferencing the error result, so later
    // field checks fail as expectations rather than crash.
    return result.ok() ? *result : nlohmann::json();
  }
  testing::TempDir dir_;
  Store store_{dir_.path() + "/mail.db"};
  NoNotices notices_;
  // ctx_ must be declared after store_ and notices_. Members initialize in declaration order, and
  // the context is built from those two.
  MethodContext ctx_{store_, notices_, [] { return int64_t{0}; }};
};

// With no accounts, every flag is false and the account list is an empty array.
TEST_F(AuthStatus, WithoutAccountsSendsTheOnboardingAnswer) {
  auto s = status();
  EXPECT_TRUE(s["account"].is_null());
  EXPECT_EQ(s["accounts"], nlohmann::json::array());
  EXPECT_EQ(s["canModify"], false);
  EXPECT_EQ(s["canSend"], false);
  EXPECT_EQ(s["configured"], false);
}

TEST_F(AuthStatus, ListsTheDemoAccountsWithTheirSignatures) {
  // The seed takes a time in milliseconds.
  store_.run([](Database& db) { seed_demo_store(db, 1'741'600'800'000); });
  auto s = status();
  EXPECT_EQ(s["account"], "maya.lindqvist@gmail.com");
  EXPECT_EQ(s["canModify"], true);
  EXPECT_EQ(s["canSend"], true);
  // The seeded store yields four accounts in this order: gmail, imap, outlook, icloud.
  ASSERT_EQ(s["accounts"].size(), 4u);
  EXPECT_EQ(s["accounts"][2]["provider"], "outlook");
  EXPECT_EQ(s["accounts"][3]["provider"], "icloud");
  const auto& gmail = s["accounts"][0];
  EXPECT_EQ(gmail["id"], 1);
  EXPECT_EQ(gmail["provider"], "gmail");
  // An account without a display name has no "name" key at all, rather than an empty one.
  EXPECT_FALSE(gmail.contains("name"));
  EXPECT_EQ(gmail["signature"], "<p>Maya</p>");  // the one for all accounts
  const auto& studio = s["accounts"][1];
  EXPECT_EQ(studio["provider"], "imap");
  EXPECT_EQ(studio["name"], "Lindqvist Studio");
  EXPECT_NE(studio["signature"].get<std::string>().find("lindqvist.studio"), std::string::npos);
}

// Clearing can_send on a single account is enough to make the top-level canSend false. canModify
// stays true.
TEST_F(AuthStatus, OneReadOnlyAccountMakesTheSidecarReadOnly) {
  store_.run([](Database& db) {
    seed_demo_store(db, 1'741'600'800'000);
    db.exec("UPDATE accounts SET can_send = 0 WHERE id = 1");
  });
  auto s = status();
  EXPECT_EQ(s["canSend"], false);
  EXPECT_EQ(s["canModify"], true);
  EXPECT_EQ(s["accounts"][0]["canSend"], false);
}

}  // namespace
}  // namespace qp::sidecar

namespace qp::sidecar {
namespace {

using namespace std::chrono_literals;

// The sign-in methods with a consent server whose browser is the test.
class SignInFlows : public ::testing::Test {
 protected:
  // SetUp runs after construction, so the virtual options_ call reaches a subclass override such
  // as ShortBrowserStep's.
  void SetUp() override { ctx_.sign_ins = std::make_shared<SignIns>(options_()); }

  virtual SignInOptions options_() {
    SignInOptions o;
    // The test thread reads opened_ under the same mutex, so each push happens under the lock.
    o.opener = [this](const std::string& url) {
      std::lock_guard lock(mutex_);
      opened_.push_back(url);
      return Status();
    };
    o.mailbox_check = 10ms;
    // The sign-in clock reads the atomic clock_, which starts at one hour. A test moves time
    // forward by storing into it, as the Microsoft ticket test does.
    o.clock = [this] { return std::chrono::steady_clock::time_point(clock_.load()); };
    return o;
  }

  // The promise is held by a shared_ptr so the reply callback can be copied and outlive this call.
  // The future becomes ready only when the method replies.
  std::future<MethodResult> start(const std::string& method, nlohmann::json params = nlohmann::json::object()) {
    auto promise = std::make_shared<std::promise<MethodResult>>();
    method_table().call_async(ctx_, method, params, [promise](MethodResult r) { promise->set_value(std::move(r)); });
    return promise->get_future();
  }
  MethodResult call(const std::string& method, nlohmann::json params = nlohmann::json::object()) {
    return method_table().call(ctx_, method, params);
  }
  // Waits up to 10 s and expects a failure. It returns an empty string on success, so a following
  // text comparison fails instead of reading error() from a good result.
  static std::string error_of(std::future<MethodResult>& f) {
    EXPECT_EQ(f.wait_for(10s), std::future_status::ready);
    auto r = f.get();
    EXPECT_FALSE(r.ok());
    return r.ok() ? std::string() : r.error();
  }
  // Waits for the browser step to be served (it starts on a worker in the engine).
  void consent(nlohmann::json params) { ASSERT_TRUE(call("dev.consent", std::move(params)).ok()); }
  // Dereferences the result without checking ok(), so this assumes auth.status succeeds.
  nlohmann::json accounts() { return (*call("auth.status"))["accounts"]; }
  // Both the secret lookup's result and the optional inside it come back from the store unchanged.
  // A missing key yields nullopt.
  std::optional<std::string> secret(const std::string& key) { return *ctx_.secrets->get(key); }

  testing::TempDir dir_;
  Store store_{dir_.path() + "/mail.db"};
  NoNotices notices_;
  std::atomic<std::chrono::steady_clock::duration> clock_{std::chrono::hours(1)};
  std::mutex mutex_;
  std::vector<std::string> opened_;
  MethodContext ctx_{store_, notices_, [] { return int64_t{1'741'600'800'000}; }};
};

// The order matters. auth.start waits for the browser, googleLink hands out the URL that was also
// passed to the opener, and consent plays the browser's answer. Only then does the started call
// complete.
TEST_F(SignInFlows, GoogleAllowedAddsTheAccountWithItsTokenInTheSecretStore) {
  auto status = *call("auth.status");
  EXPECT_EQ(status["configured"], true);
  EXPECT_EQ(status["secretStore"], "memory");
  auto signing_in = start("auth.start");
  auto link = call("auth.googleLink");
  ASSERT_TRUE(link.ok());
  {
    std::lock_guard lock(mutex_);
    EXPECT_EQ(opened_, std::vector<std::string>{(*link)["url"].get<std::string>()});
  }
  consent({{"provider", "google"}, {"address", "maya@gmail.com"}});
  ASSERT_EQ(signing_in.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(signing_in.get().ok());
  auto list = accounts();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["email"], "maya@gmail.com");
  EXPECT_EQ(list[0]["provider"], "gmail");
  auto token = secret("token:maya@gmail.com");
  ASSERT_TRUE(token);
  EXPECT_EQ(token->size(), 64u);
  // Once the sign-in has ended, no Google link is waiting, so asking for one fails.
  EXPECT_FALSE(call("auth.googleLink").ok()) << "nothing waits any more";
}

// A single googleCancel ends both waiting starts with the same text. A denial adds no account, and
// afterwards dev.consent finds nothing waiting.
TEST_F(SignInFlows, GoogleCancelDenyAndTwoAtOnce) {
  auto first = start("auth.start");
  auto second = start("auth.start");
  EXPECT_TRUE(call("auth.googleCancel").ok());
  EXPECT_EQ(error_of(first), "Google sign-in cancelled.");
  EXPECT_EQ(error_of(second), "Google sign-in cancelled.");

  auto denied = start("auth.start");
  consent({{"allow", false}});
  EXPECT_EQ(error_of(denied), "Google sign-in was denied in the browser.");
  EXPECT_EQ(accounts().size(), 0u);
  EXPECT_EQ(call("dev.consent").error(), "no sign-in is waiting for the browser");
}

TEST_F(SignInFlows, SigningInAnExistingAddressRenewsItsRightsInsteadOfAddingARow) {
  store_.run([](Database& db) {
    seed_demo_store(db, 1'741'600'800'000);
    db.exec("UPDATE accounts SET can_modify = 0, can_send = 0 WHERE id = 1");
  });
  auto before = accounts().size();
  auto signing_in = start("auth.start");
  // The address differs from the seeded one only in letter case. The account count stays the same
  // and both rights come back.
  consent({{"address", "Maya.Lindqvist@gmail.com"}});
  ASSERT_EQ(signing_in.wait_for(10s), std::future_status::ready);
  ASSERT_TRUE(signing_in.get().ok());
  auto status = *call("auth.status");
  EXPECT_EQ(status["accounts"].size(), before);
  EXPECT_EQ(status["canModify"], true);
  EXPECT_EQ(status["canSend"], true);
}

TEST_F(SignInFlows, MicrosoftTicketWorksOnceBeforeItExpires) {
  auto signing_in = start("auth.microsoft");
  consent({{"provider", "microsoft"}, {"address", "maya@outlook.com"}});
  ASSERT_EQ(signing_in.wait_for(10s), std::future_status::ready);
  auto ticket = signing_in.get();
  ASSERT_TRUE(ticket.ok());
  std::string t = (*ticket)["ticket"];

  // A ticket of the right length that the engine never handed out is refused with the same text as
  // a used or expired one.
  auto foreign = start("auth.microsoftFinish", {{"ticket", std::string(t.size(), '0')}});
  EXPECT_EQ(error_of(foreign), "This Microsoft sign-in has expired or was already used. Sign in again.");

  auto finishing = start("auth.microsoftFinish", {{"ticket", t}});
  // The second finish with the same ticket fails while the first one succeeds, so a ticket is
  // accepted once.
  auto again = start("auth.microsoftFinish", {{"ticket", t}});
  EXPECT_EQ(error_of(again), "This Microsoft sign-in has expired or was already used. Sign in again.");
  ASSERT_EQ(finishing.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(finishing.get().ok());
  EXPECT_EQ(accounts()[0]["provider"], "outlook");
  EXPECT_TRUE(secret("token:maya@outlook.com"));

  // A ticket not used within its lifetime is refused.
  auto late = start("auth.microsoft");
  // No address is given here. The test only needs a ticket to age.
  consent({{"provider", "microsoft"}});
  auto late_ticket = late.get();
  ASSERT_TRUE(late_ticket.ok());
  // Moving the clock 11 minutes forward past the ticket's issue makes finishing refuse it.
  clock_ = clock_.load() + std::chrono::minutes(11);
  auto expired = start("auth.microsoftFinish", {{"ticket", (*late_ticket)["ticket"]}});
  EXPECT_EQ(error_of(expired), "This Microsoft sign-in has expired or was already used. Sign in again.");
}

// Shortens the browser step to 100 ms. SetUp's virtual call picks up this override.
class ShortBrowserStep : public SignInFlows {
  SignInOptions options_() override {
    auto o = SignInFlows::options_();
    o.browser_timeout = 100ms;
    return o;
  }
};

// Nothing answers the consent page, so both flows end on their own with their time-out texts.
TEST_F(ShortBrowserStep, AnUnfinishedBrowserStepEndsWithATimeOutText) {
  auto google = start("auth.start");
  auto microsoft = start("auth.microsoft");
  EXPECT_EQ(error_of(google), "Google sign-in timed out before it was finished in the browser. Try again.");
  EXPECT_EQ(error_of(microsoft), "Microsoft sign-in timed out before it was finished in the browser. Try again.");
}

TEST_F(SignInFlows, ICloudTakesOnlyAnAppSpecificPassword) {
  // Among these cases, only lowercase letters in four groups of four joined by hyphens pass.
  // Uppercase, a shorter or longer last group, and no hyphens are all rejected.
  const std::pair<const char*, bool> cases[] = {
      {"abcd-efgh-ijkl-mnop", true}, {"my apple password", false}, {"ABCD-EFGH-IJKL-MNOP", false},
      {"abcd-efgh-ijkl-mno", false}, {"abcd-efgh-ijkl-mnopq", false}, {"abcdefghijklmnopqrs", false},
  };
  for (const auto& [password, ok] : cases) EXPECT_EQ(apple_app_password(password), ok) << password;

  auto wrong = call("auth.icloud", {{"email", "maya@icloud.com"}, {"password", "hunter2"}});
  ASSERT_FALSE(wrong.ok());
  // The error text must not echo the password the user typed.
  EXPECT_EQ(wrong.error().find("hunter2"), std::string::npos);
  EXPECT_EQ(accounts().size(), 0u);
  ASSERT_TRUE(call("auth.icloud", {{"email", "maya@icloud.com"}, {"password", "abcd-efgh-ijkl-mnop"}}).ok());
  EXPECT_EQ(accounts()[0]["provider"], "icloud");
  EXPECT_EQ(secret("password:maya@icloud.com"), "abcd-efgh-ijkl-mnop");

  ASSERT_TRUE(call("auth.icloudPasswordPage").ok());
  std::lock_guard lock(mutex_);
  ASSERT_EQ(opened_.size(), 1u);
  // The password page is opened through the same opener, once, with the apple-app-passwords path.
  EXPECT_NE(opened_[0].find("/page/apple-app-passwords"), std::string::npos);
}

TEST_F(SignInFlows, ImapSettingsAreKnownOrGuessed) {
  // The domain is matched regardless of letter case: "Fastmail.com" still finds the known settings
  // and a note.
  auto known = *call("auth.imapSettings", {{"email", "someone@Fastmail.com"}});
  EXPECT_EQ(known["known"], true);
  EXPECT_EQ(known["imapHost"], "imap.fastmail.com");
  EXPECT_TRUE(known.contains("note"));
  // For an unknown domain, the hosts are guessed by prefixing imap. and smtp., with ports 993 and
  // 587. No note is added.
  auto guessed = *call("auth.imapSettings", {{"email", "me@lindqvist.studio"}});
  EXPECT_EQ(guessed, (nlohmann::json{{"known", false}, {"imapHost", "imap.lindqvist.studio"}, {"imapPort", 993},
                                     {"smtpHost", "smtp.lindqvist.studio"}, {"smtpPort", 587}}));
}

TEST_F(SignInFlows, ImapConnectChecksTheServersAndKeepsThePasswordAsTyped) {
  nlohmann::json request = {{"known", false}, {"imapHost", "imap.example.org"}, {"imapPort", 993},
                            {"smtpHost", "smtp.example.org"}, {"smtpPort", 587},
                            {"email", "me@example.org"}, {"password", " pass word "}};
  // Each entry changes one field of an otherwise valid request and names the exact refusal text
  // expected.
  const std::pair<nlohmann::json, std::string> refused[] = {
      {{{"imapPort", 995}}, "imap.example.org doesn't answer IMAP on port 995. Most servers use 993."},
      {{{"smtpPort", 0}}, "smtp.example.org doesn't answer SMTP on port 0. Most servers use 465 or 587."},
      {{{"imapHost", "imap.nowhere.invalid"}}, "Couldn't reach imap.nowhere.invalid. Check the incoming server's name."},
      {{{"smtpHost", "smtp example"}}, "\"smtp example\" is not a server name. Check the outgoing server."},
      {{{"password", ""}}, "Enter the password."},
      {{{"email", "me@example"}}, "Enter a full email address."},
  };
  for (const auto& [change, text] : refused) {
    // Each case starts from a copy of the request, so changes never pile up across cases.
    auto r = request;
    r.update(change);
    auto answer = call("auth.imap", r);
    ASSERT_FALSE(answer.ok()) << change;
    EXPECT_EQ(answer.error(), text);
  }
  EXPECT_EQ(accounts().size(), 0u);
  // With a separate login name set, the request succeeds. The stored server row keeps that name
  // and the IMAP port.
  request["user"] = "me";
  ASSERT_TRUE(call("auth.imap", request).ok());
  // The password is stored with its leading and trailing spaces.
  EXPECT_EQ(secret("password:me@example.org"), " pass word ");
  auto user = store_.run([](Database& db) {
    auto s = db.prepare("SELECT user, imap_port FROM account_servers");
    return s.step() ? s.text(0) + ":" + std::to_string(s.int64(1)) : std::string();
  });
  EXPECT_EQ(user, "me:993");
}

// The first full fetch after adding the account brings its three messages, and all of them land in
// the inbox. A second fetch brings nothing new.
TEST_F(SignInFlows, ANewAccountsFirstMailComesWithTheNextFullFetch) {
  ASSERT_TRUE(call("auth.icloud", {{"email", "maya@icloud.com"}, {"password", "abcd-efgh-ijkl-mnop"}}).ok());
  auto first = call("sync.run");
  ASSERT_TRUE(first.ok());
  EXPECT_EQ((*first)["synced"], 3);
  EXPECT_EQ((*call("sync.run"))["synced"], 0);
  auto inbox = store_.run([](Database& db) {
    return db.query_int("SELECT count(*) FROM threads t JOIN thread_labels l ON l.thread_id = t.id"
                        " WHERE l.label_id = 'INBOX'");
  });
  EXPECT_EQ(inbox, 3);
}

// Builds its own context without a fixture. It switches off google_configured and gives a no-op
// opener.
TEST(SignInOff, WithoutGoogleTheStatusSaysSoAndSignInRefuses) {
  testing::TempDir dir;
  Store store(dir.path() + "/mail.db");
  NoNotices notices;
  MethodContext ctx{store, notices, [] { return int64_t{0}; }};
  SignInOptions o;
  o.google_configured = false;
  o.opener = [](const std::string&) { return Status(); };
  ctx.sign_ins = std::make_shared<SignIns>(o);
  EXPECT_EQ((*method_table().call(ctx, "auth.status", nlohmann::json::object()))["configured"], false);
  // auth.start fails at once with the not-set-up text instead of waiting for a browser.
  auto refused = method_table().call(ctx, "auth.start", nlohmann::json::object());
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Google sign-in is not set up in this build of Quillpost.");
}

}  // namespace
}  // namespace qp::sidecar
