#include "shell/dispatcher.h"

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include "dates/date_formats.h"
#include "presence/presence.h"
#include "shell/command_args.h"
#include "shell/login_item.h"
#include "shell/reminder_window.h"
#include "supervisor/sidecar.h"
#include "update/update.h"

namespace qp::shell {

using platform::Json;

namespace {

// One request as a body sees it: its name, its argument reader and the
// application. Inputs are obtained from it in the order of the command's table
// entry; the first that cannot be obtained ends the request.
class Call {
 public:
  explicit Call(const platform::CommandRequest& request)
      : name_(request.name), args_(request.name, request.args), app_(request.app) {}

  const CommandArgs& args() const { return args_; }

  Result<platform::AppHandle*> app() const {
    if (!app_) return fail("the application is not available to command `" + name_ + "`");
    return app_;
  }

  template <class State>
  Result<std::shared_ptr<State>> state() const {
    std::shared_ptr<State> s = app_ ? app_->states().template get<State>() : nullptr;
    if (!s) return fail("state not registered for input `state` of command `" + name_ + "`");
    return s;
  }

 private:
  const std::string& name_;
  CommandArgs args_;
  platform::AppHandle* app_;
};

using Answer = Result<Json>;
using Body = Answer (*)(const Call&);

Json null_json() { return Json(nullptr); }

Answer date_formats(const Call&) {
  return Json(dates::date_formats(dates::system_locale_source()));
}

Answer get_handshake(const Call& c) {
  auto state = c.state<supervisor::SidecarState>();
  if (!state) return fail(state.error());
  auto handshake = supervisor::get_handshake(**state);
  if (!handshake) return fail(handshake.error());
  return Json(std::move(*handshake));
}

Answer get_presence(const Call& c) {
  auto state = c.state<presence::PresenceState>();
  if (!state) return fail(state.error());
  return Json(presence::get_presence(**state));
}

Answer set_presence(const Call& c) {
  auto app = c.app();
  if (!app) return fail(app.error());
  auto state = c.state<presence::PresenceState>();
  if (!state) return fail(state.error());
  auto show = c.args().text("show");
  if (!show) return fail(show.error());
  auto mode = presence::set_presence(**app, **state, *show);
  if (!mode) return fail(mode.error());
  return Json(*mode);
}

Answer set_tray_agenda(const Call& c) {
  auto app = c.app();
  if (!app) return fail(app.error());
  auto state = c.state<presence::PresenceState>();
  if (!state) return fail(state.error());
  auto on = c.args().boolean("on");
  if (!on) return fail(on.error());
  auto title = c.args().optional_text("title");
  if (!title) return fail(title.error());
  auto raw_items = c.args().value("items");
  if (!raw_items) return fail(raw_items.error());
  auto items = presence::read_agenda_items(**raw_items);
  if (!items) return fail(c.args().invalid("items", items.error()));
  auto status = presence::set_tray_agenda(**app, **state, *on, std::move(*title), std::move(*items));
  if (!status) return fail(status.error());
  return null_json();
}

Answer set_tray_unread(const Call& c) {
  auto app = c.app();
  if (!app) return fail(app.error());
  auto state = c.state<presence::PresenceState>();
  if (!state) return fail(state.error());
  auto count = c.args().count("count");
  if (!count) return fail(count.error());
  presence::set_tray_unread(**app, **state, *count);
  return null_json();
}

Answer show_reminder(const Call& c) {
  auto app = c.app();
  if (!app) return fail(app.error());
  auto query = c.args().text("query");
  if (!query) return fail(query.error());
  auto height = c.args().number("height");
  if (!height) return fail(height.error());
  auto status = shell::show_reminder(**app, *query, *height);
  if (!status) return fail(status.error());
  return null_json();
}

Answer close_reminder(const Call& c) {
  auto app = c.app();
  if (!app) return fail(app.error());
  shell::close_reminder(**app);
  return null_json();
}

Answer reminder_join(const Call& c) {
  auto app = c.app();
  if (!app) return fail(app.error());
  auto url = c.args().text("url");
  if (!url) return fail(url.error());
  auto status = shell::reminder_join(**app, *url);
  if (!status) return fail(status.error());
  return null_json();
}

Answer reminder_open_app(const Call& c) {
  auto app = c.app();
  if (!app) return fail(app.error());
  shell::close_reminder(**app);
  presence::show_main_window(**app);
  return null_json();
}

Answer set_login_item(const Call& c) {
  auto app = c.app();
  if (!app) return fail(app.error());
  auto on = c.args().boolean("on");
  if (!on) return fail(on.error());
  auto now = shell::set_login_item(**app, *on);
  if (!now) return fail(now.error());
  return Json(*now);
}

Answer login_item_enabled(const Call& c) {
  auto app = c.app();
  if (!app) return fail(app.error());
  auto on = shell::login_item_enabled(**app);
  if (!on) return fail(on.error());
  return Json(*on);
}

Answer update_status(const Call& c) {
  auto state = c.state<update::UpdateState>();
  if (!state) return fail(state.error());
  return Json(update::to_json(update::update_status(**state)));
}

Answer update_restart(const Call& c) {
  auto app = c.app();
  if (!app) return fail(app.error());
  // Returns only when the install failed and the program goes on.
  update::update_restart(**app);
  return null_json();
}

Answer set_dock_dot(const Call& c) {
  auto app = c.app();
  if (!app) return fail(app.error());
  auto on = c.args().boolean("on");
  if (!on) return fail(on.error());
  return null_json();
}

Answer email_menu_hover(const Call& c) {
  auto on = c.args().boolean("on");
  if (!on) return fail(on.error());
  return null_json();
}

Answer reminder_step_back(const Call& c) {
  auto app = c.app();
  if (!app) return fail(app.error());
  return null_json();
}

Answer open_notification_settings(const Call& c) {
  auto app = c.app();
  if (!app) return fail(app.error());
  return fail("unsupported");
}

const std::map<std::string, Body, std::less<>>& commands() {
  static const std::map<std::string, Body, std::less<>> table = {
      {"date_formats", &date_formats},
      {"get_handshake", &get_handshake},
      {"get_presence", &get_presence},
      {"set_presence", &set_presence},
      {"set_tray_agenda", &set_tray_agenda},
      {"set_tray_unread", &set_tray_unread},
      {"show_reminder", &show_reminder},
      {"close_reminder", &close_reminder},
      {"reminder_join", &reminder_join},
      {"reminder_open_app", &reminder_open_app},
      {"set_login_item", &set_login_item},
      {"login_item_enabled", &login_item_enabled},
      {"update_status", &update_status},
      {"update_restart", &update_restart},
      {"set_dock_dot", &set_dock_dot},
      {"email_menu_hover", &email_menu_hover},
      {"reminder_step_back", &reminder_step_back},
      {"open_notification_settings", &open_notification_settings},
  };
  return table;
}

void answer(platform::Reply& reply, const Answer& result) {
  if (result) reply.resolve(*result);
  else reply.reject(Json(result.error()));
}

// The check may run for the length of a whole download, so it gets a thread
// of its own and answers when it ends.
void start_update_check(platform::CommandRequest request) {
  std::thread([request = std::move(request)]() mutable {
    Call call(request);
    auto app = call.app();
    if (!app) {
      request.reply->reject(Json(app.error()));
      return;
    }
    try {
      request.reply->resolve(Json(update::to_json(update::update_check(**app))));
    } catch (const std::exception& e) {
      request.reply->reject(Json(std::string("update check failed: ") + e.what()));
    }
  }).detach();
}

}  // namespace

bool invoke_handler(platform::CommandRequest request) {
  if (request.name == "update_check") {
    start_update_check(std::move(request));
    return true;
  }
  auto it = commands().find(request.name);
  if (it == commands().end()) return false;
  Call call(request);
  answer(*request.reply, it->second(call));
  return true;
}

}  // namespace qp::shell
