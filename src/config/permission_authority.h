// The permission record the script bridge consults before every call.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/permission_catalogues.h"

namespace qp::config {

// A shell-glob label pattern: '*', '?', and bracketed classes with '!' negation.
// Parsed once, when it is made; throws std::invalid_argument for a pattern that
// does not parse (an unclosed bracket).
class LabelPattern {
 public:
  explicit LabelPattern(std::string text);
  bool matches(const std::string& label) const;
  const std::string& text() const { return text_; }

  struct Token {
    enum class Kind { Literal, AnyOne, AnyRun, Class } kind = Kind::Literal;
    char32_t literal = 0;
    bool negated = false;
    std::vector<std::pair<char32_t, char32_t>> ranges;  // Class: inclusive ranges
  };

 private:
  std::string text_;
  std::vector<Token> tokens_;
};

struct GrantOrigin {
  bool local = true;        // matches only pages of the application's own origin
  std::string remote_url;   // the pattern of a remote origin (unused here)
};

struct CommandGrant {
  GrantOrigin origin;
  std::vector<LabelPattern> windows;
  std::vector<LabelPattern> webviews;
  std::optional<unsigned long long> scope;
};

struct CallerOrigin {
  bool own = false;     // the page is served from the application's own origin
  std::string url;      // its address
};

class PermissionAuthority {
 public:
  bool checks_own_commands = true;
  std::map<std::string, std::vector<CommandGrant>> allowed_grants;  // key order = byte order
  std::map<std::string, std::vector<CommandGrant>> denied_grants;
  PermissionCatalogues catalogues;

  // The grants that admit the call, or nullopt when it is refused.
  std::optional<std::vector<CommandGrant>> check(const std::string& key, const std::string& window_label,
                                                 const std::string& webview_label,
                                                 const CallerOrigin& origin) const;
};

PermissionAuthority build_permission_authority();

}  // namespace qp::config
