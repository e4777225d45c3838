/*
 * Tests choosing an AI provider, its key and model, and counting the requests made. Keys are
 * checked for length after trimming, a server address for its scheme, and a stored key is known
 * from its mark in the stored choice. The tests check that a key reaches only the secret store: it
 * is absent from ai.status and from the raw store files, and a keyring that refuses reads is never
 * read. Usage is counted per month and model, priced when the model has a listed price.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "methods/ai.h"
#include "methods/mailbox_fixture.h"
#include "store/ai_usage.h"

namespace qp::sidecar {
namespace {

class AiKeys : public testing::MailboxFixture {
 protected:
  // Dereferences the result of get, giving the kept key or nullopt for the provider's secret key.
  std::optional<std::string> secret(const std::string& provider) { return *ctx_.secrets->get(ai_key_secret_key(provider)); }
  nlohmann::json provider_status(const std::string& id) {
    auto status = ok("ai.status");
    for (const auto& p : status["providers"]) {
      if (p["id"] == id) return p;
    }
    return {};
  }
  // Reads a store file byte for byte, so a search for the key also covers text a parser would not
  // show.
  static std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

// "sk-long-enough\n" trims to 14 characters and passes; "  short7 \n" trims to "short7", 6
// characters, under the minimum of 8. Gemini has neither a typed key nor a mark, so it asks for
// one.
TEST_F(AiKeys, KeysAreCheckedTrimmedAndNeverEchoed) {
  struct Case {
    nlohmann::json params;
    std::string error;  // empty: accepted
  } cases[] = {
      {{{"provider", "anthropic"}, {"key", "sk-long-enough\n"}}, ""},
      {{{"provider", "openai"}, {"key", "  short7 \n"}}, "OpenAI did not accept this key."},
      {{{"provider", "gemini"}}, "Paste an API key for Google Gemini first."},
      {{{"provider", "custom"}, {"baseUrl", "ftp://box"}}, "Type the server's address, starting with http:// or https://."},
      {{{"provider", "custom"}, {"baseUrl", "http://localhost:11434/v1"}}, ""},
      {{{"provider", "nobody"}}, "invalid params: unknown AI provider"},
  };
  for (const auto& c : cases) {
    auto result = call("ai.models", c.params);
    if (c.error.empty()) {
      ASSERT_TRUE(result.ok()) << c.params.dump();
      EXPECT_FALSE((*result)["models"].empty());
    } else {
      EXPECT_EQ(result.error(), c.error) << c.params.dump();
    }
  }
  // "12345678" is exactly 8 characters, the shortest key accepted.
  EXPECT_EQ(ok("ai.models", {{"provider", "anthropic"}, {"key", "12345678"}})["suggested"], "quill-haiku-2");
}

// The key is typed with spaces and a newline around it, and only the trimmed key is expected in
// the secret store.
TEST_F(AiKeys, ConfiguringKeepsTheTrimmedKeyOnlyInTheSecretStore) {
  const std::string key = "sk-very-secret-key-123";
  ok("ai.configure", {{"provider", "anthropic"},
                      {"key", "  " + key + "\n"},
                      {"model", "quill-haiku-2"},
                      {"features", {{"sort", true}, {"translate", true}}}});
  EXPECT_EQ(secret("anthropic"), key);
  auto status = ok("ai.status");
  EXPECT_TRUE(status["configured"]);
  EXPECT_EQ(status["enabled"], (nlohmann::json{{"sort", true}, {"ask", false}, {"rules", false}, {"translate", true}}));
  EXPECT_TRUE(provider_status("anthropic")["hasKey"]);
  EXPECT_FALSE(status.dump().find(key) != std::string::npos);
  // The stored key serves a later check without being sent again.
  EXPECT_TRUE(call("ai.models", {{"provider", "anthropic"}}).ok());
  for (const char* file : {"/mail.db", "/mail.db-wal"}) {
    EXPECT_EQ(file_text(dir_.path() + file).find(key), std::string::npos) << file;
  }

  ok("ai.clearKey", {{"provider", "anthropic"}});
  EXPECT_FALSE(secret("anthropic"));
  EXPECT_FALSE(provider_status("anthropic")["hasKey"]);
  // Clearing removes the mark, so the choice stays but is no longer configured.
  EXPECT_FALSE(ok("ai.status")["configured"]);
}

// The refused mark is consulted only when no key is typed, and a newly typed key erases it. A
// model of " " trims to empty and is refused before any key check.
TEST_F(AiKeys, AStoredKeyMarkedRefusedIsRefusedUntilReplaced) {
  ok("ai.configure", {{"provider", "xai"}, {"key", "xai-key-0001"}, {"model", "vector-fast"}, {"features", {}}});
  ok("dev.setAi", {{"provider", "xai"}, {"model", "vector-fast"}, {"refused", true}});
  EXPECT_EQ(call("ai.models", {{"provider", "xai"}}).error(), "xAI did not accept this key.");
  ok("ai.configure", {{"provider", "xai"}, {"key", "xai-key-0002"}, {"model", "vector-fast"}, {"features", {}}});
  EXPECT_TRUE(call("ai.models", {{"provider", "xai"}}).ok());
  EXPECT_EQ(call("ai.configure", {{"provider", "xai"}, {"model", " "}, {"features", {}}}).error(), "Choose a model first.");
}

// A keyring that keeps keys but refuses to hand any back.
struct WriteOnlySecrets : MemorySecretStore {
  int reads = 0;
  Result<std::optional<std::string>> get(const std::string&) override {
    ++reads;
    return fail("the keyring refused to read");
  }
};

// reads stays 0, so ai.configure, ai.status and ai.models all answered from the mark alone.
TEST_F(AiKeys, AStoredKeyIsKnownByItsMarkWithoutReadingItBack) {
  auto secrets = std::make_shared<WriteOnlySecrets>();
  ctx_.secrets = secrets;
  ok("ai.configure", {{"provider", "openai"}, {"key", "sk-long-enough"}, {"model", "inkwell-mini"}, {"features", {}}});
  EXPECT_EQ(provider_status("openai")["hasKey"], true);
  EXPECT_EQ(provider_status("anthropic")["hasKey"], false);
  EXPECT_EQ(ok("ai.models", {{"provider", "openai"}})["suggested"], "inkwell-mini");
  EXPECT_EQ(secrets->reads, 0);
}

class AiUsage : public testing::MailboxFixture {};

// Two rules.ask requests are expected to give 160 output tokens together; the translation into its
// own language makes no request, so this month counts 2 calls. The expected cost is input tokens
// at 0.80 and output tokens at 4.00 per million.
TEST_F(AiUsage, EachRequestIsCountedInItsMonthAndPricedByItsModel) {
  EXPECT_EQ(ok("ai.usage"), (nlohmann::json{{"lines", nlohmann::json::array()}}));

  // The month before, on a server of one's own: unpriced.
  ok("dev.setAi", {{"provider", "custom"}, {"model", "quill-haiku-2"}});
  // 31 days before kNow, which the test expects to land in the previous month.
  now_ = kNow - 31LL * 24 * 60 * kMinute;
  ok("ai.translate", {{"text", "Hej, hur mår du idag? Vi ses i morgon."}, {"to", "English"}});

  now_ = kNow;
  ok("dev.setAi", {{"provider", "anthropic"}, {"model", "quill-haiku-2"}});
  ok("rules.ask", {{"text", "archive mail from news@shop.example"}});
  ok("rules.ask", {{"text", "star mail from boss@work.example"}});
  // The same language needs no request.
  ok("ai.translate", {{"text", "Hello, how are you today? See you tomorrow."}, {"to", "English"}});

  auto usage = ok("ai.usage");
  ASSERT_EQ(usage["lines"].size(), 2u) << usage.dump();
  const auto& now_line = usage["lines"][0];
  EXPECT_EQ(now_line["month"], "2025-03");
  EXPECT_EQ(now_line["model"], "quill-haiku-2");
  EXPECT_EQ(now_line["calls"], 2);
  EXPECT_EQ(now_line["outputTokens"], 160);
  int64_t input = now_line["inputTokens"];
  EXPECT_GT(input, 800);
  EXPECT_NEAR(now_line["costUsd"].get<double>(), (input * 0.80 + 160 * 4.00) / 1e6, 1e-12);

  // Months are listed newest first. The earlier line is expected unpriced even though its model is
  // quill-haiku-2, because that request used the custom provider.
  const auto& before = usage["lines"][1];
  EXPECT_EQ(before["month"], "2025-02");
  EXPECT_TRUE(before["costUsd"].is_null());
  EXPECT_EQ(before["calls"], 1);
  // The record began with the first request.
  EXPECT_EQ(usage["since"], "2025-02-07");
}

// A request with an unlisted model is still counted in tokens, only its cost is null.
TEST_F(AiUsage, AModelWithoutAListedPriceIsUnpriced) {
  store_.run([&](Database& db) { record_ai_usage(db, kNow, {"openai", "someone-elses-model", 10, 10, 1}); });
  auto line = ok("ai.usage")["lines"][0];
  EXPECT_TRUE(line["costUsd"].is_null());
  EXPECT_EQ(line["inputTokens"], 10);
}

}  // namespace
}  // namespace qp::sidecar
