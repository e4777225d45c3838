/*
 * Shows a count on the launcher icon by emitting an Update signal on the session D-Bus. update
 * records the wanted count in the shared State and sends at once when a connection exists.
 * Otherwise it starts one asynchronous connection, and on_bus sends whatever is pending when the
 * connection arrives. An unreachable bus or a failed connection marks the state unreachable, and
 * every later update returns at once.
 */
#include "platform/gtk/launcher_entry.h"

#include <gio/gio.h>

#include "platform/gtk/session_bus.h"

namespace qp::platform::gtk {

namespace {

constexpr const char* kObjectPath = "/com/canonical/unity/launcherentry/quillpost";
constexpr const char* kInterface = "com.canonical.Unity.LauncherEntry";

}  // namespace

// Held by shared_ptr so the connection callback can find out through a weak_ptr whether the entry
// still exists.
struct LauncherEntry::State {
  std::string app_uri;
  GDBusConnection* bus = nullptr;
  bool connecting = false;
  bool unreachable = false;
  // What the icon should show; sent once the bus is there.
  int64_t count = 0;
  bool visible = false;
  bool pending = false;

  ~State() {
    if (bus) g_object_unref(bus);
  }

  void send() {
    // pending is cleared before emitting, so one update sends at most once.
    if (!bus || !pending) return;
    pending = false;
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&properties, "{sv}", "count", g_variant_new_int64(count));
    g_variant_builder_add(&properties, "{sv}", "count-visible", g_variant_new_boolean(visible));
    // Queued on the connection: emitting never waits for the bus.
    g_dbus_connection_emit_signal(bus, nullptr, kObjectPath, kInterface, "Update",
                                  g_variant_new("(sa{sv})", app_uri.c_str(), &properties), nullptr);
  }
};

namespace {

// The connection arrives on the main loop; the state may have gone meanwhile.
void on_bus(GObject*, GAsyncResult* result, gpointer data) {
  // The weak_ptr was allocated for this callback alone and is deleted at the end.
  auto* weak = static_cast<std::weak_ptr<LauncherEntry::State>*>(data);
  GDBusConnection* bus = g_bus_get_finish(result, nullptr);
  if (auto state = weak->lock()) {
    state->connecting = false;
    if (bus) {
      state->bus = bus;
      // The state now owns the reference; nulling it keeps the unref below from dropping it.
      bus = nullptr;
      state->send();
    } else {
      state->unreachable = true;
    }
  }
  if (bus) g_object_unref(bus);
  delete weak;
}

}  // namespace

LauncherEntry::LauncherEntry(std::string app_uri) : state_(std::make_shared<State>()) {
  state_->app_uri = std::move(app_uri);
}

LauncherEntry::~LauncherEntry() = default;

void LauncherEntry::update(std::optional<int64_t> count) {
  State& s = *state_;
  if (s.unreachable) return;
  s.count = count.value_or(0);
  // No count, zero or a negative count sends 0 and hides the badge: nullopt sends count 0, hidden;
  // 3 sends 3, visible.
  s.visible = s.count > 0;
  s.pending = true;
  if (s.bus) return s.send();
  // Updates made while connecting only overwrite the count; on_bus sends just the latest one.
  if (s.connecting) return;
  if (!session_bus_reachable()) {
    s.unreachable = true;
    return;
  }
  s.connecting = true;
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, new std::weak_ptr<State>(state_));
}

}  // namespace qp::platform::gtk
