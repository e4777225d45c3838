/*
 * Tests the methods that change the sidebar lists: creating, renaming and deleting folders,
 * creating, iconing and deleting categories, and the full cycle of smart folders. Each test runs
 * against the fixture's two demo accounts and calls methods through the fixture's call and ok
 * helpers. Every changing method answers with the refreshed list, so the tests look entries up in
 * that answer with folder_named. thread_labels reads the thread_labels table directly to check
 * what a change did to each thread's labels.
 */
#include <gtest/gtest.h>

#include "methods/mailbox_fixture.h"
#include "store/sync_state.h"

namespace qp::sidecar {
namespace {

using FolderChanges = testing::MailboxFixture;

// The listed folder of the account with this name, or null.
nlohmann::json folder_named(const nlohmann::json& folders, int64_t account, const std::string& name) {
  // Matches on both account and name, because the same name may exist in two accounts; this test
  // file adds Work to account 2 while account 1 already refuses work.
  for (const auto& f : folders) {
    if (f["accountId"] == account && f["name"] == name) return f;
  }
  // Returns a null json value. Indexing a non-const null json with ["id"] turns it into an object
  // and yields null, so an EXPECT_EQ on a missing folder fails instead of crashing.
  return nullptr;
}

std::vector<std::string> thread_labels(Store& store, const std::string& thread) {
  // store.run hands the database to the lambda and returns whatever the lambda returns, here the
  // vector of label ids.
  return store.run([&](Database& db) {
    // ORDER BY label_id makes the result comparable to an expected vector whatever order the
    // labels were written in.
    auto stmt = db.prepare("SELECT label_id FROM thread_labels WHERE thread_id = ?1 ORDER BY label_id");
    stmt.bind(1, thread);
    std::vector<std::string> out;
    while (stmt.step()) out.push_back(stmt.text(0));
    return out;
  });
}

// Account 1 folders get a generated id of the form Label_N, one past the demo's highest. Account 2
// folders take their path as their id, as Clients.Fjord shows. The name is trimmed, so "  Taxes  "
// is found as "Taxes".
TEST_F(FolderChanges, ANewFolderGetsAGmailIdOrItsPathAndJoinsTheList) {
  auto gmail = ok("labels.create", {{"name", "  Taxes  "}, {"accountId", 1}});
  auto taxes = folder_named(gmail["labels"], 1, "Taxes");
  ASSERT_FALSE(taxes.is_null());
  EXPECT_EQ(taxes["id"], "Label_7");  // after the demo's Label_1 … Label_6
  // The delimiter comes from the account, and it is "/" for account 1.
  EXPECT_EQ(taxes["delimiter"], "/");

  // Account 2 uses "." as its delimiter, so Clients.Fjord is a nested path and its id is that same
  // path.
  auto studio = ok("labels.create", {{"name", "Clients.Fjord"}, {"accountId", 2}});
  EXPECT_EQ(folder_named(studio["labels"], 2, "Clients.Fjord")["id"], "Clients.Fjord");

  // Without an account the first account holds it.
  auto first = ok("labels.create", {{"name", "Later"}});
  EXPECT_FALSE(folder_named(first["labels"], 1, "Later").is_null());
}

TEST_F(FolderChanges, CreatingRefusesBlankNamesUnknownAccountsAndTakenNames) {
  struct Case {
    nlohmann::json params;
    std::string error;
  };
  // The cases cover these refusals in order: a blank name, an unknown account, a name taken in
  // another letter case, a name taken in account 2, and a missing name. A missing name is reported
  // as a parameter type error, not as a blank name.
  const Case cases[] = {
      {{{"name", "   "}, {"accountId", 1}}, "A folder needs a name."},
      {{{"name", "Taxes"}, {"accountId", 99}}, "unknown account"},
      {{{"name", "work"}, {"accountId", 1}}, "A folder named \"work\" already exists."},
      {{{"name", "Sent"}, {"accountId", 2}}, "A folder named \"Sent\" already exists."},
      {{{"accountId", 1}}, "invalid params: name must be a text"},
  };
  for (const auto& c : cases) {
    auto result = call("labels.create", c.params);
    // ASSERT stops at the first case that wrongly succeeds and prints its params, because error()
    // would mean nothing on a success.
    ASSERT_FALSE(result.ok()) << c.params.dump();
    EXPECT_EQ(result.error(), c.error);
  }
  // The same name in another account is fine.
  EXPECT_TRUE(call("labels.create", {{"name", "Work"}, {"accountId", 2}}).ok());
}

// Label_3 is the folder Work and Label_4 is its child Work/Portfolio. Renaming the parent rewrites
// the child's path, both ids stay the same, and a thread in the child keeps its label id.
TEST_F(FolderChanges, RenamingKeepsTheIdAndMovesTheFoldersBelow) {
  add("w1", 1, {"Label_4"}, 1);  // in Work/Portfolio
  auto renamed = ok("labels.rename", {{"id", "Label_3"}, {"name", "Studio"}, {"accountId", 1}});
  auto labels = renamed["labels"];
  EXPECT_EQ(folder_named(labels, 1, "Studio")["id"], "Label_3");
  EXPECT_EQ(folder_named(labels, 1, "Studio/Portfolio")["id"], "Label_4");
  EXPECT_TRUE(folder_named(labels, 1, "Work").is_null());
  // Threads hold label ids, so a rename leaves them untouched.
  EXPECT_EQ(thread_labels(store_, "w1"), (std::vector<std::string>{"Label_4"}));

  // A nested folder is renamed by its full new path; the parent stays.
  auto nested = ok("labels.rename", {{"id", "Clients.Acme"}, {"name", "Clients.Acme Outdoor"}, {"accountId", 2}});
  // The new name is the whole path, delimiter included. In account 2 the id stays the old path
  // Clients.Acme even though the path has changed.
  EXPECT_EQ(folder_named(nested["labels"], 2, "Clients.Acme Outdoor")["id"], "Clients.Acme");
  EXPECT_FALSE(folder_named(nested["labels"], 2, "Clients").is_null());

  // Letter case alone may change.
  auto cased = ok("labels.rename", {{"id", "Label_1"}, {"name", "family"}, {"accountId", 1}});
  EXPECT_FALSE(folder_named(cased["labels"], 1, "family").is_null());
}

// Renaming is refused for a blank name, for a name already taken, and for system folders in either
// account (INBOX in account 1, Archive in account 2). An id that no longer exists gets its own
// message. Without accountId, an id present in both accounts cannot be resolved.
TEST_F(FolderChanges, RenamingRefusesBlankTakenSystemAndMissingFolders) {
  struct Case {
    nlohmann::json params;
    std::string error;
  };
  const Case cases[] = {
      {{{"id", "Label_3"}, {"name", " "}, {"accountId", 1}}, "A folder needs a name."},
      {{{"id", "Label_3"}, {"name", "Travel"}, {"accountId", 1}}, "A folder named \"Travel\" already exists."},
      {{{"id", "Label_6"}, {"name", "Family"}, {"accountId", 1}}, "A folder named \"Family\" already exists."},
      {{{"id", "INBOX"}, {"name", "Mail"}, {"accountId", 1}},
       "This folder belongs to the mail system and cannot be renamed."},
      {{{"id", "Archive"}, {"name", "Old"}, {"accountId", 2}},
       "This folder belongs to the mail system and cannot be renamed."},
      {{{"id", "Label_42"}, {"name", "X"}, {"accountId", 1}}, "This folder no longer exists."},
      // INBOX exists in both accounts.
      {{{"id", "INBOX"}, {"name", "Mail"}}, "invalid params: accountId is needed for this folder"},
  };
  for (const auto& c : cases) {
    auto result = call("labels.rename", c.params);
    ASSERT_FALSE(result.ok()) << c.params.dump();
    EXPECT_EQ(result.error(), c.error);
  }
  // A child renamed onto a name its moved subtree would take collides too.
  ok("labels.create", {{"name", "Home/Portfolio"}, {"accountId", 1}});
  // Home/Portfolio already exists, so renaming Work to Home would move Work/Portfolio onto it. The
  // error names that child path, not the folder being renamed.
  auto clash = call("labels.rename", {{"id", "Label_3"}, {"name", "Home"}, {"accountId", 1}});
  ASSERT_FALSE(clash.ok());
  EXPECT_EQ(clash.error(), "A folder named \"Home/Portfolio\" already exists.");
}

// Deleting Label_3 (Work) strips it from every thread's labels but removes no thread, and it
// raises the sync version.
TEST_F(FolderChanges, DeletingTakesTheFolderOffEveryThreadAndKeepsTheThreads) {
  add("w1", 1, {"INBOX", "Label_3"}, 1, true);
  add("w2", 1, {"Label_3"}, 2);
  // The version is read before the delete so that the EXPECT_GT below shows the delete raised it.
  auto version_before = store_.run([](Database& db) { return sync_version(db); });
  auto deleted = ok("labels.delete", {{"id", "Label_3"}, {"accountId", 1}});
  EXPECT_TRUE(folder_named(deleted["labels"], 1, "Work").is_null());
  // The folder below it stays, now without its parent.
  EXPECT_FALSE(folder_named(deleted["labels"], 1, "Work/Portfolio").is_null());
  EXPECT_EQ(thread_labels(store_, "w1"), (std::vector<std::string>{"INBOX"}));
  EXPECT_TRUE(thread_labels(store_, "w2").empty());
  // threads.list with a limit of 10 is expected to return exactly one row after the delete.
  EXPECT_EQ(ok("threads.list", {{"limit", 10}}).size(), 1u);
  EXPECT_GT(store_.run([](Database& db) { return sync_version(db); }), version_before);

  // Already gone: answered with the list. System folders stay.
  EXPECT_TRUE(call("labels.delete", {{"id", "Label_3"}, {"accountId", 1}}).ok());
  // Deleting a folder that is already gone succeeds, but a system id such as TRASH is refused with
  // the delete wording of the system-folder message.
  auto system = call("labels.delete", {{"id", "TRASH"}, {"accountId", 1}});
  ASSERT_FALSE(system.ok());
  EXPECT_EQ(system.error(), "This folder belongs to the mail system and cannot be deleted.");
}

// A category id comes from the name, and -2 is appended when that id is taken. "Other" gives
// other-2 because other is built in, and "Travel" gives travel-2 because the demo has travel. The
// description is trimmed and the icon defaults to tag.
TEST_F(FolderChanges, CategoriesAreCreatedWithFreeIdsGivenIconsAndDeleted) {
  auto created = ok("categories.create",
                    {{"name", "Other"}, {"description", " Anything else "}, {"color", "stone"}, {"icon", "gift"}});
  // "other" is a built-in category's id.
  EXPECT_EQ(created["id"], "other-2");
  auto again = ok("categories.create", {{"name", "Travel"}});
  EXPECT_EQ(again["id"], "travel-2");  // the demo has "travel"
  // There are now three user categories: the demo's travel, other-2 and travel-2, so index 2 is
  // travel-2, created without an icon.
  ASSERT_EQ(again["categories"].size(), 3u);
  EXPECT_EQ(again["categories"][2]["icon"], "tag");

  auto iconed = ok("categories.setIcon", {{"id", "other-2"}, {"icon", "music"}});
  // setIcon changes only the icon; the trimmed description survives.
  EXPECT_EQ(iconed["categories"][1]["icon"], "music");
  EXPECT_EQ(iconed["categories"][1]["description"], "Anything else");
  EXPECT_FALSE(call("categories.setIcon", {{"id", "nope"}, {"icon", "music"}}).ok());

  add("t1", 1, {"INBOX"}, 1);
  // Every thread is put in travel directly in SQL, so the effect of the delete on threads can be
  // seen.
  store_.run([](Database& db) { db.exec("UPDATE threads SET category = 'travel'"); });
  auto deleted = ok("categories.delete", {{"id", "travel"}});
  EXPECT_EQ(deleted["categories"].size(), 2u);
  // After travel is deleted, the listed thread has no category key at all rather than an empty
  // one.
  EXPECT_EQ(ok("threads.list", {{"limit", 10}})[0].count("category"), 0u);
}

// A smart folder id is "sf-" followed by the lowercased name with spaces turned into hyphens. The
// query is trimmed, the icon defaults to tag, and the demo's two smart folders stay at indexes 0
// and 1.
TEST_F(FolderChanges, SmartFoldersAreCreatedRenamedIconedAndDeleted) {
  auto created = ok("smartFolders.create", {{"name", "Unread from Zorla"}, {"query", " from:zorla is:unread "}});
  auto list = created["smartFolders"];
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[2]["id"], "sf-unread-from-zorla");
  EXPECT_EQ(list[2]["query"], "from:zorla is:unread");
  EXPECT_EQ(list[2]["icon"], "tag");

  auto renamed = ok("smartFolders.rename", {{"id", "sf-unread-from-zorla"}, {"name", "Zorla"}});
  EXPECT_EQ(renamed["smartFolders"][2]["name"], "Zorla");
  auto iconed = ok("smartFolders.setIcon", {{"id", "sf-unread-from-zorla"}, {"icon", "paw-print"}});
  EXPECT_EQ(iconed["smartFolders"][2]["icon"], "paw-print");
  auto deleted = ok("smartFolders.delete", {{"id", "sf-unread-from-zorla"}});
  EXPECT_EQ(deleted["smartFolders"].size(), 2u);

  // A blank query or name, a blank rename, an unknown id and an empty icon each fail. Only the
  // failure is checked here, not the message.
  for (const auto& [method, params] : std::vector<std::pair<std::string, nlohmann::json>>{
           {"smartFolders.create", {{"name", "X"}, {"query", "  "}}},
           {"smartFolders.create", {{"name", ""}, {"query", "from:x"}}},
           {"smartFolders.rename", {{"id", "sf-clients"}, {"name", " "}}},
           {"smartFolders.rename", {{"id", "gone"}, {"name", "Y"}}},
           {"smartFolders.setIcon", {{"id", "sf-clients"}, {"icon", ""}}},
       }) {
    EXPECT_FALSE(call(method, params).ok()) << method << " " << params.dump();
  }
}

}  // namespace
}  // namespace qp::sidecar
