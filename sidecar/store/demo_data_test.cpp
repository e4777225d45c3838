/*
 * Tests the demo store by seeding a fresh database file with seed_demo_store at the fixed kNow,
 * then checking it with SQL counts and through list_inbox_threads. The DemoStore fixture gives
 * each test its own temporary directory and seeded Store; the DemoGenerate and DemoDelivery tests
 * build their own stores to cover generate_threads and deliver_demo_mail. Because the seed is the
 * same for the same now_ms, exact counts and orderings can be asserted.
 */
#include "store/demo_data.h"

#include <gtest/gtest.h>

#include "store/store.h"
#include "store/thread_rows.h"
#include "testing/sidecar_process.h"

namespace qp::sidecar {
namespace {

using testing::TempDir;

constexpr int64_t kNow = 1'741'600'800'000;  // a Monday morning in March 2025

// dir_ is declared before store_, so it is destroyed after it, as members are destroyed in reverse
// order of declaration.
class DemoStore : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = std::make_unique<Store>(dir_.path() + "/mail.db");
    store_->run([](Database& db) { seed_demo_store(db, kNow); });
  }
  int64_t count(const std::string& sql) {
    // A query that yields no value returns -1, which no count or timestamp check here can mistake
    // for zero or a real time.
    return store_->run([&](Database& db) { return db.query_int(sql).value_or(-1); });
  }
  TempDir dir_;
  std::unique_ptr<Store> store_;
};

TEST_F(DemoStore, HasAGmailAnImapAnOutlookAndAnIcloudAccountWithTheirFolders) {
  for (const char* provider : {"gmail", "imap", "outlook", "icloud"}) {
    EXPECT_EQ(count(std::string("SELECT count(*) FROM accounts WHERE provider = '") + provider + "'"), 1) << provider;
  }
  // Only account 1 carries the five category labels, while each of the five system kinds below
  // appears once for each of the four accounts.
  EXPECT_EQ(count("SELECT count(*) FROM labels WHERE account_id = 1 AND kind = 'category'"), 5);
  for (const char* kind : {"inbox", "sent", "drafts", "spam", "trash"}) {
    EXPECT_EQ(count(std::string("SELECT count(*) FROM labels WHERE kind = '") + kind + "'"), 4) << kind;
  }
  EXPECT_EQ(count("SELECT count(*) FROM labels WHERE account_id = 2 AND id = 'Clients.Acme'"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM signatures"), 2);
}

TEST_F(DemoStore, HoldsAFewHundredThreadsOverSeveralWeeks) {
  EXPECT_GE(count("SELECT count(*) FROM threads"), 200);
  EXPECT_GE(count("SELECT count(*) FROM threads WHERE in_inbox = 1"), 50);
  int64_t days = 24 * 3600 * 1000;
  // days is 86,400,000 ms, so the oldest thread must lie at least 3,024,000,000 ms, five weeks,
  // before kNow.
  EXPECT_LE(count("SELECT min(last_message_at) FROM threads"), kNow - 35 * days);
  // No message may be dated after kNow.
  EXPECT_LE(count("SELECT max(date_ms) FROM messages"), kNow);
  EXPECT_GE(count("SELECT count(*) FROM threads WHERE unread = 1"), 5);
  EXPECT_GE(count("SELECT count(*) FROM threads WHERE starred = 1"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM threads WHERE pinned = 1"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM snoozes"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM follow_ups"), 1);
  // Every thread's summary agrees with its messages.
  EXPECT_EQ(count("SELECT count(*) FROM threads t WHERE message_count !="
                  " (SELECT count(*) FROM messages WHERE thread_id = t.id)"),
            0);
}

// Counts messages that load a remote https image and also hold a 1×1 image, the pattern of a
// tracking pixel.
TEST_F(DemoStore, HasNewslettersWithRemoteImagesAndTrackingPixels) {
  EXPECT_GE(count("SELECT count(*) FROM messages WHERE html_body LIKE '%<img src=\"https://%' AND"
                  " html_body LIKE '%width=\"1\" height=\"1\"%'"),
            20);
  EXPECT_GE(count("SELECT count(*) FROM messages WHERE html_body LIKE '%list-manage.com/track/open%'"), 1);
}

// Exactly one message in a thread labelled SPAM loads remote pictures from that one host.
TEST_F(DemoStore, HasANewsletterWithRemotePicturesInSpam) {
  EXPECT_EQ(count("SELECT count(*) FROM messages m JOIN thread_labels l ON l.thread_id = m.thread_id"
                  " WHERE l.label_id = 'SPAM' AND m.html_body LIKE '%<img src=\"https://img.megadeals.example/%'"),
            1);
}

// Each marker is the attribution line a mail client writes above quoted text in one language, and
// each must appear at least once.
TEST_F(DemoStore, HasRepliesQuotedInSeveralLanguages) {
  for (const char* marker : {" wrote:", " Uhr schrieb ", " a écrit :", " skrev ", ") escribió:"}) {
    EXPECT_GE(count(std::string("SELECT count(*) FROM messages WHERE text_body LIKE '%") + marker + "%'"), 1)
        << marker;
  }
  EXPECT_GE(count("SELECT count(*) FROM messages WHERE html_body LIKE '%<blockquote%'"), 5);
  EXPECT_GE(count("SELECT count(*) FROM messages WHERE text_body LIKE '%---------- Forwarded message%'"), 1);
  // An empty html_body with a non-empty text_body is a message that only has plain text.
  EXPECT_GE(count("SELECT count(*) FROM messages WHERE html_body = '' AND text_body != ''"), 1);
}

// The NOT LIKE clause rules out a signature block placed before the quote, so the one signature
// found lies inside the blockquote.
TEST_F(DemoStore, HasMailInTheComposersOwnMarkup) {
  // A sent offer of times that the composer reads back as a block of time buttons.
  EXPECT_EQ(count("SELECT count(*) FROM messages WHERE sent = 1 AND html_body LIKE '%<div data-time-buttons=\"\"%'"
                  " AND html_body LIKE '%<a data-time=\"\" href=\"https://%' AND text_body LIKE '%Pick a time: https://%'"),
            1);
  // A reply draft whose one signature block, an image alone, is the quoted sender's.
  EXPECT_EQ(count("SELECT count(*) FROM messages WHERE draft = 1 AND html_body LIKE '%<blockquote><p>%"
                  "<div data-signature=\"\" style=\"margin-top:1.25em\"><p><img %</div></blockquote>'"
                  " AND html_body NOT LIKE '%</p><div data-signature%<blockquote>%'"),
            1);
}

TEST_F(DemoStore, CarriesRealAttachmentsAndAnInlineImage) {
  // SQLite substr is 1-based, so bytes 1 to 5 must be the PDF header.
  EXPECT_GE(count("SELECT count(*) FROM attachments WHERE mime_type = 'application/pdf' AND"
                  " substr(data, 1, 5) = CAST('%PDF-' AS BLOB)"),
            3);
  // A PNG signature opens with one non-ASCII byte, so the letters PNG sit at bytes 2 to 4.
  EXPECT_GE(count("SELECT count(*) FROM attachments WHERE mime_type = 'image/png' AND"
                  " substr(data, 2, 3) = CAST('PNG' AS BLOB)"),
            3);
  // The inline image must be the one the HTML references through cid:, in a message whose images
  // are still pending.
  EXPECT_EQ(count("SELECT count(*) FROM attachments a JOIN messages m ON m.id = a.message_id"
                  " WHERE a.inline = 1 AND m.images_pending = 1 AND m.html_body LIKE '%cid:' || a.content_id || '%'"),
            1);
}

TEST_F(DemoStore, HasInvitationsAndTheCurrentWeeksEvents) {
  EXPECT_EQ(count("SELECT count(*) FROM invitations WHERE method = 'REQUEST' AND ical LIKE '%METHOD:REQUEST%'"), 2);
  // The IMAP account's invitation has no calendar copy: its calendars are not read.
  EXPECT_EQ(count("SELECT count(*) FROM invitations i JOIN events e ON e.uid = i.uid"
                  " WHERE e.response = 'needs-action'"),
            1);
  EXPECT_EQ(count("SELECT count(*) FROM threads WHERE has_invite = 1"), 2);
  // One week is 604,800,000 ms; the window runs from one week before kNow to one week after it.
  int64_t week = 7LL * 24 * 3600 * 1000;
  EXPECT_GE(count("SELECT count(*) FROM events WHERE start_ms >= " + std::to_string(kNow - week) +
                  " AND start_ms < " + std::to_string(kNow + week)),
            8);
  EXPECT_GE(count("SELECT count(*) FROM events WHERE meeting_url LIKE 'https://%'"), 2);
  // An all-day event stores start_at as a ten-character date without a time.
  EXPECT_GE(count("SELECT count(*) FROM events WHERE all_day = 1 AND length(start_at) = 10"), 1);
}

TEST_F(DemoStore, HasAiUsageOfTheThreeMonthsBeforeThisOne) {
  // Five usage rows spread over the three month keys before kNow's month, with the start setting
  // at the first of them.
  EXPECT_EQ(count("SELECT count(DISTINCT month) FROM ai_usage"), 3);
  EXPECT_EQ(count("SELECT count(*) FROM ai_usage WHERE month IN ('2024-12', '2025-01', '2025-02')"), 5);
  EXPECT_EQ(count("SELECT count(*) FROM settings WHERE key = 'aiUsageSince' AND value = '2024-12-03'"), 1);
}

TEST_F(DemoStore, IsTheSameForTheSameTime) {
  TempDir other_dir;
  Store other(other_dir.path() + "/mail.db");
  // A second, independent store seeded at the same kNow must end up with identical thread ids and
  // subjects.
  other.run([](Database& db) { seed_demo_store(db, kNow); });
  auto ids = [](Store& s) {
    return s.run([](Database& db) {
      // The aggregate returns a single row, so one step is enough to read it.
      auto stmt = db.prepare("SELECT group_concat(id || subject, ',') FROM (SELECT id, subject FROM threads ORDER BY id)");
      stmt.step();
      return stmt.text(0);
    });
  };
  EXPECT_EQ(ids(*store_), ids(other));
}

TEST_F(DemoStore, InboxListPutsPinnedFirstThenNewestAndLeavesSnoozedOut) {
  // The second option limits the list to threads with attachments, as the with_files check below
  // shows.
  auto rows = store_->run([](Database& db) { return list_inbox_threads(db, {500, false}); });
  ASSERT_GE(rows.size(), 50u);
  EXPECT_EQ(rows[0]["pinned"], 1);
  // Starting at 2 skips comparing the pinned row 0 with row 1, since pinning overrides date order.
  for (size_t i = 2; i < rows.size(); ++i) {
    EXPECT_GE(rows[i - 1]["last_message_at"].get<int64_t>(), rows[i]["last_message_at"].get<int64_t>());
  }
  // The one snoozed thread must be left out, so no row carries snoozed_until.
  for (const auto& row : rows) EXPECT_FALSE(row.contains("snoozed_until"));

  const auto& t = rows[0];
  for (const char* key : {"id", "account_id", "account_email", "subject", "snippet", "from_name", "from_email",
                          "participants", "last_message_at", "message_count", "unread", "pinned", "starred",
                          "muted", "labels", "attachment", "invite", "remind_at"}) {
    EXPECT_TRUE(t.contains(key)) << key;
  }
  EXPECT_TRUE(t["id"].is_string());
  EXPECT_TRUE(t["participants"].is_array());

  auto limited = store_->run([](Database& db) { return list_inbox_threads(db, {10, false}); });
  EXPECT_EQ(limited.size(), 10u);
  auto with_files = store_->run([](Database& db) { return list_inbox_threads(db, {500, true}); });
  ASSERT_FALSE(with_files.empty());
  for (const auto& row : with_files) EXPECT_TRUE(row["attachment"].get<bool>());
}

TEST_F(DemoStore, ThreadRowsCarryTagsCategoriesAndResponses) {
  auto rows = store_->run([](Database& db) { return list_inbox_threads(db, {1000, false}); });
  bool tagged = false, categorised = false, replied = false;
  for (const auto& row : rows) {
    if (!row["labels"].empty()) {
      tagged = true;
      EXPECT_TRUE(row["labels"][0].contains("id"));
      EXPECT_TRUE(row["labels"][0].contains("name"));
    }
    // value returns the given default when the key is absent, so rows without a category or
    // response are simply not counted.
    categorised = categorised || row.value("category", "") == "newsletters";
    replied = replied || row.value("responded", "") == "replied";
  }
  EXPECT_TRUE(tagged);
  EXPECT_TRUE(categorised);
  EXPECT_TRUE(replied);
}

TEST(DemoGenerate, AddsThreadsAndTheAccountsTheyNeed) {
  TempDir dir;
  Store store(dir.path() + "/mail.db");
  // An empty store gets the two accounts made first, and all 1500 threads are reported added.
  EXPECT_EQ(store.run([](Database& db) { return generate_threads(db, 1500, kNow); }), 1500);
  EXPECT_EQ(store.run([](Database& db) { return db.query_int("SELECT count(*) FROM threads"); }), 1500);
  EXPECT_EQ(store.run([](Database& db) { return db.query_int("SELECT count(*) FROM accounts"); }), 2);
  // A second run adds to the first.
  store.run([](Database& db) { return generate_threads(db, 10, kNow + 1); });
  EXPECT_EQ(store.run([](Database& db) { return db.query_int("SELECT count(*) FROM threads"); }), 1510);
}

TEST(DemoDelivery, PutsAnUnreadThreadAtTheTopOfTheInbox) {
  TempDir dir;
  Store store(dir.path() + "/mail.db");
  store.run([](Database& db) { seed_demo_store(db, kNow); });
  // One minute after kNow makes the delivered thread newer than every seeded message, which are
  // all dated at or before kNow.
  auto mail = store.run([](Database& db) { return deliver_demo_mail(db, kNow + 60'000); });
  auto rows = store.run([](Database& db) { return list_inbox_threads(db, {2, false}); });
  // Row 0 stays the pinned thread, so the new mail is expected right after it.
  EXPECT_EQ(rows[1]["id"], mail.thread_id);  // below the pinned thread
  EXPECT_EQ(rows[1]["unread"], 1);
  EXPECT_EQ(rows[1]["subject"], mail.subject);
}

TEST(DemoDelivery, FailsWithoutAnAccount) {
  TempDir dir;
  Store store(dir.path() + "/mail.db");
  // With no account, the DatabaseError from deliver_demo_mail propagates out of store.run.
  EXPECT_THROW(store.run([](Database& db) { return deliver_demo_mail(db, kNow); }), DatabaseError);
}

}  // namespace
}  // namespace qp::sidecar
