/*
 * Tests the reminder window functions against the fake platform: the spec's size, place and flags,
 * the query in the address, replacement order, clean-up after failures, close, and both card
 * commands. OrderWatchingApp records whether a reminder window exists at the monitor query, the
 * window creation and the link opening. The tests use this to check that the old window is gone
 * before each of those steps. Every test builds a fresh fake app, so no window or record carries
 * over between cases.
 */
#include "shell/reminder_window.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"

namespace qp::shell {
namespace {

using namespace std::chrono_literals;
using platform::MonitorInfo;
using platform::WindowSpec;
using platform::fake::FakeApp;
using platform::fake::FakeWindow;

// Notes what the window registry holds at the moments that matter for order.
class OrderWatchingApp : public FakeApp {
 public:
  Result<std::optional<MonitorInfo>> primary_monitor() override {
    reminder_at_monitor_query = window("reminder") != nullptr;
    return FakeApp::primary_monitor();
  }
  Result<std::shared_ptr<platform::Window>> create_window(const WindowSpec& spec) override {
    reminder_at_create = window("reminder") != nullptr;
    return FakeApp::create_window(spec);
  }
  void open_uri(const std::string& uri) override {
    reminder_at_open = window("reminder") != nullptr;
    FakeApp::open_uri(uri);
  }
  // Each stays empty until its call happens and is overwritten on each later call. Comparing with
  // false therefore also proves the call was made.
  std::optional<bool> reminder_at_monitor_query, reminder_at_create, reminder_at_open;
};

WindowSpec labelled(const std::string& label) {
  WindowSpec s;
  s.label = label;
  return s;
}

TEST(ShowReminder, HeightIsLimitedThenPadded) {
  // Every height below 60, including 0, negative and 59.5, pads to 92; every height above 240 pads
  // to 272.
  const std::vector<std::pair<double, double>> cases = {{58, 92},   {0, 92},    {-5, 92},   {59.5, 92},
                                                        {100, 132}, {240, 272}, {241, 272}, {1000, 272}};
  for (auto [height, expected] : cases) {
    FakeApp app;
    ASSERT_TRUE(show_reminder(app, "q", height).ok()) << height;
    auto w = app.fake_window("reminder");
    ASSERT_TRUE(w);
    // 360 of card plus 16 of margin on each side.
    EXPECT_EQ(w->spec().width, 392) << height;
    EXPECT_EQ(w->spec().height, expected) << height;
  }
}

TEST(ShowReminder, SitsAtTheTopRightOfThePrimaryWorkArea) {
  struct Case {
    MonitorInfo monitor;
    double x, y;
  };
  // Worked cases: work area from 60 and 1860 wide gives 1920 less 388, so 1532; a primary starting
  // at -1920 gives its right edge 0 less 388, so -388.
  const std::vector<Case> cases = {
      {{0, 0, 1920, 1040, 1}, 1532, 0},
      {{0, 0, 2560, 1400, 1.25}, 1660, 0},
      {{0, 48, 2560, 1392, 1.25}, 1660, 38.4},
      {{60, 0, 1860, 1080, 1}, 1532, 0},
      {{-1920, 0, 1920, 1040, 1}, -388, 0},  // primary left of the origin
  };
  for (const auto& c : cases) {
    FakeApp app;
    app.monitor = c.monitor;
    ASSERT_TRUE(show_reminder(app, "q", 58).ok());
    const auto& spec = app.fake_window("reminder")->spec();
    // x and y are optional in the spec, so their presence is checked before reading them.
    ASSERT_TRUE(spec.x && spec.y);
    EXPECT_DOUBLE_EQ(*spec.x, c.x) << c.monitor.work_width << "@" << c.monitor.scale;
    EXPECT_DOUBLE_EQ(*spec.y, c.y) << c.monitor.work_y;
  }
}

TEST(ShowReminder, DescribesAFramelessUnfocusedPopUp) {
  FakeApp app;
  ASSERT_TRUE(show_reminder(app, "q", 58).ok());
  const auto& s = app.fake_window("reminder")->spec();
  EXPECT_EQ(s.label, "reminder");
  EXPECT_EQ(s.title, "Quillpost reminder");
  EXPECT_FALSE(s.decorations);
  EXPECT_FALSE(s.shadow);
  EXPECT_TRUE(s.transparent);
  EXPECT_FALSE(s.resizable);
  EXPECT_TRUE(s.always_on_top);
  EXPECT_TRUE(s.visible_on_all_workspaces);
  EXPECT_TRUE(s.skip_taskbar);
  EXPECT_FALSE(s.focus);
  EXPECT_FALSE(s.focusable);
  EXPECT_TRUE(s.visible);
  EXPECT_FALSE(s.maximized);
  EXPECT_FALSE(s.center);
  EXPECT_FALSE(s.incognito);
  // Limits and background stay unset.
  EXPECT_FALSE(s.min_width || s.min_height || s.background_rgba);
}

TEST(ShowReminder, QueryIsAppendedCharacterForCharacter) {
  // Raw braces, an ampersand, a fragment and the empty string pass through unescaped.
  const std::vector<std::string> queries = {
      "%7B%22key%22%3A%22e1%22%2C%22title%22%3A%22Stand-up%22%7D",
      "%7B%22title%22%3A%22a%22%7D&x=1",
      "",
      "{\"raw\": \"not encoded\"}#frag",
  };
  for (const auto& q : queries) {
    FakeApp app;
    ASSERT_TRUE(show_reminder(app, q, 58).ok());
    EXPECT_EQ(app.fake_window("reminder")->spec().url, "index.html?reminder=" + q);
  }
}

TEST(ShowReminder, SecondShowDestroysTheFirstBeforeCreating) {
  OrderWatchingApp app;
  ASSERT_TRUE(show_reminder(app, "first", 58).ok());
  auto first = app.fake_window("reminder");
  ASSERT_TRUE(show_reminder(app, "second", 100).ok());
  // These flags record the second show's calls, so false proves the first window was already gone
  // at both.
  EXPECT_EQ(app.reminder_at_monitor_query, false);
  EXPECT_EQ(app.reminder_at_create, false);
  EXPECT_TRUE(first->destroyed());
  // The old window received exactly one call, the destroy.
  EXPECT_EQ(first->calls, std::vector<std::string>{"destroy"});
  auto second = app.fake_window("reminder");
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->spec().url, "index.html?reminder=second");
}

TEST(ShowReminder, FailuresLeaveNoReminderWindow) {
  struct Case {
    std::function<void(FakeApp&)> break_it;
    std::string error;
  };
  // One case for each failure path: a monitor query error, no monitor, and a creation error. All
  // three must leave the old window destroyed and none in its place.
  const std::vector<Case> cases = {
      {[](FakeApp& a) { a.monitor_error = "monitor query failed"; }, "monitor query failed"},
      {[](FakeApp& a) { a.monitor.reset(); }, "no display"},
      {[](FakeApp& a) { a.create_window_error = "window creation failed"; }, "window creation failed"},
  };
  for (const auto& c : cases) {
    FakeApp app;
    auto main = app.add_window(labelled("main"));
    ASSERT_TRUE(show_reminder(app, "old", 58).ok());
    auto old = app.fake_window("reminder");
    c.break_it(app);
    auto status = show_reminder(app, "new", 58);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), c.error);
    EXPECT_TRUE(old->destroyed());
    EXPECT_EQ(app.window("reminder"), nullptr);
    // Replacing the reminder must not touch any other window.
    EXPECT_TRUE(main->calls.empty());
  }
}

TEST(CloseReminder, DestroysOnlyTheReminderAndToleratesFailures) {
  FakeApp app;
  auto main = app.add_window(labelled("main"));
  close_reminder(app);  // none open: nothing happens
  EXPECT_TRUE(main->calls.empty());

  ASSERT_TRUE(show_reminder(app, "q", 58).ok());
  auto reminder = app.fake_window("reminder");
  // After the failed destroy, the fake still lists the window under its label, so the second close
  // reaches it again.
  reminder->failing.insert("destroy");
  close_reminder(app);  // the failure is dropped
  EXPECT_EQ(reminder->calls, std::vector<std::string>{"destroy"});
  reminder->failing.clear();
  close_reminder(app);
  EXPECT_EQ(app.window("reminder"), nullptr);
  EXPECT_EQ(reminder->calls, (std::vector<std::string>{"destroy", "destroy"}));
  EXPECT_TRUE(main->calls.empty());
}

TEST(ReminderJoin, WebLinksCloseTheWindowThenOpen) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"https://meet.example.com/abc-defg?pwd=1#x", "https://meet.example.com/abc-defg?pwd=1#x"},
      {"HTTP://Example.COM/Room", "http://example.com/Room"},
      {"Https://example.com", "https://example.com/"},
      {"  https://meet.example.com/x\n", "https://meet.example.com/x"},
  };
  for (const auto& [link, opened] : cases) {
    OrderWatchingApp app;
    ASSERT_TRUE(show_reminder(app, "q", 58).ok());
    ASSERT_TRUE(reminder_join(app, link).ok()) << link;
    // The opener may run on a thread of its own, so the test waits for the hand-off.
    ASSERT_TRUE(app.wait_opened(1, 5s));
    EXPECT_EQ(app.opened_uris(), std::vector<std::string>{opened});
    // Proves the close happened before the link was opened.
    EXPECT_EQ(app.reminder_at_open, false) << "the window must be gone before the link opens";
    EXPECT_EQ(app.window("reminder"), nullptr);
  }
}

TEST(ReminderJoin, OtherLinksAreRefusedAndTheWindowStays) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"mailto:someone@example.com", "not a web link"},
      {"ftp://files.example.com/agenda.pdf", "not a web link"},
      {"file:///etc/passwd", "not a web link"},
      {"javascript:alert(1)", "not a web link"},
      {"httpx://example.com", "not a web link"},
  };
  for (const auto& [link, error] : cases) {
    FakeApp app;
    ASSERT_TRUE(show_reminder(app, "q", 58).ok());
    auto status = reminder_join(app, link);
    ASSERT_FALSE(status.ok()) << link;
    EXPECT_EQ(status.error(), error);
    EXPECT_TRUE(app.opened_uris().empty());
    ASSERT_TRUE(app.fake_window("reminder"));
    // No calls at all show that refused links close nothing.
    EXPECT_TRUE(app.fake_window("reminder")->calls.empty());
  }
}

TEST(ReminderJoin, UnparsableTextGivesTheParserError) {
  // No scheme, or a host with a blank in it.
  for (const std::string text : {"meet.example.com/abc", "", "//example.com/x", "https://exa mple.com/"}) {
    FakeApp app;
    ASSERT_TRUE(show_reminder(app, "q", 58).ok());
    auto status = reminder_join(app, text);
    ASSERT_FALSE(status.ok()) << text;
    EXPECT_FALSE(status.error().empty());
    // Parser failures keep their own text and are not folded into the scheme refusal.
    EXPECT_NE(status.error(), "not a web link") << text;
    EXPECT_TRUE(app.opened_uris().empty());
    EXPECT_TRUE(app.fake_window("reminder"));
  }
}

TEST(ReminderOpenApp, ClosesTheReminderAndBringsMainForward) {
  FakeApp app;
  auto main = app.add_window(labelled("main"));
  (void)main->hide();
  (void)main->minimize();
  // Clearing the calls leaves only those made by reminder_open_app.
  main->calls.clear();
  ASSERT_TRUE(show_reminder(app, "q", 58).ok());
  reminder_open_app(app);
  EXPECT_EQ(app.window("reminder"), nullptr);
  // Hidden and minimised, the main window is shown, restored and focused, in that order.
  EXPECT_EQ(main->calls, (std::vector<std::string>{"show", "unminimize", "focus"}));
}

TEST(ReminderOpenApp, WithoutMainOnlyClosesTheReminder) {
  FakeApp app;
  ASSERT_TRUE(show_reminder(app, "q", 58).ok());
  // With no main window, only the reminder is closed.
  reminder_open_app(app);
  EXPECT_EQ(app.window("reminder"), nullptr);
}

}  // namespace
}  // namespace qp::shell
