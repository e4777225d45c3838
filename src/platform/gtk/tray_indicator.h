// The tray icon as a StatusNotifierItem through libayatana-appindicator3.
#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

typedef struct _AppIndicator AppIndicator;

namespace qp::platform::gtk {

// A GtkMenu of `entries` (floating reference). Labels are plain text: no markup
// and no mnemonic, so "_" shows as "_". A disabled item is insensitive, an
// accelerator is shown beside its item and named to a tray host (no window
// takes it as a shortcut), and choosing an item with an id calls `on_choose`
// with it. Main thread.
GtkWidget* build_tray_menu(const std::vector<MenuEntry>& entries, std::function<void(const std::string&)> on_choose);

// The key and modifiers of an accelerator text such as "CmdOrCtrl+,"; nullopt
// when it names no key this desktop knows.
struct Accelerator {
  guint key = 0;
  GdkModifierType modifiers = GdkModifierType(0);
};
std::optional<Accelerator> parse_accelerator(const std::string& text);

class IndicatorTray final : public Tray {
 public:
  // Writes the icon into a new owner-only directory under `runtime_dir` and
  // shows the indicator. Succeeds with no tray host: the indicator then waits
  // for one. Main thread.
  static Result<std::shared_ptr<IndicatorTray>> create(TraySpec spec, const std::filesystem::path& runtime_dir);
  ~IndicatorTray() override;
  IndicatorTray(const IndicatorTray&) = delete;
  IndicatorTray& operator=(const IndicatorTray&) = delete;

  std::string id() const override { return id_; }
  Status set_menu(const std::vector<MenuEntry>& menu) override;
  Status set_title(std::optional<std::string> title) override;
  Status set_icon(const std::vector<unsigned char>& png) override;
  Status set_tooltip(const std::string& tooltip) override;

  // The icon file shown now.
  const std::filesystem::path& icon_file() const { return icon_file_; }

 private:
  IndicatorTray(std::string id, MenuHandler on_menu, std::filesystem::path dir)
      : id_(std::move(id)), on_menu_(std::move(on_menu)), dir_(std::move(dir)) {}

  std::string id_;
  MenuHandler on_menu_;
  std::filesystem::path dir_;
  std::filesystem::path icon_file_;
  int icon_serial_ = 0;
  AppIndicator* indicator_ = nullptr;
  GtkWidget* menu_ = nullptr;  // our reference to the menu shown now
  // Lets menu callbacks that outlive the tray notice it is gone.
  std::shared_ptr<IndicatorTray*> self_ = std::make_shared<IndicatorTray*>(this);
};

}  // namespace qp::platform::gtk
