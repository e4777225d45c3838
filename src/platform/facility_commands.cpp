/*
 * Carries out the page's facility commands. Calls are routed by facility name and then by command
 * name to small handlers. Each handler reads its arguments through CommandArgs, calls AppHandle or
 * one of its windows, and settles the Reply with a single resolve or reject on every path. Event
 * commands record and consult listeners in EventListeners. facility_available() says which
 * facility names exist, given the optional facilities that were registered.
 */
#include "platform/facility_commands.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "config/app_description.h"
#include "platform/bridge.h"
#include "platform/command_args.h"

namespace qp::platform {

namespace {

// Every command or facility name that no branch matches is rejected with this text.
constexpr const char* kUnsupported = "unsupported on this platform";

// A string field of an options object; absent or null gives the fallback.
Result<std::string> option_text(const CommandArgs& args, const std::string& key, const Json& options,
                                const std::string& field, std::string fallback = {}) {
  // If the options value is not an object, every field reads as its fallback. Rejections name the
  // outer key and also the inner field, for example "… for `title`, expected a string".
  if (!options.is_object()) return fallback;
  auto it = options.find(field);
  if (it == options.end() || it->is_null()) return fallback;
  if (!it->is_string())
    return fail(args.invalid(key, "invalid type: " + describe_json_value(*it) + " for `" + field +
                                      "`, expected a string"));
  return it->get<std::string>();
}

// Event names carry letters, digits and '-', '/', ':', '_' only.
bool valid_event_name(const std::string& name) {
  // Each char is taken as unsigned char before std::isalnum, which keeps negative char values out
  // of it. An empty name is refused.
  return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
  });
}

Result<std::string> event_name(const CommandArgs& args) {
  auto name = args.text("event");
  if (!name) return name;
  if (!valid_event_name(*name))
    return fail(args.invalid("event", "event names may hold only letters, digits, '-', '/', ':' and '_'"));
  return name;
}

void answer(Reply& reply, const Status& status) {
  // A successful Status resolves with null, while the Result form below resolves with the value
  // itself.
  if (status) reply.resolve(Json(nullptr));
  else reply.reject(Json(status.error()));
}

template <class T>
void answer(Reply& reply, const Result<T>& result) {
  if (result) reply.resolve(Json(*result));
  else reply.reject(Json(result.error()));
}

// ---------------------------------------------------------------- event

void run_event(AppHandle& app, EventListeners& listeners, const FacilityCall& call, Reply& reply) {
  // The event name is read first, so all event commands, including unlisten and emit_to, are
  // rejected without a valid one.
  CommandArgs args(call.command, call.args);
  auto event = event_name(args);
  if (!event) return reply.reject(Json(event.error()));

  if (call.command == "listen") {
    auto handler = args.integer("handler");
    if (!handler) return reply.reject(Json(handler.error()));
    // Listeners are keyed by the calling web view's label, and the handler id is echoed back to
    // the page.
    listeners.listen(call.webview_label, *event, *handler);
    return reply.resolve(Json(*handler));
  }
  if (call.command == "unlisten") {
    // Unlisten identifies the handler by "eventId", not by "handler".
    auto id = args.integer("eventId");
    if (!id) return reply.reject(Json(id.error()));
    listeners.unlisten(call.webview_label, *event, *id);
    return reply.resolve(Json(nullptr));
  }

  // The payload is optional and defaults to null. Only a byte body is rejected here.
  auto payload_ptr = args.find("payload");
  if (!payload_ptr) return reply.reject(Json(payload_ptr.error()));
  Json payload = *payload_ptr ? **payload_ptr : Json(nullptr);

  if (call.command == "emit") {
    // A plain emit goes through app.emit without consulting the listener table.
    app.emit(*event, payload);
    return reply.resolve(Json(nullptr));
  }
  if (call.command == "emit_to") {
    auto target = args.value("target");
    if (!target) return reply.reject(Json(target.error()));
    // The accepted target forms are a label string, {"label": "…"}, or {"kind": "Any"}, which
    // broadcasts like emit. Any other target, such as {"label": 3}, is rejected.
    const Json& t = **target;
    std::string label;
    if (t.is_string()) {
      label = t.get<std::string>();
    } else if (t.is_object() && t.contains("label") && t["label"].is_string()) {
      label = t["label"].get<std::string>();
    } else if (t.is_object() && t.value("kind", Json()) == "Any") {
      app.emit(*event, payload);
      return reply.resolve(Json(nullptr));
    } else {
      return reply.reject(Json(args.invalid("target", "expected a label or {label}")));
    }
    // The dispatch script runs only when the named web view listens to this event and a window
    // with that label exists. Otherwise the call still resolves with null.
    auto listening = listeners.listening(*event);
    if (std::find(listening.begin(), listening.end(), label) != listening.end())
      if (auto window = app.window(label)) window->eval_script(event_dispatch_script(*event, payload));
    return reply.resolve(Json(nullptr));
  }
  reply.reject(Json(kUnsupported));
}

// ---------------------------------------------------------------- window

Result<ResizeDirection> resize_direction(const CommandArgs& args) {
  // Names match exactly and by case, so "east" is rejected, and the message shows it as the JSON
  // string "\"east\"".
  static const std::map<std::string, ResizeDirection> kDirections = {
      {"East", ResizeDirection::East},         {"North", ResizeDirection::North},
      {"NorthEast", ResizeDirection::NorthEast}, {"NorthWest", ResizeDirection::NorthWest},
      {"South", ResizeDirection::South},       {"SouthEast", ResizeDirection::SouthEast},
      {"SouthWest", ResizeDirection::SouthWest}, {"West", ResizeDirection::West},
  };
  auto value = args.text("value");
  if (!value) return fail(value.error());
  auto it = kDirections.find(*value);
  if (it == kDirections.end()) return fail(args.invalid("value", "unknown resize direction " + Json(*value).dump()));
  return it->second;
}

// A count of zero or more, or null (or nothing) to hide it.
Result<std::optional<int64_t>> badge_count(const CommandArgs& args) {
  auto value = args.find("value");
  if (!value) return fail(value.error());
  // Example: a null or absent value hides the badge, 5 sets it, -1 is rejected, and 5.0 fails in
  // integer() as a float.
  if (!*value || (*value)->is_null()) return std::optional<int64_t>();
  auto count = args.integer("value");
  if (!count) return fail(count.error());
  if (*count < 0) return fail(args.invalid("value", "a count cannot be negative"));
  return std::optional<int64_t>(*count);
}

void run_window(AppHandle& app, const FacilityCall& call, Reply& reply) {
  const std::string& c = call.command;
  // The window is looked up before any argument is read, so a missing window takes precedence over
  // argument errors.
  auto window = app.window(call.window_label);
  if (!window) return reply.reject(Json("window `" + call.window_label + "` not found"));
  CommandArgs args(call.command, call.args);

  if (c == "minimize") return answer(reply, window->minimize());
  // Both command names lead to the same toggle.
  if (c == "toggle_maximize" || c == "internal_toggle_maximize") return answer(reply, window->toggle_maximize());
  if (c == "close") return answer(reply, window->request_close());
  if (c == "is_maximized") return answer(reply, window->is_maximized());
  if (c == "is_visible") return answer(reply, window->is_visible());
  if (c == "start_dragging") return answer(reply, window->start_dragging());
  if (c == "start_resize_dragging") {
    auto direction = resize_direction(args);
    if (!direction) return reply.reject(Json(direction.error()));
    return answer(reply, window->start_resize_dragging(*direction));
  }
  if (c == "set_theme") {
    auto value = args.find("value");
    if (!value) return reply.reject(Json(value.error()));
    std::optional<std::string> theme;
    if (*value && !(*value)->is_null()) {
      // A value that is not a string fails on the kind check before it is compared with "light"
      // and "dark". Null clears the theme.
      if (!(*value)->is_string() || ((**value) != "light" && (**value) != "dark"))
        return reply.reject(Json(args.invalid("value", "expected \"light\", \"dark\" or null")));
      theme = (*value)->get<std::string>();
    }
    return answer(reply, window->set_theme(std::move(theme)));
  }
  if (c == "set_badge_count") {
    auto count = badge_count(args);
    if (!count) return reply.reject(Json(count.error()));
    // The badge count goes to the app, not to the calling window.
    app.set_badge_count(*count);
    return reply.resolve(Json(nullptr));
  }
  reply.reject(Json(kUnsupported));
}

// ---------------------------------------------------------------- app, dialog, notification, autostart

void run_app(AppHandle& app, const FacilityCall& call, Reply& reply) {
  const auto& d = app.description();
  // These three answers come straight from the app description, with no arguments read.
  if (call.command == "version") return reply.resolve(Json(d.version));
  if (call.command == "name") return reply.resolve(Json(d.product_name));
  if (call.command == "identifier") return reply.resolve(Json(d.identifier));
  reply.reject(Json(kUnsupported));
}

void run_dialog(AppHandle& app, const FacilityCall& call, Reply& reply) {
  CommandArgs args(call.command, call.args);
  if (call.command == "save") {
    auto options = args.find("options");
    if (!options) return reply.reject(Json(options.error()));
    // Absent options read as an empty object, so the title and the default path both fall back to
    // empty strings.
    const Json& o = *options ? **options : Json::object();
    SaveDialogOptions save;
    auto title = option_text(args, "options", o, "title");
    if (!title) return reply.reject(Json(title.error()));
    auto path = option_text(args, "options", o, "defaultPath");
    if (!path) return reply.reject(Json(path.error()));
    save.title = std::move(*title);
    save.default_path = std::move(*path);
    auto chosen = app.save_dialog(save);
    if (!chosen) return reply.reject(Json(chosen.error()));
    // A successful dialog with no chosen path resolves with null.
    return reply.resolve(*chosen ? Json(**chosen) : Json(nullptr));
  }
  if (call.command == "message") {
    auto text = args.text("message");
    if (!text) return reply.reject(Json(text.error()));
    // Unlike save, message takes title and kind from the top-level arguments, so the rejections
    // name "title" or "kind" as the key. Kind defaults to "info".
    const Json& all = call.args ? *call.args : Json::object();
    auto title = option_text(args, "title", all, "title");
    if (!title) return reply.reject(Json(title.error()));
    auto kind = option_text(args, "kind", all, "kind", "info");
    if (!kind) return reply.reject(Json(kind.error()));
    if (*kind != "info" && *kind != "warning" && *kind != "error")
      return reply.reject(Json(args.invalid("kind", "expected \"info\", \"warning\" or \"error\"")));
    auto status = app.message_dialog(MessageDialogOptions{std::move(*title), std::move(*text), std::move(*kind)});
    if (!status) return reply.reject(Json(status.error()));
    // A message dialog that succeeds always resolves with true.
    return reply.resolve(Json(true));
  }
  reply.reject(Json(kUnsupported));
}

void run_notification(AppHandle& app, const FacilityCall& call, Reply& reply) {
  // Both permission queries are answered with fixed values, without asking the platform.
  if (call.command == "is_permission_granted") return reply.resolve(Json(true));
  if (call.command == "request_permission") return reply.resolve(Json("granted"));
  if (call.command == "notify") {
    CommandArgs args(call.command, call.args);
    auto options = args.value("options");
    if (!options) return reply.reject(Json(options.error()));
    if (!(*options)->is_object()) return reply.reject(Json(args.wrong_type("options", **options, "a map").text));
    const Json& o = **options;
    // The title is required and must be a string, while the body is optional and defaults to
    // empty.
    if (!o.contains("title") || !o["title"].is_string())
      return reply.reject(Json(args.invalid("options", "`title` must be a string")));
    auto body = option_text(args, "options", o, "body");
    if (!body) return reply.reject(Json(body.error()));
    return answer(reply, app.notify(Notification{o["title"].get<std::string>(), std::move(*body)}));
  }
  reply.reject(Json(kUnsupported));
}

void run_autostart(AppHandle& app, const FacilityCall& call, Reply& reply) {
  if (call.command == "enable") return answer(reply, app.autostart_enable());
  if (call.command == "disable") return answer(reply, app.autostart_disable());
  if (call.command == "is_enabled") return answer(reply, app.autostart_enabled());
  reply.reject(Json(kUnsupported));
}

}  // namespace

bool facility_available(const std::string& facility, const std::vector<Facility>& registered) {
  static const char* const kBuiltIn[] = {"app",       "event", "image",   "menu",  "path",
                                         "resources", "tray",  "webview", "window"};
  // The built-in names are always available, whatever has been registered.
  for (const char* name : kBuiltIn)
    if (facility == name) return true;
  static const std::map<std::string, Facility> kRegistrable = {
      {"dialog", Facility::Dialog},
      {"notification", Facility::Notification},
      {"autostart", Facility::Autostart},
      {"updater", Facility::Updater},
      {"shell", Facility::ProcessLaunch},
  };
  // The other names count only when their Facility value has been registered. "shell" maps to
  // ProcessLaunch. Example: "dialog" with an empty registry gives false, and an unknown name gives
  // false.
  auto it = kRegistrable.find(facility);
  if (it == kRegistrable.end()) return false;
  return std::find(registered.begin(), registered.end(), it->second) != registered.end();
}

void run_facility_command(AppHandle& app, EventListeners& listeners, const FacilityCall& call, Reply& reply) {
  const std::string& f = call.facility;
  // Only six facilities are carried out here. Other names, including built-in ones such as "tray"
  // or "menu", get kUnsupported.
  if (f == "event") return run_event(app, listeners, call, reply);
  if (f == "window") return run_window(app, call, reply);
  if (f == "app") return run_app(app, call, reply);
  if (f == "dialog") return run_dialog(app, call, reply);
  if (f == "notification") return run_notification(app, call, reply);
  if (f == "autostart") return run_autostart(app, call, reply);
  reply.reject(Json(kUnsupported));
}

}  // namespace qp::platform
