#include "platform/gtk/tray_indicator.h"

#include <fcntl.h>
#include <unistd.h>

#include <libayatana-appindicator/app-indicator.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "platform/gtk/gtk_workarounds.h"
#include "platform/os_error.h"
#include "platform/posix/atomic_file.h"

namespace qp::platform::gtk {

namespace fs = std::filesystem;

namespace {

struct Choice {
  std::string id;
  std::function<void(const std::string&)> on_choose;
};

void on_activate(GtkMenuItem* item, gpointer data) {
  if (!gtk_widget_is_sensitive(GTK_WIDGET(item))) return;
  auto* choice = static_cast<Choice*>(data);
  choice->on_choose(choice->id);
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(g_ascii_tolower(c));
  return s;
}

std::optional<guint> key_named(const std::string& token) {
  if (g_utf8_validate(token.c_str(), -1, nullptr) && g_utf8_strlen(token.c_str(), -1) == 1)
    return gdk_unicode_to_keyval(g_unichar_tolower(g_utf8_get_char(token.c_str())));
  static const std::map<std::string, guint> kNames = {
      {"plus", GDK_KEY_plus},       {"space", GDK_KEY_space},         {"enter", GDK_KEY_Return},
      {"return", GDK_KEY_Return},   {"esc", GDK_KEY_Escape},          {"escape", GDK_KEY_Escape},
      {"tab", GDK_KEY_Tab},         {"backspace", GDK_KEY_BackSpace}, {"delete", GDK_KEY_Delete},
      {"del", GDK_KEY_Delete},      {"up", GDK_KEY_Up},               {"down", GDK_KEY_Down},
      {"left", GDK_KEY_Left},       {"right", GDK_KEY_Right},         {"home", GDK_KEY_Home},
      {"end", GDK_KEY_End},         {"pageup", GDK_KEY_Page_Up},      {"pagedown", GDK_KEY_Page_Down},
  };
  if (auto it = kNames.find(lower(token)); it != kNames.end()) return it->second;
  guint key = gdk_keyval_from_name(token.c_str());  // F1…F24 and the other X key names
  if (key == GDK_KEY_VoidSymbol || key == 0) return std::nullopt;
  return key;
}

std::optional<GdkModifierType> modifier_named(const std::string& token) {
  static const std::map<std::string, GdkModifierType> kModifiers = {
      {"cmdorctrl", GDK_CONTROL_MASK}, {"commandorcontrol", GDK_CONTROL_MASK}, {"ctrl", GDK_CONTROL_MASK},
      {"control", GDK_CONTROL_MASK},   {"alt", GDK_MOD1_MASK},                 {"option", GDK_MOD1_MASK},
      {"shift", GDK_SHIFT_MASK},       {"super", GDK_SUPER_MASK},              {"cmd", GDK_SUPER_MASK},
      {"command", GDK_SUPER_MASK},     {"meta", GDK_SUPER_MASK},
  };
  auto it = kModifiers.find(lower(token));
  if (it == kModifiers.end()) return std::nullopt;
  return it->second;
}

bool decodes_as_png(const std::vector<unsigned char>& png) {
  if (png.empty()) return false;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return false;
  const bool written = gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr);
  const bool closed = gdk_pixbuf_loader_close(loader, nullptr);  // the loader must always be closed
  g_object_unref(loader);
  return written && closed;
}

// Writes `png` to a new file in `dir`, owner-only.
Result<fs::path> write_icon_file(const fs::path& dir, int serial, const std::vector<unsigned char>& png) {
  if (!decodes_as_png(png)) return fail("the tray icon is not a PNG image");

  fs::path file = dir / ("tray-" + std::to_string(serial) + ".png");
  // The tray host may read it at any moment: it sees the whole image or none.
  auto written = posix::write_file_atomically(
      file, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), 0600);
  if (!written) return fail(written.error());
  return file;
}

}  // namespace

std::optional<Accelerator> parse_accelerator(const std::string& text) {
  std::vector<std::string> tokens;
  std::string current;
  for (size_t i = 0; i < text.size(); ++i) {
    // A "+" right after a separator (or at the start) is the key itself: "Ctrl++".
    if (text[i] == '+' && !current.empty()) {
      tokens.push_back(current);
      current.clear();
    } else {
      current += text[i];
    }
  }
  if (!current.empty()) tokens.push_back(current);
  if (tokens.empty()) return std::nullopt;

  Accelerator a;
  for (size_t i = 0; i + 1 < tokens.size(); ++i) {
    auto m = modifier_named(tokens[i]);
    if (!m) return std::nullopt;
    a.modifiers = GdkModifierType(a.modifiers | *m);
  }
  auto key = key_named(tokens.back());
  if (!key) return std::nullopt;
  a.key = *key;
  return a;
}

GtkWidget* build_tray_menu(const std::vector<MenuEntry>& entries, std::function<void(const std::string&)> on_choose) {
  GtkWidget* menu = gtk_menu_new();
  // A tray host learns an item's shortcut from an accelerator in the menu's
  // group (dbusmenu reads it there); the group is added to no window.
  GtkAccelGroup* accelerators = gtk_accel_group_new();
  gtk_menu_set_accel_group(GTK_MENU(menu), accelerators);
  keep_accel_group_until_finalized(menu, accelerators);
  for (const auto& entry : entries) {
    GtkWidget* item;
    if (entry.kind == MenuEntry::Kind::Separator) {
      item = gtk_separator_menu_item_new();
    } else {
      item = gtk_menu_item_new_with_label(entry.text.c_str());
      GtkWidget* label = gtk_bin_get_child(GTK_BIN(item));
      gtk_label_set_use_markup(GTK_LABEL(label), FALSE);
      gtk_label_set_use_underline(GTK_LABEL(label), FALSE);
      gtk_widget_set_sensitive(item, entry.enabled);
      if (!entry.accelerator.empty() && GTK_IS_ACCEL_LABEL(label)) {
        if (auto a = parse_accelerator(entry.accelerator)) {
          gtk_widget_add_accelerator(item, "activate", accelerators, a->key, a->modifiers, GTK_ACCEL_VISIBLE);
          gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), a->key, a->modifiers);
        }
      }
      if (!entry.id.empty()) {
        g_signal_connect_data(item, "activate", G_CALLBACK(on_activate), new Choice{entry.id, on_choose},
                              [](gpointer data, GClosure*) { delete static_cast<Choice*>(data); }, GConnectFlags(0));
      }
    }
    gtk_widget_show(item);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  }
  return menu;
}

Result<std::shared_ptr<IndicatorTray>> IndicatorTray::create(TraySpec spec, const fs::path& runtime_dir) {
  std::string dir = (runtime_dir / "quillpost-tray-XXXXXX").string();
  if (!::mkdtemp(dir.data())) return fail(os_error_text(errno));  // mode 0700
  auto tray = std::shared_ptr<IndicatorTray>(new IndicatorTray(spec.id, std::move(spec.on_menu), dir));

  auto icon = write_icon_file(tray->dir_, tray->icon_serial_, spec.png);
  if (!icon) return fail(icon.error());
  tray->icon_file_ = *icon;

  const std::string indicator_id = "quillpost-" + spec.id;
  tray->indicator_ =
      app_indicator_new(indicator_id.c_str(), tray->icon_file_.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  if (!tray->indicator_) return fail("the tray icon could not be created");
  app_indicator_set_title(tray->indicator_, spec.tooltip.c_str());
  if (auto s = tray->set_menu(spec.menu); !s) return fail(s.error());
  app_indicator_set_status(tray->indicator_, APP_INDICATOR_STATUS_ACTIVE);
  return tray;
}

IndicatorTray::~IndicatorTray() {
  if (indicator_) {
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_PASSIVE);
    g_object_unref(indicator_);
  }
  if (menu_) {
    gtk_widget_destroy(menu_);
    g_object_unref(menu_);
  }
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

Status IndicatorTray::set_menu(const std::vector<MenuEntry>& menu) {
  std::weak_ptr<IndicatorTray*> self = self_;
  GtkWidget* built = build_tray_menu(menu, [self](const std::string& id) {
    if (auto alive = self.lock(); alive && (*alive)->on_menu_) (*alive)->on_menu_(id);
  });
  g_object_ref_sink(built);
  app_indicator_set_menu(indicator_, GTK_MENU(built));
  if (menu_) {
    gtk_widget_destroy(menu_);
    g_object_unref(menu_);
  }
  menu_ = built;
  return {};
}

Status IndicatorTray::set_title(std::optional<std::string> title) {
  app_indicator_set_label(indicator_, title ? title->c_str() : nullptr, nullptr);
  return {};
}

Status IndicatorTray::set_icon(const std::vector<unsigned char>& png) {
  // A new file name each time: tray hosts cache icons by name.
  auto icon = write_icon_file(dir_, icon_serial_ + 1, png);
  if (!icon) return fail(icon.error());
  ++icon_serial_;
  const char* description = app_indicator_get_title(indicator_);
  app_indicator_set_icon_full(indicator_, icon->c_str(), description ? description : "");
  std::error_code ec;
  fs::remove(icon_file_, ec);
  icon_file_ = *icon;
  return {};
}

Status IndicatorTray::set_tooltip(const std::string& tooltip) {
  app_indicator_set_title(indicator_, tooltip.c_str());
  return {};
}

}  // namespace qp::platform::gtk
