/*
 * Runs the browser sign-in steps and the short-lived tickets handed out for addresses. Every
 * consent page goes through one ConsentServer built from the options; Google steps are also kept
 * in google_steps_ so their link can be found again and all of them cancelled, while Microsoft
 * steps are not tracked. Tickets sit in a map with an expiry and work once. mutex_ guards both the
 * step set and the tickets, and after() schedules work on the consent server's executor.
 */
#include "accounts/sign_ins.h"

#include <sodium.h>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include "secrets/random_hex.h"

namespace qp::sidecar {
namespace {

ConsentServer::Options consent_options(const SignInOptions& o) {
  ConsentServer::Options c;
  c.timeout = o.browser_timeout;
  c.opener = o.opener;
  c.log = o.log;
  return c;
}

// Four groups of four lowercase letters joined by '-', 19 characters in all, the shape
// apple_app_password accepts; randombytes_uniform(26) picks each letter without modulo bias.
std::string random_apple_password() {
  std::string out;
  for (int group = 0; group < 4; ++group) {
    if (group) out += '-';
    for (int i = 0; i < 4; ++i) out += static_cast<char>('a' + randombytes_uniform(26));
  }
  return out;
}

}  // namespace

// Exactly 19 characters, '-' where i % 5 == 4 (indices 4, 9 and 14) and a lowercase letter
// elsewhere: "abcd-efgh-ijkl-mnop" passes, "abcd-efgh-ijkl-mnoP" fails.
bool apple_app_password(std::string_view p) {
  if (p.size() != 19) return false;
  for (size_t i = 0; i < p.size(); ++i) {
    bool dash = i % 5 == 4;
    if (dash ? p[i] != '-' : (p[i] < 'a' || p[i] > 'z')) return false;
  }
  return true;
}

// consent_ is built from options_, the member the options were moved into, not from the moved-from
// parameter.
SignIns::SignIns(SignInOptions options) : options_(std::move(options)), consent_(consent_options(options_)) {}

Result<uint64_t> SignIns::begin_google(std::vector<std::string> addresses, ConsentServer::Done done) {
  ConsentPage page;
  page.provider = "Google";
  page.addresses = std::move(addresses);
  page.access = {"Read, compose, send and permanently delete all your email from Gmail",
                 "See, edit, share and delete the calendars you can reach in Google Calendar",
                 "See your primary Google Account email address"};
  // The id is known only once begin() returns, and `done` may run before that.
  auto id_slot = std::make_shared<std::pair<std::mutex, uint64_t>>();
  // Held until the id is recorded, so a done callback that fires early blocks on the slot mutex
  // and then erases the right id.
  std::unique_lock hold(id_slot->first);
  auto step = consent_.begin(std::move(page), [this, id_slot, done = std::move(done)](ConsentOutcome outcome) {
    {
      // Slot mutex first, then mutex_, the same order this method follows while it holds the slot
      // and takes mutex_ below.
      std::lock_guard slot(id_slot->first);
      std::lock_guard lock(mutex_);
      google_steps_.erase(id_slot->second);
    }
    // done runs with neither mutex held.
    done(std::move(outcome));
  });
  // On failure the unique_lock releases the slot mutex as the method returns.
  if (!step) return fail(step.error());
  id_slot->second = step->id;
  {
    std::lock_guard lock(mutex_);
    google_steps_.insert(step->id);
  }
  hold.unlock();
  return step->id;
}

std::optional<std::string> SignIns::google_link() const {
  std::lock_guard lock(mutex_);
  // Highest id first, returning the first step that still has a URL.
  for (auto it = google_steps_.rbegin(); it != google_steps_.rend(); ++it) {
    if (auto url = const_cast<ConsentServer&>(consent_).url(*it)) return url;
  }
  return std::nullopt;
}

// The ids are copied under the lock and cancelled outside it, since the done wrapper in
// begin_google takes mutex_.
void SignIns::cancel_google() {
  std::set<uint64_t> waiting;
  {
    std::lock_guard lock(mutex_);
    waiting = google_steps_;
  }
  for (uint64_t id : waiting) consent_.cancel(id);
}

Result<uint64_t> SignIns::begin_microsoft(std::vector<std::string> addresses, ConsentServer::Done done) {
  ConsentPage page;
  page.provider = "Microsoft";
  page.addresses = std::move(addresses);
  page.access = {"Read and write access to your mail", "Send mail as you",
                 "Maintain access to data you have given it access to"};
  // The caller's done is passed straight through; no id is kept, so Microsoft steps have no link
  // or cancel here.
  auto step = consent_.begin(std::move(page), std::move(done));
  if (!step) return fail(step.error());
  return step->id;
}

std::string SignIns::issue_ticket(const std::string& address) {
  std::string ticket = random_hex(32);
  auto now = options_.clock();
  std::lock_guard lock(mutex_);
  // Expired tickets are dropped on each issue, so the map holds only tickets still within their
  // lifetime.
  std::erase_if(tickets_, [now](const auto& entry) { return entry.second.expires <= now; });
  tickets_[ticket] = {address, now + options_.ticket_lifetime};
  return ticket;
}

// A ticket is erased on lookup, expired or not, so each works at most once; an expired one gives
// nullopt.
std::optional<std::string> SignIns::redeem_ticket(const std::string& ticket) {
  std::lock_guard lock(mutex_);
  auto it = tickets_.find(ticket);
  if (it == tickets_.end()) return std::nullopt;
  Ticket found = std::move(it->second);
  tickets_.erase(it);
  if (found.expires <= options_.clock()) return std::nullopt;
  return found.address;
}

void SignIns::after(std::chrono::milliseconds delay, std::function<void()> fn) {
  // The timer is kept alive by the handler's copy of the shared pointer; fn runs on the consent
  // executor only when the wait ends without error.
  auto timer = std::make_shared<boost::asio::steady_timer>(consent_.executor(), delay);
  timer->async_wait([timer, fn = std::move(fn)](boost::system::error_code ec) {
    if (!ec) fn();
  });
}

Result<std::string> SignIns::apple_password_page() {
  // The generator builds a page with a fresh random password each time it is called.
  return consent_.serve("apple-app-passwords", "App-Specific Passwords", [] {
    return std::string(
               "<p class=\"brand\">Apple Account</p><h1>App-Specific Passwords</h1>"
               "<p>Enter this password in the app's password field. Apple shows it only once.</p><p><code>") +
           random_apple_password() + "</code></p>";
  });
}

}  // namespace qp::sidecar
