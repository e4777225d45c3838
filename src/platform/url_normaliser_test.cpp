#include "platform/url_normaliser.h"

#include <gtest/gtest.h>

#include <vector>

namespace qp::platform {
namespace {

TEST(NormaliseUrl, WritesAddressesAsABrowserDoes) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (auto [in, out] : std::vector<Case>{
           // Scheme and web hosts in lower case; default and empty ports dropped; "/" for an empty path.
           {"HTTPS://EXAMPLE.COM", "https://example.com/"},
           {"HTTP://Ex.com:80/", "http://ex.com/"},
           {"https://example.com:443", "https://example.com/"},
           {"https://example.com:/x", "https://example.com/x"},
           {"wss://Example.com:443/s", "wss://example.com/s"},
           {"ftp://Example.com:21", "ftp://example.com/"},
           {"HTTP://Meet.Example.COM:8080", "http://meet.example.com:8080/"},
           {"https://[2001:DB8::1]:443", "https://[2001:db8::1]/"},
           {"https://User:Pass@Example.COM/P", "https://User:Pass@example.com/P"},
           // Backslashes before the query and runs of slashes read as a browser reads them.
           {"https:\\\\example.com\\x", "https://example.com/x"},
           {"https:///example.com//a", "https://example.com//a"},
           {"https://example.com/a\\b?c\\d", "https://example.com/a/b?c%5Cd"},
           // Path, query and fragment keep their case and their escapes.
           {"https://example.com/Path/Keeps?Query=Case#Frag", "https://example.com/Path/Keeps?Query=Case#Frag"},
           {"https://example.com/%7Euser", "https://example.com/%7Euser"},
           {"https://example.com/a%2Fb?x=%41", "https://example.com/a%2Fb?x=%41"},
           // What may not stand in a URL is percent-encoded.
           {"https://example.com/a b", "https://example.com/a%20b"},
           {"https://example.com/café", "https://example.com/caf%C3%A9"},
           {"https://example.com/?q=a b&r=ü#x y", "https://example.com/?q=a%20b&r=%C3%BC#x%20y"},
           {"https://example.com/100%", "https://example.com/100%25"},
           {"https://example.com/a\"<>`{}|^", "https://example.com/a%22%3C%3E%60%7B%7D%7C%5E"},
           {"https://example.com/a|b?q[]=1", "https://example.com/a%7Cb?q%5B%5D=1"},
           {"https://example.com/#a#b", "https://example.com/#a%23b"},
           // Blanks at the ends, tabs and line breaks anywhere, dropped.
           {"  https://example.com/x \n", "https://example.com/x"},
           {"https://exa\tmple.com/", "https://example.com/"},
           // Other schemes keep their host as written.
           {"MAILTO:Someone@Example.com", "mailto:Someone@Example.com"},
           {"mailto:a b@example.com", "mailto:a%20b@example.com"},
           {"zoommtg://Zoom.US", "zoommtg://Zoom.US"},
           {"quillpost://localhost", "quillpost://localhost"},
       }) {
    auto url = normalise_url(in);
    ASSERT_TRUE(url.ok()) << in << ": " << url.error();
    EXPECT_EQ(url->text, out) << in;
    // Normalising again changes nothing.
    EXPECT_EQ(normalise_url(url->text)->text, out) << in;
  }
}

TEST(NormaliseUrl, NamesThePartsWithTheirEscapes) {
  auto a = normalise_url("HTTPS://Images.Quillpost.Invalid:443/ab%2fC%20d/0?q#f");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->scheme, "https");
  EXPECT_TRUE(a->has_host);
  EXPECT_EQ(a->host, "images.quillpost.invalid");
  EXPECT_EQ(a->path, "/ab%2fC%20d/0");
  EXPECT_TRUE(a->has_query);
  EXPECT_EQ(a->text, "https://images.quillpost.invalid/ab%2fC%20d/0?q#f");
  auto own = normalise_url("quillpost://localhost");
  ASSERT_TRUE(own);
  EXPECT_EQ(own->path, "");
  EXPECT_FALSE(own->has_query);
  auto mail = normalise_url("mailto:someone@example.com");
  ASSERT_TRUE(mail);
  EXPECT_FALSE(mail->has_host);
}

TEST(NormaliseUrl, RefusesWhatIsNoAbsoluteUrl) {
  for (const char* in : {"", "not a link", "/relative/path", "//host/x", "1http://x", "ht tp://x",
                         "https://exa mple.com/", "https://", "http:///", "index.html"})
    EXPECT_FALSE(normalise_url(in).ok()) << in;
  EXPECT_EQ(normalise_url("https://").error(), "empty host");
}

}  // namespace
}  // namespace qp::platform
