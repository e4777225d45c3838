/*
 * Tests the reader's methods through a mailbox fixture that stores thread t1 with two messages:
 * m1, whose body and images are pending, with an inline picture and two other attachments, and m2,
 * a sent reply carrying an invitation. Calls go through the fixture's ok, call and error helpers,
 * which run a method by name against the fixture's store and context. The process-wide file opener
 * is replaced by one that records paths, and cleared again in the destructor so later tests get
 * the default. One test runs the desktop opener itself, with a script named xdg-open put first on
 * PATH, to see which descriptors a started program receives.
 */
#include "methods/reader.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "methods/mailbox_fixture.h"

namespace qp::sidecar {
namespace {

namespace fs = std::filesystem;

// Eleven bytes used as picture content; the tests only compare them and never parse them.
const std::vector<uint8_t> kPng = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 1, 2, 3};

// The whole file as bytes in a string; a file that can't be opened gives "".
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The address the methods give back for kPng, since image types come back lower case and in
// Base64.
std::string png_data_url() { return "data:image/png;base64," + base64_encode(kPng); }

class ReaderMethods : public testing::MailboxFixture {
 protected:
  // m1 is older than m2, so it comes first in both copies of the thread.
  ReaderMethods() {
    NewThread t;
    t.id = "t1";
    t.account_id = 1;
    t.label_ids = {"INBOX"};
    NewMessage first;
    first.id = "m1";
    first.rfc_message_id = "<m1@test>";
    first.subject = "Plans";
    first.from = {"Ann Example", "ann@example.com"};
    first.to = {{"", "me@example.com"}, {"Bo", "bo@example.com"}};
    first.cc = {{"Cy", "cy@example.com"}};
    first.date_ms = kNow - 60 * kMinute;
    first.text = "Hello there.\nA longer body than the short one.";
    first.html = "<p>Hello <img src=\"cid:logo@x\"></p>";
    first.images_pending = true;
    first.body_pending = true;
    // a1's name climbs two directories, and the save test checks it never becomes a path; a2 is
    // inline under "logo@x", the reference in m1's html; a3 is stored and then has its data set to
    // NULL.
    first.attachments.push_back({"a1", "../../etc/report.pdf", "application/pdf", std::nullopt, false, {'%', 'P', 'D', 'F'}});
    first.attachments.push_back({"a2", "logo.png", "image/png", std::string("logo@x"), true, kPng});
    first.attachments.push_back({"a3", "later.bin", "", std::nullopt, false, {}});
    NewMessage second;
    second.id = "m2";
    second.rfc_message_id = "<m2@test>";
    second.subject = "Re: Plans";
    second.from = {"", "me@example.com"};
    second.to = {{"Ann Example", "ann@example.com"}};
    second.date_ms = kNow - 30 * kMinute;
    second.text = "Sounds good.";
    second.sent = true;
    NewInvitation invite;
    invite.uid = "uid-1";
    invite.title = "Review";
    invite.start = "2026-03-10T10:00:00";
    invite.end = "2026-03-10T11:00:00";
    invite.organizer = {"Ann Example", "ann@example.com"};
    invite.my_response = "needs-action";
    second.invitation = invite;
    t.messages = {first, second};
    store_.run([&](Database& db) {
      MailWriter(db).add_thread(t);
      // An attachment whose bytes have not been fetched.
      db.exec("UPDATE attachments SET data = NULL WHERE id = 'a3'");
    });
    // Records each opened path instead of starting a program.
    set_file_opener([this](const fs::path& file) {
      opened_.push_back(file);
      return Status();
    });
  }
  // The opener is process-wide, so it is cleared for the tests that follow.
  ~ReaderMethods() override { set_file_opener(nullptr); }

  // Returns the failure text, or "" after flagging an unexpected success.
  std::string error(const std::string& method, const nlohmann::json& params) {
    auto result = call(method, params);
    EXPECT_FALSE(result.ok()) << method << " succeeded";
    return result.ok() ? "" : result.error();
  }

  // Folder for the files the save tests write.
  testing::TempDir out_;
  std::vector<fs::path> opened_;
};

TEST_F(ReaderMethods, TheLiveCopyHasTheMessagesWithTheirFieldsAttachmentsAndInvitation) {
  auto messages = ok("thread.get", {{"threadId", "t1"}});
  ASSERT_EQ(messages.size(), 2u);
  const auto& m1 = messages[0];
  EXPECT_EQ(m1["id"], "m1");
  EXPECT_EQ(m1["fromName"], "Ann Example");
  // to and cc come back as one text each, with a name where one was given.
  EXPECT_EQ(m1["to"], "me@example.com, Bo <bo@example.com>");
  EXPECT_EQ(m1["cc"], "Cy <cy@example.com>");
  EXPECT_EQ(m1["dateMs"], kNow - 60 * kMinute);
  EXPECT_EQ(m1["html"], "<p>Hello <img src=\"cid:logo@x\"></p>");
  // thread.get cleared body_pending, so m1 carries no pending flag in the live copy.
  EXPECT_FALSE(m1.contains("pending"));
  EXPECT_EQ(m1["imagesPending"], true);
  EXPECT_FALSE(m1.contains("sent"));
  EXPECT_FALSE(m1.contains("invite"));
  // a3 is listed although its data is NULL; the listing never reads the bytes.
  ASSERT_EQ(m1["attachments"].size(), 3u);
  EXPECT_EQ(m1["attachments"][0],
            (nlohmann::json{{"attachmentId", "a1"}, {"filename", "../../etc/report.pdf"}, {"mimeType", "application/pdf"},
                            {"inline", false}}));
  EXPECT_EQ(m1["attachments"][1]["inline"], true);

  const auto& m2 = messages[1];
  EXPECT_EQ(m2["sent"], true);
  // m2 has no attachments, so the key is missing rather than an empty list.
  EXPECT_FALSE(m2.contains("attachments"));
  const auto& invite = m2["invite"];
  EXPECT_EQ(invite["method"], "REQUEST");
  EXPECT_EQ(invite["uid"], "uid-1");
  EXPECT_EQ(invite["start"], "2026-03-10T10:00:00");
  EXPECT_EQ(invite["organizedByMe"], false);
  EXPECT_EQ(invite["organizer"], (nlohmann::json{{"name", "Ann Example"}, {"email", "ann@example.com"}}));
  EXPECT_EQ(invite["myResponse"], "needs-action");
  EXPECT_TRUE(invite["attendees"].is_array());
}

TEST_F(ReaderMethods, TheStoredCopyShowsAnUnfetchedBodyAsPendingUntilTheLiveCopyFetchedIt) {
  auto cached = ok("thread.cached", {{"threadId", "t1"}});
  ASSERT_EQ(cached.size(), 2u);
  EXPECT_EQ(cached[0]["pending"], true);
  EXPECT_EQ(cached[0]["html"], "");
  // The stored copy's short text has the newline turned into a space.
  EXPECT_EQ(cached[0]["text"], "Hello there. A longer body than the short one.");
  (void)ok("thread.get", {{"threadId", "t1"}});
  // After thread.get, the stored copy also shows the full text.
  auto after = ok("thread.cached", {{"threadId", "t1"}});
  EXPECT_FALSE(after[0].contains("pending"));
  EXPECT_EQ(after[0]["text"], "Hello there.\nA longer body than the short one.");
}

TEST_F(ReaderMethods, AnUnknownThreadIsAnEmptyListInBothCopies) {
  EXPECT_EQ(ok("thread.cached", {{"threadId", "nope"}}), nlohmann::json::array());
  EXPECT_EQ(ok("thread.get", {{"threadId", "nope"}}), nlohmann::json::array());
  // threadId is required; an empty params object fails.
  EXPECT_EQ(error("thread.get", nlohmann::json::object()), "invalid params: threadId must be a text");
}

TEST_F(ReaderMethods, ThreadImagesGivesTheFullHtmlOfMessagesWithPendingImages) {
  auto images = ok("thread.images", {{"threadId", "t1"}});
  // Only m1 has images pending; its "cid:logo@x" is replaced by kPng's data: address.
  EXPECT_EQ(images, (nlohmann::json{{"m1", "<p>Hello <img src=\"" + png_data_url() + "\"></p>"}}));
}

TEST_F(ReaderMethods, PicturesThatWouldPassTheAnswersLimitStayOutAndAreLogged) {
  // One 1 MiB picture named 60 times would be 80 MiB of data: addresses.
  NewThread t;
  t.id = "t-many";
  t.account_id = 1;
  t.label_ids = {"INBOX"};
  NewMessage many;
  many.id = "many";
  many.rfc_message_id = "<many@test>";
  many.from = {"Eve", "eve@example.com"};
  many.date_ms = kNow - 10 * kMinute;
  // Each "<img src=\"cid:p\">" is 17 characters, so 60 of them make 1020 bytes of html.
  for (int i = 0; i < 60; ++i) many.html += "<img src=\"cid:p\">";
  many.images_pending = true;
  // The 1 MiB picture's address is 5 + 9 + 8 + 1398104 = 1398126 bytes, each replacing the 5 of
  // "cid:p", so 60 uses add 83887260; with the html that is 83888280, which shifted right by 20
  // gives the logged 80.
  many.attachments.push_back({"p1", "p.png", "image/png", std::string("p"), true, std::vector<uint8_t>(1 << 20, 7)});
  // one copies many but gets its own small picture, so it stays well under the limit.
  NewMessage one = many;
  one.id = "one";
  one.rfc_message_id = "<one@test>";
  one.date_ms += kMinute;
  one.html = "<img src=\"cid:q\">";
  one.attachments = {{"q1", "q.png", "image/png", std::string("q"), true, kPng}};
  t.messages = {many, one};
  store_.run([&](Database& db) { MailWriter(db).add_thread(t); });
  std::vector<std::string> logged;
  ctx_.log = [&](const std::string& line) { logged.push_back(line); };

  auto images = ok("thread.images", {{"threadId", "t-many"}});
  // many comes back with its html untouched.
  EXPECT_EQ(images["many"], many.html);
  EXPECT_EQ(images["one"], "<img src=\"" + png_data_url() + "\">");
  // Only many, the message over the limit, is logged.
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0],
            "thread.images: the pictures of message many would take the answer to 80 MiB, past its limit of 40 MiB;"
            " it is sent without them");
}

TEST_F(ReaderMethods, AttachmentDownloadGivesTheBytesInBase64) {
  // "%PDF" in Base64 is "JVBERg==".
  EXPECT_EQ(ok("attachment.download", {{"messageId", "m1"}, {"attachmentId", "a1"}}),
            (nlohmann::json{{"base64", "JVBERg=="}}));
  // No attachment "zz" exists on m1.
  EXPECT_EQ(error("attachment.download", {{"messageId", "m1"}, {"attachmentId", "zz"}}),
            "this attachment no longer exists");
  // a3's row exists but its data is NULL.
  EXPECT_EQ(error("attachment.download", {{"messageId", "m1"}, {"attachmentId", "a3"}}),
            "this attachment hasn't been downloaded yet");
}

TEST_F(ReaderMethods, AttachmentSaveWritesExactlyThePathTheUserChose) {
  fs::path target = fs::path(out_.path()) / "chosen.pdf";
  auto result = ok("attachment.save", {{"messageId", "m1"}, {"attachmentId", "a1"}, {"path", target.string()}});
  EXPECT_TRUE(result.is_null());
  EXPECT_EQ(read_file(target), "%PDF");
  // The sender's name for the file ("../../etc/report.pdf") went nowhere.
  std::vector<std::string> names;
  // Only the chosen file is left; the temporary file was renamed, not left behind.
  for (const auto& entry : fs::directory_iterator(out_.path())) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"chosen.pdf"});
  struct stat st{};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  mode_t mask = ::umask(0);
  ::umask(mask);
  // The mode write_file_atomically derives from the umask.
  EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
}

TEST_F(ReaderMethods, AttachmentSaveReplacesAnExistingFileWhole) {
  fs::path target = fs::path(out_.path()) / "old.pdf";
  // The older, longer content shows that the file is replaced whole, not overwritten in place.
  std::ofstream(target) << "an older and much longer file";
  (void)ok("attachment.save", {{"messageId", "m1"}, {"attachmentId", "a1"}, {"path", target.string()}});
  EXPECT_EQ(read_file(target), "%PDF");
}

TEST_F(ReaderMethods, SavePathsThatAreNotAFullPathToAFileAreRefused) {
  struct Case {
    std::string path;
    std::string error;
  };
  // Each bad path fails with the same text for attachment.save and for image.save.
  const std::vector<Case> cases = {
      {"report.pdf", "the file to save to must be given with its full path"},
      {"../report.pdf", "the file to save to must be given with its full path"},
      {"", "no file was chosen"},
      {out_.path() + "/", "the path to save to names no file"},
      {out_.path() + "/..", "the path to save to names no file"},
      {out_.path() + "/missing/report.pdf", "the folder to save to does not exist"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error("attachment.save", {{"messageId", "m1"}, {"attachmentId", "a1"}, {"path", c.path}}), c.error)
        << c.path;
    EXPECT_EQ(error("image.save", {{"src", png_data_url()}, {"path", c.path}}), c.error) << c.path;
  }
  // A directory in the way is an error, not a file inside it.
  fs::create_directory(fs::path(out_.path()) / "taken");
  // A file can't be renamed over a directory, so the save fails and the directory stays empty.
  EXPECT_FALSE(call("attachment.save", {{"messageId", "m1"}, {"attachmentId", "a1"}, {"path", out_.path() + "/taken"}}).ok());
  EXPECT_TRUE(fs::is_directory(fs::path(out_.path()) / "taken"));
  EXPECT_TRUE(fs::is_empty(fs::path(out_.path()) / "taken"));
}

TEST_F(ReaderMethods, ImageSourcesAreOnlyDataPicturesHereAndWebAddressesFailClearly) {
  struct Case {
    std::string src;
    std::string error;  // empty: accepted
  };
  // Upper case and leading blanks are accepted, a percent-encoded SVG is read, and each refusal
  // text matches the check that stops it in image_from_source.
  const std::vector<Case> cases = {
      {png_data_url(), ""},
      {"  DATA:Image/PNG;BASE64," + base64_encode(kPng), ""},
      {"data:image/svg+xml,%3Csvg%2F%3E", ""},
      {"https://example.com/a.png", "this mail engine has no network, so it can't fetch pictures from the web"},
      {"HTTP://example.com/a.png", "this mail engine has no network, so it can't fetch pictures from the web"},
      {"file:///etc/passwd", "only web and data: pictures can be used"},
      {"cid:logo@x", "only web and data: pictures can be used"},
      {"javascript:alert(1)", "only web and data: pictures can be used"},
      {"/etc/passwd", "only web and data: pictures can be used"},
      {"data:text/html;base64,PGI+", "this data: address holds no picture"},
      {"data:image/;base64,AAAA", "this data: address holds no picture"},
      {"data:image/png;base64", "this data: address is incomplete"},
      {"data:image/png;base64,@@@", "this data: address is damaged"},
      {"data:image/png,%zz", "this data: address is damaged"},
  };
  for (const auto& c : cases) {
    auto image = image_from_source(c.src);
    if (c.error.empty()) {
      EXPECT_TRUE(image.ok()) << c.src << ": " << (image.ok() ? "" : image.error());
    } else {
      ASSERT_FALSE(image.ok()) << c.src;
      EXPECT_EQ(image.error(), c.error) << c.src;
    }
  }
  // Percent-decoding gives the bytes of "<svg/>".
  EXPECT_EQ(image_from_source("data:image/svg+xml,%3Csvg%2F%3E")->bytes, (std::vector<uint8_t>{'<', 's', 'v', 'g', '/', '>'}));
}

TEST_F(ReaderMethods, ImageDataGivesADataAddressAndImageSaveWritesTheBytes) {
  // The upper-case type comes back lower case.
  EXPECT_EQ(ok("image.data", {{"src", "data:IMAGE/PNG;base64," + base64_encode(kPng)}}),
            (nlohmann::json{{"url", png_data_url()}}));
  EXPECT_FALSE(call("image.data", {{"src", "file:///etc/hostname"}}).ok());
  fs::path target = fs::path(out_.path()) / "picture.png";
  (void)ok("image.save", {{"src", png_data_url()}, {"path", target.string()}});
  EXPECT_EQ(read_file(target), std::string(kPng.begin(), kPng.end()));
}

TEST_F(ReaderMethods, ImageOpenWritesABaseNameIntoItsOwnTemporaryFolderAndOpensThat) {
  // "../../.bashrc" keeps ".bashrc" and loses its dot; control bytes vanish from
  // "\x01name\x7f.png"; "..." and "" leave nothing, so the fallback "image" is used.
  const std::vector<std::pair<std::string, std::string>> names = {
      {"photo.png", "photo.png"},
      {"../../.bashrc", "bashrc"},
      {"C:\\Users\\x\\evil.png", "evil.png"},
      {"a/b/\x01name\x7f.png", "name.png"},
      {"...", "image"},
      {"", "image"},
  };
  for (const auto& [name, expected] : names) {
    opened_.clear();
    (void)ok("image.open", {{"src", png_data_url()}, {"name", name}});
    ASSERT_EQ(opened_.size(), 1u) << name;
    // The cached directory, the same on every pass.
    auto dir = image_temp_dir();
    ASSERT_TRUE(dir.ok());
    EXPECT_EQ(opened_[0].parent_path(), *dir) << name;
    EXPECT_EQ(opened_[0].filename().string(), expected) << name;
    EXPECT_EQ(read_file(opened_[0]), std::string(kPng.begin(), kPng.end()));
  }
  struct stat st{};
  ASSERT_EQ(::stat(image_temp_dir()->c_str(), &st), 0);
  // The directory is open to its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A source that is not a data: picture fails before anything is opened.
  EXPECT_FALSE(call("image.open", {{"src", "file:///etc/hostname"}, {"name", "x.png"}}).ok());
}

TEST_F(ReaderMethods, ImageOpenReportsTheOpenersFailure) {
  set_file_opener([](const fs::path&) { return Status(fail("no viewer")); });
  EXPECT_EQ(error("image.open", {{"src", png_data_url()}, {"name", "x.png"}}), "no viewer");
}

// The desktop's opener, and the viewer it starts, may outlive this engine. Were
// they to hold its output pipes or its sockets, the shell would not see it end
// and the page's connection would stay open after it died.
TEST_F(ReaderMethods, TheDesktopOpenerGetsNoneOfTheEnginesDescriptors) {
  // dup2 gives the new descriptor no close-on-exec flag, so only the opener's own handling can
  // keep it from the child.
  constexpr int kInherited = 200;  // a socket without close-on-exec, as the server's are
  int socket_fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(socket_fd, 0);
  ASSERT_EQ(::dup2(socket_fd, kInherited), kInherited);
  ::close(socket_fd);

  testing::TempDir bin;
  const fs::path report = fs::path(out_.path()) / "descriptors";
  {
    std::ofstream script(fs::path(bin.path()) / "xdg-open");
    // The script reports where its standard descriptors point and whether descriptor 200 is open,
    // writing to .part and then renaming so the poll below never reads half a report.
    script << "#!/bin/sh\n"
           << "in=$(readlink /proc/$$/fd/0); out=$(readlink /proc/$$/fd/1); err=$(readlink /proc/$$/fd/2)\n"
           << "if [ -e /proc/$$/fd/" << kInherited << " ]; then kept=inherited; else kept=none; fi\n"
           << "printf '%s\\n' \"$in\" \"$out\" \"$err\" \"$kept\" > '" << report.string() << ".part'\n"
           << "mv '" << report.string() << ".part' '" << report.string() << "'\n";
  }
  fs::permissions(fs::path(bin.path()) / "xdg-open", fs::perms::owner_all);
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (bin.path() + ":" + old_path).c_str(), 1);
  // nullptr brings back the desktop opener, which finds the script first on PATH.
  set_file_opener(nullptr);
  (void)ok("image.open", {{"src", png_data_url()}, {"name", "x.png"}});
  ::setenv("PATH", old_path.c_str(), 1);

  // The opener does not wait, so this polls up to 200 times 50 ms, ten seconds in all.
  for (int i = 0; i < 200 && !fs::exists(report); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ::close(kInherited);
  // All three standard descriptors are /dev/null and descriptor 200 was not inherited.
  EXPECT_EQ(read_file(report), "/dev/null\n/dev/null\n/dev/null\nnone\n");
}

TEST(SafeBaseName, KeepsOnlyTheLastSegmentWithoutControlsOrLeadingDots) {
  EXPECT_EQ(safe_base_name("  report.pdf  ", "x"), "report.pdf");
  // The last segment ".." loses both dots and leaves nothing, so the fallback is used.
  EXPECT_EQ(safe_base_name("dir/..", "x"), "x");
  // Leading dots and spaces are both stripped.
  EXPECT_EQ(safe_base_name(". .hidden", "x"), "hidden");
  // 300 ASCII letters are cut to exactly 200 bytes.
  EXPECT_EQ(safe_base_name(std::string(300, 'a'), "x").size(), 200u);
}

TEST_F(ReaderMethods, DevAddThreadStoresTheGivenMailWithItsInlineParts) {
  auto added = ok("dev.addThread", {{"subject", "Fixture"},
                                    {"fromEmail", "x@example.com"},
                                    {"html", "<p>hi <img src=\"cid:c1\"></p>"},
                                    {"imagesPending", true},
                                    {"parts", {{{"filename", "c1.png"}, {"mimeType", "image/png"}, {"contentId", "c1"},
                                                {"base64", base64_encode(kPng)}}}}});
  // The generated ids are used to read the new thread back.
  auto messages = ok("thread.get", {{"threadId", added["threadId"]}});
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0]["id"], added["messageId"]);
  EXPECT_EQ(messages[0]["imagesPending"], true);
  auto images = ok("thread.images", {{"threadId", added["threadId"]}});
  EXPECT_EQ(images[added["messageId"].get<std::string>()], "<p>hi <img src=\"" + png_data_url() + "\"></p>");
  // "!" is not Base64, so the call fails before anything is stored.
  EXPECT_EQ(error("dev.addThread", {{"subject", "x"}, {"fromEmail", "x@example.com"}, {"parts", {{{"base64", "!"}}}}}),
            "invalid params: base64 is not Base64");
}

}  // namespace
}  // namespace qp::sidecar
