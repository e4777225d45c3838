// Hand-offs to the desktop: links, the clipboard and the main window.
#include "presence/presence.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/fake/fake_platform.h"

namespace qp::presence {
namespace {

using platform::fake::FakeApp;

// Notes the thread each hand-off came on.
class ThreadNotingApp : public FakeApp {
 public:
  void open_uri(const std::string& uri) override {
    threads.push_back(std::this_thread::get_id());
    FakeApp::open_uri(uri);
  }
  std::vector<std::thread::id> threads;
};

TEST(OpenExternal, HandsTheNormalisedLinkToThePlatformAtOnce) {
  // The platform's open_uri returns at once and waits for the desktop on its
  // own thread; a second thread per link here would only add to it.
  ThreadNotingApp app;
  open_external(app, "HTTPS://Example.COM/a b");
  open_external(app, "HTTP://Ex.com:80/a\\b");
  EXPECT_EQ(app.opened_uris(), (std::vector<std::string>{"https://example.com/a%20b", "http://ex.com/a/b"}));
  EXPECT_EQ(app.threads, (std::vector<std::thread::id>(2, std::this_thread::get_id())));
}

TEST(OpenExternal, DropsTextThatIsNoUrl) {
  FakeApp app;
  open_external(app, "not a link");
  open_external(app, "mailto:someone@example.com");
  ASSERT_TRUE(app.wait_opened(1, std::chrono::seconds(5)));
  EXPECT_EQ(app.opened_uris(), std::vector<std::string>{"mailto:someone@example.com"});
}

TEST(CopyToClipboard, PutsTheTextAsItIsAndIgnoresFailure) {
  FakeApp app;
  copy_to_clipboard(app, "");
  copy_to_clipboard(app, "https://Meet.test/a b\nü");
  EXPECT_EQ(app.clipboard, (std::vector<std::string>{"", "https://Meet.test/a b\nü"}));
  app.clipboard_error = "clipboard unavailable";
  copy_to_clipboard(app, "x");
  EXPECT_EQ(app.clipboard.size(), 2u);
}

TEST(ShowMainWindow, AsksShowUnminimiseFocusAndIgnoresFailures) {
  FakeApp app;
  show_main_window(app);  // no main window: nothing happens
  platform::WindowSpec spec;
  spec.label = "main";
  spec.visible = false;
  auto w = app.add_window(spec);
  w->failing = {"show", "unminimize"};
  show_main_window(app);
  EXPECT_EQ(w->calls, (std::vector<std::string>{"show", "unminimize", "focus"}));
}

}  // namespace
}  // namespace qp::presence
