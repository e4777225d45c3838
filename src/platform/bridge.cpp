#include "platform/bridge.h"

#include <atomic>
#include <cctype>
#include <exception>

#include "config/app_description.h"
#include "platform/command_args.h"
#include "platform/facility_commands.h"
#include "platform/strict_json.h"
#include "platform/url_normaliser.h"

namespace qp::platform {

namespace {

// Lets the first answer through and drops any later one, so a call is
// answered exactly once whatever its handler does.
class OnceReply : public Reply {
 public:
  explicit OnceReply(ReplyPtr inner) : inner_(std::move(inner)) {}
  void resolve(const Json& value) override {
    if (!answered_.exchange(true)) inner_->resolve(value);
  }
  void reject(const Json& value) override {
    if (!answered_.exchange(true)) inner_->reject(value);
  }
  bool answered() const { return answered_; }

 private:
  ReplyPtr inner_;
  std::atomic<bool> answered_{false};
};

// Pages are served only from quillpost://localhost; on this platform no other
// address (not even a local http server) counts as the application's own.
bool is_own_origin(const std::string& page_url) {
  auto url = normalise_url(page_url);
  return url && url->scheme == config::kOwnScheme && url->has_host && url->host == config::kOwnHost;
}

// The page address as a refusal names it: without query and fragment, which
// may carry a page's data.
std::string address_for_refusal(const std::string& page_url) {
  auto end = page_url.find_first_of("?#");
  return end == std::string::npos ? page_url : page_url.substr(0, end);
}

struct Message {
  std::string cmd;
  std::optional<Json> args;  // nullopt for a raw byte body
  // A fault in the arguments: refused with the command's argument error once
  // the caller is known to be allowed the command.
  std::optional<JsonFault> args_fault;
};

// The message holds the arguments one level down.
constexpr std::size_t kMessageDepth = kJsonDepthLimit + 1;

Result<Message> parse_message(const std::string& text) {
  // Nothing of the page's data is copied or walked before its depth is known.
  auto reading = read_json_document(text, kMessageDepth);
  if (!reading) return fail("invalid bridge message: not JSON");
  Json& message = reading->value;
  std::optional<JsonFault> fault = std::move(reading->fault);
  if (fault && (fault->path.size() < 2 || fault->path.front() != "args"))
    return fail("invalid bridge message: " + fault->message);
  auto cmd = message.is_object() ? message.find("cmd") : message.end();
  if (!message.is_object() || cmd == message.end() || !cmd->is_string())
    return fail("invalid bridge message: no command name");
  Message out;
  out.cmd = cmd->get<std::string>();
  if (auto raw = message.find("raw"); raw != message.end() && *raw == true) return out;
  auto args = message.find("args");
  out.args = args == message.end() ? Json::object() : std::move(*args);
  out.args_fault = std::move(fault);
  return out;
}

// How argument errors name a command: a facility command by its own name.
std::string command_name(const std::string& key) {
  auto bar = key.find('|');
  return key.starts_with("plugin:") && bar != std::string::npos ? key.substr(bar + 1) : key;
}

void route(const BridgeSetup& setup, AppHandle& app, const BridgeCall& call, const std::shared_ptr<OnceReply>& reply) {
  auto message = parse_message(call.message);
  if (!message) return reply->reject(Json(message.error()));
  const std::string& key = message->cmd;

  config::CallerOrigin origin{is_own_origin(call.page_url), call.page_url};
  const auto& authority = setup.description->permission_authority;
  if (!authority.check(key, call.window_label, call.webview_label, origin))
    return reply->reject(Json(key + " not allowed on window \"" + call.window_label + "\", webview \"" +
                              call.webview_label + "\", URL: " + address_for_refusal(call.page_url)));

  if (const auto& fault = message->args_fault) {
    const std::string command = command_name(key);
    // Counted from the arguments, which the message holds one level down.
    const std::string reason = fault->kind == JsonFault::Kind::TooDeep
                                   ? "nested deeper than " + std::to_string(kJsonDepthLimit) + " levels"
                                   : fault->message;
    return reply->reject(Json(CommandArgs(command, message->args).invalid(fault->path[1], reason)));
  }

  constexpr std::string_view kPlugin = "plugin:";
  if (key.rfind(kPlugin, 0) != 0) {
    CommandRequest request{key, std::move(message->args), &app, reply};
    if (!setup.invoke_handler || !setup.invoke_handler(std::move(request)))
      reply->reject(Json("Command " + key + " not found"));
    return;
  }

  auto bar = key.find('|', kPlugin.size());
  if (bar == std::string::npos) return reply->reject(Json("Command " + key + " not found"));
  FacilityCall facility_call{key.substr(kPlugin.size(), bar - kPlugin.size()), key.substr(bar + 1),
                             std::move(message->args), call.window_label, call.webview_label};
  if (!facility_available(facility_call.facility, setup.facilities))
    return reply->reject(Json("Command " + key + " not found"));
  run_facility_command(app, *setup.listeners, facility_call, *reply);
}

}  // namespace

BridgeRouter make_bridge_router(BridgeSetup setup) {
  if (!setup.listeners) setup.listeners = std::make_shared<EventListeners>();
  return [setup = std::move(setup)](AppHandle& app, const BridgeCall& call, ReplyPtr reply) {
    auto once = std::make_shared<OnceReply>(std::move(reply));
    if (!setup.description) return once->reject(Json("the application description is missing"));
    try {
      route(setup, app, call, once);
    } catch (const std::exception& e) {
      // No exception may cross into the backend; an unanswered call still gets its answer.
      once->reject(Json(std::string("internal error: ") + e.what()));
    }
  };
}

}  // namespace qp::platform
