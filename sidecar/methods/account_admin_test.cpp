/*
 * Tests the account keeping methods by calling them through the method table and reading the
 * effects back. Name folding is checked directly, with no store. Rename and removal are checked
 * against auth.status, row counts and the secret store. Drives are listed, renewed and
 * disconnected, one drive outlives the mail account of its address, and a refused consent connects
 * nothing. The fixture's helpers turn the store and the secret store into plain values the
 * assertions compare.
 */
#include <gtest/gtest.h>

#include "accounts/accounts.h"
#include "methods/account_admin.h"
#include "methods/mailbox_fixture.h"

namespace qp::sidecar {
namespace {

class AccountAdmin : public testing::MailboxFixture {
 protected:
  // Looks the account up in auth.status and gives "" when no account has that id; the tests assert
  // it is non-empty before using it.
  std::string email_of(int64_t id) {
    auto status = ok("auth.status");
    for (const auto& a : status["accounts"]) {
      if (a["id"] == id) return a["email"];
    }
    return "";
  }
  // Gives -1 when the query yields no integer, so a failed query can never pass for a count of 0.
  int64_t count(const std::string& sql) {
    return store_.run([&](Database& db) { return db.query_int(sql).value_or(-1); });
  }
  std::optional<std::string> secret(const std::string& key) { return *ctx_.secrets->get(key); }
};

TEST(AccountNames, AreFoldedTrimmedAndCapped) {
  struct Case {
    std::string typed, kept;
  } cases[] = {
      {"  Work   mail \t box  ", "Work mail box"},
      {"", ""},
      {" \n ", ""},
      {std::string(45, 'a'), std::string(40, 'a')},
      // The cap counts characters and lands on a space that then goes.
      {std::string(39, 'a') + " b", std::string(39, 'a')},
      {std::string(39, 'a') + "é", std::string(39, 'a') + "é"},
      {std::string(40, 'a') + "é", std::string(40, 'a')},
  };
  // A two-byte "é" adds one character, not two, because continuation bytes are skipped. With 39
  // "a"s it is the 40th character and stays; with 40 "a"s its lead byte would be the 41st, so the
  // cut falls before it and no half character is kept.
  for (const auto& c : cases) EXPECT_EQ(folded_account_name(c.typed), c.kept) << c.typed;
}

// An unknown id (99) matches no row, so changes() is 0 and the rename fails; a call without "name"
// fails in the parameter check before the store is touched.
TEST_F(AccountAdmin, RenameFoldsAndAnEmptyNameClearsIt) {
  ok("accounts.rename", {{"accountId", 1}, {"name", "  My   work "}});
  EXPECT_EQ(ok("auth.status")["accounts"][0]["name"], "My work");
  ok("accounts.rename", {{"accountId", 1}, {"name", ""}});
  EXPECT_FALSE(ok("auth.status")["accounts"][0].contains("name"));
  EXPECT_EQ(call("accounts.rename", {{"accountId", 99}, {"name", "x"}}).error(), "This account is no longer connected.");
  EXPECT_FALSE(call("accounts.rename", {{"accountId", 1}}).ok());
}

// Only the removed account's threads and messages go with its row, and only its password and token
// are erased; the other account's token is untouched. A second removal finds no email and fails.
TEST_F(AccountAdmin, RemovingAnAccountLeavesTheOtherAndForgetsItsSecrets) {
  add("t1", 1, {"INBOX"}, 5);
  add("t2", 2, {"INBOX"}, 5);
  std::string gone = email_of(1), kept = email_of(2);
  ASSERT_FALSE(gone.empty());
  ASSERT_TRUE(ctx_.secrets->put(token_secret_key(gone), "tok-1"));
  ASSERT_TRUE(ctx_.secrets->put(password_secret_key(gone), "pw-1"));
  ASSERT_TRUE(ctx_.secrets->put(token_secret_key(kept), "tok-2"));

  ok("auth.remove", {{"accountId", 1}});
  auto accounts = ok("auth.status")["accounts"];
  ASSERT_EQ(accounts.size(), 1u);
  EXPECT_EQ(accounts[0]["email"], kept);
  EXPECT_EQ(count("SELECT COUNT(*) FROM threads WHERE account_id = 1"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM messages WHERE account_id = 1"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM threads WHERE account_id = 2"), 1);
  EXPECT_FALSE(secret(token_secret_key(gone)));
  EXPECT_FALSE(secret(password_secret_key(gone)));
  EXPECT_EQ(secret(token_secret_key(kept)), "tok-2");
  EXPECT_EQ(call("auth.remove", {{"accountId", 1}}).error(), "This account is no longer connected.");
}

// The test expects maya's drive to stay first after it is allowed again, so renewing keeps its
// place in the connected_at, id order.
TEST_F(AccountAdmin, DrivesAreListedAndDisconnectedWithTheirTokens) {
  EXPECT_EQ(ok("files.clouds")["storage"], nlohmann::json::array());
  ASSERT_TRUE(connect_drive("onedrive", "maya@outlook.example").ok());
  ASSERT_TRUE(connect_drive("onedrive", "studio@outlook.example").ok());
  // Allowing the same drive again renews it instead of adding a second row.
  ASSERT_TRUE(connect_drive("onedrive", "maya@outlook.example").ok());
  auto storage = ok("files.clouds")["storage"];
  ASSERT_EQ(storage.size(), 2u);
  EXPECT_EQ(storage[0]["cloud"], "onedrive");
  EXPECT_EQ(storage[0]["email"], "maya@outlook.example");
  EXPECT_EQ(storage[1]["email"], "studio@outlook.example");
  int64_t id = storage[0]["id"];
  EXPECT_TRUE(secret(drive_secret_key(id)));

  ok("files.disconnectStorage", {{"id", id}});
  EXPECT_EQ(ok("files.clouds")["storage"].size(), 1u);
  EXPECT_FALSE(secret(drive_secret_key(id)));
  EXPECT_EQ(call("files.disconnectStorage", {{"id", id}}).error(), "This storage is no longer connected.");
}

// auth.remove erases only the password and token keys of the address, never a drive key, so the
// drive's token is still kept after the account goes.
TEST_F(AccountAdmin, ADriveOutlivesTheMailAccountOfItsAddress) {
  std::string address = email_of(1);
  ASSERT_TRUE(connect_drive("drive", address).ok());
  int64_t id = ok("files.clouds")["storage"][0]["id"];
  ok("auth.remove", {{"accountId", 1}});
  auto storage = ok("files.clouds")["storage"];
  ASSERT_EQ(storage.size(), 1u);
  EXPECT_EQ(storage[0]["email"], address);
  EXPECT_TRUE(secret(drive_secret_key(id)));
  // The remaining account shares through it.
  auto start = ok("files.shareStart", {{"accountId", 2}, {"filename", "a.bin"}, {"mimeType", ""}, {"size", 1}});
  EXPECT_EQ(start["cloud"], "Google Drive");
}

TEST_F(AccountAdmin, ARefusedConsentConnectsNothing) {
  SignInOptions options;
  options.opener = [](const std::string&) { return Status(); };
  ctx_.sign_ins = std::make_shared<SignIns>(options);
  auto promise = std::make_shared<std::promise<MethodResult>>();
  method_table().call_async(ctx_, "files.connectStorage", {{"cloud", "onedrive"}},
                            [promise](MethodResult r) { promise->set_value(std::move(r)); });
  auto answer = promise->get_future();
  ASSERT_TRUE(call("dev.consent", {{"provider", "microsoft"}, {"allow", false}}).ok());
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(answer.get().error(), "Access to OneDrive was denied in the browser.");
  EXPECT_EQ(ok("files.clouds")["storage"], nlohmann::json::array());
}

}  // namespace
}  // namespace qp::sidecar
