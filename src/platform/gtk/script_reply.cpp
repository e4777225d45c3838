#include "platform/gtk/script_reply.h"

#include "platform/gtk/main_thread.h"

namespace qp::platform::gtk {

namespace {
std::string dump(const Json& message) {
  // Strings that are not UTF-8 must not throw out of a reply.
  return message.dump(-1, ' ', false, Json::error_handler_t::replace);
}
}  // namespace

ScriptReply::ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context)
    : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}

ScriptReply::~ScriptReply() { answer(err_text("no answer")); }

std::string ScriptReply::ok_text(const Json& value) { return dump(Json{{"ok", value}}); }
std::string ScriptReply::err_text(const Json& value) { return dump(Json{{"err", value}}); }

void ScriptReply::resolve(const Json& value) { answer(ok_text(value)); }
void ScriptReply::reject(const Json& value) { answer(err_text(value)); }

void ScriptReply::answer(std::string text) {
  if (answered_.exchange(true)) return;
  WebKitScriptMessageReply* reply = reply_;
  JSCContext* context = context_;
  reply_ = nullptr;
  context_ = nullptr;
  post_to_main_loop([reply, context, text = std::move(text)] {
    JSCValue* value = jsc_value_new_string(context, text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  });
}

}  // namespace qp::platform::gtk
