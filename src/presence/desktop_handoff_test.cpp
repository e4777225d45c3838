#include "presence/desktop_handoff.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "platform/fake/fake_platform.h"
#include "presence/presence.h"

namespace qp::presence {
namespace {

using platform::fake::FakeApp;

TEST(NormaliseUrl, Table) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (auto [in, out] : std::vector<Case>{
           {"HTTPS://EXAMPLE.COM", "https://example.com/"},
           {"HTTP://Meet.Example.COM:8080", "http://meet.example.com:8080/"},
           {"https://example.com/Path/Keeps?Query=Case#Frag", "https://example.com/Path/Keeps?Query=Case#Frag"},
           {"https://example.com/a b", "https://example.com/a%20b"},
           {"https://example.com/café", "https://example.com/caf%C3%A9"},
           {"https://example.com/?q=a b&r=ü#x y", "https://example.com/?q=a%20b&r=%C3%BC#x%20y"},
           {"https://example.com/%7Euser", "https://example.com/%7Euser"},
           {"https://example.com/100%", "https://example.com/100%25"},
           {"https://example.com/a\"<>`{}|^\\", "https://example.com/a%22%3C%3E%60%7B%7D%7C%5E%5C"},
           {"https://example.com/#a#b", "https://example.com/#a%23b"},
           {"  https://example.com/x \n", "https://example.com/x"},
           {"https://exa\tmple.com/", "https://example.com/"},
           {"https://User:Pass@Example.COM/P", "https://User:Pass@example.com/P"},
           {"https://[2001:DB8::1]:443", "https://[2001:db8::1]:443/"},
           {"MAILTO:Someone@Example.com", "mailto:Someone@Example.com"},
           {"mailto:a b@example.com", "mailto:a%20b@example.com"},
           {"zoommtg://Zoom.US", "zoommtg://zoom.us"},
       }) {
    auto url = normalise_url(in);
    ASSERT_TRUE(url.ok()) << in << ": " << url.error();
    EXPECT_EQ(url->text, out) << in;
    // Normalising again changes nothing.
    EXPECT_EQ(normalise_url(url->text)->text, out) << in;
  }
  EXPECT_EQ(normalise_url("HTTPS://x.test")->scheme, "https");
}

TEST(NormaliseUrl, RefusesWhatIsNoAbsoluteUrl) {
  for (const char* in : {"", "not a link", "/relative/path", "//host/x", "1http://x", "ht tp://x", "https://exa mple.com/"})
    EXPECT_FALSE(normalise_url(in).ok()) << in;
}

// Holds every hand-off until the test lets it go, and notes its thread.
class HeldApp : public FakeApp {
 public:
  void open_uri(const std::string& uri) override {
    thread = std::this_thread::get_id();
    release.get_future().wait();
    FakeApp::open_uri(uri);
  }
  std::promise<void> release;
  std::thread::id thread;
};

TEST(OpenExternal, ReturnsAtOnceAndOpensOnAThreadOfItsOwn) {
  HeldApp app;
  open_external(app, "HTTPS://Example.COM/a b");
  EXPECT_TRUE(app.opened_uris().empty());  // still held: the call did not wait for it
  app.release.set_value();
  ASSERT_TRUE(app.wait_opened(1, std::chrono::seconds(5)));
  EXPECT_EQ(app.opened_uris(), std::vector<std::string>{"https://example.com/a%20b"});
  EXPECT_NE(app.thread, std::this_thread::get_id());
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
