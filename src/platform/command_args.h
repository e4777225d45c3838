// Reading the named arguments of one bridge command (an own command or a
// facility command), each to its exact JSON kind, with the rejection text the
// page gets when one cannot be read:
// "invalid args `<key>` for command `<command>`: <reason>".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace qp::platform {

class CommandArgs {
 public:
  // `command` names the command as rejections name it ("set_presence",
  // "listen"); `args` is the request's arguments, or nullopt for a raw byte
  // body. Both must outlive this reader.
  CommandArgs(const std::string& command, const std::optional<Json>& args) : command_(command), args_(args) {}
  CommandArgs(const std::string& command, std::optional<Json>&& args) = delete;

  // The JSON literals true and false only.
  Result<bool> boolean(const std::string& key) const;
  // Any JSON number, as a double.
  Result<double> number(const std::string& key) const;
  // A JSON integer from 0 to 4294967295 written without fraction or exponent.
  Result<uint32_t> count(const std::string& key) const;
  // A JSON integer that fits 64 signed bits, written without fraction or exponent.
  Result<int64_t> integer(const std::string& key) const;
  // A JSON string, the empty one included.
  Result<std::string> text(const std::string& key) const;
  // A JSON string; null and a missing key are both "absent".
  Result<std::optional<std::string>> optional_text(const std::string& key) const;
  // The value present under `key`, whatever its kind; for readers that check
  // the value themselves. Valid while the arguments live.
  Result<const Json*> value(const std::string& key) const;
  // Like value(), but a missing key (or arguments that are no object) gives
  // null instead of an error.
  Result<const Json*> find(const std::string& key) const;

  // "invalid args `key` for command `command`: reason".
  std::string invalid(const std::string& key, const std::string& reason) const;
  // The rejection of `found` where `expected` ("a string") was wanted.
  Error wrong_type(const std::string& key, const Json& found, const std::string& expected) const;

 private:
  const std::string& command_;
  const std::optional<Json>& args_;
};

// How a rejection names the value it found: "string \"1\"", "integer `-1`",
// "floating point `2.5`", "boolean `true`", "null", "sequence", "map".
std::string describe_json_value(const Json& value);

}  // namespace qp::platform
