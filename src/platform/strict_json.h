// The one reader of JSON that comes from outside the program: messages from
// pages, the files in the data directory, the update manifest. It is stricter
// than a JSON reader has to be and never recurses on the text it reads:
// - a byte order mark, text after the value, a number out of range, bytes that
//   are not UTF-8 and anything else the JSON grammar refuses make the text
//   unreadable;
// - a key given twice in one object, and containers nested deeper than a
//   bound, are faults: the rest of the text is read all the same (the faulty
//   value is left out), so a caller can say where the fault lies.
// Header-only, so that anything that sees src/ can use it without linking.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/result.h"

namespace qp::platform {

// How deep containers may nest in outside JSON: far above what any record of
// ours needs, far below what could exhaust a stack.
inline constexpr std::size_t kJsonDepthLimit = 64;

// A fault in well-formed JSON text.
struct JsonFault {
  enum class Kind { DuplicateKey, TooDeep };
  Kind kind;
  // Object keys and array positions (in decimal) from the top value down to
  // the faulty one: the key given twice, or the container nested too deeply.
  std::vector<std::string> path;
  std::string message;  // "duplicate field `kind`", "nested deeper than 64 levels"
};

template <class J>
struct JsonReading {
  J value;  // null where the first fault lies, when there is one
  std::optional<JsonFault> fault;  // the first one in reading order
};

namespace strict_json_detail {

// Builds the value from the parser's events with a stack of open containers,
// so the depth of the text never becomes depth of the call stack.
template <class J>
class Builder {
 public:
  using number_integer_t = typename J::number_integer_t;
  using number_unsigned_t = typename J::number_unsigned_t;
  using number_float_t = typename J::number_float_t;
  using string_t = typename J::string_t;
  using binary_t = typename J::binary_t;

  explicit Builder(std::size_t depth_limit) : depth_limit_(depth_limit) {}

  bool null() { return put(J(nullptr)); }
  bool boolean(bool b) { return put(J(b)); }
  bool number_integer(number_integer_t n) { return put(J(n)); }
  bool number_unsigned(number_unsigned_t n) { return put(J(n)); }
  bool number_float(number_float_t x, const string_t&) { return put(J(x)); }
  bool string(string_t& s) { return put(J(std::move(s))); }
  bool binary(binary_t&) {
    error_ = "binary values are not JSON";
    return false;
  }
  bool start_object(std::size_t) { return open(J::object()); }
  bool start_array(std::size_t) { return open(J::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(string_t& k) {
    if (skipped_ > 0) return true;
    Frame& top = frames_.back();
    top.key = k;
    top.duplicate = !top.keys.insert(k).second;
    if (top.duplicate) note_fault(JsonFault::Kind::DuplicateKey, "duplicate field `" + k + "`");
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    error_ = without_prefix(e.what());
    return false;
  }

  J take_value() { return std::move(root_); }
  std::optional<JsonFault> take_fault() { return std::move(fault_); }
  const std::string& error() const { return error_; }

 private:
  struct Frame {
    J* container;
    std::size_t index = 0;  // arrays: how many elements are placed
    string_t key;           // objects: the key of the next member
    bool duplicate = false;  // that key was given before in this object
    std::unordered_set<string_t> keys;
  };

  // "[json.exception.parse_error.101] parse error at …" → "parse error at …".
  static std::string without_prefix(std::string_view what) {
    if (what.starts_with("[json.exception.")) {
      auto end = what.find("] ");
      if (end != std::string_view::npos) what.remove_prefix(end + 2);
    }
    return std::string(what);
  }

  // Where the next value goes, as a path from the top. An outer array's
  // count includes the open element already, the innermost one's does not.
  std::vector<std::string> path_here() const {
    std::vector<std::string> path;
    for (std::size_t i = 0; i < frames_.size(); ++i) {
      const Frame& f = frames_[i];
      const bool innermost = i + 1 == frames_.size();
      path.push_back(f.container->is_array() ? std::to_string(innermost ? f.index : f.index - 1)
                                             : std::string(f.key));
    }
    return path;
  }

  void note_fault(JsonFault::Kind kind, std::string message) {
    if (!fault_) fault_ = JsonFault{kind, path_here(), std::move(message)};
  }

  // Places `value` at the current position; returns it in its place.
  J* place(J value) {
    if (frames_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Frame& top = frames_.back();
    if (top.container->is_array()) {
      top.container->push_back(std::move(value));
      ++top.index;
      return &top.container->back();
    }
    // A key given twice keeps its first value; the fault is noted already.
    if (top.duplicate) return nullptr;
    J& slot = (*top.container)[top.key];
    slot = std::move(value);
    return &slot;
  }

  bool put(J value) {
    if (skipped_ == 0) place(std::move(value));
    return true;
  }

  bool open(J container) {
    if (skipped_ > 0 || frames_.size() >= depth_limit_) {
      if (skipped_ == 0) {
        note_fault(JsonFault::Kind::TooDeep, "nested deeper than " + std::to_string(depth_limit_) + " levels");
        place(J(nullptr));
      }
      ++skipped_;
      return true;
    }
    J* placed = place(std::move(container));
    if (!placed) {  // the value of a repeated key: read over it
      ++skipped_;
      return true;
    }
    frames_.push_back(Frame{placed, 0, {}, false, {}});
    return true;
  }

  bool close() {
    if (skipped_ > 0) {
      --skipped_;
      return true;
    }
    frames_.pop_back();
    return true;
  }

  const std::size_t depth_limit_;
  J root_;
  std::vector<Frame> frames_;
  std::size_t skipped_ = 0;  // depth of the container being read over
  std::optional<JsonFault> fault_;
  std::string error_;
};

}  // namespace strict_json_detail

// Reads `text` as one JSON value. Fails with a message that starts "not
// JSON: " when the text is no JSON at all; faults come back in the reading.
// Containers may nest `depth_limit` levels deep (the top value is the first).
template <class J = nlohmann::ordered_json>
Result<JsonReading<J>> read_json_document(std::string_view text, std::size_t depth_limit = kJsonDepthLimit) {
  // The parser would skip a byte order mark; outside text must not carry one.
  if (text.starts_with("\xEF\xBB\xBF")) return fail("not JSON: the text begins with a byte order mark");
  strict_json_detail::Builder<J> builder(depth_limit);
  if (!J::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json, /*strict=*/true))
    return fail("not JSON: " + (builder.error().empty() ? std::string("unreadable") : builder.error()));
  return JsonReading<J>{builder.take_value(), builder.take_fault()};
}

// Reads `text` as one JSON value with no fault at all; fails with the
// message of the first one ("duplicate field `show`").
template <class J = nlohmann::ordered_json>
Result<J> read_json(std::string_view text, std::size_t depth_limit = kJsonDepthLimit) {
  auto reading = read_json_document<J>(text, depth_limit);
  if (!reading) return fail(reading.error());
  if (reading->fault) return fail(reading->fault->message);
  return std::move(reading->value);
}

}  // namespace qp::platform
