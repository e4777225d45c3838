// The web context's spell checking, with the dictionary Debian's
// hunspell-en-us installs. Runs in the display test binary (its environment
// initialises GTK).
#include "platform/gtk/spell_checking.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gtk/gobject_ref.h"

namespace qp::platform::gtk {
namespace {

std::vector<std::string> loaded_languages(WebKitWebContext* context) {
  std::vector<std::string> out;
  for (const gchar* const* l = webkit_web_context_get_spell_checking_languages(context); l && *l; ++l) out.emplace_back(*l);
  return out;
}

TEST(SpellChecking, IsOnWithTheLanguageOfTheLocale) {
  // GLib reads the language list once per process, on first use.
  setenv("LANGUAGE", "en_US", 1);
  setenv("LANG", "en_US.UTF-8", 1);
  auto context = GRef<WebKitWebContext>::adopt(webkit_web_context_new());
  ASSERT_FALSE(webkit_web_context_get_spell_checking_enabled(context.get()));
  enable_spell_checking(context.get());
  EXPECT_TRUE(webkit_web_context_get_spell_checking_enabled(context.get()));
  EXPECT_EQ(loaded_languages(context.get()), std::vector<std::string>{"en_US"});
}

TEST(SpellChecking, WaitsForStartupToBeOver) {
  setenv("LANGUAGE", "en_US", 1);
  auto context = GRef<WebKitWebContext>::adopt(webkit_web_context_new());
  enable_spell_checking_after_startup(context.get(), 200);
  EXPECT_FALSE(webkit_web_context_get_spell_checking_enabled(context.get()));
  bool gave_up = false;
  guint guard = g_timeout_add_seconds(60, [](gpointer flag) -> gboolean {
    *static_cast<bool*>(flag) = true;
    return G_SOURCE_REMOVE;
  }, &gave_up);
  while (!webkit_web_context_get_spell_checking_enabled(context.get()) && !gave_up) g_main_context_iteration(nullptr, TRUE);
  if (!gave_up) g_source_remove(guard);
  EXPECT_TRUE(webkit_web_context_get_spell_checking_enabled(context.get()));
  EXPECT_EQ(loaded_languages(context.get()), std::vector<std::string>{"en_US"});
}

}  // namespace
}  // namespace qp::platform::gtk
