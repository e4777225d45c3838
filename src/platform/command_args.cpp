/*
 * Reads the named arguments of one command, each checked against an exact JSON kind. Every typed
 * reader goes through value(), which goes through find(). find() rejects a raw byte body and
 * treats arguments that are not an object as holding no keys. value() turns a missing key into an
 * error. Each reader then checks the kind and range of the value it found and builds its rejection
 * from invalid() and wrong_type(), which uses describe_json_value() to name what was found.
 */
#include "platform/command_args.h"

#include <limits>

namespace qp::platform {

namespace {

constexpr const char* kBoolean = "a boolean";
constexpr const char* kNumber = "a number";
// The top of this range is the largest uint32_t. The same text ends both the out-of-range
// rejections and the wrong-kind rejection in count().
constexpr const char* kCount = "an integer from 0 to 4294967295";
constexpr const char* kInteger = "an integer";
constexpr const char* kText = "a string";
constexpr const char* kOptionalText = "a string or null";

}  // namespace

// The name follows the parsed kind, not the numeric value, so 2.0 stays a float. Float text comes
// from dump(), which is why the test expects 1e3 to be named "floating point `1000.0`". Strings
// are dumped with their quotes and escapes.
std::string describe_json_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case Json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case Json::value_t::string: return "string " + value.dump();
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    case Json::value_t::binary: return "bytes";
    // A discarded value leaves the switch and is named "unknown value".
    case Json::value_t::discarded: break;
  }
  return "unknown value";
}

std::string CommandArgs::invalid(const std::string& key, const std::string& reason) const {
  return "invalid args `" + key + "` for command `" + command_ + "`: " + reason;
}

Error CommandArgs::wrong_type(const std::string& key, const Json& found, const std::string& expected) const {
  return fail(invalid(key, "invalid type: " + describe_json_value(found) + ", expected " + expected));
}

// A nullopt args_ means the call carried a byte body, and that is an error for every key.
// Otherwise a null pointer means "no such key", which lets callers choose whether absence is
// allowed.
Result<const Json*> CommandArgs::find(const std::string& key) const {
  if (!args_)
    return fail(invalid(key, "command " + command_ + " expected a value for key " + key +
                                 " but the IPC call used a bytes payload"));
  // Arguments that are not an object carry no keys at all.
  if (!args_->is_object()) return static_cast<const Json*>(nullptr);
  // The returned pointer points into args_, which the caller keeps alive.
  auto it = args_->find(key);
  if (it == args_->end()) return static_cast<const Json*>(nullptr);
  return &*it;
}

Result<const Json*> CommandArgs::value(const std::string& key) const {
  auto v = find(key);
  // An error passes through unchanged. A success holding a null pointer becomes the missing-key
  // rejection.
  if (!v) return v;
  if (!*v) return fail(invalid(key, "command " + command_ + " missing required key " + key));
  return v;
}

Result<bool> CommandArgs::boolean(const std::string& key) const {
  auto v = value(key);
  if (!v) return fail(v.error());
  if (!(*v)->is_boolean()) return wrong_type(key, **v, kBoolean);
  return (*v)->get<bool>();
}

Result<double> CommandArgs::number(const std::string& key) const {
  auto v = value(key);
  if (!v) return fail(v.error());
  if (!(*v)->is_number()) return wrong_type(key, **v, kNumber);
  return (*v)->get<double>();
}

Result<uint32_t> CommandArgs::count(const std::string& key) const {
  auto v = value(key);
  if (!v) return fail(v.error());
  const Json& found = **v;
  // The reader keeps integers written without fraction or exponent apart from
  // floats, so "2.0" and "1e3" arrive here as floats and are refused.
  if (found.is_number_unsigned()) {
    if (found.get<uint64_t>() > std::numeric_limits<uint32_t>::max())
      return fail(invalid(key, "invalid value: " + describe_json_value(found) + ", expected " + kCount));
    return static_cast<uint32_t>(found.get<uint64_t>());
  }
  // Signed integers are checked at both ends. -1 fails the n < 0 test with "invalid value: integer
  // `-1`".
  if (found.is_number_integer()) {
    auto n = found.get<int64_t>();
    if (n < 0 || n > static_cast<int64_t>(std::numeric_limits<uint32_t>::max()))
      return fail(invalid(key, "invalid value: " + describe_json_value(found) + ", expected " + kCount));
    return static_cast<uint32_t>(n);
  }
  return wrong_type(key, found, kCount);
}

Result<int64_t> CommandArgs::integer(const std::string& key) const {
  auto v = value(key);
  if (!v) return fail(v.error());
  const Json& found = **v;
  if (found.is_number_unsigned()) {
    if (found.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
      return fail(invalid(key, "invalid value: " + describe_json_value(found) + ", expected " + kInteger));
    return static_cast<int64_t>(found.get<uint64_t>());
  }
  if (found.is_number_integer()) return found.get<int64_t>();
  return wrong_type(key, found, kInteger);
}

Result<std::string> CommandArgs::text(const std::string& key) const {
  auto v = value(key);
  if (!v) return fail(v.error());
  if (!(*v)->is_string()) return wrong_type(key, **v, kText);
  return (*v)->get<std::string>();
}

Result<std::optional<std::string>> CommandArgs::optional_text(const std::string& key) const {
  auto v = find(key);
  if (!v) return fail(v.error());
  // Because find() is used instead of value(), a missing key and null both read as absent. A byte
  // body is still an error.
  if (!*v || (*v)->is_null()) return std::optional<std::string>{};
  if (!(*v)->is_string()) return wrong_type(key, **v, kOptionalText);
  return std::optional<std::string>((*v)->get<std::string>());
}

}  // namespace qp::platform
