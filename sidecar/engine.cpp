#include "engine.h"

#include <sodium.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <memory>
#include <mutex>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>

#include "accounts/sign_ins.h"
#include "methods/dispatcher.h"
#include "methods/method_table.h"
#include "protocol/server.h"
#include "protocol/token.h"
#include "runtime/data_dir.h"
#include "runtime/runtime_file.h"
#include "secrets/secret_store.h"
#include "store/demo_calendar.h"
#include "store/damaged_store.h"
#include "store/demo_data.h"
#include "store/store.h"

#ifndef QP_SIDECAR_VERSION
#define QP_SIDECAR_VERSION "0.0.0"
#endif

namespace qp::sidecar {
namespace {

void say(const std::string& line) { std::printf("quillpost-sidecar: %s\n", line.c_str()); }
void complain(const std::string& line) { std::fprintf(stderr, "quillpost-sidecar: %s\n", line.c_str()); }

int64_t wall_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A shutdown request that may come from a thread outliving the engine: once
// cleared, firing does nothing.
class ShutdownHook {
 public:
  void set(std::function<void(const std::string&)> fn) {
    std::lock_guard lock(mutex_);
    fn_ = std::move(fn);
  }
  void clear() { set(nullptr); }
  void fire(const std::string& why) {
    std::lock_guard lock(mutex_);
    if (fn_) fn_(why);
  }

 private:
  std::mutex mutex_;
  std::function<void(const std::string&)> fn_;  // guarded by mutex_
};

// Reads stdin until end-of-file or an error, then fires the hook. The thread
// blocks in read() for the life of the process, so it is detached.
void watch_stdin(std::shared_ptr<ShutdownHook> hook) {
  std::thread([hook = std::move(hook)] {
    char buf[512];
    for (;;) {
      ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
      if (n > 0 || (n < 0 && errno == EINTR)) continue;
      break;
    }
    hook->fire("standard input closed");
  }).detach();
}

// The usual desktop soft limit (1,024) is far below what the system allows;
// every socket costs a descriptor, so take all that is allowed.
void raise_descriptor_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

// How long the store's check at start may take; a store too large to check in
// that time is used unchecked rather than keep the user waiting.
constexpr std::chrono::milliseconds kStoreCheckBudget{3000};

struct OpenedStore {
  std::unique_ptr<Store> store;
  // The name the damaged store was moved to, when it was.
  std::optional<std::string> set_aside;
};

// Opens "mail.db"; one that is damaged is moved aside and a fresh one made in
// its place, so a broken file never keeps the engine from starting.
Result<OpenedStore> open_store(const std::string& dir, bool check) {
  const std::string path = dir + "/mail.db";
  auto budget = check ? std::optional(kStoreCheckBudget) : std::nullopt;
  std::string moved;
  try {
    return OpenedStore{std::make_unique<Store>(path, budget), std::nullopt};
  } catch (const DatabaseError& e) {
    if (!e.damaged()) return fail(std::string("cannot open the mail store: ") + e.what());
    auto aside = set_damaged_store_aside(dir, "mail", wall_ms());
    if (!aside) return fail("the mail store is damaged (" + std::string(e.what()) + ") and " + aside.error());
    moved = *aside;
    complain("the mail store was damaged (" + std::string(e.what()) + "); moved it to " + moved +
             " and started a new one");
  }
  try {
    return OpenedStore{std::make_unique<Store>(path), moved};
  } catch (const DatabaseError& e) {
    return fail(std::string("cannot make a new mail store: ") + e.what());
  }
}

int generate(Store& store, int64_t count) {
  auto started = std::chrono::steady_clock::now();
  int64_t added = store.run([&](Database& db) { return generate_threads(db, count, wall_ms()); });
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  say("generated " + std::to_string(added) + " threads in " + std::to_string(ms.count()) + " ms");
  return 0;
}

// The sign-in flows as the environment sets them: QUILLPOST_GOOGLE=off turns
// Google sign-in off; QUILLPOST_CONSENT_TIMEOUT_MS shortens the browser step
// (tests).
SignInOptions sign_in_options() {
  SignInOptions options;
  const char* google = std::getenv("QUILLPOST_GOOGLE");
  options.google_configured = !(google && std::string_view(google) == "off");
  if (const char* timeout = std::getenv("QUILLPOST_CONSENT_TIMEOUT_MS")) {
    char* end = nullptr;
    long long ms = std::strtoll(timeout, &end, 10);
    if (*timeout && *end == '\0' && ms > 0 && ms <= 3'600'000) options.browser_timeout = std::chrono::milliseconds(ms);
  }
  options.log = say;
  return options;
}

int generate_calendar(Store& store, const std::string& kind) {
  auto started = std::chrono::steady_clock::now();
  GeneratedEvents what = kind == "week" ? GeneratedEvents::crowded_week : GeneratedEvents::year;
  int64_t added = store.run([&](Database& db) { return generate_events(db, what, wall_ms()); });
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  say("generated " + std::to_string(added) + " events in " + std::to_string(ms.count()) + " ms");
  return 0;
}

}  // namespace

Result<EngineArgs> parse_engine_args(const std::vector<std::string>& args) {
  EngineArgs parsed;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--no-stdin-watch") {
      parsed.watch_stdin = false;
    } else if (args[i] == "--generate") {
      if (i + 1 >= args.size()) return fail("--generate needs a number of threads");
      char* end = nullptr;
      long long n = std::strtoll(args[i + 1].c_str(), &end, 10);
      if (args[i + 1].empty() || *end != '\0' || n < 1 || n > 10'000'000) {
        return fail("--generate needs a number of threads from 1 to 10000000");
      }
      parsed.generate = n;
      ++i;
    } else if (args[i] == "--generate-events") {
      if (i + 1 >= args.size() || (args[i + 1] != "year" && args[i + 1] != "week")) {
        return fail("--generate-events needs year or week");
      }
      parsed.generate_events = args[++i];
    } else {
      return fail("unknown argument: " + args[i] +
                  " (usage: quillpost-sidecar [--no-stdin-watch] [--generate N] [--generate-events year|week])");
    }
  }
  return parsed;
}

int run_engine(const EngineArgs& args) {
  if (sodium_init() < 0) {
    complain("libsodium failed to initialise");
    return 1;
  }
  auto dir = prepare_data_dir();
  if (!dir) {
    complain(dir.error());
    return 2;
  }
  auto lock = DataDirLock::acquire(*dir);
  if (!lock) {
    complain(lock.error());
    return 3;
  }

  raise_descriptor_limit();
  auto opened = open_store(*dir, !args.generate);
  if (!opened) {
    complain(opened.error());
    return 1;
  }
  std::unique_ptr<Store> store = std::move(opened->store);
  try {
    if (args.generate) return generate(*store, *args.generate);
    if (args.generate_events) return generate_calendar(*store, *args.generate_events);
    if (store->created()) {
      const char* demo = std::getenv("QUILLPOST_DEMO");
      if (demo && std::string_view(demo) == "empty") {
        say("new mail store without accounts");
      } else {
        store->run([](Database& db) { seed_demo_store(db, wall_ms()); });
        say("new mail store with demo mail");
      }
    }
  } catch (const DatabaseError& e) {
    complain(std::string("cannot fill the new mail store: ") + e.what());
    return 1;
  }
  remove_runtime_file(*dir);

  boost::asio::io_context io;
  boost::asio::thread_pool workers(4);
  ServerOptions options;
  options.token = new_token();
  options.welcome = {{"version", QP_SIDECAR_VERSION}, {"engine", "quillpost-sidecar stand-in"}};
  // Every connection of this run hears of it, so the page can say so.
  if (opened->set_aside) options.welcome["damagedStore"] = *opened->set_aside;
  // The context refers to the server for notices; the server is built next.
  struct Forward : Notices {
    Server* server = nullptr;
    void push(std::string_view event, const nlohmann::json& fields) override {
      if (server) server->push(event, fields);
    }
  } notices;
  MethodContext context{*store, notices, wall_ms};
  context.secrets = open_secret_store(say);
  context.sign_ins = std::make_shared<SignIns>(sign_in_options());
  context.log = complain;
  Dispatcher dispatcher(method_table(), context, workers);
  Server server(io, options, dispatcher);
  notices.server = &server;

  auto port = server.listen();
  if (!port) {
    complain(port.error());
    return 1;
  }
  nlohmann::json handshake = {
      {"port", *port}, {"token", options.token}, {"pid", static_cast<int64_t>(::getpid())},
      {"version", QP_SIDECAR_VERSION}};
  if (auto written = write_runtime_file(*dir, handshake); !written) {
    complain(written.error());
    return 1;
  }
  say("listening on 127.0.0.1:" + std::to_string(*port));

  auto work = boost::asio::make_work_guard(io);
  boost::asio::steady_timer deadline(io);
  std::atomic<bool> stopping{false};
  // Subscribed calendars are read again once an hour; a look each minute
  // finds those due, and a worker reads them, off the network threads.
  boost::asio::steady_timer feeds_timer(io);
  std::function<void()> watch_feeds = [&] {
    feeds_timer.expires_after(std::chrono::minutes(1));
    feeds_timer.async_wait([&](boost::system::error_code ec) {
      if (ec || stopping) return;
      boost::asio::post(workers, [&context] { refresh_due_subscriptions(context); });
      watch_feeds();
    });
  };
  watch_feeds();
  auto shutdown = [&](const std::string& why) {
    boost::asio::post(io, [&, why] {
      if (stopping.exchange(true)) return;
      say("shutting down (" + why + ")");
      remove_runtime_file(*dir);
      server.stop();
      feeds_timer.cancel();
      work.reset();
      // Give the pages' close handshakes a moment, then stop regardless.
      deadline.expires_after(std::chrono::milliseconds(500));
      deadline.async_wait([&](boost::system::error_code) { io.stop(); });
    });
  };
  boost::asio::signal_set signals(io, SIGINT, SIGTERM);
  signals.async_wait([&](boost::system::error_code ec, int signo) {
    if (!ec) shutdown(signo == SIGINT ? "interrupted" : "terminated");
  });
  auto hook = std::make_shared<ShutdownHook>();
  hook->set(shutdown);
  if (args.watch_stdin) watch_stdin(hook);

  std::vector<std::thread> network;
  for (int i = 0; i < 2; ++i) network.emplace_back([&io] { io.run(); });
  io.run();
  for (auto& t : network) t.join();
  hook->clear();
  workers.join();
  say("stopped");
  return 0;
}

}  // namespace qp::sidecar
