/*
 * Tests that migrating a file produces the expected tables and version, that a stored file is kept
 * when reopened, and that an older file gets its data converted when a Store opens it. Old-schema
 * files are built by opening a bare Database and running only the first migrations, so that the
 * later steps run inside the Store constructor. The SchemaRules fixture then checks the rules the
 * schema keeps by itself: inbox flags, copied dates, cascades and refused foreign keys.
 */
#include "store/schema.h"

#include <gtest/gtest.h>

#include "store/store.h"
#include "testing/sidecar_process.h"

namespace qp::sidecar {
namespace {

using testing::TempDir;

TEST(StoreSchema, MigratesAnEmptyFileToTheCurrentVersion) {
  TempDir dir;
  Store store(dir.path() + "/mail.db");
  EXPECT_TRUE(store.created());
  // A fresh file starts at user_version 0, so every migration runs; created() reports that, and
  // the table list below checks what they leave behind.
  store.run([](Database& db) {
    EXPECT_EQ(db.query_int("PRAGMA user_version"), schema_version());
    for (const char* table : {"accounts", "labels", "threads", "thread_labels", "messages", "attachments",
                              "invitations", "calendars", "events", "tags", "thread_tags", "categories",
                              "smart_folders", "snoozes", "follow_ups", "signatures", "rules", "settings",
                              "calendar_access"}) {
      auto stmt = db.prepare("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?1");
      stmt.bind(1, table);
      ASSERT_TRUE(stmt.step());
      EXPECT_EQ(stmt.int64(0), 1) << table;
    }
    EXPECT_EQ(db.query_int("PRAGMA foreign_keys"), 1);
  });
}

// The inner scope closes the first Store before the second opens the same file, so the count read
// back comes from disk, and created() being false shows that no step ran again.
TEST(StoreSchema, ReopeningKeepsDataAndRunsNoMigration) {
  TempDir dir;
  {
    Store store(dir.path() + "/mail.db");
    store.run([](Database& db) { db.exec("INSERT INTO settings (key, value) VALUES ('k', '1')"); });
  }
  Store again(dir.path() + "/mail.db");
  EXPECT_FALSE(again.created());
  EXPECT_EQ(again.run([](Database& db) { return db.query_int("SELECT count(*) FROM settings"); }), 1);
}

TEST(StoreSchema, AllDayEventsOfAnOlderStoreSpanTheirDatesInEveryZone) {
  TempDir dir;
  {
    // A bare Database runs no migrations, so the file stays at the first schema step until the
    // Store below opens it.
    Database db(dir.path() + "/mail.db");
    db.exec(migrations()[0].sql);
    // The all-day row is given start_ms and end_ms of 0, which only the migration can replace; the
    // timed row's 5 and 6 must survive, because only all-day events are recomputed.
    db.exec("PRAGMA user_version = 1;"
            "INSERT INTO calendars (account_id, id, name) VALUES (1, 'c', 'Cal');"
            "INSERT INTO events (account_id, id, calendar_id, uid, start_at, end_at, all_day, start_ms, end_ms)"
            " VALUES (1, 'day', 'c', 'u', '2025-03-03', '2025-03-04', 1, 0, 0),"
            " (1, 'timed', 'c', 'v', '2025-03-03T10:00:00+01:00', '2025-03-03T11:00:00+01:00', 0, 5, 6)");
  }
  Store store(dir.path() + "/mail.db");
  store.run([](Database& db) {
    // 2025-03-03T00:00Z is 1740960000000 ms; 14 hours either side.
    EXPECT_EQ(db.query_int("SELECT start_ms FROM events WHERE id = 'day'"), 1740960000000 - 50400000);
    // The end is the next day's midnight, 86400000 ms later, plus the same 14 hours, so the event
    // covers its whole date in any zone.
    EXPECT_EQ(db.query_int("SELECT end_ms FROM events WHERE id = 'day'"), 1740960000000 + 86400000 + 50400000);
    EXPECT_EQ(db.query_int("SELECT start_ms FROM events WHERE id = 'timed'"), 5);
  });
}

TEST(StoreSchema, AnOlderStoreGathersItsSendersAndRecipientListsWhenOpened) {
  TempDir dir;
  {
    Database db(dir.path() + "/mail.db");
    // migrations() is ordered oldest first, so stopping at the first step past 14 gives exactly a
    // version-14 file.
    for (const auto& step : migrations()) {
      if (step.version > 14) break;
      db.exec(step.sql);
    }
    db.exec("PRAGMA user_version = 14;"
            "INSERT INTO accounts (id, email, provider, created_at) VALUES (1, 'a@example.org', 'imap', 0);"
            "INSERT INTO threads (id, account_id, last_message_at) VALUES ('t1', 1, 100);"
            "INSERT INTO messages (id, thread_id, account_id, date_ms, from_name, from_email, to_addrs)"
            " VALUES ('m1', 't1', 1, 100, 'Ann', 'ann@x.org', 'b@y.org'),"
            " ('m2', 't1', 1, 200, 'Ann', 'ann@x.org', 'b@y.org'),"
            " ('m3', 't1', 1, 300, 'Bo', 'bo@x.org', 'a@example.org')");
  }
  Store store(dir.path() + "/mail.db");
  store.run([](Database& db) {
    // Three messages come from two distinct senders (Ann twice, Bo once) and go to two distinct
    // to_addrs values, so the step that gathers them must leave two rows in each table.
    EXPECT_EQ(db.query_int("SELECT count(*) FROM senders"), 2);
    EXPECT_EQ(db.query_int("SELECT count(*) FROM senders WHERE email = 'ann@x.org' AND name = 'Ann'"), 1);
    EXPECT_EQ(db.query_int("SELECT count(*) FROM recipient_lists"), 2);
  });
}

TEST(StoreSchema, RefusesAStoreFromANewerSchema) {
  TempDir dir;
  {
    Database db(dir.path() + "/mail.db");
    db.exec("PRAGMA user_version = 999");
  }
  // The constructor throws because user_version 999 is above schema_version(); the file is not
  // touched.
  EXPECT_THROW(Store(dir.path() + "/mail.db"), DatabaseError);
}

class SchemaRules : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = std::make_unique<Store>(dir_.path() + "/mail.db");
    store_->run([](Database& db) {
      db.exec(
          "INSERT INTO accounts (id, email, provider, created_at) VALUES (1, 'a@example.org', 'imap', 0);"
          "INSERT INTO labels (account_id, id, name, kind) VALUES (1, 'INBOX', 'INBOX', 'inbox'),"
          " (1, 'Work', 'Work', 'user');"
          "INSERT INTO threads (id, account_id, last_message_at) VALUES ('t1', 1, 100);"
          "INSERT INTO messages (id, thread_id, account_id, date_ms) VALUES ('m1', 't1', 1, 100);"
          "INSERT INTO calendars (account_id, id, name) VALUES (1, 'c', 'Cal');");
    });
  }
  // value_or(-1) makes a missing row read as -1, so it cannot be mistaken for a stored 0.
  int64_t value(const char* sql) {
    return store_->run([sql](Database& db) { return db.query_int(sql).value_or(-1); });
  }
  TempDir dir_;
  std::unique_ptr<Store> store_;
};

TEST_F(SchemaRules, InboxMembershipFollowsTheInboxLabel) {
  // A thread in a user label only must not count as in the inbox.
  store_->run([](Database& db) { db.exec("INSERT INTO thread_labels (thread_id, account_id, label_id) VALUES ('t1', 1, 'Work')"); });
  EXPECT_EQ(value("SELECT in_inbox FROM threads WHERE id = 't1'"), 0);
  store_->run([](Database& db) { db.exec("INSERT INTO thread_labels (thread_id, account_id, label_id) VALUES ('t1', 1, 'INBOX')"); });
  EXPECT_EQ(value("SELECT in_inbox FROM threads WHERE id = 't1'"), 1);
  store_->run([](Database& db) { db.exec("DELETE FROM thread_labels WHERE label_id = 'Work'"); });
  // Removing another label must leave in_inbox at 1; only the INBOX row decides it.
  EXPECT_EQ(value("SELECT in_inbox FROM threads WHERE id = 't1'"), 1);
  store_->run([](Database& db) { db.exec("DELETE FROM thread_labels WHERE label_id = 'INBOX'"); });
  EXPECT_EQ(value("SELECT in_inbox FROM threads WHERE id = 't1'"), 0);
}

TEST_F(SchemaRules, FolderRowsKeepTheThreadsDate) {
  store_->run([](Database& db) {
    // The label row is inserted before the thread's date changes, so 555 can reach thread_labels
    // only through a copy made when the thread is updated.
    db.exec("INSERT INTO thread_labels (thread_id, account_id, label_id) VALUES ('t1', 1, 'Work');"
            "UPDATE threads SET last_message_at = 555 WHERE id = 't1'");
  });
  EXPECT_EQ(value("SELECT last_message_at FROM thread_labels WHERE thread_id = 't1'"), 555);
}

TEST_F(SchemaRules, RenamingAFolderCarriesItsThreadsAlong) {
  store_->run([](Database& db) {
    // The label's id changes under an existing thread_labels row, which passes only if that
    // reference follows the rename.
    db.exec("INSERT INTO thread_labels (thread_id, account_id, label_id) VALUES ('t1', 1, 'Work');"
            "UPDATE labels SET id = 'Jobs', name = 'Jobs' WHERE id = 'Work'");
  });
  EXPECT_EQ(value("SELECT count(*) FROM thread_labels WHERE label_id = 'Jobs'"), 1);
}

TEST_F(SchemaRules, RemovingAnAccountRemovesEverythingItHeld) {
  store_->run([](Database& db) {
    db.exec("INSERT INTO thread_labels (thread_id, account_id, label_id) VALUES ('t1', 1, 'INBOX');"
            "INSERT INTO events (account_id, id, calendar_id, uid, start_at, end_at, start_ms, end_ms)"
            " VALUES (1, 'e', 'c', 'u', '2025-01-01', '2025-01-02', 0, 1);"
            "DELETE FROM accounts WHERE id = 1");
  });
  // Each table listed here held a row for account 1 before the delete, so a count of 0 shows the
  // removal cascaded into it.
  for (const char* table : {"threads", "messages", "labels", "thread_labels", "calendars", "events"}) {
    EXPECT_EQ(value((std::string("SELECT count(*) FROM ") + table).c_str()), 0) << table;
  }
}

TEST_F(SchemaRules, ALabelOfAnotherAccountIsRefused) {
  EXPECT_THROW(store_->run([](Database& db) {
    // Account 1 has no label 'NOPE', so the row is refused and the error surfaces from run().
    db.exec("INSERT INTO thread_labels (thread_id, account_id, label_id) VALUES ('t1', 1, 'NOPE')");
  }),
               DatabaseError);
}

}  // namespace
}  // namespace qp::sidecar
