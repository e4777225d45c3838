// The browser half of a sign-in or a connection to an outside service: a small
// web server on 127.0.0.1 that stands in for the provider's consent page and
// receives the loopback redirect that answers it. Each step gets a one-time
// random state; its page is opened with the desktop's opener and its address
// can also be pasted by hand. Sign-in, drive and calendar connections build on
// it, each with its own texts.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "platform/result.h"

namespace qp::sidecar {

// What the consent page shows.
struct ConsentPage {
  std::string provider;               // "Google": the page's brand, and what `answer` matches
  std::string requester = "Quillpost";
  std::vector<std::string> access;    // what the requester may do, one line each
  std::vector<std::string> addresses; // accounts to pick from; the first is preselected
  bool other_address = true;          // offers a field for another address
};

enum class ConsentEnd { allowed, denied, cancelled, expired };

struct ConsentOutcome {
  ConsentEnd end = ConsentEnd::cancelled;
  std::string address;  // the account picked, when allowed
};

class ConsentServer {
 public:
  using Opener = std::function<Status(const std::string& url)>;
  struct Options {
    // A step not answered by then ends as expired.
    std::chrono::milliseconds timeout{std::chrono::minutes(10)};
    // Opens a page in the user's browser; the desktop's opener by default.
    Opener opener;
    // Told when a page could not be opened (the address can still be pasted).
    std::function<void(const std::string&)> log;
  };
  using Done = std::function<void(ConsentOutcome)>;
  struct Step {
    uint64_t id = 0;
    std::string url;  // the consent page, carrying the step's state
  };

  explicit ConsentServer(Options options);
  // Stops serving; steps still waiting are dropped without calling `done`.
  ~ConsentServer();
  ConsentServer(const ConsentServer&) = delete;
  ConsentServer& operator=(const ConsentServer&) = delete;

  // Starts a step: serves its page under a fresh state and opens it. `done` is
  // called exactly once, on the server's thread, when the step ends. Fails
  // only when the server cannot listen. Any thread.
  Result<Step> begin(ConsentPage page, Done done);
  // Ends a waiting step as cancelled; false when it already ended. Any thread.
  bool cancel(uint64_t id);
  // Answers the oldest waiting step of `provider` (of any provider when empty)
  // as the page would; an allowed step without an address takes the page's
  // first one. False when no such step waits. Any thread.
  bool answer(std::string_view provider, bool allow, std::optional<std::string> address);
  // The page address of a step that still waits. Any thread.
  std::optional<std::string> url(uint64_t id) const;
  // Serves a plain page of this engine's own (titled `title`, its body made by
  // `body_html` at each visit, which must escape what it shows) at
  // "/page/<name>" and returns its address. Any thread.
  Result<std::string> serve(const std::string& name, const std::string& title,
                            std::function<std::string()> body_html);
  // Opens an address with the opener given at construction. Any thread.
  Status open(const std::string& url);
  // The server's own thread, for timers of the flows built on it.
  boost::asio::any_io_executor executor();

  struct Core;

 private:
  std::unique_ptr<Core> core_;
};

// Whether `address` looks like a whole e-mail address: one "@" with text on
// both sides and a dot with text on both sides in the domain, no white space.
bool plausible_address(std::string_view address);

}  // namespace qp::sidecar
