/*
 * Checks the built permission table: its sizes, the order of grants per key, its agreement with
 * the permission catalogues and the own-command list, and admission per window label and origin.
 * It also exercises check on hand-made grants, and LabelPattern on glob syntax. The helpers pass
 * the window label as the webview label too, so a single label decides each call.
 */
#include "config/permission_authority.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

namespace qp::config {
namespace {

// One own-origin caller and one foreign caller. Every built grant is local, so only the first can
// ever be admitted.
const CallerOrigin kOwn{true, "quillpost://localhost/index.html"};
const CallerOrigin kForeign{false, "https://example.com/"};

// Passes the same label as window and webview, and reports only whether the call was admitted.
bool allowed(const PermissionAuthority& a, const std::string& key, const std::string& label,
             const CallerOrigin& origin = kOwn) {
  return a.check(key, label, label, origin).has_value();
}

// Collects the keys that have a grant whose window pattern text equals the label exactly. Patterns
// are compared as text, not matched.
std::set<std::string> keys_for(const PermissionAuthority& a, const std::string& label) {
  std::set<std::string> out;
  for (const auto& [key, grants] : a.allowed_grants)
    for (const auto& g : grants)
      for (const auto& w : g.windows)
        if (w.text() == label) out.insert(key);
  return out;
}

// The catalogue that holds a facility key's command: "plugin:window|close" is
// `close` of "core:window", "plugin:dialog|open" is `open` of "dialog".
std::pair<std::string, std::string> catalogue_of(const std::string& key) {
  static const std::set<std::string> core = {"app",  "event",     "image", "menu",   "path",
                                             "resources", "tray", "webview", "window"};
  auto bar = key.find('|');
  // Skips the seven characters of "plugin:" to reach the facility. Core facilities map to a
  // "core:" catalogue.
  auto facility = key.substr(7, bar - 7);
  return {core.count(facility) ? "core:" + facility : facility, key.substr(bar + 1)};
}

// The facility keys that a catalogue's default group opens.
std::set<std::string> default_keys(const PermissionCatalogues& table, const std::string& catalogue) {
  std::set<std::string> out;
  const auto& cat = table.at(catalogue);
  for (const auto& member : cat.default_group->permissions) {
    if (!cat.permissions.count(member)) {  // a reference to another catalogue's default group
      // Drops the member's last eight characters to get the referenced catalogue, then collects
      // that catalogue's default keys recursively.
      auto inner = default_keys(table, member.substr(0, member.size() - 8));
      out.insert(inner.begin(), inner.end());
      continue;
    }
    // Commands of core catalogues are keyed under the facility without the "core:" prefix, so
    // "core:window" gives "plugin:window|…".
    auto facility = catalogue.rfind("core:", 0) == 0 ? catalogue.substr(5) : catalogue;
    for (const auto& c : cat.permissions.at(member).allowed_commands) out.insert("plugin:" + facility + "|" + c);
  }
  return out;
}

TEST(PermissionAuthority, TableCounts) {
  auto a = build_permission_authority();
  EXPECT_TRUE(a.checks_own_commands);
  EXPECT_TRUE(a.denied_grants.empty());
  // The 141 keys are 95 shared + 43 main-only + 3 reminder-only. The 238 grants are 2 × 95 + 43 +
  // 3 plus the two repeated main grants. That leaves main with 138 keys and reminder with 98.
  EXPECT_EQ(a.allowed_grants.size(), 141u);
  size_t grants = 0;
  for (const auto& [key, list] : a.allowed_grants) {
    grants += list.size();
    for (const auto& g : list) {
      EXPECT_TRUE(g.origin.local) << key;
      EXPECT_EQ(g.windows.size(), 1u) << key;
      EXPECT_TRUE(g.webviews.empty()) << key;
      EXPECT_FALSE(g.scope) << key;
    }
  }
  EXPECT_EQ(grants, 238u);
  EXPECT_EQ(keys_for(a, "main").size(), 138u);
  EXPECT_EQ(keys_for(a, "reminder").size(), 98u);
}

TEST(PermissionAuthority, GrantOrderMainThenReminder) {
  auto a = build_permission_authority();
  auto labels = [&](const std::string& key) {
    std::vector<std::string> out;
    for (const auto& g : a.allowed_grants.at(key)) out.push_back(g.windows.at(0).text());
    return out;
  };
  using V = std::vector<std::string>;
  // Grants for a key come back in build order: main, its repeat, then reminder.
  EXPECT_EQ(labels("plugin:window|internal_toggle_maximize"), (V{"main", "main", "reminder"}));
  EXPECT_EQ(labels("plugin:window|is_maximized"), (V{"main", "main", "reminder"}));
  EXPECT_EQ(labels("date_formats"), (V{"main", "reminder"}));
  EXPECT_EQ(labels("show_reminder"), V{"main"});
  EXPECT_EQ(labels("reminder_join"), V{"reminder"});
  // A repeated grant changes nothing at call time: both matching grants come back.
  auto grants = a.check("plugin:window|is_maximized", "main", "main", kOwn);
  ASSERT_TRUE(grants);
  EXPECT_EQ(grants->size(), 2u);
}

// The allowed table follows from the catalogues: both windows hold the core
// default groups and set_theme; the main window besides holds the default
// groups of autostart, dialog and notification and six window commands.
TEST(PermissionAuthority, TableFollowsTheCatalogues) {
  auto a = build_permission_authority();
  const auto& table = a.catalogues;
  std::set<std::string> both_facility, main_facility, reminder_facility, main_own, reminder_own;
  for (const auto& key : keys_for(a, "main")) (key.rfind("plugin:", 0) == 0 ? main_facility : main_own).insert(key);
  for (const auto& key : keys_for(a, "reminder"))
    (key.rfind("plugin:", 0) == 0 ? reminder_facility : reminder_own).insert(key);

  // The shared facility keys are exactly the core default groups plus set_theme, 93 keys in all.
  // The reminder's five own keys bring it to 98.
  auto expected_both = default_keys(table, "core");
  expected_both.insert("plugin:window|set_theme");
  EXPECT_EQ(reminder_facility, expected_both);
  EXPECT_EQ(expected_both.size(), 93u);

  auto expected_main = expected_both;
  for (const char* cat : {"autostart", "dialog", "notification"}) {
    auto keys = default_keys(table, cat);
    expected_main.insert(keys.begin(), keys.end());
  }
  for (const char* c : {"close", "minimize", "set_badge_count", "start_dragging", "start_resize_dragging",
                        "toggle_maximize"})
    expected_main.insert(std::string("plugin:window|") + c);
  EXPECT_EQ(main_facility, expected_main);

  // Every facility key names a command of its catalogue.
  for (const auto& [key, grants] : a.allowed_grants) {
    if (key.rfind("plugin:", 0) != 0) continue;
    auto [catalogue, command] = catalogue_of(key);
    ASSERT_TRUE(table.count(catalogue)) << key;
    // Each facility key must name a command whose allow- permission exists in its catalogue, and
    // none may come from log, shell or updater.
    EXPECT_TRUE(table.at(catalogue).permissions.count("allow-" + permission_suffix(command))) << key;
    EXPECT_NE(catalogue, "log");
    EXPECT_NE(catalogue, "shell");
    EXPECT_NE(catalogue, "updater");
  }

  // Own commands: every key is one of the nineteen; the reminder window holds five.
  auto own = own_command_names();
  std::set<std::string> own_names(own.begin(), own.end());
  std::set<std::string> all_own = main_own;
  all_own.insert(reminder_own.begin(), reminder_own.end());
  EXPECT_EQ(all_own, own_names);
  EXPECT_EQ(reminder_own, (std::set<std::string>{"close_reminder", "date_formats", "reminder_join",
                                                 "reminder_open_app", "reminder_step_back"}));
  EXPECT_EQ(main_own.size(), 16u);
}

TEST(PermissionAuthority, WindowMatrix) {
  auto a = build_permission_authority();
  struct Case { const char* key; bool main, reminder; };
  // Each case gives the expected answer from main and from reminder. The last rows are near misses
  // (a dropped letter, a capital, a trailing space) that must be refused, because keys match
  // exactly.
  const Case cases[] = {
      {"show_reminder", true, false},          {"update_check", true, false},
      {"set_presence", true, false},           {"get_handshake", true, false},
      {"plugin:dialog|open", true, false},     {"plugin:window|close", true, false},
      {"plugin:window|start_dragging", true, false}, {"plugin:window|minimize", true, false},
      {"plugin:window|set_badge_count", true, false}, {"plugin:notification|notify", true, false},
      {"plugin:notification|is_permission_granted", true, false},
      {"reminder_join", false, true},          {"reminder_open_app", false, true},
      {"reminder_step_back", false, true},     {"close_reminder", true, true},
      {"date_formats", true, true},            {"plugin:event|listen", true, true},
      {"plugin:resources|close", true, true},  {"plugin:window|set_theme", true, true},
      {"plugin:window|is_maximized", true, true}, {"plugin:window|internal_toggle_maximize", true, true},
      {"plugin:shell|open", false, false},     {"plugin:shell|execute", false, false},
      {"plugin:updater|check", false, false},  {"plugin:log|log", false, false},
      {"plugin:window|create", false, false},  {"plugin:window|show", false, false},
      {"plugin:window|hide", false, false},    {"plugin:app|exit", false, false},
      {"get_handshak", false, false},          {"Date_formats", false, false},
      {"plugin:window|close ", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(allowed(a, c.key, "main"), c.main) << c.key << " from main";
    EXPECT_EQ(allowed(a, c.key, "reminder"), c.reminder) << c.key << " from reminder";
  }
  for (const auto& [key, grants] : a.allowed_grants) {
    EXPECT_FALSE(allowed(a, key, "main", kForeign)) << key;
    EXPECT_FALSE(allowed(a, key, "reminder", kForeign)) << key;
    // Every key is refused to a foreign origin, and to labels that differ from "main" or
    // "reminder" by case, spacing, a suffix or emptiness, because the built window patterns are
    // literal.
    for (const char* label : {"Main", "main ", "mainx", "REMINDER", "reminder2", "", "other"})
      EXPECT_FALSE(allowed(a, key, label)) << key << " from " << label;
  }
}

TEST(PermissionAuthority, WindowOrWebviewPatternAdmits) {
  PermissionAuthority a;
  // A grant with only a webview pattern admits when the webview label fits, whatever the window
  // label is, and not the other way round.
  a.allowed_grants["x"].push_back(CommandGrant{GrantOrigin{true, {}}, {}, {LabelPattern("panel-*")}, std::nullopt});
  EXPECT_TRUE(a.check("x", "main", "panel-1", kOwn));
  EXPECT_FALSE(a.check("x", "panel-1", "main", kOwn));
  // With own-command checks off, a non-plugin key passes even from a foreign origin, while a
  // plugin key still needs a grant.
  a.checks_own_commands = false;
  EXPECT_TRUE(a.check("unknown", "any", "any", kForeign));
  EXPECT_FALSE(a.check("plugin:x|y", "any", "any", kOwn));
  a.checks_own_commands = true;
  // A local denied grant refuses the call even though its window pattern "none" matches neither
  // label.
  a.denied_grants["x"].push_back(CommandGrant{GrantOrigin{true, {}}, {LabelPattern("none")}, {}, std::nullopt});
  EXPECT_FALSE(a.check("x", "main", "panel-1", kOwn));
}

TEST(LabelPattern, GlobSyntax) {
  struct Case { const char* pattern; const char* label; bool match; };
  // Covers literals, '?', '*' with backtracking, classes, ranges, negation, a leading ']' taken as
  // a member, a trailing '-' as a member, and '?' consuming one multi-byte code point.
  const Case cases[] = {
      {"main", "main", true},      {"main", "Main", false},     {"main", "main2", false},
      {"main", "mai", false},      {"*", "", true},             {"*", "anything", true},
      {"ma?n", "main", true},      {"ma?n", "man", false},      {"re*er", "reminder", true},
      {"re*er", "reminders", false}, {"*der", "reminder", true}, {"a*b*c", "aXbYbZc", true},
      {"[mr]ain", "rain", true},   {"[mr]ain", "gain", false},  {"[!m]ain", "rain", true},
      {"[!m]ain", "main", false},  {"w-[0-9]", "w-7", true},    {"w-[0-9]", "w-x", false},
      {"[]]x", "]x", true},        {"[!]]x", "]x", false},      {"[!]]x", "ax", true},
      {"[a-]", "-", true},         {"?", "é", true},            {"é?", "éa", true},
  };
  for (const auto& c : cases) EXPECT_EQ(LabelPattern(c.pattern).matches(c.label), c.match) << c.pattern << " " << c.label;
  // Each bad pattern lacks a closing ']' after the class's first member, so the constructor
  // throws.
  for (const char* bad : {"[", "[ab", "[!", "[!]", "x[]"})
    EXPECT_THROW(LabelPattern{bad}, std::invalid_argument) << bad;
}

}  // namespace
}  // namespace qp::config
