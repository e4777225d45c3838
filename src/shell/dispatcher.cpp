/*
 * Answers named commands from the page. A fixed table maps each name to a handler that command
 * builds from a body and a list of inputs. Each input draws one argument or registered state from
 * the request, and the body runs only when every input succeeded. invoke_handler looks the name
 * up, rejects the request when no application is attached, and resolves or rejects the reply with
 * the handler's answer. update_check is kept out of the table and is answered from its own thread.
 */
#include "shell/dispatcher.h"

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <tuple>

#include "dates/date_formats.h"
#include "platform/command_args.h"
#include "presence/presence.h"
#include "shell/login_item.h"
#include "shell/reminder_window.h"
#include "supervisor/sidecar.h"
#include "update/update.h"

namespace qp::shell {

using platform::AppHandle;
using platform::Json;

namespace {

using Answer = Result<Json>;

// One request, as the inputs of its body are obtained from it.
struct Call {
  // Refers to the request's name, which outlives the Call because the Call exists only during the
  // handler call in invoke_handler.
  const std::string& name;
  platform::CommandArgs args;
  AppHandle& app;
};

// ---- inputs: each obtains one value from the request, or the text the page gets

template <class State>
auto state() {
  // Fails with a message naming the command when that state type was never registered with the
  // application.
  return [](const Call& c) -> Result<std::shared_ptr<State>> {
    auto s = c.app.states().template get<State>();
    if (!s) return fail("state not registered for input `state` of command `" + c.name + "`");
    return s;
  };
}
auto boolean(const char* key) {
  return [key](const Call& c) { return c.args.boolean(key); };
}
auto number(const char* key) {
  return [key](const Call& c) { return c.args.number(key); };
}
auto count(const char* key) {
  return [key](const Call& c) { return c.args.count(key); };
}
auto text(const char* key) {
  return [key](const Call& c) { return c.args.text(key); };
}
auto optional_text(const char* key) {
  return [key](const Call& c) { return c.args.optional_text(key); };
}
// A missing value gives the argument reader's own error; a value read_agenda_items rejects gives
// the invalid message for that key.
auto agenda_items(const char* key) {
  return [key](const Call& c) -> Result<std::vector<presence::AgendaItem>> {
    auto raw = c.args.value(key);
    if (!raw) return fail(raw.error());
    auto items = presence::read_agenda_items(**raw);
    if (!items) return fail(c.args.invalid(key, items.error()));
    return items;
  };
}

// ---- answers

template <class T>
Answer json_of(Result<T> result) {
  // The error text passes on unchanged; a value becomes the answer's JSON.
  if (!result) return fail(result.error());
  return Json(std::move(*result));
}
// A successful Status answers null.
Answer json_of(const Status& status) {
  if (!status) return fail(status.error());
  return Json(nullptr);
}
const Answer kNull = Json(nullptr);

// A command: its body called with the application and the inputs, which are
// obtained in the order given; the first that cannot be obtained is the
// answer, and the body is not called.
using Handler = std::function<Answer(const Call&)>;

template <class Body, class... Inputs>
Handler command(Body body, Inputs... inputs) {
  return [body, inputs...](const Call& c) -> Answer {
    // Every input is obtained, even after an earlier one has failed.
    std::tuple obtained{inputs(c)...};  // a braced list is evaluated left to right
    const std::string* failure = nullptr;
    // The && fold stops at the first failed input and keeps only its error: with both the state
    // and on missing, the answer is the state error.
    std::apply([&](const auto&... input) { (void)((input ? true : (failure = &input.error(), false)) && ...); },
               obtained);
    if (failure) return fail(*failure);
    // Values are passed as non-const references, so a body can move them out, as the
    // set_tray_agenda body does with the title and items.
    return std::apply([&](auto&... input) { return body(c.app, *input...); }, obtained);
  };
}

const std::map<std::string, Handler, std::less<>>& commands() {
  using presence::PresenceState;
  // A function-local static, built on the first call; C++ makes that first construction
  // thread-safe.
  static const std::map<std::string, Handler, std::less<>> table = {
      {"date_formats",
       command([](AppHandle&) -> Answer { return Json(dates::date_formats(dates::system_locale_source())); })},
      {"get_handshake", command([](AppHandle&, auto& s) { return json_of(supervisor::get_handshake(*s)); },
                                state<supervisor::SidecarState>())},
      {"get_presence",
       command([](AppHandle&, auto& s) -> Answer { return Json(presence::get_presence(*s)); }, state<PresenceState>())},
      {"set_presence",
       command([](AppHandle& app, auto& s, auto& show) { return json_of(presence::set_presence(app, *s, show)); },
               state<PresenceState>(), text("show"))},
      {"set_tray_agenda",
       command(
           [](AppHandle& app, auto& s, bool on, auto& title, auto& items) {
             return json_of(presence::set_tray_agenda(app, *s, on, std::move(title), std::move(items)));
           },
           state<PresenceState>(), boolean("on"), optional_text("title"), agenda_items("items"))},
      {"set_tray_unread", command(
                              [](AppHandle& app, auto& s, uint32_t n) {
                                presence::set_tray_unread(app, *s, n);
                                return kNull;
                              },
                              state<PresenceState>(), count("count"))},
      {"show_reminder",
       command([](AppHandle& app, auto& query, double height) { return json_of(show_reminder(app, query, height)); },
               text("query"), number("height"))},
      {"close_reminder", command([](AppHandle& app) {
         close_reminder(app);
         return kNull;
       })},
      {"reminder_join",
       command([](AppHandle& app, auto& url) { return json_of(reminder_join(app, url)); }, text("url"))},
      {"reminder_open_app", command([](AppHandle& app) {
         reminder_open_app(app);
         return kNull;
       })},
      {"set_login_item", command([](AppHandle& app, bool on) { return json_of(set_login_item(app, on)); }, boolean("on"))},
      {"login_item_enabled", command([](AppHandle& app) { return json_of(login_item_enabled(app)); })},
      {"update_status", command([](AppHandle&, auto& s) -> Answer { return Json(update::to_json(update::update_status(*s))); },
                                state<update::UpdateState>())},
      // Returns only when the program goes on running (nothing was restarted).
      {"update_restart", command([](AppHandle& app) {
         update::update_restart(app);
         return kNull;
       })},
      // The page still sends these; this desktop has nothing for them to do.
      {"set_dock_dot", command([](AppHandle&, bool) { return kNull; }, boolean("on"))},
      {"email_menu_hover", command([](AppHandle&, bool) { return kNull; }, boolean("on"))},
      {"reminder_step_back", command([](AppHandle&) { return kNull; })},
      {"open_notification_settings", command([](AppHandle&) -> Answer { return fail("unsupported"); })},
  };
  return table;
}

// Failures reach the page as a rejected JSON string.
void answer(platform::Reply& reply, const Answer& result) {
  if (result) reply.resolve(*result);
  else reply.reject(Json(result.error()));
}

// The check may run for the length of a whole download, so it gets a thread
// of its own and answers when it ends.
void start_update_check(platform::CommandRequest request) {
  // The thread owns the request and is detached, so nothing waits for it; an exception from the
  // check becomes a rejection prefixed with update check failed.
  std::thread([request = std::move(request)]() mutable {
    try {
      request.reply->resolve(Json(update::to_json(update::update_check(*request.app))));
    } catch (const std::exception& e) {
      request.reply->reject(Json(std::string("update check failed: ") + e.what()));
    }
  }).detach();
}

}  // namespace

bool invoke_handler(platform::CommandRequest request) {
  const bool update_check = request.name == "update_check";
  auto it = commands().find(request.name);
  // Unknown names return false and leave the reply untouched.
  if (!update_check && it == commands().end()) return false;
  // Checked before update_check is started, so the worker thread always has an application.
  if (!request.app) {
    request.reply->reject(Json("the application is not available to command `" + request.name + "`"));
    return true;
  }
  if (update_check) {
    start_update_check(std::move(request));
    return true;
  }
  answer(*request.reply, it->second(Call{request.name, platform::CommandArgs(request.name, request.args), *request.app}));
  return true;
}

}  // namespace qp::shell
