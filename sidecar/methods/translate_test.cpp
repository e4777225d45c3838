/*
 * Exercises ai.translate against a freshly seeded demo store and a clock fixed at one value, so
 * language guesses, stored translations and recorded usage come out the same on every run. Every
 * test but the first turns the feature on through dev.setAi first, because ai.translate refuses
 * while ai.status reports translation off.
 */
#include <gtest/gtest.h>

#include "methods/method_table.h"
#include "store/demo_data.h"
#include "testing/sidecar_process.h"

namespace qp::sidecar {
namespace {

// Swallows every pushed notice, since these tests look only at method results.
struct NoNotices : Notices {
  void push(std::string_view, const nlohmann::json&) override {}
};

class Translate : public ::testing::Test {
 protected:
  void SetUp() override {
    store.run([](Database& db) { seed_demo_store(db, 1'741'600'800'000); });
  }

  MethodResult call(const std::string& method, const nlohmann::json& params) {
    return method_table().call(ctx, method, params);
  }

  // Fails the test on an error result but still returns an empty value, so the checks that follow
  // report mismatches instead of reading a missing result.
  nlohmann::json translate(const nlohmann::json& params) {
    auto result = call("ai.translate", params);
    EXPECT_TRUE(result.ok()) << result.error();
    return result.ok() ? *result : nlohmann::json();
  }

  testing::TempDir dir;
  Store store{dir.path() + "/mail.db"};
  NoNotices notices;
  MethodContext ctx{store, notices, [] { return int64_t{1'741'600'900'000}; }};
};

// Translation starts off; setting the translate feature to false keeps it off, and an empty
// dev.setAi object leaves it on.
TEST_F(Translate, RefusesWhileTheAiTranslationSwitchIsOff) {
  auto off = call("ai.translate", {{"text", "Hallo"}, {"to", "English"}});
  ASSERT_FALSE(off.ok());
  EXPECT_EQ(off.error(), "AI translation is turned off. Turn it on in Settings, under AI.");

  ASSERT_TRUE(call("dev.setAi", {{"features", {{"translate", false}}}}).ok());
  EXPECT_FALSE(call("ai.translate", {{"text", "Hallo"}, {"to", "English"}}).ok());

  ASSERT_TRUE(call("dev.setAi", nlohmann::json::object()).ok());
  EXPECT_TRUE(call("ai.translate", {{"text", "Hallo"}, {"to", "English"}}).ok());
}

// Each case trips a different check: no text, no target, a target of only blanks, a non-string
// text, a non-string messageId, and text of only whitespace, which is checked after the switch.
TEST_F(Translate, RejectsMissingOrWrongParameters) {
  ASSERT_TRUE(call("dev.setAi", nlohmann::json::object()).ok());
  const nlohmann::json cases[] = {
      {{"to", "English"}},
      {{"text", "Hallo"}},
      {{"text", "Hallo"}, {"to", "  "}},
      {{"text", 5}, {"to", "English"}},
      {{"text", "Hallo"}, {"to", "English"}, {"messageId", 7}},
      {{"text", " \n "}, {"to", "English"}},
  };
  for (const auto& params : cases) EXPECT_FALSE(call("ai.translate", params).ok()) << params.dump();
}

// A script wins when more than 30% of the letters share it: the Ukrainian line holds і and ї,
// which the Russian one lacks, and kana marks Japanese. Latin text falls to word hits, and text
// with no hits comes back as English.
TEST_F(Translate, GuessesTheSourceFromItsScriptOrCommonWords) {
  ASSERT_TRUE(call("dev.setAi", nlohmann::json::object()).ok());
  struct Case {
    const char* text;
    const char* from;
  };
  const Case cases[] = {
      {"Hallo, wir haben das Angebot mit Ihnen besprochen und danke für die Hilfe.", "German"},
      {"Merci pour votre message, je vous envoie les fichiers dans la journée.", "French"},
      {"Hej! Tack för att du kom, vi har det bra och jag är glad.", "Swedish"},
      {"Привіт, як справи? Ці їжаки дуже милі.", "Ukrainian"},
      {"Привет, как дела? Спасибо за письмо.", "Russian"},
      {"今日はとても暑いですね。", "Japanese"},
      {"我们明天见面吧", "Chinese"},
      {"안녕하세요 감사합니다", "Korean"},
      {"Xyzzy plugh", "English"},
  };
  for (const auto& c : cases) {
    auto result = translate({{"text", c.text}, {"to", "Finnish"}});
    EXPECT_EQ(result["from"], c.from) << c.text;
    EXPECT_EQ(result["same"], false) << c.text;
    EXPECT_EQ(result["text"], std::string("[Finnish] ") + c.text);
    EXPECT_EQ(result["cut"], false);
  }
}

TEST_F(Translate, TextAlreadyInTheTargetComesBackAsItIs) {
  ASSERT_TRUE(call("dev.setAi", nlohmann::json::object()).ok());
  // The target is matched regardless of case, so english equals the guessed English and the text
  // comes back without a marker.
  auto result = translate({{"text", "Thanks, we will be there on Friday."}, {"to", "english"}});
  EXPECT_EQ(result["from"], "English");
  EXPECT_EQ(result["same"], true);
  EXPECT_EQ(result["text"], "Thanks, we will be there on Friday.");
}

TEST_F(Translate, ADemoMessageGetsItsStoredTranslationOnlyWhenAskedByIdAndLanguage) {
  ASSERT_TRUE(call("dev.setAi", nlohmann::json::object()).ok());
  // Takes the earliest demo message with that subject that has a stored translation, along with
  // the body to send.
  auto [id, body, english] = store.run([](Database& db) {
    auto stmt = db.prepare(
        "SELECT m.id, m.text_body, t.text FROM message_translations t JOIN messages m ON m.id = t.message_id"
        " WHERE m.subject = 'Angebot Wegeleitsystem Hafenstraße' ORDER BY m.date_ms LIMIT 1");
    EXPECT_TRUE(stmt.step());
    return std::tuple{stmt.text(0), stmt.text(1), stmt.text(2)};
  });
  EXPECT_EQ(english.rfind("Hello Ms Lindqvist,", 0), 0u);

  auto stored = translate({{"text", body}, {"to", "English"}, {"messageId", id}});
  EXPECT_EQ(stored["from"], "German");
  EXPECT_EQ(stored["same"], false);
  EXPECT_EQ(stored["text"], english);

  // A selection carries no id; another target has nothing stored.
  EXPECT_EQ(translate({{"text", "Mit freundlichen Grüßen"}, {"to", "English"}})["text"],
            "[English] Mit freundlichen Grüßen");
  EXPECT_EQ(translate({{"text", body}, {"to", "French"}, {"messageId", id}})["text"], "[French] " + body);
}

// 4000 one-byte characters sit exactly at the limit, so nothing is cut; 4001 characters of ä are
// cut to 4000, which is 8000 bytes.
TEST_F(Translate, OnlyTheFirst4000CharactersOfALongTextAreTranslated) {
  ASSERT_TRUE(call("dev.setAi", nlohmann::json::object()).ok());
  std::string exact(4000, 'a');
  EXPECT_EQ(translate({{"text", exact}, {"to", "German"}})["cut"], false);

  // Counted in characters, not bytes: "ä" is two bytes.
  std::string longer;
  for (int i = 0; i < 4001; ++i) longer += "ä";
  auto result = translate({{"text", longer}, {"to", "German"}});
  EXPECT_EQ(result["cut"], true);
  EXPECT_EQ(result["text"], "[German] " + longer.substr(0, 8000));
}

}  // namespace
}  // namespace qp::sidecar
