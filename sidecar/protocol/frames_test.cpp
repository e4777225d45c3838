/*
 * Checks the frame reader and the frame writers without any network. Parsing tests check which
 * alternative of ClientFrame comes back and what its fields hold, including the defaults for
 * omitted keys and the exact message and id of every BadFrame. Writer tests parse the produced
 * text back and compare it with the expected object; one test compares the exact text. The nesting
 * test builds frames just inside and just beyond kMaxFrameDepth, and frames a million levels deep.
 */
#include "protocol/frames.h"

#include <gtest/gtest.h>

namespace qp::sidecar {
namespace {

// A ping without "t" leaves the optional empty rather than holding null, and an rpc without
// "params" gets an empty object, so a handler never receives null params.
TEST(ClientFrames, ReadsTheThreeFramesOfThePage) {
  auto hello = parse_client_frame(R"({"type":"hello","token":"abc"})");
  ASSERT_TRUE(std::holds_alternative<HelloFrame>(hello));
  EXPECT_EQ(std::get<HelloFrame>(hello).token, "abc");

  auto ping = parse_client_frame(R"({"type":"ping","t":1234.5})");
  ASSERT_TRUE(std::holds_alternative<PingFrame>(ping));
  EXPECT_EQ(*std::get<PingFrame>(ping).t, 1234.5);
  EXPECT_FALSE(std::get<PingFrame>(parse_client_frame(R"({"type":"ping"})")).t.has_value());

  auto rpc = parse_client_frame(R"({"type":"rpc","id":7,"method":"auth.status"})");
  ASSERT_TRUE(std::holds_alternative<RpcFrame>(rpc));
  EXPECT_EQ(std::get<RpcFrame>(rpc).id, 7);
  EXPECT_EQ(std::get<RpcFrame>(rpc).method, "auth.status");
  EXPECT_EQ(std::get<RpcFrame>(rpc).params, nlohmann::json::object());
}

// The id is carried only once it has been read as a number. An rpc whose id is missing or a string
// gets null, while later faults such as no method, or params given as an array, keep ids 8 and 9
// so the error can reach its caller. Messages are compared character for character.
TEST(ClientFrames, AnswersWhatCannotBeServedWithTheIdWhenThereIsOne) {
  struct Case {
    const char* text;
    nlohmann::json id;
    const char* message;
  };
  const Case cases[] = {
      {"not json", nullptr, "malformed frame: not JSON"},
      {"", nullptr, "malformed frame: not JSON"},
      {"[1,2]", nullptr, "malformed frame: not an object"},
      {"{}", nullptr, "malformed frame: no type"},
      {R"({"type":5})", nullptr, "malformed frame: no type"},
      {R"({"type":"hello"})", nullptr, "hello without a token"},
      {R"({"type":"rpc","method":"x"})", nullptr, "rpc without a numeric id"},
      {R"({"type":"rpc","id":"7","method":"x"})", nullptr, "rpc without a numeric id"},
      {R"({"type":"rpc","id":8})", 8, "rpc without a method"},
      {R"({"type":"rpc","id":9,"method":"x","params":[1]})", 9, "rpc params must be an object"},
      {R"({"type":"subscribe"})", nullptr, R"(unknown frame type: "subscribe")"},
  };
  for (const auto& c : cases) {
    auto frame = parse_client_frame(c.text);
    ASSERT_TRUE(std::holds_alternative<BadFrame>(frame)) << c.text;
    EXPECT_EQ(std::get<BadFrame>(frame).id, c.id) << c.text;
    EXPECT_EQ(std::get<BadFrame>(frame).message, c.message) << c.text;
  }
}

// Worked through with kMaxFrameDepth at 64: n = 63 puts the innermost array at level 64, which is
// allowed, and n = 64 puts it at 65, which must be a BadFrame that still carries id 3.
TEST(ClientFrames, NestingDeeperThanTheLimitIsRefusedWithTheRequestsId) {
  // `params` is level 1, so the innermost array of `n` brackets sits at level n + 1.
  auto rpc_with_arrays = [](int n) {
    return R"({"type":"rpc","id":3,"method":"x","params":{"a":)" + std::string(static_cast<size_t>(n), '[') +
           std::string(static_cast<size_t>(n), ']') + "}}";
  };
  auto fits = parse_client_frame(rpc_with_arrays(kMaxFrameDepth - 1));
  ASSERT_TRUE(std::holds_alternative<RpcFrame>(fits));
  auto deep = parse_client_frame(rpc_with_arrays(kMaxFrameDepth));
  ASSERT_TRUE(std::holds_alternative<BadFrame>(deep));
  EXPECT_EQ(std::get<BadFrame>(deep).id, 3);
  EXPECT_EQ(std::get<BadFrame>(deep).message, "malformed frame: nested too deeply");

  // A million brackets as a ping's "t", as an extra field of a hello, and as the whole message.
  // None of these is an rpc with a readable id, so each must come back as a BadFrame with a null
  // id.
  const std::string million(1'000'000, '['), closing(1'000'000, ']');
  for (const std::string& text : {R"({"type":"ping","t":)" + million + closing + "}",
                                  R"({"type":"hello","token":"t","x":)" + million + closing + "}",
                                  million + closing}) {
    auto frame = parse_client_frame(text);
    ASSERT_TRUE(std::holds_alternative<BadFrame>(frame));
    EXPECT_EQ(std::get<BadFrame>(frame).id, nullptr);
  }
}

TEST(ServerFrames, HaveTheShapesThePageReads) {
  // With no time given, the pong has no "t" key at all rather than a "t" set to null.
  EXPECT_EQ(nlohmann::json::parse(pong_frame(nlohmann::json(12.25))), (nlohmann::json{{"type", "pong"}, {"t", 12.25}}));
  EXPECT_EQ(nlohmann::json::parse(pong_frame(std::nullopt)), (nlohmann::json{{"type", "pong"}}));
  EXPECT_EQ(nlohmann::json::parse(rpc_result_frame(3, {{"a", 1}})),
            (nlohmann::json{{"type", "rpc-result"}, {"id", 3}, {"result", {{"a", 1}}}}));
  EXPECT_EQ(nlohmann::json::parse(rpc_error_frame(4, "unknown method: x")),
            (nlohmann::json{{"type", "rpc-error"}, {"id", 4}, {"error", {{"message", "unknown method: x"}}}}));
  // The welcome fields sit at the top level, beside "type".
  EXPECT_EQ(nlohmann::json::parse(welcome_frame({{"version", "1"}})),
            (nlohmann::json{{"type", "welcome"}, {"version", "1"}}));
}

TEST(ServerFrames, NoticeFieldsSitAtTheTopLevelAndCannotRenameTheFrame) {
  // The "type":"x" in the fields is overwritten, so the frame stays an "event" and that key does
  // not appear twice.
  auto frame = nlohmann::json::parse(event_frame("folder", {{"kind", "spam"}, {"accountId", 2}, {"type", "x"}}));
  EXPECT_EQ(frame, (nlohmann::json{{"type", "event"}, {"event", "folder"}, {"kind", "spam"}, {"accountId", 2}}));
}

// Compares the exact text, not the parsed value. nlohmann::json keeps object keys sorted, so the
// expected dump starts with "id", and its escaping of the quote and the non-ASCII character must
// match. Ids that are a number, a string and null are all covered.
TEST(ServerFrames, AResultFrameIsTheTextTheFrameObjectWouldGive) {
  // Readers that look at the frame's start rely on "id" coming first.
  for (const nlohmann::json& id : {nlohmann::json(7), nlohmann::json("req-1"), nlohmann::json()}) {
    nlohmann::json result = {{"threads", {{{"id", "t1"}, {"subject", "Caf\u00e9 \"x\""}}}}, {"n", 2.5}};
    EXPECT_EQ(rpc_result_frame(id, result), (nlohmann::json{{"type", "rpc-result"}, {"id", id}, {"result", result}}).dump());
  }
}

// A lone 0xE9 byte is not valid UTF-8, and a plain dump() of it would throw. The test only
// requires a frame to come back as text that parses.
TEST(ServerFrames, InvalidUtf8InAResultIsReplacedNotThrown) {
  std::string text = rpc_result_frame(1, std::string("caf\xe9"));
  EXPECT_TRUE(nlohmann::json::accept(text));
}

}  // namespace
}  // namespace qp::sidecar
