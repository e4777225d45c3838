#include "platform/strict_json.h"

#include <gtest/gtest.h>

#include <string>

namespace qp::platform {
namespace {

std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(StrictJson, ReadsWhatJsonAllowsAndRefusesTheRest) {
  struct Case {
    std::string text;
    bool readable;
  };
  const Case cases[] = {
      {R"({"a":[1,2.5,-3,"x",true,null,{}]})", true},
      {"  \"text\"\n", true},
      {"18446744073709551615", true},
      {"\xEF\xBB\xBF{}", false},             // byte order mark
      {"{} {}", false},                      // trailing text
      {"{}x", false},
      {"NaN", false},
      {"[Infinity]", false},
      {"1e400", false},                      // a number out of range
      {"{\"a\":\"\xC3\x28\"}", false},       // not UTF-8
      {"{'a':1}", false},
      {"[1,]", false},
      {"", false},
      {"/* comment */ {}", false},
  };
  for (const auto& c : cases) {
    auto read = read_json(c.text);
    EXPECT_EQ(read.ok(), c.readable) << c.text;
    if (!c.readable && !read.ok()) {
      EXPECT_TRUE(read.error().starts_with("not JSON: ")) << read.error();
    }
  }
}

TEST(StrictJson, AKeyGivenTwiceAtAnyDepthIsAFaultNamingThePlace) {
  struct Case {
    std::string text;
    std::vector<std::string> path;
    std::string message;
  };
  const Case cases[] = {
      {R"({"show":"dock","show":"both"})", {"show"}, "duplicate field `show`"},
      {R"({"items":[{"kind":"note"},{"kind":"note","label":"a","kind":"join"}]})",
       {"items", "1", "kind"},
       "duplicate field `kind`"},
      {R"([[1],[2,{"a":{"b":1,"b":{"c":[]}}}]])", {"1", "1", "a", "b"}, "duplicate field `b`"},
  };
  for (const auto& c : cases) {
    auto reading = read_json_document(c.text);
    ASSERT_TRUE(reading) << reading.error();
    ASSERT_TRUE(reading->fault) << c.text;
    EXPECT_EQ(reading->fault->path, c.path) << c.text;
    EXPECT_EQ(reading->fault->message, c.message);
    EXPECT_EQ(read_json(c.text).error(), c.message);
  }
  // The same key in two objects is no repeat; the first of two values stays.
  EXPECT_TRUE(read_json(R"([{"a":1},{"a":2}])"));
  auto reading = read_json_document(R"({"a":1,"a":{"deep":[1]},"b":2})");
  ASSERT_TRUE(reading);
  EXPECT_EQ(reading->value, nlohmann::ordered_json::parse(R"({"a":1,"b":2})"));
}

TEST(StrictJson, ContainersNestUpToTheBoundAndNoDeeper) {
  EXPECT_TRUE(read_json(nested_arrays(64)));
  EXPECT_EQ(read_json(nested_arrays(65)).error(), "nested deeper than 64 levels");
  EXPECT_TRUE(read_json(nested_arrays(3), 3));
  EXPECT_FALSE(read_json(nested_arrays(4), 3));

  // Far deeper than any stack could take: read over without recursion, the rest kept.
  const std::string deep = R"({"event":"x","payload":)" + nested_arrays(200000) + R"(,"after":true})";
  auto reading = read_json_document(deep, 2);
  ASSERT_TRUE(reading) << reading.error();
  ASSERT_TRUE(reading->fault);
  EXPECT_EQ(reading->fault->path, (std::vector<std::string>{"payload", "0"}));
  EXPECT_EQ(reading->value, nlohmann::ordered_json::parse(R"({"event":"x","payload":[null],"after":true})"));
}

TEST(StrictJson, KeepsTheOrderOfKeysAndEveryKindOfValue) {
  auto value = read_json(R"({"z":1,"a":-2,"m":[1.5,"s",false,null],"u":18446744073709551615})");
  ASSERT_TRUE(value) << value.error();
  EXPECT_EQ(value->dump(), R"({"z":1,"a":-2,"m":[1.5,"s",false,null],"u":18446744073709551615})");
  auto plain = read_json<nlohmann::json>(R"({"b":1,"a":2})");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->dump(), R"({"a":2,"b":1})");
}

}  // namespace
}  // namespace qp::platform
