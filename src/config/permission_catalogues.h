// Named allow/deny permissions of every command, by catalogue.
#pragma once

#include <map>
#include <optional>
#include <string>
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

}  // namespace qp::config
