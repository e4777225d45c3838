// The sidecar's methods by name. Each area (auth, ai, threads, …) has one file
// that defines its methods as plain functions and registers them with one
// `table.add` line each; method_table.cpp lists the areas.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include <nlohmann/json.hpp>

#include "methods/calendar_feeds.h"
#include "methods/fault_plan.h"
#include "methods/list_depths.h"
#include "platform/result.h"
#include "protocol/notices.h"
#include "secrets/secret_store.h"
#include "store/store.h"

namespace qp::sidecar {

class SignIns;

// Writes "quillpost-sidecar: <line>" to standard error.
void log_to_stderr(const std::string& line);

// What a method may use. Shared by every request; each member is safe to use
// from any thread.
struct MethodContext {
  Store& store;
  Notices& notices;
  std::function<int64_t()> now_ms;  // wall clock, ms since the epoch
  // Faults `dev.fail` armed; the dispatcher applies them before a call.
  std::shared_ptr<FaultPlan> faults = std::make_shared<FaultPlan>();
  // Passwords and tokens; the engine gives the keyring when there is one.
  std::shared_ptr<SecretStore> secrets = std::make_shared<MemorySecretStore>();
  // The browser steps of sign-ins; none: the sign-in methods refuse.
  std::shared_ptr<SignIns> sign_ins{};
  std::shared_ptr<ListDepths> depths = std::make_shared<ListDepths>();
  // Reads subscribed calendars' links.
  std::shared_ptr<CalendarFeeds> feeds = std::make_shared<CalendarFeeds>();
  // One line to the engine's log (the shell's sidecar log): what failed, for
  // the developer. Never mail, parameters or secrets. Any thread.
  std::function<void(const std::string&)> log = log_to_stderr;
};

using MethodResult = Result<nlohmann::json>;
// A method: reads `params` (always an object), returns the result or an error
// text for the page. May throw DatabaseError or a JSON error; call() turns
// those into error texts.
using Method = MethodResult (*)(MethodContext& ctx, const nlohmann::json& params);
// The answer of a method that answers later; call it exactly once, any thread.
using Reply = std::function<void(MethodResult)>;
// A method that waits on something outside (a browser, a timer) without
// holding a worker: it returns at once and answers through `reply`.
using AsyncMethod = void (*)(MethodContext& ctx, const nlohmann::json& params, Reply reply);

class MethodTable {
 public:
  // Registers a method. A name registered twice is a programming error (throws).
  void add(std::string name, Method method);
  void add_async(std::string name, AsyncMethod method);
  bool contains(std::string_view name) const;

  // Runs the named method and answers through `reply`, exactly once: at once
  // for a plain method, later for one that waits. Unknown names fail with
  // "unknown method: " and the name quoted (cut and escaped); nothing thrown by
  // a method escapes: store failures reach the page in words and the log with
  // their detail. Any thread.
  void call_async(MethodContext& ctx, const std::string& name, const nlohmann::json& params, Reply reply) const;
  // Runs the named method and waits for its answer. Any thread.
  MethodResult call(MethodContext& ctx, const std::string& name, const nlohmann::json& params) const;

 private:
  std::unordered_map<std::string, std::variant<Method, AsyncMethod>> methods_;
};

// The table of every method, built once. Any thread.
const MethodTable& method_table();

void add_auth_methods(MethodTable& table);
void add_ai_methods(MethodTable& table);
void add_thread_methods(MethodTable& table);
void add_dev_methods(MethodTable& table);
void add_relay_methods(MethodTable& table);
void add_folder_methods(MethodTable& table);
void add_folder_change_methods(MethodTable& table);
void add_sync_methods(MethodTable& table);
void add_thread_change_methods(MethodTable& table);
void add_search_methods(MethodTable& table);
void add_reader_methods(MethodTable& table);
void add_calendar_methods(MethodTable& table);
void add_calendar_subscription_methods(MethodTable& table);
void add_calendar_change_methods(MethodTable& table);
void add_calendar_list_methods(MethodTable& table);
void add_calendar_search_methods(MethodTable& table);
void add_contact_methods(MethodTable& table);
void add_mail_settings_methods(MethodTable& table);
void add_translate_methods(MethodTable& table);
void add_thread_move_methods(MethodTable& table);
void add_thread_tag_methods(MethodTable& table);
void add_thread_lookup_methods(MethodTable& table);
void add_rule_methods(MethodTable& table);
void add_reminder_methods(MethodTable& table);
void add_ai_sorting_methods(MethodTable& table);
void add_compose_methods(MethodTable& table);
void add_draft_methods(MethodTable& table);
void add_sending_methods(MethodTable& table);
void add_share_methods(MethodTable& table);
void add_signature_methods(MethodTable& table);
void add_account_admin_methods(MethodTable& table);
void add_ai_key_methods(MethodTable& table);
void add_offer_methods(MethodTable& table);
void add_ai_usage_methods(MethodTable& table);

}  // namespace qp::sidecar
