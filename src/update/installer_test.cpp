/*
 * Tests package classification and install_update end to end, using a fake application whose
 * detached launcher is a RecordingLauncher. Each Install test gets its own scratch directory as
 * TMPDIR and starts without SYSTEMROOT, so files land under `temp` and an MSI launch is refused
 * unless the test sets SYSTEMROOT. One signing key is shared by the whole suite. The launcher
 * snapshots the installer's contents and permission bits at the moment of launch, and
 * `temp_entries` counts what is left afterwards. Together these let each test check both what ran
 * and what was cleaned up.
 */
#include "update/installer.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <zip.h>

#include "update/testdata/signing_fixture.h"
#include "update/testdata/updater_test_app.h"

namespace qp::update {
namespace {

namespace fs = std::filesystem;
using testing::bytes_of;
using testing::MinisignKey;
using testing::ScratchDir;

// Records each launch with what the installer file held at that moment.
class RecordingLauncher {
 public:
  Status operator()(const platform::LaunchSpec& spec) {
    calls.push_back(spec);
    // For an msiexec launch the installer is the argument after "/i"; otherwise it is the program
    // itself.
    const fs::path file = spec.args.size() > 1 && spec.args[0] == "/i" ? fs::path(spec.args[1]) : spec.program;
    installer = file;
    contents = testing::read_file(file);
    struct stat st {};
    stat(file.c_str(), &st);
    // `& 07777` keeps the permission, setuid, setgid and sticky bits and drops the file-type bits,
    // so the value compares directly with 0700.
    file_mode = st.st_mode & 07777;
    stat(file.parent_path().c_str(), &st);
    dir_mode = st.st_mode & 07777;
    // Contents and modes are recorded before a set error is returned, so a failed launch still
    // shows what it saw.
    if (!error.empty()) return fail(error);
    return {};
  }
  std::vector<platform::LaunchSpec> calls;
  fs::path installer;
  std::string contents;
  unsigned file_mode = 0, dir_mode = 0;
  std::string error;
};

// Builds an archive with libzip, with entries in the given order, and returns its bytes. The file
// is removed so it is not counted by `temp_entries`.
std::string make_zip(const fs::path& dir, const std::vector<std::pair<std::string, std::string>>& entries) {
  const fs::path path = dir / "package.zip";
  int err = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  for (const auto& [name, data] : entries) {
    // Flag 0 leaves the data unowned; `entries` outlives `zip_close`, which is when the data is
    // read.
    zip_source_t* src = zip_source_buffer(za, data.data(), data.size(), 0);
    zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8);
  }
  zip_close(za);
  std::string bytes = testing::read_file(path);
  fs::remove(path);
  return bytes;
}

// The eight-byte prefix that package_kind takes as MSI.
const std::string kMsiMagic = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

class Install : public ::testing::Test {
 protected:
  // One key for all Install tests, created once and freed in TearDownTestSuite.
  static void SetUpTestSuite() {
    keys_dir = new ScratchDir;
    key = new MinisignKey(keys_dir->path());
  }
  static void TearDownTestSuite() {
    delete key;
    delete keys_dir;
  }
  Install() {
    // Without SYSTEMROOT an MSI launch falls back to the bare name and is refused, unless a test
    // sets the variable.
    unsetenv("SYSTEMROOT");
    // The installer's private directory is made in the system's temporary one.
    setenv("TMPDIR", temp.path().c_str(), 1);
    // The lambda captures `this`, so the recorder member is used for as long as `app` can launch.
    app.detached_launcher = [this](const platform::LaunchSpec& spec) { return launcher(spec); };
  }
  ~Install() override { unsetenv("TMPDIR"); }

  // The signed comment carries the same version as `p.update.version`; both are passed to the
  // signature check.
  PendingUpdate pending_for(const std::string& package, const std::string& comment = "version:0.6.0") {
    PendingUpdate p;
    p.update.version = "0.6.0";
    p.update.signature = key->sign(package, comment);
    p.package = bytes_of(package);
    return p;
  }
  Status install(const PendingUpdate& p) { return install_update(app, p, key->public_key_setting()); }
  // Counts entries directly in `temp`; since make_zip deletes its file, only the installers'
  // private directories remain to be counted.
  size_t temp_entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(temp.path()), {})); }

  static inline ScratchDir* keys_dir = nullptr;
  static inline MinisignKey* key = nullptr;
  ScratchDir temp;
  platform::fake::FakeApp app;
  RecordingLauncher launcher;
};

TEST(PackageKind, ByTheFirstBytes) {
  // Near misses are included: "PK00PK" counts only when followed by 03 04, a 7-byte MSI prefix is
  // too short, and empty or one-byte input is Unknown.
  const std::pair<std::string, PackageKind> cases[] = {
      {"MZ\x90", PackageKind::Nsis},
      {kMsiMagic + "rest", PackageKind::Msi},
      {std::string("PK\x03\x04", 4), PackageKind::Zip},
      {std::string("PK\x05\x06", 4), PackageKind::Zip},
      {std::string("PK\x07\x08", 4), PackageKind::Zip},
      {std::string("PK00PK\x03\x04", 8), PackageKind::Zip},
      {std::string("PK00PK\x05\x06", 8), PackageKind::Unknown},
      {std::string("PK\x01\x02", 4), PackageKind::Unknown},
      {"PK", PackageKind::Unknown},
      {kMsiMagic.substr(0, 7), PackageKind::Unknown},
      {"M", PackageKind::Unknown},
      {"", PackageKind::Unknown},
      {"\x7f"
       "ELF",
       PackageKind::Unknown},
  };
  for (const auto& [bytes, kind] : cases) EXPECT_EQ(package_kind(bytes_of(bytes)), kind) << bytes;
}

TEST_F(Install, AnNsisInstallerIsWrittenPrivatelyAndStartedPassively) {
  // The explicit length 19 keeps the embedded NUL, so the written file must match byte for byte.
  const std::string package = std::string("MZ\x90\x00 the installer", 19);
  ASSERT_TRUE(install(pending_for(package)));
  ASSERT_EQ(launcher.calls.size(), 1u);
  const auto& spec = launcher.calls[0];
  EXPECT_EQ(spec.program.filename(), "installer.exe");
  // The layout is TMPDIR/<private dir>/installer.exe, so two levels up from the file is `temp`.
  EXPECT_EQ(spec.program.parent_path().parent_path(), temp.path());
  EXPECT_EQ(spec.args, (std::vector<std::string>{"/P", "/UPDATE"}));
  EXPECT_EQ(launcher.contents, package);
  // Both the file and its directory are open to the owner only.
  EXPECT_EQ(launcher.file_mode, 0700u);
  EXPECT_EQ(launcher.dir_mode, 0700u);
  EXPECT_EQ(app.exit_code(), 0);
  EXPECT_TRUE(fs::exists(spec.program));  // the running installer keeps its file
}

TEST_F(Install, AnMsiPackageGoesThroughMsiexec) {
  const std::string package = kMsiMagic + "msi body";
  setenv("SYSTEMROOT", "/winroot", 1);
  ASSERT_TRUE(install(pending_for(package)));
  ASSERT_EQ(launcher.calls.size(), 1u);
  const auto& spec = launcher.calls[0];
  EXPECT_EQ(spec.program, fs::path("/winroot/System32/msiexec.exe"));
  ASSERT_EQ(spec.args.size(), 4u);
  EXPECT_EQ(spec.args[0], "/i");
  EXPECT_EQ(fs::path(spec.args[1]).filename(), "installer.msi");
  EXPECT_EQ(spec.args[2], "/passive");
  EXPECT_EQ(spec.args[3], "/promptrestart");
  EXPECT_EQ(launcher.contents, package);

  // Without SYSTEMROOT the bare name would be looked up: refused, nothing left.
  unsetenv("SYSTEMROOT");
  Status refused = install(pending_for(package));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "the installer program is not an absolute path: msiexec.exe");
  // The refused install adds no second launch.
  EXPECT_EQ(launcher.calls.size(), 1u);
  EXPECT_EQ(temp_entries(), 1u);  // the first install's directory, kept for its running installer
}

TEST_F(Install, AZipArchiveGivesItsFirstInstallerEntry) {
  const std::string exe = "MZ from the archive";
  // A non-installer comes first, an upper-case ".EXE" second and an ".msi" third. The ".EXE" is
  // taken because suffixes are compared case-insensitively and it is the first match.
  const std::string zip = make_zip(
      temp.path(), {{"docs/readme.txt", "read me"}, {"Quillpost_0.6.0_x64-setup.EXE", exe}, {"other.msi", kMsiMagic}});
  ASSERT_TRUE(install(pending_for(zip)));
  ASSERT_EQ(launcher.calls.size(), 1u);
  EXPECT_EQ(launcher.calls[0].program.filename(), "installer.exe");
  EXPECT_EQ(launcher.calls[0].args, (std::vector<std::string>{"/P", "/UPDATE"}));
  EXPECT_EQ(launcher.contents, exe);

  const std::string msi_zip = make_zip(temp.path(), {{"Quillpost.msi", kMsiMagic + "x"}});
  // This is the second install in the same test, so `calls.back()` is the newest launch.
  setenv("SYSTEMROOT", "/winroot", 1);
  ASSERT_TRUE(install(pending_for(msi_zip)));
  EXPECT_EQ(launcher.calls.back().args[0], "/i");
  EXPECT_EQ(launcher.contents, kMsiMagic + "x");
}

TEST_F(Install, AnEntryNameNeverBecomesAPath) {
  // TMPDIR moves one level down, so an entry name that climbed out would land in `temp` or its
  // parent, where the checks below look.
  const fs::path inner = temp.path() / "inner";
  fs::create_directory(inner);
  const std::string zip = make_zip(temp.path(), {{"../../escape.exe", "MZ escaped?"}, {"/abs/root.exe", "MZ"}});
  setenv("TMPDIR", inner.c_str(), 1);
  ASSERT_TRUE(install(pending_for(zip)));
  EXPECT_EQ(launcher.installer.parent_path().parent_path(), inner);
  EXPECT_EQ(launcher.installer.filename(), "installer.exe");
  // The first entry's bytes are used, under the fixed name.
  EXPECT_EQ(launcher.contents, "MZ escaped?");
  EXPECT_FALSE(fs::exists(temp.path() / "escape.exe"));
  EXPECT_FALSE(fs::exists(temp.path().parent_path() / "escape.exe"));
}

TEST_F(Install, FailuresStartNothingAndLeaveNoFiles) {
  struct Case {
    std::string name;
    std::string package;
    std::string error;  // empty: any ZIP reader message
  };
  const Case cases[] = {
      {"no installer in the archive", make_zip(temp.path(), {{"readme.txt", "x"}, {"app.dll", "MZ"}}),
       "binary for the current target not found in the archive"},
      {"empty archive", std::string("PK\x05\x06", 4) + std::string(18, '\0'),
       "binary for the current target not found in the archive"},
      {"damaged archive", std::string("PK\x03\x04", 4) + "garbage that is no archive", ""},
      {"unknown kind",
       "\x7f"
       "ELF binary",
       "invalid updater binary format"},
  };
  for (const auto& c : cases) {
    Status s = install(pending_for(c.package));
    ASSERT_FALSE(s) << c.name;
    if (!c.error.empty())
      EXPECT_EQ(s.error(), c.error) << c.name;
    else
      EXPECT_FALSE(s.error().empty());
    // Checked after each case, so every failure must clean up before the next case runs.
    EXPECT_EQ(temp_entries(), 0u) << c.name;
  }
  EXPECT_TRUE(launcher.calls.empty());
  EXPECT_EQ(app.exit_code(), std::nullopt);
}

TEST_F(Install, TheSignatureIsCheckedAgainFirst) {
  PendingUpdate p = pending_for("MZ genuine");
  // One bit of the last byte is flipped after signing, so only the signature check can reject the
  // package.
  p.package.back() ^= 1;
  Status s = install(p);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error(), "The signature verification failed");
  EXPECT_TRUE(launcher.calls.empty());
  EXPECT_EQ(temp_entries(), 0u);
}

TEST_F(Install, ALaunchFailureIsReturnedAndTheFilesRemoved) {
  // The launcher's error text must come back to the caller unchanged.
  launcher.error = "Exec format error (os error 8)";
  Status s = install(pending_for("MZ cannot run here"));
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error(), "Exec format error (os error 8)");
  // The launch failed, so `keep` was never reached and the directory is gone.
  EXPECT_EQ(temp_entries(), 0u);
  EXPECT_EQ(app.exit_code(), std::nullopt);
}

TEST_F(Install, TheInstallerIsStartedOnItsOwnThroughTheApplication) {
  // Not as a child with pipes: the program exits right after, and an
  // installer writing into a pipe nobody reads would die of it.
  app.detached_launcher = nullptr;  // the fake cannot start anything
  Status s = install(pending_for("MZ runs on its own"));
  ASSERT_FALSE(s);
  // With no launcher the fake returns this error, but it still records the call as a detached
  // launch.
  EXPECT_EQ(s.error(), "No such file or directory (os error 2)");
  ASSERT_EQ(app.detached_launches().size(), 1u);
  EXPECT_EQ(app.detached_launches()[0].args, (std::vector<std::string>{"/P", "/UPDATE"}));
  // `launches()` holds ordinary child launches, and none may occur.
  EXPECT_TRUE(app.launches().empty());
  EXPECT_EQ(temp_entries(), 0u);
}

}  // namespace
}  // namespace qp::update
