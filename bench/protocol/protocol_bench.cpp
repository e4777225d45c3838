// Figures of the sidecar protocol, against a running quillpost-sidecar whose
// data directory is the argument: rpc round trip over loopback, the inbox
// list of 200 threads both as the store query and as a whole request,
// `auth.status` on one connection while another floods the engine, and what
// syncing every commit to disk costs.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include "store/store.h"
#include "store/thread_rows.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
using Clock = std::chrono::steady_clock;

namespace {

// Milliseconds as a double, so sub-millisecond round trips keep their fraction.
double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes the vector by value so sorting leaves the caller's order alone; needs at least one sample.
// The index is rounded down without interpolation: 10000 samples at 0.99 give 0.99 × 9999 =
// 9899.01, so index 9899.
double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

// One blocking page connection, upgraded and welcomed.
class Connection {
 public:
  // Disables Nagle so small frames are not held back, raises the message limit to 256 MiB (256 <<
  // 20) for large lists, then waits for the answer to hello so every later read sees request
  // answers only.
  Connection(asio::io_context& io, const nlohmann::json& handshake) : ws_(io) {
    beast::get_lowest_layer(ws_).socket().connect(
        {asio::ip::make_address_v4("127.0.0.1"), handshake["port"].get<uint16_t>()});
    beast::get_lowest_layer(ws_).socket().set_option(asio::ip::tcp::no_delay(true));
    ws_.handshake("127.0.0.1", "/");
    ws_.read_message_max(256u << 20);
    roundtrip({{"type", "hello"}, {"token", handshake["token"]}});
  }
  void send(const nlohmann::json& frame) { ws_.write(asio::buffer(frame.dump())); }
  // The buffer is emptied before each read, so only the latest whole message is returned.
  std::string receive() {
    buffer_.consume(buffer_.size());
    ws_.read(buffer_);
    return beast::buffers_to_string(buffer_.data());
  }
  // Takes the next message on the socket as the answer, which holds only while one request is
  // outstanding on this connection; the flood therefore runs on a second connection.
  std::string roundtrip(const nlohmann::json& frame) {
    send(frame);
    return receive();
  }

 private:
  beast::websocket::stream<beast::tcp_stream> ws_;
  beast::flat_buffer buffer_;
};

// Per-commit times of `commits` one-row transactions on a fresh database with
// the given synchronous setting, in milliseconds.
std::vector<double> commit_times(const std::string& path, const char* synchronous, int commits) {
  // The database and its WAL and shared-memory files are removed first, so each setting starts
  // from an empty file.
  std::filesystem::remove(path);
  std::filesystem::remove(path + "-wal");
  std::filesystem::remove(path + "-shm");
  qp::sidecar::Database db(path);
  db.exec("PRAGMA journal_mode = WAL");
  db.exec(std::string("PRAGMA synchronous = ") + synchronous);
  db.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)");
  std::vector<double> times;
  // Each timing covers opening the transaction, one insert and the commit, so it includes whatever
  // syncing the synchronous setting asks for.
  for (int i = 0; i < commits; ++i) {
    auto start = Clock::now();
    qp::sidecar::Transaction tx(db);
    db.prepare("INSERT INTO t (v) VALUES (?1)").bind(1, "a change the page was told of").run();
    tx.commit();
    times.push_back(ms_since(start));
  }
  return times;
}

// Polls up to 600 times, 50 ms apart, about 30 s in all. Parsing without exceptions turns a
// missing or half-written file into a non-object, which just retries; on timeout the result is
// JSON null.
nlohmann::json read_handshake(const std::string& dir) {
  for (int i = 0; i < 600; ++i) {
    std::ifstream in(dir + "/runtime.json");
    std::stringstream text;
    text << in.rdbuf();
    auto value = nlohmann::json::parse(text.str(), nullptr, false);
    if (value.is_object()) return value;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: protocol_bench <data dir of a running quillpost-sidecar>\n");
    return 2;
  }
  std::string dir = argv[1];
  auto handshake = read_handshake(dir);
  if (!handshake.is_object()) {
    std::fprintf(stderr, "protocol_bench: no runtime.json in %s\n", dir.c_str());
    return 1;
  }

  asio::io_context io;
  Connection page(io, handshake);
  auto roundtrip = [&](const nlohmann::json& frame) { return page.roundtrip(frame); };

  int64_t id = 0;
  std::vector<double> rtt;
  // Untimed calls, so connection start-up stays out of the 10000 measured ones.
  for (int i = 0; i < 200; ++i) roundtrip({{"type", "rpc"}, {"id", ++id}, {"method", "ai.status"}});  // warm-up
  for (int i = 0; i < 10'000; ++i) {
    auto start = Clock::now();
    roundtrip({{"type", "rpc"}, {"id", ++id}, {"method", "ai.status"}});
    rtt.push_back(ms_since(start));
  }
  std::printf("rpc round trip (ai.status, 10000 calls): p50 %.3f ms, p99 %.3f ms\n", percentile(rtt, 0.50),
              percentile(rtt, 0.99));

  std::vector<double> over_rpc;
  size_t rows = 0;
  for (int i = 0; i < 50; ++i) {
    auto start = Clock::now();
    auto answer = roundtrip({{"type", "rpc"}, {"id", ++id}, {"method", "threads.list"}, {"params", {{"limit", 200}}}});
    over_rpc.push_back(ms_since(start));
    // Overwritten each pass; the printed row count is that of the last answer.
    rows = nlohmann::json::parse(answer)["result"].size();
  }

  // Opens the same mail.db directly, so the query is timed without the protocol around it.
  qp::sidecar::Store store(dir + "/mail.db");
  int64_t total = store.run([](qp::sidecar::Database& db) { return *db.query_int("SELECT count(*) FROM threads"); });
  std::vector<double> query;
  for (int i = 0; i < 50; ++i) {
    auto start = Clock::now();
    // Same limit of 200 as the rpc above, so the two figures compare the query alone with the
    // whole request.
    store.run([](qp::sidecar::Database& db) { return qp::sidecar::list_inbox_threads(db, {200, false}); });
    query.push_back(ms_since(start));
  }
  std::printf("thread list of %zu from %lld threads: store query p50 %.2f ms, p99 %.2f ms; "
              "threads.list over rpc p50 %.2f ms, p99 %.2f ms\n",
              rows, static_cast<long long>(total), percentile(query, 0.5), percentile(query, 0.99),
              percentile(over_rpc, 0.5), percentile(over_rpc, 0.99));

  // auth.status alone, then while a second connection keeps 32 lists of 200
  // in flight without pause.
  auto status_times = [&](int calls) {
    // Calls run one after another on the page connection, so each time is a full round trip.
    std::vector<double> times;
    for (int i = 0; i < calls; ++i) {
      auto start = Clock::now();
      roundtrip({{"type", "rpc"}, {"id", ++id}, {"method", "auth.status"}});
      times.push_back(ms_since(start));
    }
    return times;
  };
  auto quiet = status_times(1000);
  // Read by the flooder after each answer; once false it stops sending and only drains what is
  // still in flight.
  std::atomic<bool> flooding{true};
  std::atomic<int64_t> flood_answers{0};
  // The flood has its own io_context and connection, so its blocking reads never share a socket
  // with the timed calls.
  asio::io_context flood_io;
  Connection flood(flood_io, handshake);
  std::thread flooder([&] {
    int64_t flood_id = 0;
    auto list = [&] {
      flood.send({{"type", "rpc"}, {"id", ++flood_id}, {"method", "threads.list"}, {"params", {{"limit", 200}}}});
    };
    // Starts 32 lists; while flooding, each answer triggers one new request, keeping 32 in flight.
    for (int i = 0; i < 32; ++i) list();
    int64_t outstanding = 32;
    // Ends only when every sent list has been answered, so join returns and no answer is left
    // unread.
    while (outstanding > 0) {
      flood.receive();
      ++flood_answers;
      --outstanding;
      if (flooding) {
        list();
        ++outstanding;
      }
    }
  });
  while (flood_answers < 100) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Timing starts only after 100 flood answers, so the flood is already running at full depth.
  auto flood_start = Clock::now();
  int64_t answers_before = flood_answers;
  auto loaded = status_times(1000);
  // Answers during the loaded calls per second: 5000 answers over 2500 ms give 2000 lists/s.
  double flood_rate = static_cast<double>(flood_answers - answers_before) / (ms_since(flood_start) / 1000.0);
  flooding = false;
  flooder.join();
  std::printf("auth.status alone: p50 %.3f ms, p99 %.3f ms; while another connection floods (%.0f lists/s): "
              "p50 %.3f ms, p99 %.3f ms\n",
              percentile(quiet, 0.5), percentile(quiet, 0.99), flood_rate, percentile(loaded, 0.5),
              percentile(loaded, 0.99));

  // Every commit synced (FULL) against synced at checkpoints only (NORMAL),
  // as a bare commit and as a whole change over rpc.
  std::string scratch = dir + "/sync-cost.db";
  // Both runs use one scratch path; commit_times clears it first, so FULL starts from an empty
  // file too.
  auto normal = commit_times(scratch, "NORMAL", 300);
  auto full = commit_times(scratch, "FULL", 300);
  std::filesystem::remove(scratch);
  std::filesystem::remove(scratch + "-wal");
  std::filesystem::remove(scratch + "-shm");
  // The id of the first listed thread; the store must hold at least one thread.
  auto first = nlohmann::json::parse(roundtrip({{"type", "rpc"}, {"id", ++id}, {"method", "threads.list"},
                                                {"params", {{"limit", 1}}}}))["result"][0]["id"];
  std::vector<double> changes;
  for (int i = 0; i < 300; ++i) {
    auto start = Clock::now();
    // Alternates the two methods, so each call flips the thread's read state instead of repeating
    // the last one.
    roundtrip({{"type", "rpc"}, {"id", ++id}, {"method", i % 2 ? "thread.markUnread" : "thread.markRead"},
               {"params", {{"threadId", first}}}});
    changes.push_back(ms_since(start));
  }
  std::printf("commit of one row: synchronous=NORMAL p50 %.3f ms, p99 %.3f ms; synchronous=FULL p50 %.3f ms, "
              "p99 %.3f ms; thread.markRead over rpc (FULL) p50 %.3f ms, p99 %.3f ms\n",
              percentile(normal, 0.5), percentile(normal, 0.99), percentile(full, 0.5), percentile(full, 0.99),
              percentile(changes, 0.5), percentile(changes, 0.99));
  return 0;
}
