/*
 * Tests the folder read methods against the fixture's demo accounts. The folder list leaves out
 * system folders and carries each account's delimiter, unread counts follow the threads' read
 * state, and the category, smart folder and tag lists hold the demo's entries. count_of picks one
 * count out of the labels.unread answer.
 */
#include <gtest/gtest.h>

#include "methods/mailbox_fixture.h"

namespace qp::sidecar {
namespace {

using Folders = testing::MailboxFixture;

// Returns the unread count for an account and folder id, or null when there is no such entry, so a
// missing row fails the comparison.
nlohmann::json count_of(const nlohmann::json& counts, int64_t account, const std::string& id) {
  for (const auto& c : counts) {
    if (c["accountId"] == account && c["id"] == id) return c["unread"];
  }
  return nullptr;
}

TEST_F(Folders, TheFolderListHoldsTheUsersFoldersWithTheirAccountAndDelimiter) {
  auto folders = ok("labels.list");
  std::vector<std::string> names;
  for (const auto& f : folders) names.push_back(f["name"]);
  EXPECT_NE(std::find(names.begin(), names.end(), "Work/Portfolio"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "Clients.Acme"), names.end());
  // None of these system names may appear among the listed names.
  for (const char* system : {"INBOX", "SENT", "SPAM", "Primary"}) {
    EXPECT_EQ(std::find(names.begin(), names.end(), system), names.end()) << system;
  }
  for (const auto& f : folders) {
    if (f["name"] == "Clients.Acme") {
      EXPECT_EQ(f["accountId"], 2);
      EXPECT_EQ(f["delimiter"], ".");
    }
  }
}

TEST_F(Folders, UnreadCountsFollowTheThreadsReadState) {
  add("w1", 1, {"Label_3"}, 1, true);
  add("w2", 1, {"Label_3"}, 2, true);
  // Account 2's spam label has the id Spam, and labels.unread reports it as SPAM.
  add("s1", 2, {"Spam"}, 3, true);
  auto counts = ok("labels.unread");
  EXPECT_EQ(count_of(counts, 1, "Label_3"), 2);
  EXPECT_EQ(count_of(counts, 2, "SPAM"), 1);  // Spam under its system id
  // A folder with no threads is reported with a count of zero rather than being left out.
  EXPECT_EQ(count_of(counts, 1, "Label_1"), 0);

  // Marking one of the two unread threads read drops the count from 2 to 1.
  ok("thread.markRead", {{"threadId", "w1"}});
  EXPECT_EQ(count_of(ok("labels.unread"), 1, "Label_3"), 1);
}

TEST_F(Folders, CategoriesSmartFoldersAndTagsAreListed) {
  auto categories = ok("categories.list");
  ASSERT_EQ(categories.size(), 1u);
  EXPECT_EQ(categories[0]["id"], "travel");
  EXPECT_EQ(categories[0]["icon"], "plane");
  auto smart = ok("smartFolders.list");
  ASSERT_EQ(smart.size(), 2u);
  EXPECT_EQ(smart[0]["query"], "account:maya@lindqvist.studio -from:forgehub.dev");
  auto tags = ok("tags.list");
  ASSERT_EQ(tags.size(), 3u);
  EXPECT_EQ(tags[0]["name"], "Follow up");  // by name
}

}  // namespace
}  // namespace qp::sidecar
