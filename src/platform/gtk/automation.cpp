/*
 * Turns on WebDriver automation for a web context. allow_automation stores the main-view getter
 * plus the application's name and version in heap data tied to the automation-started handler and
 * freed when that handler is disconnected. Each started session receives that name and version as
 * its application info and answers create-web-view with whatever view the getter returns at that
 * moment.
 */
#include "platform/gtk/automation.h"

#include <algorithm>

namespace qp::platform::gtk {

namespace {

struct AutomationData {
  std::function<WebKitWebView*()> main_view;
  std::string name;
  guint64 major, minor, patch;
};

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<AutomationData*>(data)->main_view();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* d = static_cast<AutomationData*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, d->name.c_str());
  webkit_application_info_set_version(info, d->major, d->minor, d->patch);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
}

}  // namespace

bool automation_requested(const std::vector<std::string>& args) {
  // The first argument is the program path and is skipped: {"app", "--automation"} is true,
  // {"--automation"} alone is false, and empty args search an empty range.
  return std::find(args.begin() + (args.empty() ? 0 : 1), args.end(), "--automation") != args.end();
}

void allow_automation(WebKitWebContext* context, std::function<WebKitWebView*()> main_view, const std::string& name,
                      guint64 major, guint64 minor, guint64 patch) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  auto* data = new AutomationData{std::move(main_view), name, major, minor, patch};
  g_signal_connect_data(context, "automation-started", G_CALLBACK(on_automation_started), data,
                        [](gpointer d, GClosure*) { delete static_cast<AutomationData*>(d); }, GConnectFlags(0));
}

}  // namespace qp::platform::gtk
