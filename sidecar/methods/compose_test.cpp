/*
 * Exercises the compose, draft, send and suggestion methods end to end: each test seeds the store
 * through MailWriter, calls methods by name through the fixture, and checks both the returned JSON
 * and the rows and folder notices left behind. The helpers build a one-message inbox thread, read
 * counts and labels straight from the database, and reduce pushed notices to folder events. Tests
 * chain calls, feeding one call's returned message id or attachments into the next save or send,
 * so state carried between methods is checked too.
 */
#include <gtest/gtest.h>

#include "methods/mailbox_fixture.h"
#include "methods/reader.h"

namespace qp::sidecar {
namespace {

// Stands for the user's own address; the reply and suggestion tests rely on it being left out of
// recipients and suggestions.
const Address kMe{"Maya Lindqvist", "maya.lindqvist@gmail.com"};
const Address kAnn{"Ann Example", "ann@example.com"};
const Address kBo{"Bo", "bo@example.com"};
const Address kCy{"", "cy@example.com"};

class Compose : public testing::MailboxFixture {
 protected:
  // One message from `from` in a new inbox thread of account 1.
  std::string received(const std::string& id, Address from, std::vector<Address> to, std::vector<Address> cc = {},
                       std::vector<NewAttachment> files = {}) {
    NewThread t;
    t.id = id;
    t.account_id = 1;
    t.label_ids = {"INBOX"};
    NewMessage m;
    m.id = id + "-m";
    m.rfc_message_id = "<" + id + "@example.com>";
    m.references = "<root@example.com>";
    m.subject = "Plans";
    m.from = std::move(from);
    m.to = std::move(to);
    m.cc = std::move(cc);
    m.date_ms = kNow - 60 * kMinute;
    // The text holds "<b>" and "&" so the HTML quote can be checked for escaping; the HTML holds a
    // cid:logo picture for the rich quote test.
    m.text = "First line\n\nSecond <b> & more";
    m.html = "<p>First line</p><p><img src=\"cid:logo\"></p>";
    m.attachments = std::move(files);
    t.messages.push_back(std::move(m));
    // Nothing here commits explicitly; the thread is written inside the store's run callback
    // before any method is called.
    store_.run([&](Database& db) { MailWriter(db).add_thread(t); });
    return id;
  }

  int64_t count(const std::string& sql) {
    // A query that yields no value reads as -1, so a missing row is never mistaken for a count of
    // 0.
    return store_.run([&](Database& db) { return db.query_int(sql).value_or(-1); });
  }

  std::vector<std::string> labels_of(const std::string& thread) {
    return store_.run([&](Database& db) {
      std::vector<std::string> out;
      // Sorting by label id makes the comparisons order-free, e.g. a draft on an inbox thread
      // reads {"DRAFT", "INBOX"}.
      auto stmt = db.prepare("SELECT label_id FROM thread_labels WHERE thread_id = ?1 ORDER BY label_id");
      stmt.bind(1, thread);
      while (stmt.step()) out.push_back(stmt.text(0));
      return out;
    });
  }

  std::vector<std::pair<std::string, int64_t>> folder_notices() {
    std::vector<std::pair<std::string, int64_t>> out;
    // Only "folder" events are kept, each as its kind and account id, e.g. {"sent", 1} after a
    // reply from account 1.
    for (const auto& [event, fields] : notices_.pushed) {
      if (event == "folder") out.emplace_back(fields["kind"].get<std::string>(), fields["accountId"].get<int64_t>());
    }
    return out;
  }

  static NewAttachment file(const std::string& id, const std::string& name, std::vector<uint8_t> bytes,
                            std::optional<std::string> cid = std::nullopt) {
    NewAttachment a;
    a.id = id;
    a.filename = name;
    // A content id marks the file as an inline picture, typed image/png with inline_part set;
    // without one it is a plain PDF attachment.
    a.mime_type = cid ? "image/png" : "application/pdf";
    a.content_id = cid;
    a.inline_part = cid.has_value();
    a.data = std::move(bytes);
    return a;
  }
};

TEST_F(Compose, ReplyRecipientsBySenderAndMode) {
  // Ann writes to the user and Bo, with Cy and the user's address, in a different letter case, in
  // Cc.
  received("in", kAnn, {kMe, kBo}, {kCy, {"Maya", "MAYA.LINDQVIST@gmail.com"}});
  struct Case {
    const char* mode;
    const char* to;
    const char* cc;
  } cases[] = {
      {"reply", "Ann Example <ann@example.com>", ""},
      // Everyone else the message went to, never the user's own addresses (in any case).
      {"replyAll", "Ann Example <ann@example.com>", "Bo <bo@example.com>, cy@example.com"},
      {"forward", "", ""},
  };
  for (const auto& c : cases) {
    // Every mode drafts from the same one-message thread, so the message id is always "in-m".
    auto d = ok("compose.draft", {{"threadId", "in"}, {"mode", c.mode}});
    EXPECT_EQ(d["to"], c.to) << c.mode;
    EXPECT_EQ(d["cc"], c.cc) << c.mode;
    EXPECT_EQ(d["accountId"], 1);
    EXPECT_EQ(d["messageId"], "in-m");
  }
  // A reply to the user's own message goes to the people it went to.
  received("mine", kMe, {kBo}, {kCy});
  auto d = ok("compose.draft", {{"threadId", "mine"}, {"mode", "replyAll"}});
  EXPECT_EQ(d["to"], "Bo <bo@example.com>");
  EXPECT_EQ(d["cc"], "cy@example.com");
}

TEST_F(Compose, AReplyQuotesTheOriginalEscapedAndCarriesItsHeaders) {
  received("in", kAnn, {kMe});
  auto d = ok("compose.draft", {{"threadId", "in"}, {"messageId", "in-m"}, {"mode", "reply"}});
  EXPECT_EQ(d["subject"], "Re: Plans");
  EXPECT_EQ(d["inReplyTo"], "<in@example.com>");
  EXPECT_EQ(d["references"], "<root@example.com> <in@example.com>");
  std::string text = d["quotedText"];
  EXPECT_NE(text.find("Ann Example <ann@example.com> wrote:\n> First line\n>\n> Second <b> & more"), std::string::npos)
      << text;
  std::string html = d["quotedHtml"];
  // rfind from position 0 tests a prefix: the quote opens with an empty paragraph and then the "On
  // ..." attribution.
  EXPECT_EQ(html.rfind("<p></p><p>On ", 0), 0u);
  // The quote is built from the text part: each blank-line-separated paragraph becomes a <p>, with
  // < and & escaped.
  EXPECT_NE(html.find("<blockquote><p>First line</p><p>Second &lt;b&gt; &amp; more</p></blockquote>"), std::string::npos);
  // Without withImages no rich quote is offered at all.
  EXPECT_FALSE(d.contains("quotedRich"));
  // A subject that is already a reply keeps its one prefix.
  store_.run([](Database& db) { db.exec("UPDATE messages SET subject = 'RE: Plans' WHERE id = 'in-m'"); });
  EXPECT_EQ(ok("compose.draft", {{"threadId", "in"}, {"mode", "reply"}})["subject"], "RE: Plans");
}

TEST_F(Compose, WithImagesTheRichQuoteCarriesEmbeddedPicturesAsDataAddresses) {
  // The inline part's content id "logo" matches the cid:logo reference in the message's HTML.
  received("in", kAnn, {kMe}, {}, {file("p1", "logo.png", {1, 2, 3}, "logo")});
  auto d = ok("compose.draft", {{"threadId", "in"}, {"mode", "reply"}, {"withImages", true}});
  ASSERT_TRUE(d.contains("quotedRich"));
  // Only the cid reference changes: it becomes a data address with the part's MIME type and its
  // bytes in Base64.
  EXPECT_EQ(d["quotedRich"]["html"], "<p>First line</p><p><img src=\"data:image/png;base64,AQID\"></p>");
  EXPECT_NE(d["quotedRich"]["attribution"].get<std::string>().find("wrote:"), std::string::npos);
}

TEST_F(Compose, AForwardOffersTheAttachmentsOrTheMessageAsAnEmlFile) {
  // One regular 2-byte PDF and one inline picture, so the forward can be seen to offer only the
  // first.
  received("in", kAnn, {kMe}, {}, {file("a1", "report.pdf", {7, 7}), file("p1", "logo.png", {1}, "logo")});
  auto d = ok("compose.draft", {{"threadId", "in"}, {"mode", "forward"}});
  EXPECT_EQ(d["subject"], "Fwd: Plans");
  EXPECT_FALSE(d.contains("inReplyTo"));
  ASSERT_EQ(d["attachments"].size(), 1u) << "embedded pictures are not offered";
  EXPECT_EQ(d["attachments"][0]["attachmentId"], "a1");
  // Size is the byte count of the stored data: {7, 7} gives 2.
  EXPECT_EQ(d["attachments"][0]["size"], 2);
  EXPECT_NE(d["quotedText"].get<std::string>().find("Forwarded message"), std::string::npos);

  // With asAttachment the whole message is offered as one .eml, its id "eml:" plus the message id
  // and its filename the subject plus ".eml".
  auto eml = ok("compose.draft", {{"threadId", "in"}, {"mode", "forward"}, {"asAttachment", true}});
  EXPECT_EQ(eml["quotedHtml"], "");
  ASSERT_EQ(eml["attachments"].size(), 1u);
  EXPECT_EQ(eml["attachments"][0]["attachmentId"], "eml:in-m");
  EXPECT_EQ(eml["attachments"][0]["filename"], "Plans.eml");
  EXPECT_EQ(eml["attachments"][0]["mimeType"], "message/rfc822");

  // Sent, the .eml is built from the store and holds the original's parts.
  ok("mail.forward", {{"messageId", "in-m"}, {"to", "bo@example.com"}, {"subject", "Fwd: Plans"}, {"body", "FYI"},
                      {"attachments", eml["attachments"]}});
  // Reads the one attachment of the sent message; the step is expected inside the callback so a
  // missing row fails the test there.
  auto sent = store_.run([](Database& db) {
    auto stmt = db.prepare("SELECT filename, mime_type, data FROM attachments a JOIN messages m ON m.id = a.message_id"
                           " WHERE m.sent = 1");
    EXPECT_TRUE(stmt.step());
    auto bytes = stmt.blob(2);
    return std::tuple(stmt.text(0), stmt.text(1), std::string(bytes.begin(), bytes.end()));
  });
  EXPECT_EQ(std::get<0>(sent), "Plans.eml");
  EXPECT_EQ(std::get<1>(sent), "message/rfc822");
  const std::string& text = std::get<2>(sent);
  EXPECT_NE(text.find("Subject: Plans\r\n"), std::string::npos);
  EXPECT_NE(text.find("filename=\"report.pdf\""), std::string::npos);
  // A blank line then the part's Base64 body shows the original attachment was encoded into the
  // .eml.
  EXPECT_NE(text.find("\r\n\r\nBwc=\r\n"), std::string::npos) << "the attachment in Base64";
}

TEST_F(Compose, SendAgainGivesTheSentMessageAsItWent) {
  NewThread t;
  t.id = "s";
  t.account_id = 1;
  t.label_ids = {"SENT"};
  NewMessage m;
  m.id = "s-m";
  m.subject = "Invoice";
  m.from = kMe;
  m.to = {kBo};
  m.bcc = {kCy};
  m.text = "Attached.";
  m.sent = true;
  m.date_ms = kNow;
  m.attachments.push_back(file("a1", "invoice.pdf", {1, 2}));
  t.messages.push_back(m);
  store_.run([&](Database& db) { MailWriter(db).add_thread(t); });
  // compose.again hands back the sent message's fields as they were, Bcc included.
  auto d = ok("compose.again", {{"threadId", "s"}});
  EXPECT_EQ(d["messageId"], "s-m");
  EXPECT_EQ(d["to"], "Bo <bo@example.com>");
  EXPECT_EQ(d["bcc"], "cy@example.com");
  EXPECT_EQ(d["body"], "Attached.");
  EXPECT_EQ(d["attachments"][0]["attachmentId"], "a1");
  // Sending it again takes the attachment by id from the original; nothing is forwarded.
  ok("mail.forward", {{"messageId", "s-m"}, {"to", d["to"]}, {"subject", d["subject"]}, {"body", d["body"]},
                      {"attachments", d["attachments"]}});
  // Attachment ids are not unique across messages: the resend stores its own copy under the same
  // id "a1".
  EXPECT_EQ(count("SELECT COUNT(*) FROM attachments WHERE id = 'a1'"), 2);
  // Resending a sent message is not a reply, so the thread's responded stays NULL.
  EXPECT_EQ(count("SELECT COUNT(*) FROM threads WHERE id = 's' AND responded IS NULL"), 1);
}

TEST_F(Compose, AReplyGoesIntoSentAndItsThreadMarkedReplied) {
  received("in", kAnn, {kMe});
  // Sending the reply adds SENT to the thread, raises its message count to 2, marks it replied and
  // sets its snippet to the reply body.
  auto r = ok("thread.reply", {{"threadId", "in"}, {"messageId", "in-m"}, {"to", "ann@example.com"},
                               {"subject", "Re: Plans"}, {"body", "Yes"}, {"html", "<p>Yes</p>"}});
  EXPECT_EQ(r["threadId"], "in");
  EXPECT_EQ(labels_of("in"), (std::vector<std::string>{"INBOX", "SENT"}));
  EXPECT_EQ(count("SELECT message_count FROM threads WHERE id = 'in'"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM threads WHERE id = 'in' AND responded = 'replied' AND snippet = 'Yes'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM messages WHERE sent = 1 AND in_reply_to = '<in@example.com>'"), 1);
  EXPECT_EQ(folder_notices(), (std::vector<std::pair<std::string, int64_t>>{{"sent", 1}}));
}

TEST_F(Compose, SendingIsRefusedWithAReasonAndStoresNothing) {
  struct Case {
    nlohmann::json params;
    std::string error;
  } cases[] = {
      {{{"accountId", 1}, {"to", ""}, {"subject", "x"}}, "the message has no recipient"},
      {{{"accountId", 1}, {"to", "bob, ann@example.com"}}, "\"bob\" is not an email address"},
      {{{"accountId", 1}, {"to", "ann@example.com"}, {"attachments", {{{"attachmentId", "local:1"}, {"filename", "big.zip"}}}}},
       "\"big.zip\" came without its contents; attach the file again"},
      {{{"accountId", 1}, {"to", "ann@example.com"}, {"attachments", {{{"attachmentId", "zz"}, {"filename", "x.pdf"}}}}},
       "the attachment \"x.pdf\" is no longer available"},
      {{{"accountId", 9}, {"to", "ann@example.com"}}, "this account no longer exists"},
  };
  for (const auto& c : cases) {
    // Every case must fail with its exact reason; account 9 does not exist.
    auto result = call("mail.send", c.params);
    ASSERT_FALSE(result.ok()) << c.params.dump();
    EXPECT_EQ(result.error(), c.error);
  }
  // An account that may not send is refused too; afterwards no message at all is stored and no
  // folder notice went out.
  store_.run([](Database& db) { db.exec("UPDATE accounts SET can_send = 0 WHERE id = 1"); });
  EXPECT_FALSE(call("mail.send", {{"accountId", 1}, {"to", "ann@example.com"}}).ok());
  EXPECT_EQ(count("SELECT COUNT(*) FROM messages"), 0);
  EXPECT_TRUE(folder_notices().empty());
}

TEST_F(Compose, ADraftIsSavedReplacedWithItsAttachmentsAndSentFromItsThread) {
  received("in", kAnn, {kMe});
  // Four bytes are sent as Base64 data, so the draft's attachment reports size 4.
  std::string data = base64_encode(std::vector<uint8_t>{1, 2, 3, 4});
  // The filename carries path parts; tying the draft to thread "in" adds DRAFT to that thread.
  auto first = ok("drafts.save", {{"accountId", 1}, {"to", "ann@example.com"}, {"subject", "Re: Plans"},
                                  {"body", "Draft one"}, {"html", "<p>Draft one</p>"}, {"threadId", "in"},
                                  {"inReplyTo", "<in@example.com>"}, {"references", "<in@example.com>"},
                                  {"attachments", {{{"attachmentId", "local:x"}, {"filename", "../../etc/notes.txt"},
                                                    {"mimeType", "text/plain"}, {"size", 4}, {"data", data}}}}});
  EXPECT_EQ(first["threadId"], "in");
  EXPECT_EQ(labels_of("in"), (std::vector<std::string>{"DRAFT", "INBOX"}));

  auto opened = ok("drafts.open", {{"threadId", "in"}});
  EXPECT_EQ(opened["messageId"], first["messageId"]);
  EXPECT_EQ(opened["inReplyTo"], "<in@example.com>");
  EXPECT_EQ(opened["body"], "Draft one");
  ASSERT_EQ(opened["attachments"].size(), 1u);
  EXPECT_EQ(opened["attachments"][0]["filename"], "notes.txt") << "a name, never a path";
  EXPECT_EQ(opened["attachments"][0]["size"], 4);

  // Saved again without the data: the file comes from the draft it replaces.
  auto second = ok("drafts.save", {{"accountId", 1}, {"to", "ann@example.com"}, {"subject", "Re: Plans"},
                                   {"body", "Draft two"}, {"draftOf", first["messageId"]}, {"threadId", "in"},
                                   {"attachments", opened["attachments"]}});
  // The replaced draft is gone, leaving exactly one.
  EXPECT_EQ(count("SELECT COUNT(*) FROM messages WHERE draft = 1"), 1);
  EXPECT_EQ(ok("drafts.open", {{"threadId", "in"}})["body"], "Draft two");

  // Sending with draftOf removes the draft: DRAFT leaves the thread, SENT joins it, and it is
  // marked replied.
  ok("mail.send", {{"accountId", 1}, {"to", "ann@example.com"}, {"subject", "Re: Plans"}, {"body", "Sent"},
                   {"draftOf", second["messageId"]}, {"threadId", "in"}, {"inReplyTo", "<in@example.com>"},
                   {"attachments", opened["attachments"]}});
  EXPECT_EQ(count("SELECT COUNT(*) FROM messages WHERE draft = 1"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM attachments a JOIN messages m ON m.id = a.message_id WHERE m.sent = 1"), 1);
  EXPECT_EQ(labels_of("in"), (std::vector<std::string>{"INBOX", "SENT"}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM threads WHERE id = 'in' AND responded = 'replied'"), 1);
  // With no draft left on the thread, opening one fails.
  EXPECT_FALSE(call("drafts.open", {{"threadId", "in"}}).ok());
  auto notices = folder_notices();
  // The last notice is a drafts folder change for account 1, from the draft being removed.
  EXPECT_EQ(notices.back(), (std::pair<std::string, int64_t>{"drafts", 1}));
}

TEST_F(Compose, ANewDraftHasAThreadOfItsOwnThatGoesWithIt) {
  // Without a threadId the draft gets a new thread labelled "Drafts".
  auto saved = ok("drafts.save", {{"accountId", 2}, {"subject", "Idea"}, {"body", ""}});
  std::string thread = saved["threadId"];
  EXPECT_EQ(labels_of(thread), (std::vector<std::string>{"Drafts"}));
  // Saving it again keeps its thread.
  auto again = ok("drafts.save", {{"accountId", 2}, {"subject", "Idea 2"}, {"draftOf", saved["messageId"]}});
  EXPECT_EQ(again["threadId"], thread);
  // Deleting under the wrong account is refused.
  EXPECT_FALSE(call("drafts.delete", {{"messageId", again["messageId"]}, {"accountId", 1}}).ok())
      << "another account's draft";
  ok("drafts.delete", {{"messageId", again["messageId"]}, {"accountId", 2}});
  // Deleting the draft removes its own thread as well, and no other threads were seeded.
  EXPECT_EQ(count("SELECT COUNT(*) FROM threads"), 0);
  // A second delete of the same draft fails.
  EXPECT_FALSE(call("drafts.delete", {{"messageId", again["messageId"]}, {"accountId", 2}}).ok());
}

TEST_F(Compose, SuggestionsIncludeThePeopleTheUserWroteToInBcc) {
  // The only mention of this person is in Bcc of the user's sent mail.
  ok("mail.send", {{"accountId", 1}, {"to", "ann@example.com"}, {"bcc", "Hidden Person <hidden@example.org>"},
                   {"subject", "x"}});
  auto found = ok("contacts.suggest", {{"q", "hidden"}});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]["email"], "hidden@example.org");
  // A draft's recipients are nobody the user exchanged mail with yet.
  ok("drafts.save", {{"accountId", 1}, {"to", "draftee@example.net"}});
  // Drafts are left out of the suggestion search, so a saved draft's recipient is not found.
  EXPECT_TRUE(ok("contacts.suggest", {{"q", "draftee"}}).empty());
}

}  // namespace
}  // namespace qp::sidecar
