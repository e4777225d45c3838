// The browser half of adding an account: Google's and Microsoft's consent
// steps on the engine's loopback consent server, Microsoft's one-time tickets
// between its two calls, and Apple's app-specific password page.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "consent/consent_server.h"

namespace qp::sidecar {

struct SignInOptions {
  bool google_configured = true;
  // A browser step not finished by then fails with a plain time-out text.
  std::chrono::milliseconds browser_timeout{std::chrono::minutes(10)};
  // How long a Microsoft ticket may wait for `auth.microsoftFinish`.
  std::chrono::milliseconds ticket_lifetime{std::chrono::minutes(10)};
  // How long Microsoft takes to confirm that the new mailbox opens.
  std::chrono::milliseconds mailbox_check{std::chrono::milliseconds(1500)};
  ConsentServer::Opener opener;  // the desktop's opener when empty
  std::function<void(const std::string&)> log;
  std::function<std::chrono::steady_clock::time_point()> clock = [] { return std::chrono::steady_clock::now(); };
};

class SignIns {
 public:
  explicit SignIns(SignInOptions options);

  const SignInOptions& options() const { return options_; }
  ConsentServer& consent() { return consent_; }

  // Starts Google's consent step offering `addresses`; `done` runs once, on
  // the consent server's thread. Any thread.
  Result<uint64_t> begin_google(std::vector<std::string> addresses, ConsentServer::Done done);
  // The page address of the newest Google step still waiting. Any thread.
  std::optional<std::string> google_link() const;
  // Ends every waiting Google step as cancelled. Any thread.
  void cancel_google();

  // Starts Microsoft's consent step, as for Google. Any thread.
  Result<uint64_t> begin_microsoft(std::vector<std::string> addresses, ConsentServer::Done done);
  // A random ticket that `redeem_ticket` takes once, before it expires. Any thread.
  std::string issue_ticket(const std::string& address);
  // The address the ticket was issued for; none when it is unknown, used or
  // expired. Using it spends it. Any thread.
  std::optional<std::string> redeem_ticket(const std::string& ticket);

  // Runs `fn` after `delay` on the consent server's thread. Any thread.
  void after(std::chrono::milliseconds delay, std::function<void()> fn);

  // Serves the stand-in for Apple's app-specific password page and returns its
  // address; each visit shows a fresh password. Any thread.
  Result<std::string> apple_password_page();

 private:
  SignInOptions options_;
  ConsentServer consent_;
  mutable std::mutex mutex_;
  std::set<uint64_t> google_steps_;  // guarded by mutex_; waiting, oldest first
  struct Ticket {
    std::string address;
    std::chrono::steady_clock::time_point expires;
  };
  std::map<std::string, Ticket> tickets_;  // guarded by mutex_
};

// A password in the form Apple gives app-specific ones: four groups of four
// lower-case letters joined by "-".
bool apple_app_password(std::string_view password);

}  // namespace qp::sidecar
