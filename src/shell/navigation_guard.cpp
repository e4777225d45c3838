/*
 * Turns one web view navigation into a verdict and carries it out. decide_navigation parses the
 * address once, then tests the own origin, about: pages, the image-link host and the web and mail
 * schemes, in that order; the first match wins. An address that fails to parse or matches nothing
 * gets the default Deny of NavigationDecision. route_navigation lets the navigation go on only on
 * Allow; the hand-off and the event still stop it.
 */
#include "shell/navigation_guard.h"

#include "config/app_description.h"
#include "platform/url_normaliser.h"
#include "presence/presence.h"
#include "shell/image_link_host.h"

namespace qp::shell {

namespace {

constexpr std::string_view kMainLabel = "main";
constexpr std::string_view kImageEvent = "email-image";

bool is_own_origin(const platform::NormalisedUrl& a) {
  // Port and user info are not compared, so localhost:8080 still counts, while the host must match
  // exactly after normalising.
  return a.scheme == config::kOwnScheme && a.has_host && a.host == config::kOwnHost;
}

bool is_start_page(const platform::NormalisedUrl& a) {
  // Any query, even a bare "?", rules the page out; a fragment is not looked at.
  return !a.has_query && (a.path.empty() || a.path == "/" || a.path == "/index.html");
}

}  // namespace

NavigationDecision decide_navigation(const std::string& webview_label, std::string_view url) {
  auto address = platform::normalise_url(url);
  if (!address) return {};
  const auto& a = *address;
  const bool main = webview_label == kMainLabel;
  const bool own = is_own_origin(a);

  if (own && (!main || is_start_page(a))) return {NavigationVerdict::Allow, {}};
  // An about: page would blank the whole application in the main window.
  if (a.scheme == "about") return {main ? NavigationVerdict::Deny : NavigationVerdict::Allow, {}};
  // Own-origin pages other than the start page are denied in the main window here, so the own host
  // never reaches the image or web checks below.
  if (own) return {};
  // The host alone decides, whatever the scheme or port. The payload is only the path, so query
  // and fragment are dropped.
  if (a.has_host && a.host == kImageLinkHost) return {NavigationVerdict::ImageEvent, a.path};
  if (a.scheme == "http" || a.scheme == "https" || a.scheme == "mailto")
    return {NavigationVerdict::OpenExternal, a.text};
  return {};
}

bool route_navigation(platform::AppHandle& app, const std::string& webview_label, const std::string& url) {
  auto decision = decide_navigation(webview_label, url);
  switch (decision.verdict) {
    case NavigationVerdict::Allow: return true;
    case NavigationVerdict::OpenExternal: presence::open_external(app, decision.value); break;
    case NavigationVerdict::ImageEvent: app.emit(std::string(kImageEvent), platform::Json(decision.value)); break;
    case NavigationVerdict::Deny: break;
  }
  return false;
}

}  // namespace qp::shell
