// A small HTTP(S) server on 127.0.0.1 for the updater's tests: fixed answers
// by request target, plus the misbehaviours a real peer can show (never
// answering, stalling in the body, redirecting).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qp::update::testing {

struct TestResponse {
  enum class Behaviour {
    Answer,       // the status, headers and body
    NeverAnswer,  // reads the request, then says nothing until the server stops
    StallBody,    // announces a long body, sends a part of it, then stalls
  };
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  Behaviour behaviour = Behaviour::Answer;
  std::chrono::milliseconds delay{0};  // before answering

  static TestResponse ok(std::string body, int status = 200) {
    TestResponse r;
    r.status = status;
    r.body = std::move(body);
    return r;
  }
  static TestResponse status_only(int status) { return ok("", status); }
  static TestResponse redirect(std::string location, int status = 302) {
    TestResponse r = status_only(status);
    r.headers.emplace_back("Location", std::move(location));
    return r;
  }
  static TestResponse never_answer() {
    TestResponse r;
    r.behaviour = Behaviour::NeverAnswer;
    return r;
  }
  static TestResponse stall_body(std::string first_part) {
    TestResponse r = ok(std::move(first_part));
    r.behaviour = Behaviour::StallBody;
    return r;
  }
  static TestResponse delayed(std::string body, std::chrono::milliseconds delay) {
    TestResponse r = ok(std::move(body));
    r.delay = delay;
    return r;
  }
};

struct SeenRequest {
  std::string target;
  std::string accept;
  std::string user_agent;
};

class TestHttpServer {
 public:
  struct Options {
    bool tls = true;
    std::filesystem::path certificate_chain;  // PEM, for tls
    std::filesystem::path private_key;        // PEM, for tls
    // False: connections are accepted and then left silent, not even the TLS
    // handshake is answered.
    bool speak = true;

    // HTTPS with the test CA's certificate for 127.0.0.1.
    static Options https();
    static Options plain_http();
    static Options silent_https();
  };
  explicit TestHttpServer(Options options);
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  // Answers requests for `target` (the path; a query is ignored when no route
  // names it); other targets get 404.
  void set(const std::string& target, TestResponse response);
  std::string url(const std::string& target) const;
  uint16_t port() const { return port_; }
  std::vector<SeenRequest> requests() const;

 private:
  struct Impl;
  void accept_loop();
  void serve(int fd);
  TestResponse response_for(const std::string& target) const;
  bool wait_for_stop(std::chrono::milliseconds timeout);

  Options options_;
  std::unique_ptr<Impl> impl_;
  uint16_t port_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable stop_cv_;
  bool stopping_ = false;                       // guarded by mutex_
  std::map<std::string, TestResponse> routes_;  // guarded by mutex_
  std::vector<SeenRequest> seen_;               // guarded by mutex_
  std::vector<int> open_fds_;                   // guarded by mutex_
  std::vector<std::thread> connections_;        // guarded by mutex_
  std::thread acceptor_thread_;
};

// A port on 127.0.0.1 where nothing listens.
uint16_t closed_port();

}  // namespace qp::update::testing
