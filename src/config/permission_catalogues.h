// Named allow/deny permissions of every command, by catalogue.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qp::config {

struct CommandPermission {
  std::string identifier;
  std::vector<std::string> allowed_commands;
  std::vector<std::string> denied_commands;
};

struct PermissionGroup {
  std::string identifier;   // "default"
  std::string description;  // empty in every catalogue
  std::vector<std::string> permissions;
};

struct PermissionCatalogue {
  std::optional<PermissionGroup> default_group;
  std::map<std::string, CommandPermission> permissions;  // by identifier
  std::map<std::string, PermissionGroup> groups;
};

using PermissionCatalogues = std::map<std::string, PermissionCatalogue>;  // by catalogue key

// "__app-acl__" first, then the sixteen facility catalogues.
PermissionCatalogues build_permission_catalogues();

// A command's name as it appears in its permissions: underscores become hyphens
// ("set_tray_agenda" is allowed by "allow-set-tray-agenda").
std::string permission_suffix(std::string_view command);

// The names of the program's own shell commands, in byte order.
std::span<const std::string_view> own_command_names();

}  // namespace qp::config
