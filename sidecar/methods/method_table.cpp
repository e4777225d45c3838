/*
 * Holds the sidecar's methods by name and runs them so that each request gets exactly one answer
 * and no exception leaves a call. Plain methods run on the caller's thread and answer before
 * call_async returns. Async methods get a Reply wrapper that passes on only its first use. call()
 * builds on call_async by blocking on a future that the reply fills. method_table() builds the
 * shared table once from every area's registration function, and after that only reads it.
 */
#include "methods/method_table.h"

#include <atomic>
#include <cstdio>
#include <future>
#include <stdexcept>

#include "protocol/shown_input.h"
#include "store/database.h"

namespace qp::sidecar {

void log_to_stderr(const std::string& line) { std::fprintf(stderr, "quillpost-sidecar: %s\n", line.c_str()); }

void MethodTable::add(std::string name, Method method) {
  // emplace leaves an existing entry untouched and reports false, so the first registration stays
  // and the duplicate throws; add_async uses the same map, so one name can't be both plain and
  // async.
  if (!methods_.emplace(name, method).second) throw std::logic_error("method registered twice: " + name);
}

void MethodTable::add_async(std::string name, AsyncMethod method) {
  if (!methods_.emplace(name, method).second) throw std::logic_error("method registered twice: " + name);
}

bool MethodTable::contains(std::string_view name) const { return methods_.count(std::string(name)) > 0; }

namespace {

// What a method threw, as the page's error text.
Error thrown_error(MethodContext& ctx, const std::string& name) {
  try {
    // Rethrows the exception being handled, so this may only be called from inside a catch block,
    // as call_async does.
    throw;
  } catch (const DatabaseError& e) {
    // The statement and SQLite's words are for the developer; the page gets
    // what failed.
    if (ctx.log) ctx.log(name + ": mail store error: " + e.what());
    return fail(store_error_text(e));
  } catch (const nlohmann::json::exception&) {
    // JSON errors name the parameter's type, never its value.
    return fail("invalid params for " + name);
  } catch (const std::exception& e) {
    return fail(e.what());
  } catch (...) {
    // A thrown value that is not a std::exception carries no text, so the method's name is all the
    // page learns.
    return fail("internal error in " + name);
  }
}

}  // namespace

void MethodTable::call_async(MethodContext& ctx, const std::string& name, const nlohmann::json& params,
                             Reply reply) const {
  auto it = methods_.find(name);
  if (it == methods_.end()) return reply(fail("unknown method: " + shown_input(name)));
  if (const auto* plain = std::get_if<Method>(&it->second)) {
    // A placeholder that is always overwritten, by the method's result or by the error from what
    // it threw.
    MethodResult result = fail("");
    try {
      result = (*plain)(ctx, params);
    } catch (...) {
      result = thrown_error(ctx, name);
    }
    return reply(std::move(result));
  }
  // A method that throws after answering must not answer twice.
  auto answered = std::make_shared<std::atomic<bool>>(false);
  // The flag is shared because the wrapper may be copied; exchange lets only the first caller
  // through, even when two threads race.
  Reply once = [answered, reply = std::move(reply)](MethodResult result) {
    if (!answered->exchange(true)) reply(std::move(result));
  };
  try {
    std::get<AsyncMethod>(it->second)(ctx, params, once);
  } catch (...) {
    // Runs whether the method threw before or after replying; in the second case once drops this
    // error.
    once(thrown_error(ctx, name));
  }
}

MethodResult MethodTable::call(MethodContext& ctx, const std::string& name, const nlohmann::json& params) const {
  // std::function needs a copyable callable and a promise is move-only, so the promise is shared
  // through a pointer.
  auto promise = std::make_shared<std::promise<MethodResult>>();
  auto answer = promise->get_future();
  call_async(ctx, name, params, [promise](MethodResult result) { promise->set_value(std::move(result)); });
  // Blocks until the reply runs, which for an async method may happen on another thread.
  return answer.get();
}

const MethodTable& method_table() {
  // A function-local static is initialized once, even when the first calls are concurrent; a name
  // that two areas register throws here, from add.
  static const MethodTable table = [] {
    MethodTable t;
    add_auth_methods(t);
    add_ai_methods(t);
    add_thread_methods(t);
    add_dev_methods(t);
    add_relay_methods(t);
    add_folder_methods(t);
    add_folder_change_methods(t);
    add_sync_methods(t);
    add_thread_change_methods(t);
    add_search_methods(t);
    add_reader_methods(t);
    add_calendar_methods(t);
    add_calendar_subscription_methods(t);
    add_calendar_change_methods(t);
    add_calendar_list_methods(t);
    add_calendar_search_methods(t);
    add_contact_methods(t);
    add_mail_settings_methods(t);
    add_translate_methods(t);
    add_thread_move_methods(t);
    add_thread_tag_methods(t);
    add_thread_lookup_methods(t);
    add_rule_methods(t);
    add_reminder_methods(t);
    add_ai_sorting_methods(t);
    add_compose_methods(t);
    add_draft_methods(t);
    add_sending_methods(t);
    add_share_methods(t);
    add_signature_methods(t);
    add_account_admin_methods(t);
    add_ai_key_methods(t);
    add_offer_methods(t);
    add_ai_usage_methods(t);
    return t;
  }();
  return table;
}

}  // namespace qp::sidecar
