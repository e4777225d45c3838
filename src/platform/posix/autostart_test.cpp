/*
 * Tests XdgAutostart against a fresh temporary directory that stands in for both XDG_CONFIG_HOME
 * and HOME. They cover the exact text and permissions of the entry that enable writes, and that
 * any program path survives the Exec quoting when read back by parse_exec. They also cover the
 * enable, disable and enabled cycle, an entry that the desktop has switched off, the fallback to
 * HOME/.config, how the file name is derived, and operating system errors reaching the caller.
 */
#include "platform/posix/autostart.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace qp::platform::posix {
namespace {

namespace fs = std::filesystem;

// Reads in binary mode so that line ends reach the comparison exactly as written.
std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Overwrites the whole file; the tests use it to leave an entry as a desktop might have edited it.
void write_text(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Reads the Exec value back the way a desktop does: string escapes first,
// then the quoting of arguments, then "%%" as a literal percent sign.
std::vector<std::string> parse_exec(const std::string& entry) {
  // Keeps the last line that begins with "Exec=" (rfind at position 0 is a prefix test); the key's
  // value is what follows the five-character prefix.
  std::istringstream in(entry);
  std::string line, raw;
  while (std::getline(in, line))
    if (line.rfind("Exec=", 0) == 0) raw = line.substr(5);
  std::string value;
  for (size_t i = 0; i < raw.size(); ++i) {
    // A backslash at the very end is kept as it is. Otherwise \s, \n, \t and \r become their
    // characters and any other escaped character stands for itself, so "\\\\" gives a single
    // backslash.
    if (raw[i] != '\\' || i + 1 == raw.size()) {
      value += raw[i];
      continue;
    }
    char c = raw[++i];
    value += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
  }
  // Splits on unquoted spaces. Inside double quotes a backslash escapes only ", `, $ or itself, so
  // `"/a b/\$x" --hidden` gives {"/a b/$x", "--hidden"}.
  std::vector<std::string> args;
  std::string cur;
  bool in_arg = false, quoted = false;
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (quoted) {
      if (c == '\\' && i + 1 < value.size() && std::string("\"`$\\").find(value[i + 1]) != std::string::npos) {
        cur += value[++i];
      } else if (c == '"') {
        quoted = false;
      } else {
        cur += c;
      }
    } else if (c == ' ') {
      if (in_arg) args.push_back(cur);
      cur.clear();
      in_arg = false;
    } else if (c == '"') {
      // An opening quote marks an argument even if nothing follows, so `""` yields an empty
      // argument.
      quoted = in_arg = true;
    } else {
      cur += c;
      in_arg = true;
    }
  }
  // The last argument has no trailing space to push it.
  if (in_arg) args.push_back(cur);
  // "%%" is collapsed only after splitting, and a single % is left alone: "100%%" becomes "100%".
  for (auto& a : args) {
    std::string out;
    for (size_t i = 0; i < a.size(); ++i) {
      out += a[i];
      if (a[i] == '%' && i + 1 < a.size() && a[i + 1] == '%') ++i;
    }
    a = out;
  }
  return args;
}

// Masks off the file type so that only permission bits are compared with literals such as 0600.
mode_t mode_of(const fs::path& p) {
  struct stat st{};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

class XdgAutostartTest : public ::testing::Test {
 protected:
  // mkdtemp gives every test its own root. The home directory is not created here, so the fallback
  // test can check the mode that enable gives it.
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "qp-autostart-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    root_ = templ;
    config_ = root_ / "config";
    ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    ::setenv("HOME", (root_ / "home").c_str(), 1);
  }
  // The error_code overload keeps a failed cleanup from throwing during teardown.
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path entry() const { return config_ / "autostart" / "quillpost.desktop"; }

  fs::path root_, config_;
};

// enable must create both directories with mode 0700 and write exactly five keys to a file with
// mode 0600.
TEST_F(XdgAutostartTest, EnableWritesAPrivateEntryWithHidden) {
  XdgAutostart a("Quillpost", "/opt/quillpost/quillpost", {"--hidden"});
  EXPECT_EQ(a.entry_path(), entry());
  ASSERT_TRUE(a.enable().ok());
  EXPECT_EQ(read_text(entry()),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Quillpost\n"
            "Exec=/opt/quillpost/quillpost --hidden\n"
            "X-GNOME-Autostart-enabled=true\n");
  EXPECT_EQ(mode_of(entry()), 0600u);
  EXPECT_EQ(mode_of(config_), 0700u);
  EXPECT_EQ(mode_of(config_ / "autostart"), 0700u);
  // Only the entry: the temporary file was renamed into place.
  EXPECT_EQ(std::distance(fs::directory_iterator(config_ / "autostart"), fs::directory_iterator()), 1);
}

TEST_F(XdgAutostartTest, ProgramPathSurvivesTheExecQuoting) {
  // Each path holds something the Exec escaping or quoting must carry through: blanks, quotes,
  // shell characters, backslashes, percent signs, a tab or a newline.
  const std::vector<std::string> paths = {
      "/opt/My Apps/Quill post/quillpost",
      "/home/o'brien/\"quoted\"/quillpost",
      "/tmp/$HOME/`id`/quillpost",
      "/tmp/back\\slash\\\\double/quillpost",
      "/tmp/100% sure/%f/quillpost",
      "/tmp/tab\there;&|<>~*?#()/quillpost",
      "/tmp/new\nline/quillpost",
  };
  for (const auto& path : paths) {
    // The same entry is rewritten on each pass, so each check sees only that path.
    XdgAutostart a("Quillpost", path, {"--hidden"});
    ASSERT_TRUE(a.enable().ok()) << path;
    auto text = read_text(entry());
    EXPECT_EQ(parse_exec(text), (std::vector<std::string>{path, "--hidden"})) << text;
    // The entry stays one line per key.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5) << text;
  }
}

// A missing entry reads as off and is no error; a second enable and a second disable leave the
// state unchanged.
TEST_F(XdgAutostartTest, EnableDisableCycle) {
  XdgAutostart a("Quillpost", "/opt/quillpost/quillpost", {"--hidden"});
  ASSERT_TRUE(a.enabled().ok());
  EXPECT_FALSE(*a.enabled());
  EXPECT_TRUE(a.disable().ok()) << "removing a missing entry is no error";
  ASSERT_TRUE(a.enable().ok());
  EXPECT_TRUE(*a.enabled());
  ASSERT_TRUE(a.enable().ok());
  EXPECT_TRUE(*a.enabled());
  ASSERT_TRUE(a.disable().ok());
  EXPECT_FALSE(fs::exists(entry()));
  EXPECT_FALSE(*a.enabled());
  EXPECT_TRUE(a.disable().ok());
}

TEST_F(XdgAutostartTest, DesktopSwitchingItOffCountsAsOffUntilEnabledAgain) {
  XdgAutostart a("Quillpost", "/opt/quillpost/quillpost", {"--hidden"});
  // The entry is off through Hidden=true, or through X-GNOME-Autostart-enabled=false, including
  // with blanks around the equals sign; enable rewrites it as on.
  const std::vector<std::string> switched_off = {
      "[Desktop Entry]\nType=Application\nExec=/opt/quillpost/quillpost --hidden\nHidden=true\n",
      "[Desktop Entry]\nType=Application\nExec=/opt/quillpost/quillpost --hidden\nX-GNOME-Autostart-enabled=false\n",
      "[Desktop Entry]\nX-GNOME-Autostart-enabled = false\n",
  };
  for (const auto& text : switched_off) {
    ASSERT_TRUE(a.enable().ok());
    write_text(entry(), text);
    ASSERT_TRUE(a.enabled().ok());
    EXPECT_FALSE(*a.enabled()) << text;
    ASSERT_TRUE(a.enable().ok());
    EXPECT_TRUE(*a.enabled()) << text;
  }
  // The same keys in another group do not count.
  write_text(entry(), "[Desktop Entry]\nType=Application\n[Desktop Action x]\nHidden=true\n");
  EXPECT_TRUE(*a.enabled());
}

// entry_path reads the environment at each call. The object was built while XDG_CONFIG_HOME
// pointed at config_, yet an unset, empty or relative value sends it to HOME/.config.
TEST_F(XdgAutostartTest, FallsBackToDotConfigUnderHome) {
  XdgAutostart a("Quillpost", "/opt/quillpost/quillpost", {"--hidden"});
  for (const char* value : {static_cast<const char*>(nullptr), "", "relative/config"}) {
    if (value)
      ::setenv("XDG_CONFIG_HOME", value, 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(a.entry_path(), root_ / "home" / ".config" / "autostart" / "quillpost.desktop");
  }
  ASSERT_TRUE(a.enable().ok());
  EXPECT_TRUE(fs::exists(root_ / "home" / ".config" / "autostart" / "quillpost.desktop"));
  EXPECT_EQ(mode_of(root_ / "home"), 0700u);
}

// The expected names show letters lower-cased and blanks and the slash turned into '-', so no
// directory part survives into the file name.
TEST_F(XdgAutostartTest, FileNameIsTheLowerCasedName) {
  EXPECT_EQ(XdgAutostart("Quill Post", "/x", {}).entry_path().filename(), "quill-post.desktop");
  EXPECT_EQ(XdgAutostart("../Evil", "/x", {}).entry_path().filename(), "app..-evil.desktop");
}

// A regular file where the autostart directory belongs makes enable fail with the system's text,
// while enabled still reads as off.
TEST_F(XdgAutostartTest, OperatingSystemFailuresReachTheCaller) {
  XdgAutostart a("Quillpost", "/opt/quillpost/quillpost", {"--hidden"});
  fs::create_directories(config_);
  write_text(config_ / "autostart", "not a directory");
  auto enabled = a.enable();
  ASSERT_FALSE(enabled.ok());
  EXPECT_EQ(enabled.error(), "Not a directory (os error 20)");
  ASSERT_TRUE(a.enabled().ok());
  EXPECT_FALSE(*a.enabled());

  fs::remove(config_ / "autostart");
  // A non-empty directory where the entry belongs makes both reading and removing it fail.
  fs::create_directories(entry() / "occupied");
  auto state = a.enabled();
  ASSERT_FALSE(state.ok());
  EXPECT_EQ(state.error(), "Is a directory (os error 21)");
  auto disabled = a.disable();
  ASSERT_FALSE(disabled.ok());
  EXPECT_EQ(disabled.error(), "Is a directory (os error 21)");
}

}  // namespace
}  // namespace qp::platform::posix
