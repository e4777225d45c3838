// The built engine, as the shell runs it: passwords given to the sign-in
// methods end up in neither the mail store, its write-ahead log nor the log.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "testing/sidecar_process.h"
#include "testing/ws_client.h"

namespace qp::sidecar {
namespace {

using namespace std::chrono_literals;
using testing::SidecarProcess;
using testing::TempDir;
using testing::WsClient;

// Reads the file as raw bytes; a file that cannot be opened gives an empty string.
std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Waits up to 10 s for the answer; on timeout it returns JSON null, whose type then matches
// neither expected value.
nlohmann::json rpc(WsClient& client, int id, const std::string& method, const nlohmann::json& params) {
  client.send(nlohmann::json{{"type", "rpc"}, {"id", id}, {"method", method}, {"params", params}});
  auto answer = client.receive(10s);
  return answer ? *answer : nlohmann::json();
}

TEST(SecretsAtRest, NoPasswordInTheMailStoreItsLogOrTheEngineLog) {
  // A separate runtime directory, so XDG_RUNTIME_DIR points at a directory of the test's own.
  TempDir dir, runtime;
  // No session bus: the secrets are held in memory, and one line says so.
  auto sidecar = SidecarProcess::start(
      dir.path(), {"QUILLPOST_DEMO=empty", "DBUS_SESSION_BUS_ADDRESS=", "XDG_RUNTIME_DIR=" + runtime.path()});
  ASSERT_TRUE(sidecar);
  auto handshake = sidecar->wait_for_handshake();
  ASSERT_TRUE(handshake) << sidecar->output();
  auto client = WsClient::connect((*handshake)["port"].get<uint16_t>(), "quillpost://localhost");
  ASSERT_TRUE(client);
  ASSERT_TRUE(client->hello((*handshake)["token"]));

  const std::string imap_password = "Imap-Pa55word-Unique-7f3a";
  const std::string icloud_password = "qzxv-wkjh-pmnb-tyre";
  nlohmann::json imap = {{"known", false},   {"imapHost", "imap.example.org"}, {"imapPort", 993},
                         {"smtpHost", "smtp.example.org"}, {"smtpPort", 587},  {"email", "me@example.org"},
                         {"password", imap_password}};
  // The same sign-in with IMAP port 1, which the server check rejects; its password has still
  // passed through the engine, so it must not appear in the files either.
  auto refused = imap;
  refused["imapPort"] = 1;
  EXPECT_EQ(rpc(*client, 1, "auth.imap", refused)["type"], "rpc-error");
  EXPECT_EQ(rpc(*client, 2, "auth.imap", imap)["type"], "rpc-result");
  EXPECT_EQ(rpc(*client, 3, "auth.icloud", {{"email", "me@icloud.com"}, {"password", icloud_password}})["type"],
            "rpc-result");
  auto status = rpc(*client, 4, "auth.status", nlohmann::json::object());
  // With the session bus address empty, secrets are kept in memory.
  EXPECT_EQ(status["result"]["secretStore"], "memory");
  // Two accounts: the refused sign-in added none.
  EXPECT_EQ(status["result"]["accounts"].size(), 2u);

  auto look = [&](const std::string& when) {
    // Both the store and its write-ahead log are searched for the exact password bytes.
    for (const char* file : {"/mail.db", "/mail.db-wal"}) {
      std::string bytes = file_bytes(dir.path() + file);
      for (const auto& secret : {imap_password, icloud_password}) {
        EXPECT_EQ(bytes.find(secret), std::string::npos) << secret << " in " << file << " " << when;
      }
    }
  };
  look("while running");
  // Closing stdin ends the engine; the second look catches anything written at shutdown.
  sidecar->close_stdin();
  EXPECT_EQ(sidecar->wait_exit(), 0);
  look("after the end");
  std::string log = sidecar->output();
  EXPECT_EQ(log.find(imap_password), std::string::npos);
  EXPECT_EQ(log.find(icloud_password), std::string::npos);
  // The log must still carry the line saying secrets are kept in memory.
  EXPECT_NE(log.find("kept in memory"), std::string::npos) << log;
}

}  // namespace
}  // namespace qp::sidecar
