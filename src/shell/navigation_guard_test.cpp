#include "shell/navigation_guard.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"
#include "shell/image_link_host.h"

namespace qp::shell {
namespace {

using platform::Json;
using platform::fake::FakeApp;
using namespace std::chrono_literals;

enum class Outcome { Allow, Deny, Open, Image };

struct Case {
  const char* label;
  const char* url;
  Outcome outcome;
  const char* value = "";  // the opened address or the event payload
};

const Case kCases[] = {
    // The main window stays on its start page.
    {"main", "quillpost://localhost", Outcome::Allow},
    {"main", "quillpost://localhost/", Outcome::Allow},
    {"main", "quillpost://localhost/index.html", Outcome::Allow},
    {"main", "QUILLPOST://localhost/index.html", Outcome::Allow},
    {"main", "quillpost://localhost/index.html#inbox", Outcome::Allow},
    {"main", "quillpost://localhost:8080/index.html", Outcome::Allow},
    {"main", "quillpost://user:pw@localhost/", Outcome::Allow},
    {"main", "quillpost://localhost/index.html?reminder=%7B%7D", Outcome::Deny},
    {"main", "quillpost://localhost/index.html?", Outcome::Deny},
    {"main", "quillpost://localhost/?", Outcome::Deny},
    {"main", "quillpost://localhost/settings.html", Outcome::Deny},
    {"main", "quillpost://localhost/index.htm", Outcome::Deny},
    {"main", "quillpost://localhost:9/assets/x.js", Outcome::Deny},
    // Another host or a host in other letters is no own origin.
    {"main", "quillpost://LOCALHOST/", Outcome::Deny},
    {"main", "quillpost://localhost.evil/", Outcome::Deny},
    {"main", "quillpost:localhost", Outcome::Deny},
    {"main", "quillpost:///index.html", Outcome::Deny},
    // A local web server is not the own origin here: its pages are web links.
    {"main", "http://localhost:5273/", Outcome::Open, "http://localhost:5273/"},
    {"main", "https://tauri.localhost/index.html", Outcome::Open, "https://tauri.localhost/index.html"},
    // The reminder window moves freely within the own origin.
    {"reminder", "quillpost://localhost/index.html?reminder=%7B%22key%22%3A1%7D", Outcome::Allow},
    {"reminder", "quillpost://localhost/other/page?x=1#y", Outcome::Allow},
    {"reminder", "quillpost://localhost:1234/", Outcome::Allow},
    {"reminder", "quillpost://example.com/", Outcome::Deny},
    // about: pages: the reminder window may show them, the main window may not.
    {"reminder", "about:blank", Outcome::Allow},
    {"reminder", "ABOUT:blank", Outcome::Allow},
    {"main", "about:blank", Outcome::Deny},
    {"main", "about:srcdoc", Outcome::Deny},
    // Web and mail links go to the desktop, normalised as a browser writes them.
    {"main", "https://example.com/path?q=1#frag", Outcome::Open, "https://example.com/path?q=1#frag"},
    {"main", "HTTPS://Example.COM", Outcome::Open, "https://example.com/"},
    {"main", "Http://EXAMPLE.com:80/a", Outcome::Open, "http://example.com/a"},
    {"main", "https://example.com:443", Outcome::Open, "https://example.com/"},
    {"main", "https://example.com:8443/x", Outcome::Open, "https://example.com:8443/x"},
    {"main", "https://example.com/a%2Fb?x=%41", Outcome::Open, "https://example.com/a%2Fb?x=%41"},
    {"main", "https://example.com/a|b?q[]=1", Outcome::Open, "https://example.com/a%7Cb?q%5B%5D=1"},
    {"main", " https://example.com/\n", Outcome::Open, "https://example.com/"},
    {"main", "https:\\\\example.com\\x", Outcome::Open, "https://example.com/x"},
    {"main", "mailto:someone@example.com?subject=Hi%20there", Outcome::Open, "mailto:someone@example.com?subject=Hi%20there"},
    {"MAIN", "quillpost://localhost/anything", Outcome::Allow},  // not the main window, so free movement
    {"reminder", "https://meet.example.com/abc", Outcome::Open, "https://meet.example.com/abc"},
    // Image links become the event; the payload is the path exactly as written.
    {"main", "https://images.quillpost.invalid/msg%3Cid%40x%3E/0", Outcome::Image, "/msg%3Cid%40x%3E/0"},
    {"main", "http://images.quillpost.invalid/a%2fb/3?size=2#top", Outcome::Image, "/a%2fb/3"},
    {"main", "HTTPS://IMAGES.QUILLPOST.INVALID/x/1", Outcome::Image, "/x/1"},
    {"main", "https://images.quillpost.invalid:8443/x/2", Outcome::Image, "/x/2"},
    {"main", "https://images.quillpost.invalid", Outcome::Image, "/"},
    {"reminder", "https://images.quillpost.invalid/y/0", Outcome::Image, "/y/0"},
    {"main", "https://images.quillpost.invalid.example.com/x/0", Outcome::Open,
     "https://images.quillpost.invalid.example.com/x/0"},
    // Everything else is refused with no other effect.
    {"main", "file:///etc/passwd", Outcome::Deny},
    {"reminder", "file:///etc/passwd", Outcome::Deny},
    {"main", "data:text/html,<b>hi</b>", Outcome::Deny},
    {"reminder", "data:text/html;base64,PGI+", Outcome::Deny},
    {"main", "blob:quillpost://localhost/1234", Outcome::Deny},
    {"main", "javascript:alert(1)", Outcome::Deny},
    {"main", "ftp://example.com/file", Outcome::Deny},
    {"main", "tel:+123", Outcome::Deny},
    {"main", "", Outcome::Deny},
    {"main", "index.html", Outcome::Deny},
    {"main", "https://", Outcome::Deny},
};

const char* name(Outcome o) {
  switch (o) {
    case Outcome::Allow: return "allow";
    case Outcome::Deny: return "deny";
    case Outcome::Open: return "open";
    case Outcome::Image: return "image";
  }
  return "?";
}

TEST(NavigationGuard, DecisionsAndTheirEffects) {
  for (const auto& c : kCases) {
    FakeApp app;
    bool proceeds = route_navigation(app, c.label, c.url);
    std::string where = std::string(c.label) + " " + c.url + " (" + name(c.outcome) + ")";
    EXPECT_EQ(proceeds, c.outcome == Outcome::Allow) << where;

    if (c.outcome == Outcome::Open) {
      ASSERT_TRUE(app.wait_opened(1, 5s)) << where;
      EXPECT_EQ(app.opened_uris(), std::vector<std::string>{c.value}) << where;
    }
    if (c.outcome == Outcome::Image) {
      auto events = app.emitted();
      ASSERT_EQ(events.size(), 1u) << where;
      EXPECT_EQ(events[0].event, "email-image") << where;
      EXPECT_EQ(events[0].payload, Json(c.value)) << where;
    } else {
      EXPECT_TRUE(app.emitted().empty()) << where;
    }
    if (c.outcome != Outcome::Open) {
      // The opener may run on a thread of its own; give a wrong hand-off time to show.
      EXPECT_FALSE(app.wait_opened(1, c.outcome == Outcome::Image ? 50ms : 0ms)) << where;
    }
  }
}

TEST(NavigationGuard, LinksAreOpenedExactlyOnce) {
  FakeApp app;
  EXPECT_FALSE(route_navigation(app, "main", "https://example.com/once"));
  ASSERT_TRUE(app.wait_opened(1, 5s));
  EXPECT_FALSE(app.wait_opened(2, 100ms));
  EXPECT_EQ(app.opened_uris(), std::vector<std::string>{"https://example.com/once"});
}

}  // namespace
}  // namespace qp::shell
