/*
 * Tests mail.settings and mail.setSettings. readOnArchive starts false, and setting it stores a
 * single settings row keyed mail. A wrong value is refused, and each malformed stored record reads
 * back as the default. Archiving marks a thread read only while the setting is on.
 */
#include <gtest/gtest.h>

#include "methods/mailbox_fixture.h"

namespace qp::sidecar {
namespace {

using MailSettingsMethods = testing::MailboxFixture;

TEST_F(MailSettingsMethods, ReadOnArchiveIsOffUntilSetAndKeptInTheStore) {
  EXPECT_EQ(ok("mail.settings"), (nlohmann::json{{"readOnArchive", false}}));
  EXPECT_EQ(ok("mail.setSettings", {{"readOnArchive", true}}), (nlohmann::json{{"readOnArchive", true}}));
  EXPECT_EQ(ok("mail.settings")["readOnArchive"], true);
  // A change that names nothing keeps what is stored.
  EXPECT_EQ(ok("mail.setSettings")["readOnArchive"], true);
  // After two saves there is still one row under key mail, so saving replaces the record rather
  // than adding another.
  EXPECT_EQ(store_.run([](Database& db) { return db.query_int("SELECT count(*) FROM settings WHERE key = 'mail'"); }), 1);
}

TEST_F(MailSettingsMethods, AWrongValueOrAnUnreadableRecordIsHandled) {
  auto wrong = call("mail.setSettings", {{"readOnArchive", "yes"}});
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error(), "invalid params: readOnArchive must be true or false");
  // Writes malformed records straight into the table: text that is not JSON, JSON of the wrong
  // shape, and a value of the wrong type. Each one is expected to read back as false.
  for (const char* stored : {"not json", "[true]", R"({"readOnArchive":"yes"})"}) {
    store_.run([&](Database& db) {
      db.prepare("INSERT INTO settings (key, value) VALUES ('mail', ?1) ON CONFLICT (key) DO UPDATE SET value = excluded.value")
          .bind(1, stored)
          .run();
    });
    EXPECT_EQ(ok("mail.settings")["readOnArchive"], false) << stored;
  }
}

TEST_F(MailSettingsMethods, ArchivingMarksReadOnlyWhileTheSettingIsOn) {
  add("kept", 1, {"INBOX"}, 1, true);
  add("read", 1, {"INBOX"}, 2, true);
  // kept is archived before the setting is turned on, and read is archived after.
  ok("thread.archive", {{"threadId", "kept"}});
  ok("mail.setSettings", {{"readOnArchive", true}});
  ok("thread.archive", {{"threadId", "read"}});
  auto unread = [&](const std::string& id) {
    return store_.run([&](Database& db) {
      // Adds the thread's unread flag to the sum of its messages' flags. Each thread here has one
      // message, so an unread thread gives 2 and a read one gives 0. A missing thread gives -1.
      auto stmt = db.prepare("SELECT t.unread + (SELECT sum(unread) FROM messages WHERE thread_id = t.id) FROM threads t WHERE id = ?1");
      stmt.bind(1, id);
      return stmt.step() ? stmt.int64(0) : -1;
    });
  };
  EXPECT_EQ(unread("kept"), 2);
  EXPECT_EQ(unread("read"), 0);
}

}  // namespace
}  // namespace qp::sidecar
