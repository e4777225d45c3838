/*
 * Tests hide_on_close and on_second_instance on fake windows, reading each window's call log for
 * the steps asked of it and the event for whether the close was prevented.
 */
#include "shell/close_to_hide.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"

namespace qp::shell {
namespace {

using platform::WindowEvent;
using platform::WindowEventKind;
using platform::WindowSpec;
using platform::fake::FakeApp;

WindowSpec spec(const std::string& label) {
  WindowSpec s;
  s.label = label;
  return s;
}

TEST(HideOnClose, CloseRequestOnMainIsPreventedAndHides) {
  FakeApp app;
  auto main = app.add_window(spec("main"));
  WindowEvent event(WindowEventKind::CloseRequested);
  hide_on_close(*main, event);
  EXPECT_TRUE(event.close_prevented());
  EXPECT_EQ(main->calls, std::vector<std::string>{"hide"});
  EXPECT_FALSE(main->visible());
}

// prevent_close comes before hide, so a failing hide leaves the window visible but still open.
TEST(HideOnClose, FailedHideStillPreventsTheClose) {
  FakeApp app;
  auto main = app.add_window(spec("main"));
  main->failing.insert("hide");
  WindowEvent event(WindowEventKind::CloseRequested);
  hide_on_close(*main, event);
  EXPECT_TRUE(event.close_prevented());
  EXPECT_TRUE(main->visible());
}

// A close request on the reminder window is let through, with no call on it or on main.
TEST(HideOnClose, ReminderWindowClosesAndMainIsUntouched) {
  FakeApp app;
  auto main = app.add_window(spec("main"));
  auto reminder = app.add_window(spec("reminder"));
  WindowEvent event(WindowEventKind::CloseRequested);
  hide_on_close(*reminder, event);
  EXPECT_FALSE(event.close_prevented());
  EXPECT_TRUE(reminder->calls.empty());
  EXPECT_TRUE(main->calls.empty());
}

// The exempt label is matched exactly, so a different case, a trailing space or a prefix still
// hides.
TEST(HideOnClose, ExemptLabelIsComparedExactly) {
  FakeApp app;
  for (const char* label : {"Reminder", "reminder ", "remind"}) {
    auto w = app.add_window(spec(label));
    WindowEvent event(WindowEventKind::CloseRequested);
    hide_on_close(*w, event);
    EXPECT_TRUE(event.close_prevented()) << label;
  }
}

// Only CloseRequested is acted on; every other kind leaves the event and both windows untouched.
TEST(HideOnClose, OtherEventsPassUntouchedForBothWindows) {
  FakeApp app;
  auto main = app.add_window(spec("main"));
  auto reminder = app.add_window(spec("reminder"));
  for (auto kind : {WindowEventKind::Destroyed, WindowEventKind::Resized, WindowEventKind::Moved,
                    WindowEventKind::Focused, WindowEventKind::ThemeChanged, WindowEventKind::Other}) {
    for (auto* w : {main.get(), reminder.get()}) {
      WindowEvent event(kind);
      hide_on_close(*w, event);
      EXPECT_FALSE(event.close_prevented());
    }
  }
  EXPECT_TRUE(main->calls.empty());
  EXPECT_TRUE(reminder->calls.empty());
}

// The arguments and working directory are ignored: each start, even with no arguments, gives the
// same three steps and no event.
TEST(SecondInstance, ShowsUnminimizesAndFocusesMainWhateverTheArguments) {
  const std::vector<std::vector<std::string>> starts = {
      {}, {"/opt/quillpost/quillpost", "--hidden"}, {"quillpost", "https://example.com/", "/tmp/a file.eml"}};
  for (const auto& args : starts) {
    FakeApp app;
    auto main = app.add_window(spec("main"));
    (void)main->hide();
    (void)main->minimize();
    main->calls.clear();
    on_second_instance(app, args, "/some/where");
    EXPECT_EQ(main->calls, (std::vector<std::string>{"show", "unminimize", "focus"}));
    EXPECT_TRUE(main->visible());
    EXPECT_FALSE(main->minimized());
    EXPECT_TRUE(app.emitted().empty());
  }
}

// Only main is brought forward; the reminder window gets no call and stays registered.
TEST(SecondInstance, LeavesTheReminderWindowAlone) {
  FakeApp app;
  app.add_window(spec("main"));
  auto reminder = app.add_window(spec("reminder"));
  on_second_instance(app, {"quillpost"}, "/");
  EXPECT_TRUE(reminder->calls.empty());
  EXPECT_EQ(app.fake_window("reminder"), reminder);
}

// With no main window the call does nothing and the app does not exit.
TEST(SecondInstance, WithoutAMainWindowNothingHappens) {
  FakeApp app;
  on_second_instance(app, {"quillpost"}, "/");
  EXPECT_EQ(app.window("main"), nullptr);
  EXPECT_FALSE(app.exit_code().has_value());
}

}  // namespace
}  // namespace qp::shell
