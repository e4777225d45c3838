// Figures of the sidecar protocol, against a running quillpost-sidecar whose
// data directory is the argument: rpc round trip over loopback, and the inbox
// list of 200 threads both as the store query and as a whole request.
#include <algorithm>
#include <chrono>
#include <cstdio>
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

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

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
  beast::websocket::stream<beast::tcp_stream> ws(io);
  beast::get_lowest_layer(ws).socket().connect(
      {asio::ip::make_address_v4("127.0.0.1"), handshake["port"].get<uint16_t>()});
  beast::get_lowest_layer(ws).socket().set_option(asio::ip::tcp::no_delay(true));
  ws.handshake("127.0.0.1", "/");
  ws.read_message_max(256u << 20);
  beast::flat_buffer buffer;
  auto roundtrip = [&](const nlohmann::json& frame) {
    ws.write(asio::buffer(frame.dump()));
    buffer.consume(buffer.size());
    ws.read(buffer);
    return beast::buffers_to_string(buffer.data());
  };
  roundtrip({{"type", "hello"}, {"token", handshake["token"]}});

  int64_t id = 0;
  std::vector<double> rtt;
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
    rows = nlohmann::json::parse(answer)["result"].size();
  }

  qp::sidecar::Store store(dir + "/mail.db");
  int64_t total = store.run([](qp::sidecar::Database& db) { return *db.query_int("SELECT count(*) FROM threads"); });
  std::vector<double> query;
  for (int i = 0; i < 50; ++i) {
    auto start = Clock::now();
    store.run([](qp::sidecar::Database& db) { return qp::sidecar::list_inbox_threads(db, {200, false}); });
    query.push_back(ms_since(start));
  }
  std::printf("thread list of %zu from %lld threads: store query p50 %.2f ms, p99 %.2f ms; "
              "threads.list over rpc p50 %.2f ms, p99 %.2f ms\n",
              rows, static_cast<long long>(total), percentile(query, 0.5), percentile(query, 0.99),
              percentile(over_rpc, 0.5), percentile(over_rpc, 0.99));
  return 0;
}
