// The unread count on the application's icon, for docks that read the
// launcher-entry signal on the session bus (Ubuntu's dock, KDE's task manager,
// Plank): an `Update` signal of com.canonical.Unity.LauncherEntry naming the
// application by its desktop file and carrying the count and whether it shows.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace qp::platform::gtk {

class LauncherEntry {
 public:
  // `app_uri`: "application://" followed by the desktop file's name.
  explicit LauncherEntry(std::string app_uri);
  ~LauncherEntry();
  LauncherEntry(const LauncherEntry&) = delete;
  LauncherEntry& operator=(const LauncherEntry&) = delete;

  // Shows `count` on the icon, or hides the count for nullopt or 0. Main
  // thread. Never waits: the bus is reached in the background the first time
  // and the latest count is sent once it answers. Without a session bus, or
  // when it cannot be reached, nothing happens.
  void update(std::optional<int64_t> count);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace qp::platform::gtk
