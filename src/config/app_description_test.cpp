/*
 * Checks the description that build_context makes from its constants, plus Semantic Versioning
 * parsing and ordering through paired cases and rejected texts.
 */
#include "config/app_description.h"

#include <gtest/gtest.h>

namespace qp::config {
namespace {

TEST(AppDescription, IdentityAndMainWindow) {
  auto d = build_context({});
  EXPECT_EQ(d.product_name, "Quillpost");
  EXPECT_EQ(d.identifier, "com.ormundhale.quillpost");
  EXPECT_EQ(d.version, "0.5.0");
  EXPECT_EQ(d.semver, (SemVer{0, 5, 0, "", ""}));
  ASSERT_EQ(d.windows.size(), 1u);
  const auto& w = d.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_FALSE(w.visible);
  EXPECT_TRUE(w.decorations);
  EXPECT_TRUE(w.center);
  EXPECT_EQ(w.width, 1280);
  EXPECT_EQ(w.height, 820);
  EXPECT_EQ(w.min_width, 560);
  EXPECT_EQ(w.min_height, 600);
  EXPECT_FALSE(w.zoom_hotkeys_enabled);
  EXPECT_EQ(w.background_color, (Rgba{19, 19, 19, 255}));
  // Only the length of the public key text is checked, not its content.
  EXPECT_EQ(d.facility_settings["updater"]["pubkey"].get<std::string>().size(), 152u);
  EXPECT_EQ(d.facility_settings["updater"]["windows"]["installMode"], "passive");
  EXPECT_TRUE(d.default_window_icon.has_value());
}

TEST(SemVer, ParsesAndOrders) {
  struct Case { const char* a; const char* b; int order; };
  // Each case gives the expected sign of compare_semver(a, b); the equal cases include one with
  // differing build metadata.
  const Case cases[] = {
      {"0.5.0", "0.5.1", -1}, {"1.0.0-alpha", "1.0.0", -1}, {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},
      {"1.0.0-beta.2", "1.0.0-beta.11", -1}, {"1.0.0+build.1", "1.0.0+build.2", 0}, {"2.0.0", "1.9.9", 1},
      {"1.0.0-alpha", "1.0.0-alpha.1", -1}, {"1.0.0-1", "1.0.0-alpha", -1}, {"1.0.0-rc.1", "1.0.0-rc.1", 0},
      // Numeric identifiers beyond 64 bits still compare by value.
      {"1.0.0-99999999999999999999", "1.0.0-100000000000000000000", -1},
  };
  for (const auto& c : cases) {
    auto a = parse_semver(c.a), b = parse_semver(c.b);
    ASSERT_TRUE(a && b) << c.a << " " << c.b;
    EXPECT_EQ(compare_semver(*a, *b), c.order) << c.a << " vs " << c.b;
  }
  // Rejected texts cover missing parts, a leading zero in the core or in a numeric pre-release
  // identifier, an empty pre-release, a leading 'v' and a fourth number.
  for (const char* bad : {"", "1", "1.2", "01.2.3", "1.2.3-", "1.2.3-01", "v1.2.3", "1.2.3.4"})
    EXPECT_FALSE(parse_semver(bad)) << bad;
}

}  // namespace
}  // namespace qp::config
