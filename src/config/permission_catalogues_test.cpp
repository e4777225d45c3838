/*
 * Tests the catalogue table built by build_permission_catalogues. It checks key order,
 * per-catalogue counts, the allow/deny naming rule, default group contents and order, the dialog
 * aliases and the own-commands catalogue. Two helpers turn a catalogue back into command names:
 * one as an unordered set and one following default group order. Each test builds its own table,
 * so the tests do not depend on one another.
 */
#include "config/permission_catalogues.h"

#include <gtest/gtest.h>

#include <set>

namespace qp::config {
namespace {

// The command names that a catalogue's permissions allow or deny.
std::set<std::string> commands_of(const PermissionCatalogue& c) {
  // A set, so a command named by both its allow and its deny permission counts once, and the
  // dialog aliases add nothing beyond "message".
  std::set<std::string> out;
  for (const auto& [id, p] : c.permissions) {
    out.insert(p.allowed_commands.begin(), p.allowed_commands.end());
    out.insert(p.denied_commands.begin(), p.denied_commands.end());
  }
  return out;
}

std::vector<std::string> default_commands(const PermissionCatalogue& c) {
  std::vector<std::string> out;
  // Dereferences default_group and looks up each member with at(). It therefore needs a catalogue
  // with a default group whose members are permission identifiers, which rules out "__app-acl__"
  // and "core".
  for (const auto& member : c.default_group->permissions) {
    const auto& p = c.permissions.at(member);
    // Each allow permission holds exactly one command, so element 0 is the command that member
    // allows.
    out.push_back(p.allowed_commands.at(0));
  }
  return out;
}

TEST(PermissionCatalogues, KeysInByteOrder) {
  auto table = build_permission_catalogues();
  std::vector<std::string> keys;
  for (const auto& [k, v] : table) keys.push_back(k);
  // The expected list is in byte order, which is std::map order, not the order the builder inserts
  // them.
  EXPECT_EQ(keys, (std::vector<std::string>{"__app-acl__", "autostart", "core", "core:app", "core:event", "core:image",
                                            "core:menu", "core:path", "core:resources", "core:tray", "core:webview",
                                            "core:window", "dialog", "log", "notification", "shell", "updater"}));
}

TEST(PermissionCatalogues, CountsPerCatalogue) {
  auto table = build_permission_catalogues();
  struct Count { const char* key; size_t permissions, commands, defaults; };
  // Permissions are twice the commands except in dialog (2×3 + 4 alias permissions = 10) and core
  // (0 permissions, 9 group references). The own catalogue is left out here.
  const Count counts[] = {
      {"autostart", 6, 3, 3},       {"core", 0, 0, 9},           {"core:app", 32, 16, 8},
      {"core:event", 8, 4, 4},      {"core:image", 10, 5, 5},    {"core:menu", 44, 22, 22},
      {"core:path", 16, 8, 8},      {"core:resources", 2, 1, 1}, {"core:tray", 24, 12, 12},
      {"core:webview", 36, 18, 4},  {"core:window", 158, 79, 28}, {"dialog", 10, 3, 3},
      {"log", 2, 1, 1},             {"notification", 34, 17, 17}, {"shell", 10, 5, 1},
      {"updater", 8, 4, 4},
  };
  size_t permissions = 0, commands = 0;
  for (const auto& c : counts) {
    const auto& cat = table.at(c.key);
    EXPECT_EQ(cat.permissions.size(), c.permissions) << c.key;
    EXPECT_EQ(commands_of(cat).size(), c.commands) << c.key;
    // ASSERT stops the test at the first catalogue without a default group, so later lines never
    // dereference an empty optional.
    ASSERT_TRUE(cat.default_group) << c.key;
    EXPECT_EQ(cat.default_group->permissions.size(), c.defaults) << c.key;
    permissions += cat.permissions.size();
    commands += commands_of(cat).size();
  }
  // The two totals are the column sums of the table above: 400 permissions and 198 distinct
  // commands across the sixteen facility catalogues.
  EXPECT_EQ(permissions, 400u);
  EXPECT_EQ(commands, 198u);
}

TEST(PermissionCatalogues, FacilityInvariants) {
  auto table = build_permission_catalogues();
  for (const auto& [key, cat] : table) {
    if (key == "__app-acl__") continue;
    EXPECT_TRUE(cat.groups.empty()) << key;
    ASSERT_TRUE(cat.default_group) << key;
    EXPECT_EQ(cat.default_group->identifier, "default") << key;
    EXPECT_EQ(cat.default_group->description, "") << key;
    for (const auto& [id, p] : cat.permissions) {
      EXPECT_EQ(id, p.identifier);
      // Each permission names exactly one command, whether it allows or denies it.
      EXPECT_EQ(p.allowed_commands.size() + p.denied_commands.size(), 1u) << key << " " << id;
      EXPECT_EQ(id.find('_'), std::string::npos) << key << " " << id;
    }
    // Every command has its allow and deny permission by the naming rule.
    for (const auto& command : commands_of(cat)) {
      auto suffix = permission_suffix(command);
      ASSERT_TRUE(cat.permissions.count("allow-" + suffix)) << key << " " << command;
      ASSERT_TRUE(cat.permissions.count("deny-" + suffix)) << key << " " << command;
      EXPECT_EQ(cat.permissions.at("allow-" + suffix).allowed_commands, std::vector<std::string>{command});
      EXPECT_EQ(cat.permissions.at("deny-" + suffix).denied_commands, std::vector<std::string>{command});
    }
    // Core's members are group references rather than permissions, so the member checks below
    // would fail for it.
    if (key == "core") continue;
    for (const auto& member : cat.default_group->permissions) {
      ASSERT_TRUE(cat.permissions.count(member)) << key << " " << member;
      // rfind with position 0 only looks for a match at the start, so this checks that the member
      // begins with "allow-".
      EXPECT_EQ(member.rfind("allow-", 0), 0u) << key << " " << member;
    }
  }
}

TEST(PermissionCatalogues, CoreGroupsTheBuiltInFacilities) {
  auto table = build_permission_catalogues();
  const auto& core = table.at("core");
  EXPECT_TRUE(core.permissions.empty());
  EXPECT_EQ(core.default_group->permissions,
            (std::vector<std::string>{"core:path:default", "core:event:default", "core:window:default",
                                      "core:webview:default", "core:app:default", "core:image:default",
                                      "core:resources:default", "core:menu:default", "core:tray:default"}));
  for (const auto& member : core.default_group->permissions) {
    // Strips the 8-character ":default" suffix, so "core:path:default" gives "core:path".
    auto catalogue = member.substr(0, member.size() - std::string(":default").size());
    EXPECT_TRUE(table.count(catalogue)) << member;
  }
}

TEST(PermissionCatalogues, DefaultGroupsInMemberOrder) {
  auto table = build_permission_catalogues();
  // Expected lists are in default-array order, not sorted: "message", "save", "open".
  EXPECT_EQ(default_commands(table.at("dialog")), (std::vector<std::string>{"message", "save", "open"}));
  EXPECT_EQ(default_commands(table.at("shell")), std::vector<std::string>{"open"});
  EXPECT_EQ(default_commands(table.at("autostart")), (std::vector<std::string>{"enable", "disable", "is_enabled"}));
  EXPECT_EQ(default_commands(table.at("core:webview")),
            (std::vector<std::string>{"get_all_webviews", "webview_position", "webview_size",
                                      "internal_toggle_devtools"}));
  auto window = default_commands(table.at("core:window"));
  EXPECT_EQ(window.front(), "get_all_windows");
  EXPECT_EQ(window.back(), "internal_toggle_maximize");
  EXPECT_EQ(default_commands(table.at("core:path")).front(), "resolve_directory");
}

TEST(PermissionCatalogues, DialogAskAndConfirmAllowMessage) {
  auto table = build_permission_catalogues();
  const auto& dialog = table.at("dialog");
  for (const char* id : {"allow-ask", "allow-confirm"})
    EXPECT_EQ(dialog.permissions.at(id).allowed_commands, std::vector<std::string>{"message"}) << id;
  for (const char* id : {"deny-ask", "deny-confirm"})
    EXPECT_EQ(dialog.permissions.at(id).denied_commands, std::vector<std::string>{"message"}) << id;
}

TEST(PermissionCatalogues, SameIdentifierInSeveralCatalogues) {
  auto table = build_permission_catalogues();
  // Identifiers are only unique within a catalogue: "allow-is-enabled" exists in three of them,
  // each with its own command entry.
  for (const char* key : {"autostart", "core:menu", "core:window"})
    EXPECT_EQ(table.at(key).permissions.at("allow-is-enabled").allowed_commands,
              std::vector<std::string>{"is_enabled"})
        << key;
  EXPECT_TRUE(table.at("core:menu").permissions.count("allow-set-as-windows-menu-for-nsapp"));
  EXPECT_TRUE(table.at("core:tray").permissions.count("deny-set-icon-with-as-template"));
  EXPECT_TRUE(table.at("core:app").permissions.count("allow-framework-version"));
}

TEST(OwnCatalogue, AllowAndDenyForEveryOwnCommand) {
  auto table = build_permission_catalogues();
  ASSERT_EQ(table.begin()->first, "__app-acl__");
  const auto& own = table.begin()->second;
  EXPECT_FALSE(own.default_group);
  EXPECT_TRUE(own.groups.empty());
  // 19 own commands × 2 permissions each.
  ASSERT_EQ(own.permissions.size(), 38u);
  // "allow-" sorts before "deny-", so the first entry is the smallest allow identifier and the
  // last is the largest deny identifier.
  EXPECT_EQ(own.permissions.begin()->first, "allow-close-reminder");
  EXPECT_EQ(own.permissions.rbegin()->first, "deny-update-status");
  size_t allows = 0;
  for (const auto& [id, p] : own.permissions) allows += id.rfind("allow-", 0) == 0;
  EXPECT_EQ(allows, 19u);
  auto names = own_command_names();
  EXPECT_EQ(names.size(), 19u);
  EXPECT_EQ(commands_of(own), std::set<std::string>(names.begin(), names.end()));
  EXPECT_TRUE(own.permissions.count("allow-open-notification-settings"));
  EXPECT_TRUE(own.permissions.count("deny-open-notification-settings"));
}

}  // namespace
}  // namespace qp::config
