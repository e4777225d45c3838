/*
 * Tests for the bulk move methods, through the mailbox fixture and a few helpers of its own. Two
 * accounts with different folder names (TRASH against Trash, an Archive folder on the second
 * account) show where each move lands. They also check which moves push folder notices and that
 * folder moves stay within one account. They cover that a lost right to change mail refuses the
 * whole batch, and that mute answers refusals as error texts. Tagging and categorizing are covered
 * the same way.
 */
#include <gtest/gtest.h>

#include "methods/mailbox_fixture.h"

namespace qp::sidecar {
namespace {

class Moves : public testing::MailboxFixture {
 protected:
  // The ids of an account's threads under a label, as threads.byLabel lists them.
  std::vector<std::string> in(const std::string& label, int64_t account) {
    return ids(ok("threads.byLabel", {{"labelId", label}, {"accountId", account}}));
  }
  std::vector<std::string> inbox() { return ids(ok("threads.list")); }
  // Answers −1 when the query yields no value, so a missing row is not read as 0.
  int64_t sql(const std::string& query) {
    return store_.run([&](Database& db) { return db.query_int(query).value_or(-1); });
  }
};

using Ids = std::vector<std::string>;

TEST_F(Moves, ArchiveTrashAndSpamForSeveralThreads) {
  add("a", 1, {"INBOX"}, 1);
  add("b", 2, {"INBOX"}, 2);
  add("c", 1, {"INBOX"}, 3);
  // The unknown id "gone" is skipped; the two stored threads are still archived.
  ok("threads.archive", {{"threadIds", {"a", "b", "gone"}}});
  EXPECT_EQ(inbox(), Ids{"c"});
  // The second account keeps an archive folder; archived mail goes there.
  EXPECT_EQ(in("Archive", 2), Ids{"b"});
  EXPECT_TRUE(notices_.pushed.empty());

  ok("threads.spam", {{"threadIds", {"c"}}});
  EXPECT_EQ(in("SPAM", 1), Ids{"c"});
  // Threads a and b are of different accounts, so trash pushes one notice per account, after the
  // single spam notice.
  ok("threads.trash", {{"threadIds", {"a", "b"}}});
  EXPECT_EQ(in("TRASH", 1), Ids{"a"});
  // Each account's trash has its own folder name.
  EXPECT_EQ(in("Trash", 2), Ids{"b"});
  // Trashing takes b out of the Archive folder it was in.
  EXPECT_EQ(in("Archive", 2), Ids{});
  ASSERT_EQ(notices_.pushed.size(), 3u);
  EXPECT_EQ(notices_.pushed[0].second, (nlohmann::json{{"kind", "spam"}, {"accountId", 1}}));
  EXPECT_EQ(notices_.pushed[1].second["kind"], "trash");
}

TEST_F(Moves, MoveIntoAFolderOfTheThreadsOwnAccountOnly) {
  add("a", 1, {"INBOX", "Label_1"}, 1);
  add("b", 2, {"INBOX"}, 2);
  ok("threads.move", {{"threadIds", {"a"}}, {"labelId", "Label_3"}, {"accountId", 1}});
  EXPECT_EQ(in("Label_3", 1), Ids{"a"});
  EXPECT_EQ(in("Label_1", 1), Ids{});  // it left the folder it was in
  EXPECT_EQ(inbox(), Ids{"b"});

  // A thread of the other account refuses the whole move, and nothing moves.
  auto mixed = call("threads.move", {{"threadIds", {"b"}}, {"labelId", "Label_2"}, {"accountId", 1}});
  ASSERT_FALSE(mixed.ok());
  EXPECT_EQ(mixed.error(), "mail of one account cannot move into another account's folder");
  // The refusal happens before any change, so b is still in the inbox.
  EXPECT_EQ(inbox(), Ids{"b"});
  // Without accountId, a folder id that no account has fails as no such folder.
  EXPECT_EQ(call("threads.move", {{"threadIds", {"b"}}, {"labelId", "Nowhere"}}).error(), "there is no such folder");
  // Without the account the folder's owner is found by its id.
  ok("threads.move", {{"threadIds", {"b"}}, {"labelId", "Clients"}});
  EXPECT_EQ(in("Clients", 2), Ids{"b"});
}

TEST_F(Moves, BackToTheInboxFromAFolderSpamOrTrash) {
  add("a", 1, {"Label_1"}, 1);
  add("b", 1, {"SPAM"}, 2);
  add("c", 2, {"Trash"}, 3);
  ok("threads.moveToInbox", {{"threadIds", {"a"}}, {"labelId", "Label_1"}, {"accountId", 1}});
  ok("threads.moveToInbox", {{"threadIds", {"b"}}, {"labelId", "SPAM"}});
  // labelId "TRASH" brings c back even though account 2's trash folder is named "Trash".
  ok("threads.moveToInbox", {{"threadIds", {"c"}}, {"labelId", "TRASH"}});
  EXPECT_EQ(inbox(), (Ids{"a", "b", "c"}));
  EXPECT_EQ(in("Label_1", 1), Ids{});
  EXPECT_EQ(in("SPAM", 1), Ids{});
  EXPECT_EQ(in("Trash", 2), Ids{});
}

TEST_F(Moves, MutingArchivesAndAnswersErrorsAsTexts) {
  add("a", 1, {"INBOX"}, 1);
  // A successful mute answers an empty errors list.
  auto answer = ok("threads.mute", {{"threadIds", {"a"}}, {"on", true}});
  EXPECT_EQ(answer, (nlohmann::json{{"errors", nlohmann::json::array()}}));
  EXPECT_EQ(inbox(), Ids{});
  EXPECT_EQ(sql("SELECT muted FROM threads WHERE id = 'a'"), 1);
  ok("threads.mute", {{"threadIds", {"a"}}, {"on", false}});
  EXPECT_EQ(sql("SELECT muted FROM threads WHERE id = 'a'"), 0);

  ok("dev.setRights", {{"accountId", 1}, {"canModify", false}});
  // ok is used because a refused mute still succeeds as a call; the refusal comes back in errors.
  auto refused = ok("threads.mute", {{"threadIds", {"a"}}, {"on", true}});
  ASSERT_EQ(refused["errors"].size(), 1u);
  EXPECT_EQ(std::string(refused["errors"][0]).rfind("Quillpost may not change mail in ", 0), 0u);
  // The rights check runs before any edit, so the thread stays unmuted.
  EXPECT_EQ(sql("SELECT muted FROM threads WHERE id = 'a'"), 0);
}

TEST_F(Moves, TheEngineChecksTheRightToChangeMailAgain) {
  add("a", 1, {"INBOX"}, 1);
  add("b", 2, {"INBOX"}, 2);
  ok("dev.setRights", {{"accountId", 2}, {"canModify", false}});
  // Thread a's account may still change mail, yet each call is refused, because the rights of all
  // ids are checked before any change.
  for (const char* method : {"threads.archive", "threads.trash", "threads.spam", "threads.markRead", "threads.star"}) {
    nlohmann::json params = {{"threadIds", {"a", "b"}}};
    if (std::string(method) == "threads.star") params["on"] = true;
    auto refused = call(method, params);
    ASSERT_FALSE(refused.ok()) << method;
    EXPECT_NE(refused.error().find("Reconnect the account"), std::string::npos) << method;
  }
  // Neither thread moved, including the one of the allowed account.
  EXPECT_EQ(inbox(), (Ids{"a", "b"}));
  // Once the rights are back (a fresh consent gives them), the same call goes through.
  ok("dev.setRights", {{"accountId", 2}, {"canModify", true}});
  EXPECT_EQ(ok("auth.status")["canModify"], true);
  ok("threads.archive", {{"threadIds", {"a", "b"}}});
  EXPECT_EQ(inbox(), Ids{});
}

TEST_F(Moves, TagsAreAddedByNameAndRemovedById) {
  add("a", 1, {"INBOX"}, 1);
  add("b", 1, {"INBOX"}, 2);
  // The name is trimmed and matched without regard to letter case against an existing tag.
  auto tagged = ok("threads.tag", {{"threadIds", {"a", "b"}}, {"name", "  follow UP "}});
  // An existing tag is found whatever the letter case; its stored name comes back.
  EXPECT_EQ(tagged["label"], (nlohmann::json{{"id", "tag-follow-up"}, {"name", "Follow up"}}));
  EXPECT_EQ(tagged["tags"].size(), 3u);
  // A name with no match makes a new tag, and the tags list grows by one.
  auto fresh = ok("threads.tag", {{"threadIds", {"a"}}, {"name", "Plans"}});
  EXPECT_EQ(fresh["label"]["name"], "Plans");
  EXPECT_EQ(fresh["tags"].size(), 4u);
  auto rows = ok("threads.list");
  EXPECT_EQ(rows[0]["labels"].size(), 2u);
  EXPECT_EQ(rows[1]["labels"].size(), 1u);

  // Untagging is by label id and removes that tag from both threads.
  ok("threads.untag", {{"threadIds", {"a", "b"}}, {"labelId", "tag-follow-up"}});
  rows = ok("threads.list");
  EXPECT_EQ(rows[0]["labels"], (nlohmann::json::array({fresh["label"]})));
  EXPECT_EQ(rows[1]["labels"], nlohmann::json::array());
  // A name of only spaces is refused.
  EXPECT_EQ(call("threads.tag", {{"threadIds", {"a"}}, {"name", "  "}}).error(), "a tag needs a name");
}

TEST_F(Moves, CategorizingMarksTheChoiceAsTheUsers) {
  add("a", 1, {"INBOX"}, 1);
  add("b", 1, {"INBOX"}, 2);
  ok("thread.categorize", {{"threadId", "a"}, {"category", "receipts"}});
  // The later bulk call overrides the single call's category and marks both threads as sorted by
  // the user.
  ok("threads.categorize", {{"threadIds", {"a", "b"}}, {"category", "newsletters"}});
  EXPECT_EQ(sql("SELECT count(*) FROM threads WHERE category = 'newsletters' AND sorted_by_user = 1"), 2);
  // A category name that does not exist is refused by name.
  EXPECT_EQ(call("thread.categorize", {{"threadId", "a"}, {"category", "made-up"}}).error(),
            "there is no category \"made-up\"");
  EXPECT_EQ(call("thread.categorize", {{"threadId", "gone"}, {"category", "other"}}).error(),
            "this conversation no longer exists");
}

}  // namespace
}  // namespace qp::sidecar
