// The program's built-in description: identity, the main window's definition,
// the self-updater's settings, the content-security policy, the embedded
// assets and the permission authority. Made from constants at every start and
// read-only afterwards.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/asset_table.h"
#include "config/permission_authority.h"

namespace qp::config {

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba&) const = default;
};

struct SemVer {
  uint64_t major = 0, minor = 0, patch = 0;
  std::string pre_release;  // empty when there is none
  std::string build;        // empty when there is none
  bool operator==(const SemVer&) const = default;
};

// Parses a Semantic Versioning 2.0.0 text; nullopt when it is not one.
std::optional<SemVer> parse_semver(const std::string& text);
// Precedence order of two versions (build metadata ignored): <0, 0, >0.
int compare_semver(const SemVer& a, const SemVer& b);
// Two dot-separated identifier lists in Semantic Versioning's order for
// pre-release parts: numeric identifiers by value (of any length) and below
// alphanumeric ones, the others in ASCII order, a list before its own
// continuation. Also the order in which build metadata breaks ties.
int compare_identifiers(std::string_view a, std::string_view b);

enum class TitleBarStyle { Visible, Transparent, Overlay };
enum class BackgroundThrottling { Disabled, Suspend, Throttle };

// One window that the platform creates from the description. Fields read only
// on macOS, iOS or Android are kept for completeness and have no effect here.
struct WindowDefinition {
  std::string label;
  bool create = true;
  std::string url;
  std::optional<std::string> user_agent;
  bool drag_drop_enabled = true;
  bool center = false;
  std::optional<double> x, y;
  double width = 800, height = 600;
  std::optional<double> min_width, min_height, max_width, max_height;
  std::optional<bool> prevent_overflow;
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  std::string title;
  bool fullscreen = false, focus = true, focusable = true, transparent = false, maximized = false;
  bool visible = true, decorations = true, always_on_bottom = false, always_on_top = false;
  bool visible_on_all_workspaces = false, content_protected = false, skip_taskbar = false;
  std::optional<std::string> window_classname;
  bool no_redirection_bitmap = false;
  std::optional<std::string> theme;
  TitleBarStyle title_bar_style = TitleBarStyle::Visible;  // macOS
  std::optional<std::pair<double, double>> traffic_light_position;  // macOS
  bool hidden_title = false;       // macOS
  bool accept_first_mouse = false; // macOS
  std::optional<std::string> tabbing_identifier;  // macOS
  std::optional<std::string> additional_browser_args;
  bool shadow = true;
  std::optional<std::string> window_effects;
  bool incognito = false;
  std::optional<std::string> parent;
  std::optional<std::string> proxy_url;
  bool zoom_hotkeys_enabled = false;
  bool browser_extensions_enabled = false;
  bool use_https_scheme = false;
  std::optional<bool> devtools;
  std::optional<Rgba> background_color;
  BackgroundThrottling background_throttling = BackgroundThrottling::Throttle;
  bool javascript_disabled = false;
  bool allow_link_preview = true;  // macOS/iOS
  bool disable_input_accessory_view = false;  // iOS
  std::optional<std::string> data_directory;
  std::optional<std::string> data_store_identifier;
  std::optional<std::string> scroll_bar_style;
  std::optional<std::string> activity_name;              // Android
  std::optional<std::string> created_by_activity_name;   // Android
  std::optional<std::string> requested_by_scene_identifier;  // iOS
  bool general_autofill_enabled = true;
};

// The default window icon, as the PNG image compiled into the program; the
// backend decodes it.
struct WindowIcon {
  std::vector<uint8_t> png;
};

struct AppDescription {
  std::string product_name;
  std::string main_executable_name;
  std::string version;
  SemVer semver;
  std::string identifier;
  std::string description;
  std::string package_name;
  std::vector<WindowDefinition> windows;
  std::optional<std::string> content_security_policy;
  bool global_script_object = false;
  bool macos_private_api = true;
  std::optional<WindowIcon> default_window_icon;
  std::string dev_url;
  std::string frontend_dir;
  std::vector<std::string> icons;
  std::vector<std::string> external_binaries;
  nlohmann::ordered_json facility_settings;  // {"updater": {...}}
  AssetTable assets;
  PermissionAuthority permission_authority;

  const WindowDefinition* window(const std::string& label) const;
};

// Makes the description from constants. Throws only on an impossible constant
// (an unparsable version or development address).
AppDescription build_context(AssetTable assets);

// The own origin under which the shell serves the embedded assets.
inline constexpr const char* kOwnScheme = "quillpost";
inline constexpr const char* kOwnHost = "localhost";

}  // namespace qp::config
