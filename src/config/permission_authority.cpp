/*
 * Decides whether a bridged call is admitted. Each key maps to grants, and each grant carries an
 * origin rule plus window and webview label patterns. LabelPattern decodes its glob text into code
 * points and tokens once, then matches labels code point by code point. check consults the denied
 * grants first, then collects every allowed grant whose origin fits and whose window or webview
 * pattern fits. build_permission_authority fills the allowed table from three fixed key lists,
 * giving each key one local grant per window label its list names.
 */
#include "config/permission_authority.h"

#include <span>
#include <stdexcept>
#include <string_view>

namespace qp::config {

namespace {

// Code points of UTF-8 text; a byte that does not start a valid sequence
// stands for itself in the low-surrogate escape range, so it still compares
// equal only to the same byte.
std::u32string code_points(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    auto b = static_cast<unsigned char>(text[i]);
    // The sequence length comes from the lead byte: 0 for ASCII, 1 to 3 extra bytes for the 110,
    // 1110 and 11110 prefixes, and -1 for a stray continuation or invalid lead. The lead's payload
    // bits start cp. For example, C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    char32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    // The sequence is also invalid when the text ends before the continuation bytes it needs.
    bool valid = extra >= 0 && i + static_cast<size_t>(extra) < text.size();
    for (int k = 1; valid && k <= extra; ++k) {
      auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) valid = false;
      else cp = (cp << 6) | (c & 0x3F);
    }
    if (!valid) {
      // Only the lead byte is escaped and skipped; the bytes after it are decoded afresh on the
      // next pass. For example, 0xFF becomes U+DCFF.
      out.push_back(0xDC00 + b);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += 1 + extra;
  }
  return out;
}

using Token = LabelPattern::Token;

// Turns the pattern into tokens once: '?' matches one code point, '*' any run, '[…]' a class, and
// every other code point is a literal. No escape character is recognised.
std::vector<Token> parse_pattern(const std::string& text) {
  const std::u32string p = code_points(text);
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < p.size()) {
    char32_t c = p[i];
    if (c == U'?') {
      tokens.push_back(Token{Token::Kind::AnyOne, 0, false, {}});
      ++i;
    } else if (c == U'*') {
      // Consecutive stars collapse into one AnyRun, so "a**b" tokenizes the same as "a*b".
      if (tokens.empty() || tokens.back().kind != Token::Kind::AnyRun)
        tokens.push_back(Token{Token::Kind::AnyRun, 0, false, {}});
      ++i;
    } else if (c == U'[') {
      // A ']' right after '[' or "[!" belongs to the class, so the search for
      // the closing bracket starts one further.
      bool negated = i + 1 < p.size() && p[i + 1] == U'!';
      size_t first = i + (negated ? 2 : 1);
      size_t close = p.find(U']', first + 1);
      // The pattern is rejected when first is at or past the end ("[" or "[!") or no later ']'
      // exists ("[ab", "x[]").
      if (first >= p.size() || close == std::u32string::npos)
        throw std::invalid_argument("invalid label pattern \"" + text + "\": unclosed '['");
      Token t{Token::Kind::Class, 0, negated, {}};
      for (size_t k = first; k < close;) {
        // A '-' between two members makes an inclusive range such as ('0', '9'). A '-' first or
        // last is an ordinary member, so "[a-]" holds 'a' and '-'.
        if (k + 2 < close && p[k + 1] == U'-') {
          t.ranges.emplace_back(p[k], p[k + 2]);
          k += 3;
        } else {
          t.ranges.emplace_back(p[k], p[k]);
          ++k;
        }
      }
      tokens.push_back(std::move(t));
      i = close + 1;
    } else {
      tokens.push_back(Token{Token::Kind::Literal, c, false, {}});
      ++i;
    }
  }
  return tokens;
}

// AnyRun never matches a single code point here; match_tokens handles it before calling this.
bool token_matches(const Token& t, char32_t c) {
  switch (t.kind) {
    case Token::Kind::Literal: return t.literal == c;
    case Token::Kind::AnyOne: return true;
    case Token::Kind::Class: {
      bool in = false;
      for (const auto& [lo, hi] : t.ranges)
        if (lo <= c && c <= hi) in = true;
      // Negation flips membership, so "[!m]" admits every code point except 'm'.
      return in != t.negated;
    }
    case Token::Kind::AnyRun: break;
  }
  return false;
}

// Glob matching with one backtrack point: the latest '*' seen.
bool match_tokens(const std::vector<Token>& tokens, const std::u32string& s) {
  // Scans greedily: a star first matches nothing, and on a mismatch the latest star absorbs one
  // more code point and matching resumes after it. For example, "*der" against "reminder" retries
  // until the star covers "remin". A later star replaces the earlier retry point.
  size_t ti = 0, si = 0;
  size_t star = std::string::npos, star_si = 0;
  while (si < s.size()) {
    if (ti < tokens.size() && tokens[ti].kind == Token::Kind::AnyRun) {
      star = ti++;
      star_si = si;
    } else if (ti < tokens.size() && token_matches(tokens[ti], s[si])) {
      ++ti;
      ++si;
    } else if (star != std::string::npos) {
      ti = star + 1;
      si = ++star_si;
    } else {
      return false;
    }
  }
  while (ti < tokens.size() && tokens[ti].kind == Token::Kind::AnyRun) ++ti;
  return ti == tokens.size();
}

bool origin_matches(const GrantOrigin& grant, const CallerOrigin& caller) {
  // A local grant admits only the application's own pages, and a remote grant never admits them.
  if (grant.local) return caller.own;
  if (caller.own) return false;
  try {
    // The remote pattern is parsed on every check. A pattern that fails to parse admits nothing
    // instead of letting the exception escape check.
    return LabelPattern(grant.remote_url).matches(caller.url);
  } catch (const std::invalid_argument&) {
    return false;
  }
}

bool any_matches(const std::vector<LabelPattern>& patterns, const std::string& label) {
  for (const auto& p : patterns)
    if (p.matches(label)) return true;
  return false;
}

// ---------------------------------------------------------------- the allowed table

// Keys that both windows may call.
constexpr std::string_view kBothWindows[] = {
    "close_reminder",
    "date_formats",
    "plugin:app|bundle_type",
    "plugin:app|framework_version",
    "plugin:app|identifier",
    "plugin:app|name",
    "plugin:app|register_listener",
    "plugin:app|remove_listener",
    "plugin:app|supports_multiple_windows",
    "plugin:app|version",
    "plugin:event|emit",
    "plugin:event|emit_to",
    "plugin:event|listen",
    "plugin:event|unlisten",
    "plugin:image|from_bytes",
    "plugin:image|from_path",
    "plugin:image|new",
    "plugin:image|rgba",
    "plugin:image|size",
    "plugin:menu|append",
    "plugin:menu|create_default",
    "plugin:menu|get",
    "plugin:menu|insert",
    "plugin:menu|is_checked",
    "plugin:menu|is_enabled",
    "plugin:menu|items",
    "plugin:menu|new",
    "plugin:menu|popup",
    "plugin:menu|prepend",
    "plugin:menu|remove",
    "plugin:menu|remove_at",
    "plugin:menu|set_accelerator",
    "plugin:menu|set_as_app_menu",
    "plugin:menu|set_as_help_menu_for_nsapp",
    "plugin:menu|set_as_window_menu",
    "plugin:menu|set_as_windows_menu_for_nsapp",
    "plugin:menu|set_checked",
    "plugin:menu|set_enabled",
    "plugin:menu|set_icon",
    "plugin:menu|set_text",
    "plugin:menu|text",
    "plugin:path|basename",
    "plugin:path|dirname",
    "plugin:path|extname",
    "plugin:path|is_absolute",
    "plugin:path|join",
    "plugin:path|normalize",
    "plugin:path|resolve",
    "plugin:path|resolve_directory",
    "plugin:resources|close",
    "plugin:tray|get_by_id",
    "plugin:tray|new",
    "plugin:tray|remove_by_id",
    "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template",
    "plugin:tray|set_icon_with_as_template",
    "plugin:tray|set_menu",
    "plugin:tray|set_show_menu_on_left_click",
    "plugin:tray|set_temp_dir_path",
    "plugin:tray|set_title",
    "plugin:tray|set_tooltip",
    "plugin:tray|set_visible",
    "plugin:webview|get_all_webviews",
    "plugin:webview|internal_toggle_devtools",
    "plugin:webview|webview_position",
    "plugin:webview|webview_size",
    "plugin:window|activity_name",
    "plugin:window|available_monitors",
    "plugin:window|current_monitor",
    "plugin:window|cursor_position",
    "plugin:window|get_all_windows",
    "plugin:window|inner_position",
    "plugin:window|inner_size",
    "plugin:window|internal_toggle_maximize",
    "plugin:window|is_always_on_top",
    "plugin:window|is_closable",
    "plugin:window|is_decorated",
    "plugin:window|is_enabled",
    "plugin:window|is_focused",
    "plugin:window|is_fullscreen",
    "plugin:window|is_maximizable",
    "plugin:window|is_maximized",
    "plugin:window|is_minimizable",
    "plugin:window|is_minimized",
    "plugin:window|is_resizable",
    "plugin:window|is_visible",
    "plugin:window|monitor_from_point",
    "plugin:window|outer_position",
    "plugin:window|outer_size",
    "plugin:window|primary_monitor",
    "plugin:window|scale_factor",
    "plugin:window|scene_identifier",
    "plugin:window|set_theme",
    "plugin:window|theme",
    "plugin:window|title",
};

// Keys that only the main window may call.
constexpr std::string_view kMainOnly[] = {
    "email_menu_hover",
    "get_handshake",
    "get_presence",
    "login_item_enabled",
    "open_notification_settings",
    "set_dock_dot",
    "set_login_item",
    "set_presence",
    "set_tray_agenda",
    "set_tray_unread",
    "show_reminder",
    "update_check",
    "update_restart",
    "update_status",
    "plugin:autostart|disable",
    "plugin:autostart|enable",
    "plugin:autostart|is_enabled",
    "plugin:dialog|message",
    "plugin:dialog|open",
    "plugin:dialog|save",
    "plugin:notification|batch",
    "plugin:notification|cancel",
    "plugin:notification|check_permissions",
    "plugin:notification|create_channel",
    "plugin:notification|delete_channel",
    "plugin:notification|get_active",
    "plugin:notification|get_pending",
    "plugin:notification|is_permission_granted",
    "plugin:notification|list_channels",
    "plugin:notification|notify",
    "plugin:notification|permission_state",
    "plugin:notification|register_action_types",
    "plugin:notification|register_listener",
    "plugin:notification|remove_active",
    "plugin:notification|remove_listener",
    "plugin:notification|request_permission",
    "plugin:notification|show",
    "plugin:window|close",
    "plugin:window|minimize",
    "plugin:window|set_badge_count",
    "plugin:window|start_dragging",
    "plugin:window|start_resize_dragging",
    "plugin:window|toggle_maximize",
};

// Keys that only the reminder window may call.
constexpr std::string_view kReminderOnly[] = {
    "reminder_join",
    "reminder_open_app",
    "reminder_step_back",
};

// Keys whose main-window grant stands twice; the repeat changes nothing.
constexpr std::string_view kMainGrantedTwice[] = {
    "plugin:window|internal_toggle_maximize",
    "plugin:window|is_maximized",
};

// Builds a grant for the application's own origin with one window label, no webview patterns and
// no scope.
CommandGrant window_grant(const char* label) {
  return CommandGrant{GrantOrigin{true, {}}, {LabelPattern(label)}, {}, std::nullopt};
}

bool contains(std::span<const std::string_view> list, std::string_view key) {
  for (auto k : list)
    if (k == key) return true;
  return false;
}

}  // namespace

LabelPattern::LabelPattern(std::string text) : text_(std::move(text)), tokens_(parse_pattern(text_)) {}

bool LabelPattern::matches(const std::string& label) const { return match_tokens(tokens_, code_points(label)); }

std::optional<std::vector<CommandGrant>> PermissionAuthority::check(const std::string& key,
                                                                     const std::string& window_label,
                                                                     const std::string& webview_label,
                                                                     const CallerOrigin& origin) const {
  // With checks_own_commands off, any key not starting with "plugin:" is admitted with no grants,
  // before origin or labels are looked at.
  if (!checks_own_commands && key.rfind("plugin:", 0) != 0) return std::vector<CommandGrant>{};

  // A deny takes precedence and looks only at origin: a matching denied grant refuses the call
  // whatever its window or webview patterns say.
  if (auto denied = denied_grants.find(key); denied != denied_grants.end())
    for (const auto& grant : denied->second)
      if (origin_matches(grant.origin, origin)) return std::nullopt;

  auto allowed = allowed_grants.find(key);
  if (allowed == allowed_grants.end()) return std::nullopt;
  std::vector<CommandGrant> admitting;
  for (const auto& grant : allowed->second) {
    if (!origin_matches(grant.origin, origin)) continue;
    // Either the webview label or the window label may admit. Every grant that admits is returned,
    // so a repeated grant comes back twice.
    if (any_matches(grant.webviews, webview_label) || any_matches(grant.windows, window_label))
      admitting.push_back(grant);
  }
  // Refusal follows when the key has no entry, or when no grant fits both the origin and a label.
  if (admitting.empty()) return std::nullopt;
  return admitting;
}

PermissionAuthority build_permission_authority() {
  PermissionAuthority authority;
  authority.catalogues = build_permission_catalogues();
  authority.checks_own_commands = true;

  std::map<std::string, std::vector<CommandGrant>> allowed;
  // allowed[key] creates the entry on first use. Each key gets its main grant or grants before its
  // reminder grant, and that fixes the order in which check returns them.
  auto add = [&](std::string_view key, bool main, bool reminder) {
    auto& grants = allowed[std::string(key)];
    if (main) {
      grants.push_back(window_grant("main"));
      // Keys in kMainGrantedTwice get a second identical main grant, and check then returns both.
      if (contains(kMainGrantedTwice, key)) grants.push_back(window_grant("main"));
    }
    if (reminder) grants.push_back(window_grant("reminder"));
  };
  // The three lists are added in turn, so a key appearing in more than one list would gather
  // grants from each.
  for (auto key : kBothWindows) add(key, true, true);
  for (auto key : kMainOnly) add(key, true, false);
  for (auto key : kReminderOnly) add(key, false, true);
  authority.allowed_grants = std::move(allowed);
  return authority;
}

}  // namespace qp::config
