/*
 * Builds the program's fixed description. build_context fills in the identity, the single window
 * from main_window, the policy and the updater settings, then parses the version text into SemVer;
 * it throws when the version or the development address does not parse. parse_semver peels off
 * build metadata and pre-release before it reads the three numbers, which valid_identifiers and
 * parse_u64 check. compare_semver orders parsed versions and leaves pre-release ties to
 * compare_identifiers, which walks dot-separated lists without converting numbers.
 */
#include "config/app_description.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include <boost/url/parse.hpp>

#include "config/icons.h"

namespace qp::config {

namespace {

constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; "
    "script-src 'self'; "
    "style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: cid: https: http:; "
    "font-src 'self' data:; "
    "connect-src 'self' ws://127.0.0.1:*; "
    "frame-src 'self'; "
    "object-src 'none'; "
    "base-uri 'self'; "
    "form-action 'none'; "
    "frame-ancestors 'none'";

// The public half of the key that signs published packages (a minisign public
// key file, Base64). Not a secret.
constexpr const char* kUpdaterPublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgODE1NzgwRDhBMjQ2M0NCQwpSV1M4UEVhaTJJQlhnU3dL"
    "N1ZGbVNFankxMG0zemFWV0o4bExyZGdEdldkQlVIR0FkcHRKQ2lyUAo=";

constexpr const char* kUpdaterEndpoint =
    "https://github.com/ormundhale/quillpost-releases/releases/latest/download/latest.json";

// The window is created hidden (visible false) on an opaque 19,19,19 background, with an overlay
// title bar, hidden title text and the window buttons placed at (19, 30).
WindowDefinition main_window() {
  WindowDefinition w;
  w.label = "main";
  w.create = true;
  w.url = "index.html";
  w.drag_drop_enabled = false;
  w.center = true;
  w.width = 1280;
  w.height = 820;
  w.min_width = 560;
  w.min_height = 600;
  w.resizable = true;
  w.maximizable = true;
  w.minimizable = true;
  w.closable = true;
  w.title = "Quillpost";
  w.fullscreen = false;
  w.focus = true;
  w.focusable = true;
  w.transparent = false;
  w.maximized = false;
  w.visible = false;
  w.decorations = true;
  w.always_on_bottom = false;
  w.always_on_top = false;
  w.visible_on_all_workspaces = false;
  w.content_protected = false;
  w.skip_taskbar = false;
  w.no_redirection_bitmap = false;
  w.title_bar_style = TitleBarStyle::Overlay;
  w.traffic_light_position = std::pair{19.0, 30.0};
  w.hidden_title = true;
  w.accept_first_mouse = false;
  w.shadow = true;
  w.incognito = false;
  w.zoom_hotkeys_enabled = false;
  w.browser_extensions_enabled = false;
  w.use_https_scheme = false;
  w.background_color = Rgba{19, 19, 19, 255};
  w.background_throttling = BackgroundThrottling::Disabled;
  w.javascript_disabled = false;
  w.allow_link_preview = true;
  w.disable_input_accessory_view = false;
  w.scroll_bar_style = "default";
  w.general_autofill_enabled = true;
  return w;
}

// Accepts only a complete unsigned decimal without a leading zero. "0" and "42" pass; "" and "01"
// fail; "3.4" fails because from_chars stops at the dot; a value above 2^64-1 fails as out of
// range.
bool parse_u64(std::string_view s, uint64_t& out) {
  if (s.empty() || (s.size() > 1 && s[0] == '0')) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// Every dot-separated identifier must be non-empty and made of ASCII letters, digits and '-', so
// "a..b" and "a." fail. With numeric_no_leading_zero, an all-digit identifier longer than one
// character may not start with '0', so "rc.01" fails while "rc.0a" passes.
bool valid_identifiers(std::string_view s, bool numeric_no_leading_zero) {
  if (s.empty()) return false;
  size_t start = 0;
  while (start <= s.size()) {
    size_t dot = s.find('.', start);
    std::string_view id = s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (id.empty()) return false;
    bool all_digits = true;
    for (char c : id) {
      bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
      if (!alnum) return false;
      if (c < '0' || c > '9') all_digits = false;
    }
    if (numeric_no_leading_zero && all_digits && id.size() > 1 && id[0] == '0') return false;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return true;
}

}  // namespace

std::optional<SemVer> parse_semver(const std::string& text) {
  std::string_view s = text;
  SemVer v;
  // Build metadata is cut off first, at the first '+', so a '-' inside it, as in "1.0.0+build-5",
  // is not taken as the start of a pre-release.
  if (auto plus = s.find('+'); plus != std::string_view::npos) {
    if (!valid_identifiers(s.substr(plus + 1), false)) return std::nullopt;
    v.build = std::string(s.substr(plus + 1));
    s = s.substr(0, plus);
  }
  if (auto dash = s.find('-'); dash != std::string_view::npos) {
    if (!valid_identifiers(s.substr(dash + 1), true)) return std::nullopt;
    v.pre_release = std::string(s.substr(dash + 1));
    s = s.substr(0, dash);
  }
  // The core must hold exactly two dots. With one dot, d2 is missing; with three, the patch text
  // (such as "3.4") fails parse_u64.
  auto d1 = s.find('.');
  if (d1 == std::string_view::npos) return std::nullopt;
  auto d2 = s.find('.', d1 + 1);
  if (d2 == std::string_view::npos) return std::nullopt;
  if (!parse_u64(s.substr(0, d1), v.major) || !parse_u64(s.substr(d1 + 1, d2 - d1 - 1), v.minor) ||
      !parse_u64(s.substr(d2 + 1), v.patch))
    return std::nullopt;
  return v;
}

// Numbers decide first and build metadata never takes part, so "1.0.0+b.1" and "1.0.0+b.2" compare
// equal.
int compare_semver(const SemVer& a, const SemVer& b) {
  auto cmp = [](uint64_t x, uint64_t y) { return x < y ? -1 : x > y ? 1 : 0; };
  if (int c = cmp(a.major, b.major)) return c;
  if (int c = cmp(a.minor, b.minor)) return c;
  if (int c = cmp(a.patch, b.patch)) return c;
  if (a.pre_release.empty() || b.pre_release.empty()) {
    if (a.pre_release.empty() && b.pre_release.empty()) return 0;
    return a.pre_release.empty() ? 1 : -1;  // a release outranks its pre-releases
  }
  return compare_identifiers(a.pre_release, b.pre_release);
}

int compare_identifiers(std::string_view a, std::string_view b) {
  auto all_digits = [](std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  auto compare_one = [&](std::string_view x, std::string_view y) {
    const bool nx = all_digits(x), ny = all_digits(y);
    // An all-digit identifier ranks below any identifier containing a letter or '-', so "1" <
    // "alpha".
    if (nx != ny) return nx ? -1 : 1;
    if (nx) {
      // By value without converting: after leading zeros, longer is larger.
      while (x.size() > 1 && x.front() == '0') x.remove_prefix(1);
      while (y.size() > 1 && y.front() == '0') y.remove_prefix(1);
      // So "11" > "2", and 20-digit identifiers order without overflow; equal lengths fall through
      // to the character comparison, which then matches numeric order.
      if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    }
    return x < y ? -1 : x > y ? 1 : 0;
  };
  for (;;) {
    const auto dx = a.find('.'), dy = b.find('.');
    if (int c = compare_one(a.substr(0, dx), b.substr(0, dy))) return c;
    // When either list has run out, equal ends mean equal lists; otherwise the list that ended
    // first is smaller, so "alpha" < "alpha.1".
    if (dx == std::string_view::npos || dy == std::string_view::npos)
      return dx == dy ? 0 : (dx == std::string_view::npos ? -1 : 1);
    a.remove_prefix(dx + 1);
    b.remove_prefix(dy + 1);
  }
}

// Linear search that returns the first window with the label, or nullptr; the pointer refers into
// windows and stays usable only while that vector is unchanged.
const WindowDefinition* AppDescription::window(const std::string& label) const {
  for (const auto& w : windows)
    if (w.label == label) return &w;
  return nullptr;
}

AppDescription build_context(AssetTable assets) {
  AppDescription d;
  d.product_name = "Quillpost";
  d.main_executable_name = "Quillpost";
  d.version = "0.5.0";
  d.identifier = "com.ormundhale.quillpost";
  d.windows.push_back(main_window());
  d.content_security_policy = kContentSecurityPolicy;

  d.dev_url = "http://127.0.0.1:5273/";
  if (!boost::urls::parse_absolute_uri(d.dev_url)) throw std::runtime_error("invalid development address");
  d.frontend_dir = "../app/dist";
  d.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico"};
  d.external_binaries = {"binaries/quillpost-sidecar"};
  d.facility_settings = nlohmann::ordered_json::object();
  d.facility_settings["updater"] = {
      {"endpoints", nlohmann::ordered_json::array({kUpdaterEndpoint})},
      {"pubkey", kUpdaterPublicKey},
      {"windows", {{"installMode", "passive"}}},
  };
  d.assets = std::move(assets);

  auto icon = application_icon_png();
  // An empty compiled icon leaves default_window_icon unset rather than holding an empty PNG.
  if (!icon.empty()) d.default_window_icon = WindowIcon{std::vector<uint8_t>(icon.begin(), icon.end())};

  // Parsing the version text here keeps semver in step with version; a text that is not Semantic
  // Versioning throws.
  auto semver = parse_semver(d.version);
  if (!semver) throw std::runtime_error("invalid version " + d.version);
  d.semver = *semver;
  d.description = "Quillpost, a keyboard-first macOS mail client";
  d.package_name = "quillpost";

  d.permission_authority = build_permission_authority();
  return d;
}

}  // namespace qp::config
