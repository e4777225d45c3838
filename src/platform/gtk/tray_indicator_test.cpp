// The tray icon and its menu on a real GTK display. Without DISPLAY the test
// starts its own Xvfb; there is no session bus, so no tray host either.
#include "platform/gtk/tray_indicator.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "platform/gtk/script_reply.h"

namespace qp::platform::gtk {
namespace {

namespace fs = std::filesystem;

// One X display for the whole test process.
class DisplayEnvironment : public ::testing::Environment {
 public:
  // The bus address is emptied before GTK starts so GLib reads it at start-up, and Xvfb is started
  // only when DISPLAY is unset or empty; if gtk_init_check fails, the assertion ends the
  // environment's set-up.
  void SetUp() override {
    // No bus at all: GLib must not launch one, and the tray has no host.
    setenv("DBUS_SESSION_BUS_ADDRESS", "", 1);
    // Turns off the accessibility bridge, another part of GTK that would look for a session bus.
    setenv("NO_AT_BRIDGE", "1", 1);
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) start_xvfb();
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no X display";
  }
  // xvfb_ stays -1 unless this process forked Xvfb, so a display it did not start is never
  // signalled; waitpid reaps the child after the signal.
  void TearDown() override {
    if (xvfb_ > 0) {
      ::kill(xvfb_, SIGTERM);
      ::waitpid(xvfb_, nullptr, 0);
    }
  }

 private:
  // With -displayfd, Xvfb picks a free display number and writes it, followed by a newline, to the
  // write end of the pipe; the parent reads that number and sets DISPLAY before GTK starts.
  void start_xvfb() {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    xvfb_ = ::fork();
    ASSERT_GE(xvfb_, 0);
    if (xvfb_ == 0) {
      ::close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    // The number is read one byte at a time up to the newline: "1\n" gives DISPLAY ":1".
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    setenv("DISPLAY", (":" + number).c_str(), 1);
  }

  // -1 means no Xvfb was started; zero is seen only inside the forked child.
  pid_t xvfb_ = -1;
};

// Registering during static initialisation makes gtest run SetUp before the first test; the
// returned pointer is kept only so the call is made.
const auto* const kDisplay = ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);

// Reads the whole file as bytes; a missing file gives an empty vector, which the icon test checks
// first.
std::vector<unsigned char> tray_png() {
  std::ifstream in(fs::path(QP_SOURCE_DIR) / "icons/tray.png", std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// gtk_container_get_children returns a new list in menu order; only the list is freed, not the
// widgets it names.
std::vector<GtkWidget*> items_of(GtkWidget* menu) {
  std::vector<GtkWidget*> out;
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* l = children; l; l = l->next) out.push_back(GTK_WIDGET(l->data));
  g_list_free(children);
  return out;
}

// Assumes the item's single child is a label, as it is for the items build_tray_menu makes.
GtkLabel* label_of(GtkWidget* item) { return GTK_LABEL(gtk_bin_get_child(GTK_BIN(item))); }

// build keeps the menu so TearDown can destroy it, and the callback records every id it is given
// in chosen, in order.
class TrayMenuTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (menu) gtk_widget_destroy(menu);
  }
  GtkWidget* build(const std::vector<MenuEntry>& entries) {
    menu = build_tray_menu(entries, [this](const std::string& id) { chosen.push_back(id); });
    return menu;
  }
  GtkWidget* menu = nullptr;
  std::vector<std::string> chosen;
};

// Underscores would become mnemonics and angle brackets or ampersands would be parsed as markup,
// so "__init__" and the bold tags check that the text shows exactly as given.
TEST_F(TrayMenuTest, LabelsArePlainTextWithoutMnemonicsOrMarkup) {
  auto items = items_of(build({MenuEntry::item("a", "Stand_up <b>daily</b> & co"), MenuEntry::item("b", "__init__")}));
  ASSERT_EQ(items.size(), 2u);
  for (auto [item, text] : {std::pair{items[0], "Stand_up <b>daily</b> & co"}, std::pair{items[1], "__init__"}}) {
    GtkLabel* label = label_of(item);
    EXPECT_STREQ(gtk_label_get_text(label), text);
    EXPECT_FALSE(gtk_label_get_use_underline(label));
    EXPECT_FALSE(gtk_label_get_use_markup(label));
  }
}

// An item with an empty id and enabled false must come out insensitive, and "CmdOrCtrl+," must
// become a real Ctrl+comma shortcut on the label.
TEST_F(TrayMenuTest, EntriesKeepTheirOrderKindAndState) {
  auto items = items_of(build({MenuEntry::item("", "Note", false), MenuEntry::separator(),
                               MenuEntry::item("open", "Open Quillpost"),
                               MenuEntry::item("settings", "Settings…", true, "CmdOrCtrl+,")}));
  ASSERT_EQ(items.size(), 4u);
  EXPECT_FALSE(gtk_widget_get_sensitive(items[0]));
  EXPECT_TRUE(GTK_IS_SEPARATOR_MENU_ITEM(items[1]));
  EXPECT_TRUE(gtk_widget_get_sensitive(items[2]));
  EXPECT_STREQ(gtk_label_get_text(label_of(items[3])), "Settings…");

  guint key = 0;
  GdkModifierType mods{};
  gtk_accel_label_get_accel(GTK_ACCEL_LABEL(label_of(items[3])), &key, &mods);
  gchar* shown = gtk_accelerator_get_label(key, mods);
  EXPECT_STREQ(shown, "Ctrl+,");
  g_free(shown);
  // A tray host reads the shortcut from the menu's accelerator group.
  GList* closures = gtk_widget_list_accel_closures(items[3]);
  EXPECT_EQ(g_list_length(closures), 1u);
  g_list_free(closures);
  EXPECT_TRUE(gtk_menu_get_accel_group(GTK_MENU(menu)));
}

// Every item is activated directly, whatever its sensitivity, so the callback itself must skip the
// empty id and the disabled "agenda:2".
TEST_F(TrayMenuTest, ChoosingAnItemReportsItsIdOnlyWhenItHasOneAndIsEnabled) {
  auto items = items_of(build({MenuEntry::item("open", "Open"), MenuEntry::item("", "No id"),
                               MenuEntry::item("agenda:2", "Disabled", false), MenuEntry::item("quit", "Quit")}));
  for (auto* item : items) gtk_menu_item_activate(GTK_MENU_ITEM(item));
  EXPECT_EQ(chosen, (std::vector<std::string>{"open", "quit"}));
}

// Both spellings of the command-or-control prefix map to Control, Alt maps to MOD1, Enter to
// Return, and "K" to the lower-case key.
TEST(AcceleratorTest, TextsMapToKeysAndModifiers) {
  struct Case {
    const char* text;
    guint key;
    GdkModifierType modifiers;
  };
  const Case cases[] = {
      {"CmdOrCtrl+,", GDK_KEY_comma, GDK_CONTROL_MASK},
      {"CommandOrControl+Shift+K", GDK_KEY_k, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK)},
      {"Ctrl++", GDK_KEY_plus, GDK_CONTROL_MASK},
      {"Alt+Enter", GDK_KEY_Return, GDK_MOD1_MASK},
      {"F5", GDK_KEY_F5, GdkModifierType(0)},
      {"Super+Space", GDK_KEY_space, GDK_SUPER_MASK},
  };
  for (const auto& c : cases) {
    auto a = parse_accelerator(c.text);
    ASSERT_TRUE(a.has_value()) << c.text;
    EXPECT_EQ(a->key, c.key) << c.text;
    EXPECT_EQ(a->modifiers, c.modifiers) << c.text;
  }
  // Refused: empty text, an unknown modifier, an unknown key name, and a plus with no key after
  // it.
  for (const char* bad : {"", "Hyper+X", "Ctrl+NoSuchKey", "Ctrl+"}) EXPECT_FALSE(parse_accelerator(bad)) << bad;
}

// Each test gets a fresh runtime directory from mkdtemp, which TearDown removes with everything in
// it.
class IndicatorTrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "qp-tray-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so it writes into the string's own buffer.
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    runtime = templ;
  }
  void TearDown() override { fs::remove_all(runtime); }

  TraySpec spec() {
    TraySpec s;
    s.id = "main";
    s.png = tray_png();
    s.tooltip = "Quillpost";
    s.menu = {MenuEntry::item("quit", "Quit Quillpost")};
    return s;
  }
  fs::path runtime;
};

TEST_F(IndicatorTrayTest, CreatedWithNoTrayHostWithItsIconInAnOwnerOnlyDirectory) {
  ASSERT_FALSE(tray_png().empty());
  auto tray = IndicatorTray::create(spec(), runtime);
  ASSERT_TRUE(tray.ok()) << tray.error();
  fs::path icon = (*tray)->icon_file();
  ASSERT_TRUE(fs::exists(icon));
  // The icon sits in its own subdirectory directly under the runtime directory.
  EXPECT_EQ(icon.parent_path().parent_path(), runtime);
  struct stat st {};
  ASSERT_EQ(::stat(icon.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  ASSERT_TRUE((*tray)->set_title(std::string("Standup in 5 min")).ok());
  ASSERT_TRUE((*tray)->set_title(std::nullopt).ok());
  ASSERT_TRUE((*tray)->set_menu({MenuEntry::item("open", "Open Quillpost"), MenuEntry::separator()}).ok());

  // A new icon gets a new file name (hosts cache by name); the old file goes.
  ASSERT_TRUE((*tray)->set_icon(tray_png()).ok());
  EXPECT_NE((*tray)->icon_file(), icon);
  EXPECT_FALSE(fs::exists(icon));
  EXPECT_TRUE(fs::exists((*tray)->icon_file()));

  fs::path dir = icon.parent_path();
  // Destroying the tray object must remove its icon directory too.
  tray->reset();
  EXPECT_FALSE(fs::exists(dir));
}

// A non-PNG image fails at creation with this exact message, and set_icon with no bytes fails on a
// working tray.
TEST_F(IndicatorTrayTest, AnImageThatIsNotAPngIsRefused) {
  auto s = spec();
  s.png = {'n', 'o', 't'};
  auto tray = IndicatorTray::create(s, runtime);
  ASSERT_FALSE(tray.ok());
  EXPECT_EQ(tray.error(), "the tray icon is not a PNG image");

  auto good = IndicatorTray::create(spec(), runtime);
  ASSERT_TRUE(good.ok()) << good.error();
  EXPECT_FALSE((*good)->set_icon({}).ok());
}

// A success is wrapped under "ok" and a failure under "err", serialised as compact JSON.
TEST(ScriptReplyTextTest, AnswersAreTheJsonThePageReads) {
  EXPECT_EQ(ScriptReply::ok_text(Json{{"port", 4123}}), R"({"ok":{"port":4123}})");
  EXPECT_EQ(ScriptReply::ok_text(Json(nullptr)), R"({"ok":null})");
  EXPECT_EQ(ScriptReply::err_text(Json("no answer")), R"({"err":"no answer"})");
  // Bytes that are not UTF-8 are replaced instead of throwing out of a reply.
  EXPECT_EQ(ScriptReply::err_text(Json(std::string("bad \xff"))), "{\"err\":\"bad \xef\xbf\xbd\"}");
}

}  // namespace
}  // namespace qp::platform::gtk
