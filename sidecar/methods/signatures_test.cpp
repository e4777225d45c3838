/*
 * Walks the signature methods in one test. It clears what the fixture stored, adds an all-accounts
 * signature and an account signature, edits content, checks a table of refusals and then moves a
 * signature. Each call answers the full list, so results are read by index.
 */
#include <gtest/gtest.h>

#include "methods/mailbox_fixture.h"

namespace qp::sidecar {
namespace {

using Signatures = testing::MailboxFixture;

TEST_F(Signatures, OnePerTargetAndUnknownIdsAreNeverMadeAgain) {
  int64_t first_account = ok("auth.status")["accounts"][0]["id"];
  // Deletes whatever the fixture stored so the list starts empty and the indexes below are known.
  for (const auto& s : ok("signatures.list")) ok("signatures.delete", {{"id", s["id"]}});
  auto all = ok("signatures.add", {{"accountId", nullptr}});
  ASSERT_EQ(all.size(), 1u);
  EXPECT_TRUE(all[0]["accountId"].is_null());
  EXPECT_EQ(all[0]["html"], "");
  auto both = ok("signatures.add", {{"accountId", first_account}});
  // The list is in id order, and the test expects the account signature second.
  int64_t general = both[0]["id"], own = both[1]["id"];
  EXPECT_EQ(both[1]["accountId"], first_account);

  auto saved = ok("signatures.update", {{"id", own}, {"html", "<p>Maya<br>Tea shop</p>"}});
  EXPECT_EQ(saved[1]["html"], "<p>Maya<br>Tea shop</p>");
  // The composer reads the account's own signature first.
  EXPECT_EQ(ok("auth.status")["accounts"][0]["signature"], "<p>Maya<br>Tea shop</p>");

  struct Refused {
    const char* method;
    nlohmann::json params;
    std::string error;
  };
  // Each refusal is matched by its exact error text. The HTML case is 100 × 1024 + 1 bytes, one
  // byte past the limit.
  for (const auto& r : std::vector<Refused>{
           {"signatures.add", {{"accountId", nullptr}}, "there is already a signature for all accounts"},
           {"signatures.add", {{"accountId", first_account}}, "that account already has a signature"},
           {"signatures.add", {{"accountId", 999}}, "there is no such account"},
           {"signatures.add", {{"accountId", "1"}}, "invalid params: accountId must be an account id or null"},
           {"signatures.update", {{"id", general}, {"accountId", first_account}}, "that account already has a signature"},
           {"signatures.update", {{"id", 999}, {"html", "<p>x</p>"}}, "there is no such signature"},
           {"signatures.update", {{"id", own}, {"html", std::string(100 * 1024 + 1, 'x')}},
            "a signature can be at most 100 KB"},
           {"signatures.delete", {{"id", 999}}, "there is no such signature"},
       }) {
    // The trace is cut to 80 characters because one set of params holds over 100 KB.
    SCOPED_TRACE(r.params.dump().substr(0, 80));
    EXPECT_EQ(call(r.method, r.params).error(), r.error);
  }

  // Its own target stays allowed; moving frees the old one.
  ok("signatures.update", {{"id", own}, {"accountId", first_account}});
  ok("signatures.delete", {{"id", general}});
  // Deleting the all-accounts signature freed that target, so the move succeeds and only one
  // signature is left.
  auto moved = ok("signatures.update", {{"id", own}, {"accountId", nullptr}});
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_TRUE(moved[0]["accountId"].is_null());
  EXPECT_EQ(ok("signatures.list"), moved);
}

}  // namespace
}  // namespace qp::sidecar
