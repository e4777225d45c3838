// Keys, certificates and signatures made at test time with the real tools
// (openssl, minisign) in throwaway directories; nothing private is kept.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qp::update::testing {

// Runs `argv[0]` (looked up in PATH) with its output discarded; the exit code.
int run_tool(const std::vector<std::string>& argv);

std::string base64(std::string_view bytes);
std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view bytes);
std::vector<uint8_t> bytes_of(std::string_view text);

// A fresh directory, removed with its content at the end.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A test CA and a server certificate for 127.0.0.1 that it signed, plus a
// second CA that signed nothing. Made once per test program.
struct TestPki {
  std::filesystem::path ca;
  std::filesystem::path other_ca;
  std::filesystem::path server_chain;
  std::filesystem::path server_key;
};
const TestPki& test_pki();

// A passwordless minisign key pair made with `minisign -G -W`.
class MinisignKey {
 public:
  explicit MinisignKey(const std::filesystem::path& dir);
  // The updater setting: Base64 of the public-key file's text.
  std::string public_key_setting() const;
  // Base64 of the signature file's text that `minisign -S` writes for
  // `data`; `legacy` signs the raw bytes ("Ed") instead of their hash ("ED").
  std::string sign(std::string_view data, const std::string& trusted_comment, bool legacy = false) const;
  // The signature file's text itself.
  std::string sign_text(std::string_view data, const std::string& trusted_comment, bool legacy = false) const;

 private:
  std::filesystem::path dir_;
  std::filesystem::path public_key_;
  std::filesystem::path secret_key_;
};

}  // namespace qp::update::testing
