/*
 * Tests the tray menu built from agenda items, the embedded tray image, build_tray and what each
 * menu choice does, all against the fake platform. The Tray fixture adds a hidden, minimised main
 * window and registers loaded state. Its store helper writes items straight into that state
 * without touching the menu, so choices are checked against the stored list alone. Choices are
 * made through the fake tray's choose, which reaches handle_menu_event by the callback build_tray
 * installs.
 */
#include <png.h>

#include <gtest/gtest.h>

#include "config/icons.h"
#include "platform/fake/fake_platform.h"
#include "presence/presence.h"
#include "presence/test_files.h"

namespace qp::presence {
namespace {

using platform::MenuEntry;
using platform::fake::FakeApp;

// The four entries build_tray_menu appends after any agenda, in their order.
std::vector<MenuEntry> fixed_entries() {
  return {MenuEntry::item("open", "Open Quillpost"), MenuEntry::item("settings", "Settings\u2026", true, "CmdOrCtrl+,"),
          MenuEntry::separator(), MenuEntry::item("quit", "Quit Quillpost")};
}

std::vector<MenuEntry> with_fixed(std::vector<MenuEntry> agenda) {
  for (auto& e : fixed_entries()) agenda.push_back(e);
  return agenda;
}

// Takes the start as JSON, so tests can give integers or doubles and check they pass through
// unchanged.
AgendaItem event(std::string label, nlohmann::json start) { return AgendaEvent{std::move(label), std::move(start)}; }

TEST(TrayMenu, FixedEntriesAloneWithoutAgenda) {
  auto menu = build_tray_menu({});
  EXPECT_EQ(menu, fixed_entries());
  EXPECT_EQ(menu[1].text, "Settings\xE2\x80\xA6");  // one character, not three dots
}

TEST(TrayMenu, OneItemThenSeparatorThenFixedEntries) {
  EXPECT_EQ(build_tray_menu({event("9:00 Standup", 1)}),
            with_fixed({MenuEntry::item("agenda:0", "9:00 Standup"), MenuEntry::separator()}));
}

// A separator item is not merged with the separator that closes the agenda.
TEST(TrayMenu, SeparatorItemGivesTwoSeparatorsInARow) {
  EXPECT_EQ(build_tray_menu({AgendaSeparator{}}), with_fixed({MenuEntry::separator(), MenuEntry::separator()}));
}

// Notes and separators use up indexes too: Standup is at position 1 and Review at 6, and no entry
// gets agenda:0, agenda:4 or agenda:5.
TEST(TrayMenu, IndexesCountEveryItem) {
  std::vector<AgendaItem> items = {AgendaNote{"Today"},      event("Standup", 1),  AgendaJoin{"Join", "https://x.test"},
                                   AgendaCopy{"Copy", "c"},  AgendaSeparator{},    AgendaNote{"Later"},
                                   event("Review", 2)};
  EXPECT_EQ(build_tray_menu(items), with_fixed({
                                        MenuEntry::item("", "Today", false),
                                        MenuEntry::item("agenda:1", "Standup"),
                                        MenuEntry::item("agenda:2", "Join"),
                                        MenuEntry::item("agenda:3", "Copy"),
                                        MenuEntry::separator(),
                                        MenuEntry::item("", "Later", false),
                                        MenuEntry::item("agenda:6", "Review"),
                                        MenuEntry::separator(),
                                    }));
}

// Labels reach the menu verbatim: no escaping of underscores or markup, no trimming and no length
// limit, here 5000 characters.
TEST(TrayMenu, LabelsArePlainTextAndUnlimited) {
  std::string long_label(5000, 'x');
  auto menu = build_tray_menu({event("_Standup_ <b>&amp;</b>", 1), AgendaNote{"  padded  "}, event(long_label, 2)});
  EXPECT_EQ(menu[0].text, "_Standup_ <b>&amp;</b>");
  EXPECT_EQ(menu[1].text, "  padded  ");
  EXPECT_EQ(menu[2].text, long_label);
}

// 1000 events plus one separator and four fixed entries give 1005 entries; index 999 is the last
// event and 1001 to 1004 the fixed ones.
TEST(TrayMenu, LongList) {
  std::vector<AgendaItem> items;
  for (int i = 0; i < 1000; ++i) items.push_back(event("e" + std::to_string(i), i));
  auto menu = build_tray_menu(items);
  ASSERT_EQ(menu.size(), 1005u);
  EXPECT_EQ(menu[999], MenuEntry::item("agenda:999", "e999"));
  EXPECT_EQ(menu[1000], MenuEntry::separator());
  EXPECT_EQ(std::vector<MenuEntry>(menu.begin() + 1001, menu.end()), fixed_entries());
}

// 8-bit RGBA, 32 × 32, and the whole image decodes.
TEST(TrayImage, IsAValid32By32RgbaPng) {
  auto png = tray_image();
  auto embedded = config::tray_icon_png();
  ASSERT_EQ(png, std::vector<unsigned char>(embedded.begin(), embedded.end()));
  // The 8-byte signature plus the 25-byte IHDR chunk make 33 bytes, so offsets 12 to 25 read below
  // lie inside the data.
  ASSERT_GT(png.size(), 33u);
  EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
  EXPECT_EQ(png[24], 8);  // bit depth
  EXPECT_EQ(png[25], 6);  // colour type: truecolour with alpha

  // The libpng simplified reader checks the header first; finish_read then decodes every pixel
  // into a PNG_IMAGE_SIZE buffer, so damaged image data fails too.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size())) << image.message;
  EXPECT_EQ(image.width, 32u);
  EXPECT_EQ(image.height, 32u);
  EXPECT_EQ(image.format, static_cast<png_uint_32>(PNG_FORMAT_RGBA));
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) << image.message;
}

class Tray : public ::testing::Test {
 protected:
  // The main window starts hidden and minimised, and its call log is cleared so each test sees
  // only the steps a choice causes.
  void SetUp() override {
    platform::WindowSpec spec;
    spec.label = "main";
    spec.visible = false;
    window = app.add_window(spec);
    (void)window->minimize();
    window->calls.clear();
    state = load_presence(dir.path());
    app.states().manage(state);
  }
  std::shared_ptr<platform::fake::FakeTray> make_tray() {
    EXPECT_TRUE(build_tray(app, *state).ok());
    return app.fake_tray("main");
  }
  // Changes only the stored agenda; the tray's menu keeps whatever it was built with.
  void store(std::vector<AgendaItem> items, bool on = true) {
    std::lock_guard lock(state->agenda_mutex);
    state->agenda.items = std::move(items);
    state->agenda.on = on;
  }
  testing::TempDir dir;
  FakeApp app;
  std::shared_ptr<platform::fake::FakeWindow> window;
  std::shared_ptr<PresenceState> state;
};

TEST_F(Tray, IconProperties) {
  auto tray = make_tray();
  ASSERT_TRUE(tray);
  EXPECT_EQ(tray->spec().id, "main");
  EXPECT_EQ(tray->spec().tooltip, "Quillpost");
  EXPECT_TRUE(tray->spec().menu_on_left_click);
  EXPECT_EQ(tray->spec().png, tray_image());
  EXPECT_EQ(tray->menu(), fixed_entries());
  EXPECT_FALSE(tray->title());
}

// The title is stored while off but not shown. A second FakeApp is needed for the on case, because
// build_tray does nothing once an app has a tray.
TEST_F(Tray, BuiltFromTheStoredAgendaOnlyWhileOn) {
  store({event("Standup", 1)}, /*on=*/false);
  {
    std::lock_guard lock(state->agenda_mutex);
    state->agenda.title = "Standup in 5 min";
  }
  auto off = make_tray();
  EXPECT_EQ(off->menu(), fixed_entries());
  EXPECT_FALSE(off->title());

  FakeApp other;
  other.states().manage(state);
  store({event("Standup", 1)}, /*on=*/true);
  ASSERT_TRUE(build_tray(other, *state).ok());
  auto on = other.fake_tray("main");
  EXPECT_EQ(on->menu(), with_fixed({MenuEntry::item("agenda:0", "Standup"), MenuEntry::separator()}));
  EXPECT_EQ(on->title(), "Standup in 5 min");
}

// The second build_tray returns at once: the menu is not rebuilt from the newly stored agenda and
// set_menu is never called.
TEST_F(Tray, SecondBuildChangesNothing) {
  auto tray = make_tray();
  store({event("Standup", 1)});
  ASSERT_TRUE(build_tray(app, *state).ok());
  EXPECT_EQ(app.fake_tray("main"), tray);
  EXPECT_EQ(tray->menu(), fixed_entries());
  EXPECT_EQ(tray->set_menu_calls, 0);
}

// Open brings the window forward as show, unminimize, focus, in that order, and emits nothing.
TEST_F(Tray, OpenShowsRestoresAndFocuses) {
  make_tray()->choose("open");
  EXPECT_EQ(window->calls, (std::vector<std::string>{"show", "unminimize", "focus"}));
  EXPECT_TRUE(window->visible());
  EXPECT_FALSE(window->minimized());
  EXPECT_TRUE(app.emitted().empty());
}

// Records which window steps had been asked for when each event went out.
class OrderedApp : public FakeApp {
 public:
  // Copies the main window's call log at each emit, so a test can see which window steps came
  // before the event.
  void emit(const std::string& event, const platform::Json& payload) override {
    auto w = fake_window("main");
    seen_at_emit.push_back(w ? w->calls : std::vector<std::string>{});
    FakeApp::emit(event, payload);
  }
  std::vector<std::vector<std::string>> seen_at_emit;
};

// All three window steps were already made when tray-settings went out, and its payload is null.
TEST_F(Tray, SettingsShowsTheWindowFirstThenSendsTheEvent) {
  OrderedApp ordered;
  platform::WindowSpec spec;
  spec.label = "main";
  spec.visible = false;
  ordered.add_window(spec);
  ordered.states().manage(state);
  ASSERT_TRUE(build_tray(ordered, *state).ok());
  ordered.fake_tray("main")->choose("settings");
  ASSERT_EQ(ordered.emitted().size(), 1u);
  EXPECT_EQ(ordered.emitted()[0].event, "tray-settings");
  EXPECT_TRUE(ordered.emitted()[0].payload.is_null());
  EXPECT_EQ(ordered.seen_at_emit[0], (std::vector<std::string>{"show", "unminimize", "focus"}));
}

TEST_F(Tray, QuitEndsWithCodeZero) {
  make_tray()->choose("quit");
  EXPECT_EQ(app.exit_code(), 0);
  EXPECT_TRUE(window->calls.empty());
}

// Ids match only exactly: a change of case, surrounding spaces, a missing colon or an extra
// character each make the choice do nothing.
TEST_F(Tray, OtherIdsAreIgnored) {
  auto tray = make_tray();
  store({event("Standup", 1)});
  for (const char* id : {"Open", " open", "open ", "QUIT", "settings…", "agenda", "Agenda:0", "agenda0", ""})
    tray->choose(id);
  EXPECT_TRUE(window->calls.empty());
  EXPECT_TRUE(app.emitted().empty());
  EXPECT_FALSE(app.exit_code());
}

// Without a main window the settings event is still emitted.
TEST_F(Tray, MissingMainWindowStillSendsSettings) {
  app.remove_window("main");
  make_tray()->choose("settings");
  ASSERT_EQ(app.emitted().size(), 1u);
  EXPECT_EQ(app.emitted()[0].event, "tray-settings");
}

// One leading plus and leading zeros are accepted; a minus, spaces, hex, a doubled plus, non-ASCII
// bytes and any value past UINT64_MAX are not.
TEST(AgendaIndex, Parsing) {
  struct Case {
    const char* rest;
    std::optional<uint64_t> index;
  };
  for (auto [rest, index] : std::vector<Case>{
           {"0", 0},
           {"2", 2},
           {"+2", 2},
           {"007", 7},
           {"+007", 7},
           {"18446744073709551615", UINT64_MAX},
           {"-2", std::nullopt},
           {"2a", std::nullopt},
           {"+", std::nullopt},
           {"", std::nullopt},
           {" 2", std::nullopt},
           {"2 ", std::nullopt},
           {"++2", std::nullopt},
           {"0x2", std::nullopt},
           {"\xD9\xA2", std::nullopt},  // an Arabic-Indic two
           {"18446744073709551616", std::nullopt},
           {"99999999999999999999", std::nullopt},
       })
    EXPECT_EQ(parse_agenda_index(rest), index) << '"' << rest << '"';
}

// Of these ten ids only agenda:+2 and agenda:002 give an index inside the three items, so two
// events go out, both with c's start 12; agenda:3 and the UINT64_MAX id parse but are out of
// range.
TEST_F(Tray, AgendaIdsPickFromTheStoredList) {
  auto tray = make_tray();
  store({event("a", 10), event("b", 11), event("c", 12)});
  for (const char* id : {"agenda:+2", "agenda:-2", "agenda:2a", "agenda:+", "agenda:", "agenda: 2", "agenda:002",
                         "agenda:3", "agenda:99999999999999999999", "agenda:18446744073709551615"})
    tray->choose(id);
  auto sent = app.emitted();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].payload, 12);
  EXPECT_EQ(sent[1].payload, 12);
}

// A start given as an integer goes out as that integer, not reformatted as a double, yet still
// equals the double.
TEST_F(Tray, EventShowsTheWindowAndSendsItsStartAsGiven) {
  auto tray = make_tray();
  store({event("Standup", 1700000000000)});
  tray->choose("agenda:0");
  EXPECT_EQ(window->calls, (std::vector<std::string>{"show", "unminimize", "focus"}));
  auto sent = app.emitted();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].event, "tray-open-event");
  EXPECT_EQ(sent[0].payload.dump(), "1700000000000");
  EXPECT_EQ(sent[0].payload.get<double>(), 1700000000000.0);
}

// While off, the menu shows no agenda, yet an agenda id still picks from the stored list.
TEST_F(Tray, StoredListIsUsedWhileTheAgendaIsOff) {
  auto tray = make_tray();
  store({event("Standup", 5.5)}, /*on=*/false);
  tray->choose("agenda:0");
  ASSERT_EQ(app.emitted().size(), 1u);
  EXPECT_EQ(app.emitted()[0].payload, 5.5);
}

TEST_F(Tray, NotesAndSeparatorsDoNothing) {
  auto tray = make_tray();
  store({AgendaNote{"n"}, AgendaSeparator{}});
  tray->choose("agenda:0");
  tray->choose("agenda:1");
  EXPECT_TRUE(app.emitted().empty());
  EXPECT_TRUE(window->calls.empty());
}

// Of the eight links only the two web ones open, normalised with a lower-case scheme and host, a
// root slash added and the space percent-encoded. The test waits for both opens and sorts them
// instead of relying on their order, and no window step or event follows.
TEST_F(Tray, JoinOpensOnlyWebLinksNormalised) {
  auto tray = make_tray();
  store({AgendaJoin{"Zoom", "zoommtg://zoom.us/join?confno=1"}, AgendaJoin{"Teams", "msteams:/l/meetup-join/x"},
         AgendaJoin{"Script", "javascript:alert(1)"}, AgendaJoin{"File", "file:///etc/passwd"},
         AgendaJoin{"Mail", "mailto:a@b.test"}, AgendaJoin{"Broken", "not a link"},
         AgendaJoin{"Meet", "HTTPS://MEET.Example.COM"}, AgendaJoin{"Web", "Http://Example.com/a b"}});
  for (int i = 0; i < 8; ++i) tray->choose("agenda:" + std::to_string(i));
  ASSERT_TRUE(app.wait_opened(2, std::chrono::seconds(5)));
  auto opened = app.opened_uris();
  std::sort(opened.begin(), opened.end());
  EXPECT_EQ(opened, (std::vector<std::string>{"http://example.com/a%20b", "https://meet.example.com/"}));
  EXPECT_TRUE(window->calls.empty());
  EXPECT_TRUE(app.emitted().empty());
}

// The URL is copied byte for byte, an empty one included; with the clipboard failing, the choice
// adds nothing and no error escapes.
TEST_F(Tray, CopyPutsTheUrlAsItIsOnTheClipboard) {
  auto tray = make_tray();
  store({AgendaCopy{"Copy link", "HTTPS://Meet.Example.com/a b?x=ü"}, AgendaCopy{"Empty", ""}});
  tray->choose("agenda:0");
  tray->choose("agenda:1");
  EXPECT_EQ(app.clipboard, (std::vector<std::string>{"HTTPS://Meet.Example.com/a b?x=ü", ""}));
  EXPECT_TRUE(window->calls.empty());
  app.clipboard_error = "no clipboard";
  tray->choose("agenda:0");  // ignored
  EXPECT_EQ(app.clipboard.size(), 2u);
}

}  // namespace
}  // namespace qp::presence
