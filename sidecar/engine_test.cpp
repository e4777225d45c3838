// The built quillpost-sidecar, run as the shell runs it.
#include <sys/stat.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "engine.h"
#include "store/demo_data.h"
#include "store/mail_writer.h"
#include "store/store.h"
#include "testing/sidecar_process.h"
#include "testing/ws_client.h"

namespace qp::sidecar {
namespace {

using testing::ChildLimit;
using testing::IdleSocket;
using testing::SidecarProcess;
using testing::TempDir;
using testing::WsClient;
using namespace std::chrono_literals;

// Sends one rpc frame with this id and takes the next message received as its answer, without
// matching ids, so calls on one client must not overlap; after 30 s without a message it returns a
// null json, and the checks on its fields then fail instead of reading a reply.
nlohmann::json call(WsClient& client, int id, const std::string& method,
                    const nlohmann::json& params = nlohmann::json::object()) {
  client.send(nlohmann::json{{"type", "rpc"}, {"id", id}, {"method", method}, {"params", params}});
  auto answer = client.receive(30s);
  return answer ? *answer : nlohmann::json();
}

// The page's connection to a started engine: upgraded, hello said, welcomed.
struct Page {
  std::unique_ptr<WsClient> client;
  nlohmann::json welcome;
};
// Connects with the page's origin, then says hello with the handshake's token; if the hello gets
// no welcome, the client is dropped, so callers need only test page.client.
Page connect_page(const nlohmann::json& handshake) {
  Page page;
  page.client = WsClient::connect(handshake["port"].get<uint16_t>(), "quillpost://localhost");
  if (!page.client) return page;
  auto welcome = page.client->hello(handshake["token"]);
  if (!welcome) page.client.reset();
  else page.welcome = *welcome;
  return page;
}

// A field of /proc/<pid>/stat (1-based, as in proc(5)); the command name
// holds no spaces here.
int64_t proc_stat_field(pid_t pid, int field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string word;
  // Each pass reads one whitespace-separated word, so afterwards word holds field number `field`;
  // a shorter file leaves the last word read, and an unreadable one leaves word empty, on which
  // stoll throws.
  for (int i = 1; i <= field && in >> word; ++i) {
  }
  return std::stoll(word);
}
// Fields 14 and 15 are user and system time in clock ticks; for example, 150 + 50 ticks at 100
// ticks a second is 2.0 seconds.
double cpu_seconds(pid_t pid) {
  return static_cast<double>(proc_stat_field(pid, 14) + proc_stat_field(pid, 15)) /
         static_cast<double>(::sysconf(_SC_CLK_TCK));
}
// Field 24 is resident pages; for example, 25,600 pages of 4,096 bytes divided by 1,048,576 gives
// 100 MiB, and the integer division rounds down.
int64_t resident_mib(pid_t pid) { return proc_stat_field(pid, 24) * ::sysconf(_SC_PAGESIZE) / (1 << 20); }

// A stopped engine's store with the demo mail, made in this process.
void make_demo_store(const std::string& dir) {
  Store store(dir + "/mail.db");
  // A fixed time instead of the wall clock gives each test the same seeding input.
  store.run([](Database& db) { seed_demo_store(db, 1'741'600'800'000); });
}

std::vector<std::string> files_named(const std::string& dir, std::string_view part) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    if (name.find(part) != std::string::npos) names.push_back(name);
  }
  // Sorted because directory iteration order is unspecified, so callers can compare and index the
  // names.
  std::sort(names.begin(), names.end());
  return names;
}

// Checks the handshake's fields, the owner-only runtime file, three calls on a demo store, and
// that the printed log names the port but never the token.
TEST(SidecarEngine, WritesItsHandshakeAndServesThePage) {
  TempDir dir;
  auto sidecar = SidecarProcess::start(dir.path());
  ASSERT_TRUE(sidecar);
  auto handshake = sidecar->wait_for_handshake();
  ASSERT_TRUE(handshake) << sidecar->output();
  EXPECT_TRUE((*handshake)["port"].is_number_integer());
  EXPECT_EQ((*handshake)["token"].get<std::string>().size(), 43u);
  EXPECT_EQ((*handshake)["pid"], sidecar->pid());
  EXPECT_TRUE((*handshake)["version"].is_string());

  struct stat st{};
  ASSERT_EQ(::stat((dir.path() + "/runtime.json").c_str(), &st), 0);
  // Only the owner may read or write the file that carries the token.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  auto client = WsClient::connect((*handshake)["port"].get<uint16_t>(), "quillpost://localhost");
  ASSERT_TRUE(client);
  ASSERT_TRUE(client->hello((*handshake)["token"]));
  auto status = call(*client, 1, "auth.status");
  EXPECT_EQ(status["type"], "rpc-result");
  // A new store without QUILLPOST_DEMO=empty is seeded with the demo mail, which the engine
  // reports as four accounts here.
  EXPECT_EQ(status["result"]["accounts"].size(), 4u);
  auto unknown = call(*client, 2, "x");
  // The whole error frame is compared, so its id, its type and the quoting of the method name are
  // all checked.
  EXPECT_EQ(unknown, (nlohmann::json{{"type", "rpc-error"}, {"id", 2}, {"error", {{"message", R"(unknown method: "x")"}}}}));
  auto threads = call(*client, 3, "threads.list");
  EXPECT_GE(threads["result"].size(), 50u);

  std::string out = sidecar->output();
  EXPECT_NE(out.find("listening on 127.0.0.1:" + std::to_string((*handshake)["port"].get<int>())), std::string::npos);
  EXPECT_EQ(out.find((*handshake)["token"].get<std::string>()), std::string::npos) << "the token reached the log";
}

// End-of-file on stdin makes the watcher fire the shutdown hook; shutdown removes runtime.json,
// and run_engine then returns 0.
TEST(SidecarEngine, ExitsWhenItsStandardInputCloses) {
  TempDir dir;
  auto sidecar = SidecarProcess::start(dir.path());
  ASSERT_TRUE(sidecar && sidecar->wait_for_handshake());
  sidecar->close_stdin();
  EXPECT_EQ(sidecar->wait_exit(10s), 0) << sidecar->output();
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/runtime.json"));
  EXPECT_NE(sidecar->output().find("standard input closed"), std::string::npos);
}

TEST(SidecarEngine, StaysUpWithoutStandardInputWhenAskedTo) {
  TempDir dir;
  auto sidecar = SidecarProcess::start(dir.path(), {}, {"--no-stdin-watch"});
  ASSERT_TRUE(sidecar && sidecar->wait_for_handshake());
  sidecar->close_stdin();
  // With the watcher off, the engine must still be running a second after stdin closes.
  EXPECT_FALSE(sidecar->wait_exit(1s));
}

TEST(SidecarEngine, ASecondInstanceOnTheSameDirectoryIsRefused) {
  TempDir dir;
  auto first = SidecarProcess::start(dir.path());
  ASSERT_TRUE(first);
  auto handshake = first->wait_for_handshake();
  ASSERT_TRUE(handshake);
  auto second = SidecarProcess::start(dir.path());
  ASSERT_TRUE(second);
  // The second engine fails at the data directory lock, which comes before run_engine removes the
  // runtime file, so the first one's handshake survives.
  auto code = second->wait_exit(10s);
  ASSERT_TRUE(code);
  EXPECT_NE(*code, 0);
  EXPECT_NE(second->output().find("another quillpost-sidecar is using " + dir.path()), std::string::npos)
      << second->output();
  // The first one's handshake is untouched and it still answers.
  EXPECT_EQ(first->wait_for_handshake(), handshake);
  auto client = WsClient::connect((*handshake)["port"].get<uint16_t>());
  ASSERT_TRUE(client);
  EXPECT_TRUE(client->hello((*handshake)["token"]));
}

TEST(SidecarEngine, StartsWithoutAccountsForOnboarding) {
  TempDir dir;
  // QUILLPOST_DEMO=empty keeps run_engine from seeding the newly created store.
  auto sidecar = SidecarProcess::start(dir.path(), {"QUILLPOST_DEMO=empty"});
  ASSERT_TRUE(sidecar);
  auto handshake = sidecar->wait_for_handshake();
  ASSERT_TRUE(handshake);
  auto client = WsClient::connect((*handshake)["port"].get<uint16_t>());
  ASSERT_TRUE(client && client->hello((*handshake)["token"]));
  auto status = call(*client, 1, "auth.status")["result"];
  EXPECT_TRUE(status["account"].is_null());
  EXPECT_EQ(status["accounts"], nlohmann::json::array());
}

TEST(SidecarEngine, NeedsItsDataDirectory) {
  auto sidecar = SidecarProcess::start("");
  ASSERT_TRUE(sidecar);
  // Exit code 2 is the one run_engine returns when the data directory cannot be prepared.
  EXPECT_EQ(sidecar->wait_exit(10s), 2);
  EXPECT_NE(sidecar->output().find("QUILLPOST_DATA_DIR is not set"), std::string::npos);
}

TEST(SidecarEngine, GenerateFillsTheStoreAndExits) {
  TempDir dir;
  auto sidecar = SidecarProcess::start(dir.path(), {}, {"--generate", "300"});
  ASSERT_TRUE(sidecar);
  EXPECT_EQ(sidecar->wait_exit(30s), 0) << sidecar->output();
  // With --generate, run_engine returns before it writes a runtime file or listens.
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/runtime.json"));
  Store store(dir.path() + "/mail.db");
  EXPECT_EQ(store.run([](Database& db) { return db.query_int("SELECT count(*) FROM threads"); }), 300);
}

TEST(SidecarEngine, IdleSocketsUnderALowDescriptorLimitNeitherLockThePageOutNorSpin) {
  // 48: the engine runs out of descriptors long before its cap on anonymous
  // sockets; 256: the cap keeps it from running out at all.
  for (rlim_t limit : {rlim_t{48}, rlim_t{256}}) {
    // Each limit gets its own directory and engine process.
    TempDir dir;
    auto sidecar = SidecarProcess::start(dir.path(), {}, {}, {{RLIMIT_NOFILE, limit}});
    ASSERT_TRUE(sidecar);
    auto handshake = sidecar->wait_for_handshake();
    ASSERT_TRUE(handshake) << sidecar->output();
    uint16_t port = (*handshake)["port"];
    std::vector<std::unique_ptr<IdleSocket>> idle;
    for (int i = 0; i < 400; ++i) {
      if (auto socket = IdleSocket::connect(port)) idle.push_back(std::move(socket));
    }
    // Not every one of the 400 attempts has to connect, but more than 300 must.
    ASSERT_GT(idle.size(), 300u);
    auto page = connect_page(*handshake);
    ASSERT_TRUE(page.client) << "limit " << limit << ": the page could not get in";
    EXPECT_EQ(call(*page.client, 1, "auth.status")["type"], "rpc-result");
    // While the sockets stay open the engine must rest, not retry accepting in
    // a loop (which burns more than a whole core).
    double before = cpu_seconds(sidecar->pid());
    auto started = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(2s);
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // For a sleep of about 2 s, the engine may use less than 1 CPU-second.
    EXPECT_LT(cpu_seconds(sidecar->pid()) - before, wall * 0.5) << "limit " << limit;
    EXPECT_EQ(call(*page.client, 2, "auth.status")["type"], "rpc-result");
  }
}

TEST(SidecarEngine, AClientThatDoesNotReadNeitherGrowsTheEngineNorHoldsUpAnother) {
  TempDir dir;
  // The first run only fills the store with 3,000 threads and exits; the engine started next
  // serves them.
  auto sidecar = SidecarProcess::start(dir.path(), {}, {"--generate", "3000"});
  ASSERT_TRUE(sidecar && sidecar->wait_exit(60s) == 0) << sidecar->output();
  sidecar = SidecarProcess::start(dir.path());
  auto handshake = sidecar->wait_for_handshake();
  ASSERT_TRUE(handshake) << sidecar->output();
  auto stuck = WsClient::connect((*handshake)["port"].get<uint16_t>(), std::nullopt, 4096);
  ASSERT_TRUE(stuck && stuck->hello((*handshake)["token"]));
  auto page = connect_page(*handshake);
  ASSERT_TRUE(page.client);
  // Taken after both connections are made, so only growth caused by the flood is measured.
  int64_t rss_before = resident_mib(sidecar->pid());

  // The stuck client asks for big lists and never reads an answer; its writes
  // run on their own thread, since they block once the engine stops reading.
  std::thread flood([&] {
    // Stops early once the engine has closed the stuck connection.
    for (int id = 1; id <= 1500 && !stuck->closed(); ++id) {
      stuck->send(nlohmann::json{{"type", "rpc"}, {"id", id}, {"method", "threads.list"}, {"params", {{"limit", 2000}}}});
    }
  });
  // Each of the page's 100 calls must be answered within call's 30 s while the flood goes on.
  for (int i = 0; i < 100; ++i) {
    auto status = call(*page.client, 1000 + i, "auth.status");
    ASSERT_EQ(status["type"], "rpc-result") << "auth.status " << i << " went unanswered";
  }
  int64_t rss_after = resident_mib(sidecar->pid());
  // 1,500 unread lists of 2,000 would be well over a GiB.
  EXPECT_LT(rss_after - rss_before, 400) << rss_before << " MiB before, " << rss_after << " MiB after";
  // Needed before the join, or a blocked send would keep the flood thread from ending.
  stuck->abort_connection();  // ends the blocked writes
  flood.join();
}

TEST(SidecarEngine, AMailNamingOnePictureHundredsOfTimesGetsAnAnswerOfBoundedSize) {
  TempDir dir;
  // A 1 MiB picture of seeded random bytes; 300 inlined copies in base64 would come to about 420
  // MB, far past the 48 MiB the answer may reach.
  std::vector<uint8_t> picture(1 << 20);
  std::mt19937 random(7);
  for (auto& b : picture) b = static_cast<uint8_t>(random());
  {
    Store store(dir.path() + "/mail.db");
    store.run([&](Database& db) {
      ensure_demo_accounts(db, 1'741'600'800'000);
      NewThread t;
      t.id = "cid-thread";
      t.account_id = 1;
      t.label_ids = {"INBOX"};
      NewMessage hostile;
      hostile.id = "hostile";
      hostile.rfc_message_id = "<hostile@test>";
      hostile.subject = "Pictures";
      hostile.from = {"Eve", "eve@example.com"};
      hostile.date_ms = 1'741'600'000'000;
      for (int i = 0; i < 300; ++i) hostile.html += "<img src=\"cid:big\">";
      hostile.images_pending = true;
      // The string with each attachment matches the cid name in its message's html: big for the
      // 300 references, small for the friendly one.
      hostile.attachments.push_back({"a1", "big.png", "image/png", std::string("big"), true, picture});
      NewMessage friendly = hostile;
      friendly.id = "friendly";
      friendly.rfc_message_id = "<friendly@test>";
      friendly.date_ms += 60'000;
      friendly.html = "<p>Hi <img src=\"cid:small\"></p>";
      friendly.attachments = {{"a2", "small.png", "image/png", std::string("small"), true, {1, 2, 3}}};
      t.messages = {hostile, friendly};
      MailWriter(db).add_thread(t);
    });
  }
  auto sidecar = SidecarProcess::start(dir.path());
  auto handshake = sidecar->wait_for_handshake();
  ASSERT_TRUE(handshake) << sidecar->output();
  auto page = connect_page(*handshake);
  ASSERT_TRUE(page.client);
  page.client->send(nlohmann::json{{"type", "rpc"}, {"id", 1}, {"method", "thread.images"},
                                   {"params", {{"threadId", "cid-thread"}}}});
  auto text = page.client->receive_text(60s);
  ASSERT_TRUE(text);
  // Reads the raw text so the size check does not depend on parsing.
  EXPECT_LT(text->size(), size_t{48} << 20);
  auto answer = nlohmann::json::parse(*text)["result"];
  // The hostile message keeps its own html; the other still gets its picture.
  EXPECT_EQ(answer["hostile"].get<std::string>().find("data:"), std::string::npos);
  EXPECT_NE(answer["hostile"].get<std::string>().find("cid:big"), std::string::npos);
  // The friendly message's bytes 1, 2, 3 are inlined as base64 "AQID".
  EXPECT_EQ(answer["friendly"], "<p>Hi <img src=\"data:image/png;base64,AQID\"></p>");
  std::string log = sidecar->output();
  EXPECT_NE(log.find("thread.images: the pictures of message hostile"), std::string::npos) << log;
  // The engine still answers after the oversized request.
  EXPECT_EQ(call(*page.client, 2, "auth.status")["type"], "rpc-result");
}

TEST(SidecarEngine, OnAFullDiskListsStillReadAndWritesFailInWords) {
  TempDir dir;
  make_demo_store(dir.path());
  // No file may grow past 32 KiB: the store is far larger, so every write
  // beyond the first few pages of its log fails as on a full disk.
  auto sidecar = SidecarProcess::start(dir.path(), {}, {}, {{RLIMIT_FSIZE, 32 * 1024}});
  // The engine must still start under this limit, since a fresh runtime file is small.
  auto handshake = sidecar->wait_for_handshake();
  ASSERT_TRUE(handshake) << sidecar->output();
  auto page = connect_page(*handshake);
  ASSERT_TRUE(page.client);
  // Fill what room there is.
  int id = 0;
  std::string full_error;
  // Delivers up to 50 times and stops at the first error, which should come once the file-size
  // limit is reached.
  for (int i = 0; i < 50 && full_error.empty(); ++i) {
    auto answer = call(*page.client, ++id, "dev.deliver");
    if (answer["type"] == "rpc-error") full_error = answer["error"]["message"];
  }
  EXPECT_EQ(full_error,
            "the mail store could not save this because writing to the disk failed; the disk may be full")
      << sidecar->output();
  // Every depth of every list, each of which used to be written down.
  for (int limit = 1; limit <= 30; ++limit) {
    auto inbox = call(*page.client, ++id, "threads.list", {{"limit", limit}});
    ASSERT_EQ(inbox["type"], "rpc-result") << inbox.dump();
    // Each depth must return exactly that many threads even though no write can succeed now.
    EXPECT_EQ(inbox["result"].size(), static_cast<size_t>(limit));
    auto sent = call(*page.client, ++id, "threads.byLabel", {{"labelId", "SENT"}, {"accountId", 1}, {"rows", limit}});
    ASSERT_EQ(sent["type"], "rpc-result") << sent.dump();
  }
  EXPECT_EQ(call(*page.client, ++id, "threads.loadOlder", {{"count", 10}})["type"], "rpc-result");
  EXPECT_EQ(call(*page.client, ++id, "auth.status")["type"], "rpc-result");
}

TEST(SidecarEngine, StartingWithNoRoomForItsFilesSaysWhyInOneLineAndExits) {
  TempDir dir;
  make_demo_store(dir.path());
  // Room for the log lines, none for the store's shared index.
  auto sidecar = SidecarProcess::start(dir.path(), {}, {}, {{RLIMIT_FSIZE, 1024}});
  ASSERT_TRUE(sidecar);
  auto code = sidecar->wait_exit(20s);
  ASSERT_TRUE(code);
  // 1 is the code run_engine returns when the store cannot be opened.
  EXPECT_EQ(*code, 1) << "not a clean exit: " << sidecar->output();
  std::string out = sidecar->output();
  // Exactly one newline: a single line of complaint and nothing else.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  EXPECT_NE(out.find("no room left on the disk"), std::string::npos) << out;
  // The store itself is no damage: it stays where it is.
  EXPECT_TRUE(files_named(dir.path(), "damaged").empty());
}

// Each of the four kinds of damage is applied to a fresh demo store in its own directory, and the
// engine must start anyway.
TEST(SidecarEngine, ADamagedStoreIsSetAsideAndTheEngineStartsOnAFreshOne) {
  struct Damage {
    const char* kind;
    std::function<void(const std::string& path)> apply;
  };
  // A fixed seed gives the same garbage in every run.
  auto overwrite = [](const std::string& path, std::streamoff at, size_t bytes) {
    std::mt19937 random(11);
    std::string garbage(bytes, '\0');
    for (auto& c : garbage) c = static_cast<char>(random());
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(at);
    f.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
  };
  const Damage damages[] = {
      {"an overwritten header", [&](const std::string& path) { overwrite(path, 0, 100); }},
      {"a truncated file",
       [](const std::string& path) {
         std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
       }},
      {"a file of random bytes",
       [&](const std::string& path) {
         // The file is made again at its old size and then filled with random bytes, so no sign of
         // the store remains.
         auto size = std::filesystem::file_size(path);
         std::filesystem::remove(path);
         std::ofstream(path).close();
         std::filesystem::resize_file(path, size);
         overwrite(path, 0, size);
       }},
      {"garbage inside",
       [&](const std::string& path) {
         // The offset is half the size rounded down to a 4,096 multiple; for example, a
         // 100,000-byte file gives 49,152, and 16,384 bytes are overwritten from there.
         overwrite(path, static_cast<std::streamoff>(std::filesystem::file_size(path) / 2 / 4096 * 4096), 4 * 4096);
       }},
  };
  for (const auto& damage : damages) {
    SCOPED_TRACE(damage.kind);
    TempDir dir;
    make_demo_store(dir.path());
    std::string path = dir.path() + "/mail.db";
    damage.apply(path);
    std::ifstream damaged_in(path, std::ios::binary);
    // Kept so the set-aside file can be compared byte for byte.
    std::string damaged_bytes((std::istreambuf_iterator<char>(damaged_in)), {});

    auto sidecar = SidecarProcess::start(dir.path());
    auto handshake = sidecar->wait_for_handshake();
    ASSERT_TRUE(handshake) << sidecar->output();
    auto page = connect_page(*handshake);
    ASSERT_TRUE(page.client);
    // The page hears of it, the damaged file is kept byte for byte, and a
    // fresh store serves the mail.
    auto aside = files_named(dir.path(), ".damaged-");
    ASSERT_EQ(aside.size(), 1u);
    // run_engine adds the set-aside name to the welcome, so the page sees the same name as the
    // directory.
    EXPECT_EQ(page.welcome["damagedStore"], aside[0]);
    std::ifstream kept_in(dir.path() + "/" + aside[0], std::ios::binary);
    EXPECT_TRUE(std::string((std::istreambuf_iterator<char>(kept_in)), {}) == damaged_bytes);
    auto status = call(*page.client, 1, "auth.status");
    EXPECT_FALSE(status["result"]["accounts"].empty()) << status.dump();
    EXPECT_NE(sidecar->output().find("the mail store was damaged"), std::string::npos) << sidecar->output();

    // The next start finds the fresh store sound and says nothing of damage.
    sidecar->close_stdin();
    ASSERT_EQ(sidecar->wait_exit(10s), 0);
    // Started again only after the first engine has exited with 0, so the directory lock is free.
    sidecar = SidecarProcess::start(dir.path());
    handshake = sidecar->wait_for_handshake();
    ASSERT_TRUE(handshake) << sidecar->output();
    page = connect_page(*handshake);
    ASSERT_TRUE(page.client);
    EXPECT_FALSE(page.welcome.contains("damagedStore"));
    // The set-aside file is neither removed nor joined by another.
    EXPECT_EQ(files_named(dir.path(), ".damaged-").size(), 1u);
  }
}

TEST(SidecarArgs, AreCheckedBeforeAnythingStarts) {
  EXPECT_TRUE(parse_engine_args({}).ok());
  EXPECT_FALSE(parse_engine_args({}).value().generate.has_value());
  EXPECT_FALSE(parse_engine_args({"--no-stdin-watch"}).value().watch_stdin);
  EXPECT_EQ(parse_engine_args({"--generate", "100000"}).value().generate, 100000);
  EXPECT_EQ(parse_engine_args({"--generate-events", "week"}).value().generate_events, "week");
  // Each list fails for its own reason: a missing value, zero, trailing letters, an empty number,
  // an unknown flag, and a missing or unlisted event kind.
  for (std::vector<std::string> bad : std::vector<std::vector<std::string>>{
           {"--generate"}, {"--generate", "0"}, {"--generate", "12x"}, {"--generate", ""}, {"--verbose"},
           {"--generate-events"}, {"--generate-events", "month"}}) {
    EXPECT_FALSE(parse_engine_args(bad).ok()) << bad[0];
  }
}

}  // namespace
}  // namespace qp::sidecar
