// The built quillpost-sidecar, run as the shell runs it.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "engine.h"
#include "store/store.h"
#include "testing/sidecar_process.h"
#include "testing/ws_client.h"

namespace qp::sidecar {
namespace {

using testing::SidecarProcess;
using testing::TempDir;
using testing::WsClient;
using namespace std::chrono_literals;

nlohmann::json call(WsClient& client, int id, const std::string& method) {
  client.send(nlohmann::json{{"type", "rpc"}, {"id", id}, {"method", method}});
  auto answer = client.receive(10s);
  return answer ? *answer : nlohmann::json();
}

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
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  auto client = WsClient::connect((*handshake)["port"].get<uint16_t>(), "quillpost://localhost");
  ASSERT_TRUE(client);
  ASSERT_TRUE(client->hello((*handshake)["token"]));
  auto status = call(*client, 1, "auth.status");
  EXPECT_EQ(status["type"], "rpc-result");
  EXPECT_EQ(status["result"]["accounts"].size(), 2u);
  auto unknown = call(*client, 2, "x");
  EXPECT_EQ(unknown, (nlohmann::json{{"type", "rpc-error"}, {"id", 2}, {"error", {{"message", R"(unknown method: "x")"}}}}));
  auto threads = call(*client, 3, "threads.list");
  EXPECT_GE(threads["result"].size(), 50u);

  std::string out = sidecar->output();
  EXPECT_NE(out.find("listening on 127.0.0.1:" + std::to_string((*handshake)["port"].get<int>())), std::string::npos);
  EXPECT_EQ(out.find((*handshake)["token"].get<std::string>()), std::string::npos) << "the token reached the log";
}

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
  EXPECT_EQ(sidecar->wait_exit(10s), 2);
  EXPECT_NE(sidecar->output().find("QUILLPOST_DATA_DIR is not set"), std::string::npos);
}

TEST(SidecarEngine, GenerateFillsTheStoreAndExits) {
  TempDir dir;
  auto sidecar = SidecarProcess::start(dir.path(), {}, {"--generate", "300"});
  ASSERT_TRUE(sidecar);
  EXPECT_EQ(sidecar->wait_exit(30s), 0) << sidecar->output();
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/runtime.json"));
  Store store(dir.path() + "/mail.db");
  EXPECT_EQ(store.run([](Database& db) { return db.query_int("SELECT count(*) FROM threads"); }), 300);
}

TEST(SidecarArgs, AreCheckedBeforeAnythingStarts) {
  EXPECT_TRUE(parse_engine_args({}).ok());
  EXPECT_FALSE(parse_engine_args({}).value().generate.has_value());
  EXPECT_FALSE(parse_engine_args({"--no-stdin-watch"}).value().watch_stdin);
  EXPECT_EQ(parse_engine_args({"--generate", "100000"}).value().generate, 100000);
  for (std::vector<std::string> bad : std::vector<std::vector<std::string>>{
           {"--generate"}, {"--generate", "0"}, {"--generate", "12x"}, {"--generate", ""}, {"--verbose"}}) {
    EXPECT_FALSE(parse_engine_args(bad).ok()) << bad[0];
  }
}

}  // namespace
}  // namespace qp::sidecar
