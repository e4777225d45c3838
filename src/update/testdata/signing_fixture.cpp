/*
 * Makes test keys, certificates and signatures by running openssl and minisign as child processes,
 * and gives small file and Base64 helpers. run_tool spawns a tool with its standard streams on
 * /dev/null and returns its exit code; must turns a non-zero code into an exception. The
 * certificate set is made once per process in a function-local static whose scratch directory
 * lasts until exit. Minisign keys and signatures take names from per-process atomic counters, so
 * files in a shared directory do not collide.
 */
#include "update/testdata/signing_fixture.h"

#include <fcntl.h>
#include <sodium.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace qp::update::testing {

namespace fs = std::filesystem;

// Returns -1 when the spawn fails or the child did not exit normally, for example when a signal
// ended it; otherwise the child's exit status.
int run_tool(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  // posix_spawnp takes char* arguments; the pointers stay valid because argv outlives the spawn
  // call.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input from /dev/null, so a tool that reads input gets end of file instead of waiting.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  // Retries until waitpid reaps the child, so a call cut short, for example by a signal, does not
  // lose the exit status.
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string base64(std::string_view bytes) {
  // sodium_init runs once, on the first call, through a thread-safe static initialisation; its
  // result is not used further.
  static const bool ready = sodium_init() >= 0;
  (void)ready;
  // The reported length counts the terminating NUL, so 3 input bytes give a buffer of 5 and a
  // result of 4 characters.
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Throws when the file cannot be opened; otherwise returns every byte, text or not.
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Checked after writing, so both a failed open and a failed write throw.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<uint8_t> bytes_of(std::string_view text) { return std::vector<uint8_t>(text.begin(), text.end()); }

ScratchDir::ScratchDir() {
  // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable string.
  std::string pattern = (fs::temp_directory_path() / "qp-update-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing when removal fails.
  fs::remove_all(path_, ec);
}

namespace {

void must(int rc, const std::string& what) {
  if (rc != 0) throw std::runtime_error(what + " failed with " + std::to_string(rc));
}

// A self-signed P-256 CA certificate valid for two days, with an unencrypted key, marked as a CA
// allowed to sign certificates.
void make_ca(const fs::path& dir, const std::string& name, const std::string& subject) {
  must(run_tool({"openssl",
                 "req",
                 "-x509",
                 "-newkey",
                 "ec",
                 "-pkeyopt",
                 "ec_paramgen_curve:prime256v1",
                 "-nodes",
                 "-keyout",
                 (dir / (name + ".key")).string(),
                 "-out",
                 (dir / (name + ".pem")).string(),
                 "-days",
                 "2",
                 "-subj",
                 subject,
                 "-addext",
                 "basicConstraints=critical,CA:TRUE",
                 "-addext",
                 "keyUsage=critical,keyCertSign,cRLSign"}),
       "openssl req (CA)");
}

struct PkiHolder {
  ScratchDir dir;
  TestPki pki;
  PkiHolder() {
    const fs::path d = dir.path();
    make_ca(d, "ca", "/CN=Quillpost Updater Test CA");
    make_ca(d, "other-ca", "/CN=Some Other Test CA");
    // The server's unencrypted key and a signing request for CN 127.0.0.1.
    must(run_tool({"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                   (d / "server.key").string(), "-out", (d / "server.csr").string(), "-subj", "/CN=127.0.0.1"}),
         "openssl req (server)");
    write_file(d / "server.ext",
               "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
               "extendedKeyUsage=serverAuth\n");
    // The first CA signs the server certificate; -CAcreateserial writes the serial file into the
    // same directory.
    must(run_tool({"openssl", "x509", "-req", "-in", (d / "server.csr").string(), "-CA", (d / "ca.pem").string(),
                   "-CAkey", (d / "ca.key").string(), "-CAcreateserial", "-out", (d / "server.pem").string(), "-days",
                   "2", "-extfile", (d / "server.ext").string()}),
         "openssl x509 (server)");
    // The CA keys are not needed past this point.
    fs::remove(d / "ca.key");
    fs::remove(d / "other-ca.key");
    // Only the second CA's certificate is kept; it signed nothing, so trusting it alone must
    // reject the server certificate.
    pki = {d / "ca.pem", d / "other-ca.pem", d / "server.pem", d / "server.key"};
  }
};

}  // namespace

const TestPki& test_pki() {
  // Made on the first call only, with openssl run at that moment; the directory is removed at
  // process exit.
  static PkiHolder holder;
  return holder.pki;
}

MinisignKey::MinisignKey(const fs::path& dir) : dir_(dir) {
  // Shared by all keys, so keys made in the same directory get distinct file names.
  static std::atomic<int> counter{0};
  const std::string name = "minisign-" + std::to_string(counter++);
  public_key_ = dir / (name + ".pub");
  secret_key_ = dir / (name + ".key");
  // -W makes the secret key without a password; -f overwrites files of the same name.
  must(run_tool({"minisign", "-G", "-W", "-f", "-p", public_key_.string(), "-s", secret_key_.string()}), "minisign -G");
}

std::string MinisignKey::public_key_setting() const { return base64(read_file(public_key_)); }

std::string MinisignKey::sign_text(std::string_view data, const std::string& trusted_comment, bool legacy) const {
  static std::atomic<int> counter{0};
  // A fresh file name per signing, removed again once the signature has been read.
  const fs::path file = dir_ / ("signed-" + std::to_string(counter++));
  const fs::path signature = fs::path(file.string() + ".minisig");
  write_file(file, data);
  std::vector<std::string> argv = {"minisign", "-S",           "-s", secret_key_.string(),
                                   "-m",       file.string(),  "-x", signature.string(),
                                   "-t",       trusted_comment};
  // -l makes a legacy signature over the raw data instead of its hash.
  if (legacy) argv.push_back("-l");
  must(run_tool(argv), "minisign -S");
  std::string text = read_file(signature);
  fs::remove(file);
  fs::remove(signature);
  return text;
}

std::string MinisignKey::sign(std::string_view data, const std::string& trusted_comment, bool legacy) const {
  return base64(sign_text(data, trusted_comment, legacy));
}

}  // namespace qp::update::testing
