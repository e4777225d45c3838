/*
 * Builds the table of permission catalogues. Each command gets an allow-<suffix> permission that
 * allows it and a deny-<suffix> permission that denies it, where the suffix is the command with
 * underscores turned into hyphens. Facility catalogues also get a group named "default" whose
 * members are the allow permissions of a chosen command list, kept in that list's order. The
 * own-commands catalogue has no default group, and "core" has only a default group. The table and
 * each catalogue's permissions are std::maps, so they iterate in byte order of their keys whatever
 * order they were inserted in.
 */
#include "config/permission_catalogues.h"

#include <span>
#include <string_view>

namespace qp::config {

namespace {

using Names = std::span<const std::string_view>;

// ---------------------------------------------------------------- own commands

constexpr std::string_view kOwnCommands[] = {
    "close_reminder",  "date_formats",   "email_menu_hover", "get_handshake",     "get_presence",
    "login_item_enabled", "open_notification_settings", "reminder_join", "reminder_open_app",
    "reminder_step_back", "set_dock_dot", "set_login_item",  "set_presence",      "set_tray_agenda",
    "set_tray_unread", "show_reminder",  "update_check",     "update_restart",    "update_status",
};

// ---------------------------------------------------------------- facility commands
// Each facility's commands, and its default group as the commands whose allow
// permissions are the members, in member order.

constexpr std::string_view kAutostart[] = {"disable", "enable", "is_enabled"};
// Only this array's order matters for the group: "enable" comes first among its members even
// though "disable" sorts first among the commands.
constexpr std::string_view kAutostartDefault[] = {"enable", "disable", "is_enabled"};

// These are not commands of any catalogue: each names the default group of one of the core:*
// catalogues built below, as "<catalogue key>:default".
constexpr std::string_view kCoreDefault[] = {
    "core:path:default", "core:event:default", "core:window:default", "core:webview:default", "core:app:default",
    "core:image:default", "core:resources:default", "core:menu:default", "core:tray:default",
};

// The full command list, from which the allow and deny pairs are made; the matching *Default array
// picks which allow permissions go into the default group.
constexpr std::string_view kApp[] = {
    "app_hide", "app_show", "bundle_type", "default_window_icon", "exit", "fetch_data_store_identifiers",
    "framework_version", "identifier", "name", "register_listener", "remove_data_store", "remove_listener",
    "set_app_theme", "set_dock_visibility", "supports_multiple_windows", "version",
};
constexpr std::string_view kAppDefault[] = {
    "version", "name", "framework_version", "identifier", "bundle_type", "register_listener", "remove_listener",
    "supports_multiple_windows",
};

constexpr std::string_view kEvent[] = {"emit", "emit_to", "listen", "unlisten"};
constexpr std::string_view kEventDefault[] = {"listen", "unlisten", "emit", "emit_to"};

constexpr std::string_view kImage[] = {"from_bytes", "from_path", "new", "rgba", "size"};
constexpr std::string_view kImageDefault[] = {"new", "from_bytes", "from_path", "rgba", "size"};

constexpr std::string_view kMenu[] = {
    "append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup", "prepend",
    "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp", "set_as_window_menu",
    "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon", "set_text", "text",
};
constexpr std::string_view kMenuDefault[] = {
    "new", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup", "create_default",
    "set_as_app_menu", "set_as_window_menu", "text", "set_text", "is_enabled", "set_enabled", "set_accelerator",
    "set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp", "is_checked", "set_checked", "set_icon",
};

constexpr std::string_view kPath[] = {
    "basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory",
};
constexpr std::string_view kPathDefault[] = {
    "resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename", "is_absolute",
};

constexpr std::string_view kResources[] = {"close"};

constexpr std::string_view kTray[] = {
    "get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template", "set_menu",
    "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible",
};
constexpr std::string_view kTrayDefault[] = {
    "new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title", "set_visible",
    "set_temp_dir_path", "set_icon_as_template", "set_icon_with_as_template", "set_show_menu_on_left_click",
};

// Only four of these eighteen webview commands are in the default group; the rest still get allow
// and deny permissions but must be granted by name.
constexpr std::string_view kWebview[] = {
    "clear_all_browsing_data", "create_webview", "create_webview_window", "get_all_webviews",
    "internal_toggle_devtools", "print", "reparent", "set_webview_auto_resize", "set_webview_background_color",
    "set_webview_focus", "set_webview_position", "set_webview_size", "set_webview_zoom", "webview_close",
    "webview_hide", "webview_position", "webview_show", "webview_size",
};
constexpr std::string_view kWebviewDefault[] = {
    "get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools",
};

constexpr std::string_view kWindow[] = {
    "activity_name", "available_monitors", "center", "close", "create", "current_monitor", "cursor_position",
    "destroy", "get_all_windows", "hide", "inner_position", "inner_size", "internal_toggle_maximize",
    "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused", "is_fullscreen",
    "is_maximizable", "is_maximized", "is_minimizable", "is_minimized", "is_resizable", "is_visible", "maximize",
    "minimize", "monitor_from_point", "outer_position", "outer_size", "primary_monitor", "request_user_attention",
    "scale_factor", "scene_identifier", "set_always_on_bottom", "set_always_on_top", "set_background_color",
    "set_badge_count", "set_badge_label", "set_closable", "set_content_protected", "set_cursor_grab",
    "set_cursor_icon", "set_cursor_position", "set_cursor_visible", "set_decorations", "set_effects",
    "set_enabled", "set_focus", "set_focusable", "set_fullscreen", "set_fullscreen_on_monitor", "set_icon",
    "set_ignore_cursor_events", "set_max_size", "set_maximizable", "set_min_size", "set_minimizable",
    "set_overlay_icon", "set_position", "set_progress_bar", "set_resizable", "set_shadow", "set_simple_fullscreen",
    "set_size", "set_size_constraints", "set_skip_taskbar", "set_theme", "set_title", "set_title_bar_style",
    "set_visible_on_all_workspaces", "show", "start_dragging", "start_resize_dragging", "theme", "title",
    "toggle_maximize", "unmaximize", "unminimize",
};
constexpr std::string_view kWindowDefault[] = {
    "get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size", "outer_size",
    "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated", "is_resizable",
    "is_maximizable", "is_minimizable", "is_closable", "is_visible", "is_enabled", "title", "current_monitor",
    "primary_monitor", "monitor_from_point", "available_monitors", "cursor_position", "theme", "is_always_on_top",
    "activity_name", "scene_identifier", "internal_toggle_maximize",
};

// "message" is also the command that the alias pairs added in build_permission_catalogues allow
// and deny.
constexpr std::string_view kDialog[] = {"message", "open", "save"};
constexpr std::string_view kDialogDefault[] = {"message", "save", "open"};
// Further names under which a page asks for the message dialog.
constexpr std::string_view kDialogMessageAliases[] = {"ask", "confirm"};

constexpr std::string_view kLog[] = {"log"};

constexpr std::string_view kNotification[] = {
    "batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active", "get_pending",
    "is_permission_granted", "list_channels", "notify", "permission_state", "register_action_types",
    "register_listener", "remove_active", "remove_listener", "request_permission", "show",
};
constexpr std::string_view kNotificationDefault[] = {
    "is_permission_granted", "request_permission", "notify", "register_action_types", "register_listener",
    "remove_listener", "cancel", "get_pending", "remove_active", "get_active", "check_permissions", "show", "batch",
    "list_channels", "delete_channel", "create_channel", "permission_state",
};

// Of the five shell commands, kShellDefault puts only "open" in the default group.
constexpr std::string_view kShell[] = {"execute", "kill", "open", "spawn", "stdin_write"};
constexpr std::string_view kShellDefault[] = {"open"};

constexpr std::string_view kUpdater[] = {"check", "download", "download_and_install", "install"};
constexpr std::string_view kUpdaterDefault[] = {"check", "download", "install", "download_and_install"};

// Writes two single-command permissions, so a catalogue that uses it has exactly two entries per
// distinct suffix. For example, suffix "set-tray-agenda" and command "set_tray_agenda" give
// "allow-set-tray-agenda" allowing [set_tray_agenda] and "deny-set-tray-agenda" denying it. Plain
// map assignment replaces any entry with the same identifier, so a repeated suffix keeps only the
// last command. The suffix is used as given, so callers must already have hyphenated it.
void add_pair(PermissionCatalogue& catalogue, std::string_view suffix, std::string_view command) {
  const std::string name(command);
  const std::string allow = "allow-" + std::string(suffix), deny = "deny-" + std::string(suffix);
  catalogue.permissions[allow] = CommandPermission{allow, {name}, {}};
  catalogue.permissions[deny] = CommandPermission{deny, {}, {name}};
}

// Leaves default_group unset and groups empty; only facility_catalogue and the core and dialog
// steps add to it.
PermissionCatalogue command_catalogue(Names commands) {
  PermissionCatalogue catalogue;
  for (auto command : commands) add_pair(catalogue, permission_suffix(command), command);
  return catalogue;
}

// Every default group has the identifier "default" and an empty description; only the member list
// differs.
PermissionGroup default_group(std::vector<std::string> members) {
  return PermissionGroup{"default", "", std::move(members)};
}

// Turns each default command into its allow identifier, in the order of default_commands. For
// example, {"message","save","open"} gives ["allow-message","allow-save","allow-open"]. It does
// not check that each default command is also among commands.
PermissionCatalogue facility_catalogue(Names commands, Names default_commands) {
  auto catalogue = command_catalogue(commands);
  std::vector<std::string> members;
  for (auto command : default_commands) members.push_back("allow-" + permission_suffix(command));
  catalogue.default_group = default_group(std::move(members));
  return catalogue;
}

}  // namespace

// Only '_' is changed and the length stays the same, so "get_all_windows" becomes
// "get-all-windows" and an empty name gives an empty suffix.
std::string permission_suffix(std::string_view command) {
  std::string out(command);
  for (auto& c : out)
    if (c == '_') c = '-';
  return out;
}

// The span views the static constexpr array, so it stays valid for the whole program and keeps the
// array's order.
Names own_command_names() { return kOwnCommands; }

// Builds a fresh table on each call. Insertion order does not matter: as a std::map, the table
// puts "__app-acl__" first because '_' sorts before every lowercase letter.
PermissionCatalogues build_permission_catalogues() {
  PermissionCatalogues table;
  // The own commands have allow and deny permissions but no default group.
  table["__app-acl__"] = command_catalogue(kOwnCommands);

  // Every facility uses the same two-array pattern, a full command list and a default list.
  table["autostart"] = facility_catalogue(kAutostart, kAutostartDefault);

  // Core gets no permissions of its own. Its group only refers to the core:* defaults, all of
  // which are inserted just below.
  PermissionCatalogue core;
  core.default_group = default_group(std::vector<std::string>(std::begin(kCoreDefault), std::end(kCoreDefault)));
  table["core"] = std::move(core);

  table["core:app"] = facility_catalogue(kApp, kAppDefault);
  table["core:event"] = facility_catalogue(kEvent, kEventDefault);
  table["core:image"] = facility_catalogue(kImage, kImageDefault);
  table["core:menu"] = facility_catalogue(kMenu, kMenuDefault);
  table["core:path"] = facility_catalogue(kPath, kPathDefault);
  // Passing the same array twice makes the single command "close" the whole default group; "log"
  // does the same.
  table["core:resources"] = facility_catalogue(kResources, kResources);
  table["core:tray"] = facility_catalogue(kTray, kTrayDefault);
  table["core:webview"] = facility_catalogue(kWebview, kWebviewDefault);
  table["core:window"] = facility_catalogue(kWindow, kWindowDefault);

  // The alias pairs are added after the default group is built, so "allow-ask" and "allow-confirm"
  // stay outside it. They all name "message", which gives dialog 10 permissions for only 3
  // distinct commands.
  auto dialog = facility_catalogue(kDialog, kDialogDefault);
  for (auto alias : kDialogMessageAliases) add_pair(dialog, alias, "message");
  table["dialog"] = std::move(dialog);

  table["log"] = facility_catalogue(kLog, kLog);
  table["notification"] = facility_catalogue(kNotification, kNotificationDefault);
  // The default group allows only "open"; execute, kill, spawn and stdin_write each need their own
  // allow permission.
  table["shell"] = facility_catalogue(kShell, kShellDefault);
  table["updater"] = facility_catalogue(kUpdater, kUpdaterDefault);
  return table;
}

}  // namespace qp::config
