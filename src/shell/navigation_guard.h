// Decides every navigation of the shell's web views: the main window stays on
// the start page, other windows move freely within the own origin, web and
// mail links go to the desktop's handler, image links become the
// "email-image" event, and nothing else leaves the own origin.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace qp::shell {

enum class NavigationVerdict { Allow, Deny, OpenExternal, ImageEvent };

struct NavigationDecision {
  NavigationVerdict verdict = NavigationVerdict::Deny;
  // OpenExternal: the whole serialised address; ImageEvent: its path.
  std::string value;
};

// The pure decision for one navigation of the web view labelled `webview_label`.
NavigationDecision decide_navigation(const std::string& webview_label, std::string_view url);

// The navigation hook: decides, carries out the hand-off or the event, and
// returns whether the navigation may proceed. Main thread; never blocks.
bool route_navigation(platform::AppHandle& app, const std::string& webview_label, const std::string& url);

}  // namespace qp::shell
