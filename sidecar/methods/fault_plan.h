// Faults armed by `dev.fail` for the page's error paths: the next call of a
// named method fails with a given text, answers late, or both.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace qp::sidecar {

struct Fault {
  std::optional<std::string> message;  // fail with this text; none: answer as usual
  int64_t delay_ms = 0;                // answer this much later
};

class FaultPlan {
 public:
  // Arms a fault for the next call of `method`, replacing one already armed. Any thread.
  void arm(const std::string& method, Fault fault);
  // The fault armed for `method`, which is used up by taking it. Any thread.
  std::optional<Fault> take(const std::string& method);
  // Accounts whose mail server the stand-in treats as not answering
  // (`dev.setUnreachable`); the server search names them. Any thread.
  void set_unreachable(int64_t account_id, bool unreachable);
  bool unreachable(int64_t account_id);

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, Fault> armed_;  // guarded by mutex_
  std::unordered_set<int64_t> unreachable_;       // guarded by mutex_
};

}  // namespace qp::sidecar
