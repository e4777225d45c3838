/*
 * Exercises files.shareStart, files.shareChunk and files.shareFinish through the mailbox fixture's
 * call and ok helpers. The fixture class wraps start and chunk so each test passes only a size and
 * account, or an offset and length. One test checks which connected drive shareStart picks for
 * each account. The other takes one upload through each refusal to a link, then reads the stored
 * chunk bytes and filename straight from the database.
 */
#include <gtest/gtest.h>

#include "methods/mailbox_fixture.h"
#include "methods/reader.h"

namespace qp::sidecar {
namespace {

constexpr size_t kChunk = 10 * 1024 * 1024;

class Shares : public testing::MailboxFixture {
 protected:
  nlohmann::json start(int64_t size, int64_t account = 1) {
    // The filename has a leading "../", and the stored name is expected to be plain "film.mov", so
    // the path part is dropped when the upload is started.
    return ok("files.shareStart", {{"accountId", account}, {"filename", "../film.mov"}, {"mimeType", "video/quicktime"},
                                   {"size", size}});
  }
  // This returns the whole MethodResult rather than going through ok, so tests can read error().
  // Each piece is `bytes` copies of one byte, Base64-encoded as shareChunk expects.
  MethodResult chunk(const std::string& id, int64_t offset, size_t bytes) {
    return call("files.shareChunk",
                {{"uploadId", id}, {"offset", offset}, {"data", base64_encode(std::vector<uint8_t>(bytes, 0x5a))}});
  }
};

TEST_F(Shares, WithoutStorageTheUploadAsksForAConnection) {
  // With no drive connected, shareStart answers {connect: true} and stores no upload.
  EXPECT_EQ(start(10), (nlohmann::json{{"connect", true}}));
  ASSERT_TRUE(connect_drive("onedrive", "maya@outlook.example").ok());
  // One drive serves every account.
  EXPECT_EQ(start(10)["cloud"], "OneDrive");
  EXPECT_EQ(start(10, 2)["cloud"], "OneDrive");
  // The drive of the sender's own address comes first, else the newest.
  auto sender = store_.run([](Database& db) {
    auto stmt = db.prepare("SELECT email FROM accounts WHERE id = 2");
    stmt.step();
    return stmt.text(0);
  });
  // The clock moves a minute before each connection so connected_at differs, and the newest drive
  // can be told apart from the older ones.
  now_ += kMinute;
  ASSERT_TRUE(connect_drive("drive", sender).ok());
  now_ += kMinute;
  ASSERT_TRUE(connect_drive("onedrive", "other@outlook.example").ok());
  // Account 2's address matches the drive connected for it, so that drive beats the newer one.
  // Account 1 still gets a OneDrive drive.
  EXPECT_EQ(start(10, 2)["cloud"], "Google Drive");
  EXPECT_EQ(start(10, 1)["cloud"], "OneDrive");
  EXPECT_FALSE(call("files.connectStorage", {{"cloud", "dropbox"}}).ok());
}

TEST_F(Shares, ChunksArriveInOrderAndTheFinishedUploadIsALink) {
  ASSERT_TRUE(connect_drive("drive", "maya@gmail.example").ok());
  // Two full 10 MiB pieces and then 5 bytes. After the two pieces, received is 2 × kChunk. A
  // further 6 bytes would pass the size, so they are refused, while 5 bytes fill it exactly.
  const int64_t size = 2 * kChunk + 5;
  std::string id = start(size)["uploadId"];
  ASSERT_TRUE(chunk(id, 0, kChunk).ok());
  // Offset 0 is sent again after received has reached kChunk, so the offset no longer equals
  // received and the piece is refused.
  EXPECT_EQ(chunk(id, 0, kChunk).error(), "a piece of the upload came out of order; upload the file again");
  // The size limit is checked before the store is read, so the piece is refused on its length
  // alone.
  EXPECT_EQ(chunk(id, kChunk, kChunk + 1).error(), "a piece of an upload may hold at most 10 MiB");
  EXPECT_EQ(call("files.shareFinish", {{"uploadId", id}}).error(), "the upload is incomplete; upload the file again");
  ASSERT_TRUE(chunk(id, kChunk, kChunk).ok());
  EXPECT_EQ(chunk(id, 2 * kChunk, 6).error(), "the upload is larger than the file it was started for");
  ASSERT_TRUE(chunk(id, 2 * kChunk, 5).ok());
  auto done = ok("files.shareFinish", {{"uploadId", id}});
  EXPECT_EQ(done["cloud"], "Google Drive");
  EXPECT_EQ(done["url"], "https://drive.quillpost.example/s/" + id);
  // Finishing set the url, so even a piece at offset size is now refused as finished.
  EXPECT_EQ(chunk(id, size, 1).error(), "this upload is already finished");
  auto stored = store_.run([&](Database& db) {
    auto stmt = db.prepare("SELECT SUM(length(data)) FROM share_chunks WHERE upload_id = ?1");
    stmt.bind(1, id);
    stmt.step();
    auto name = db.prepare("SELECT filename FROM share_uploads WHERE id = ?1");
    name.bind(1, id);
    name.step();
    return std::pair(stmt.int64(0), name.text(0));
  });
  // The bytes add up to exactly size, so none of the refused pieces left a row behind.
  EXPECT_EQ(stored.first, size);
  EXPECT_EQ(stored.second, "film.mov");
  EXPECT_FALSE(call("files.shareFinish", {{"uploadId", "nope"}}).ok());
}

}  // namespace
}  // namespace qp::sidecar
