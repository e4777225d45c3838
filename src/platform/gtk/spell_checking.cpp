#include "platform/gtk/spell_checking.h"

#include <string>
#include <vector>

#include "platform/spell_languages.h"

namespace qp::platform::gtk {

void enable_spell_checking(WebKitWebContext* context) {
  std::vector<std::string> names;
  for (const gchar* const* name = g_get_language_names(); name && *name; ++name) names.emplace_back(*name);
  const std::vector<std::string> languages = spell_checking_languages(names);
  std::vector<const gchar*> list;
  for (const auto& language : languages) list.push_back(language.c_str());
  list.push_back(nullptr);
  // WebKit needs the list set once before it checks anything.
  webkit_web_context_set_spell_checking_languages(context, list.data());
  webkit_web_context_set_spell_checking_enabled(context, TRUE);
}

namespace {

gboolean enable_later(gpointer data) {
  enable_spell_checking(static_cast<WebKitWebContext*>(data));
  return G_SOURCE_REMOVE;
}

}  // namespace

void enable_spell_checking_after_startup(WebKitWebContext* context, guint delay_ms) {
  g_timeout_add_full(G_PRIORITY_LOW, delay_ms, &enable_later, g_object_ref(context), g_object_unref);
}

}  // namespace qp::platform::gtk
