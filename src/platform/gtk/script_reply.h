// The answer to one page call of the script bridge.
#pragma once

#include <webkit2/webkit2.h>

#include <atomic>
#include <string>

#include "platform/platform.h"

namespace qp::platform::gtk {

// Answers the page with the JSON text {"ok": value} or {"err": value}, exactly
// once: later answers are ignored, and a reply dropped unanswered answers
// {"err": "no answer"}. resolve/reject/destruction: any thread; the answer is
// carried to the main thread.
class ScriptReply final : public Reply {
 public:
  // Main thread. Takes references of its own to both.
  ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context);
  ~ScriptReply() override;
  ScriptReply(const ScriptReply&) = delete;
  ScriptReply& operator=(const ScriptReply&) = delete;

  void resolve(const Json& value) override;
  void reject(const Json& value) override;

  // The answer texts, as the page's bridge script reads them.
  static std::string ok_text(const Json& value);
  static std::string err_text(const Json& value);

 private:
  void answer(std::string text);

  std::atomic<bool> answered_{false};
  WebKitScriptMessageReply* reply_;  // handed to the main thread with the answer
  JSCContext* context_;
};

}  // namespace qp::platform::gtk
