#include "platform/gtk/launcher_entry.h"

#include <gio/gio.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace qp::platform::gtk {
namespace {

using namespace std::chrono_literals;

struct Update {
  std::string app_uri;
  int64_t count = -1;
  bool visible = false;
};

void on_update(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
               gpointer data) {
  auto* heard = static_cast<std::vector<Update>*>(data);
  const gchar* uri = nullptr;
  GVariant* properties = nullptr;
  g_variant_get(parameters, "(&s@a{sv})", &uri, &properties);
  Update update{uri};
  g_variant_lookup(properties, "count", "x", &update.count);
  gboolean visible = FALSE;
  g_variant_lookup(properties, "count-visible", "b", &visible);
  update.visible = visible;
  g_variant_unref(properties);
  heard->push_back(update);
}

// A session bus of the test's own, and a second connection to it that hears
// every launcher-entry update.
class PrivateBus : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v dbus-daemon >/dev/null") != 0) GTEST_SKIP() << "dbus-daemon is not installed";
    bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(bus_);
    listener_ = g_dbus_connection_new_for_address_sync(
        g_test_dbus_get_bus_address(bus_),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    ASSERT_NE(listener_, nullptr);
    subscription_ = g_dbus_connection_signal_subscribe(listener_, nullptr, "com.canonical.Unity.LauncherEntry", "Update",
                                                       nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_update, &heard_,
                                                       nullptr);
    // A round trip after the subscription: the bus has its match rule by then.
    GVariant* id = g_dbus_connection_call_sync(listener_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                               "org.freedesktop.DBus", "GetId", nullptr, nullptr,
                                               G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    ASSERT_NE(id, nullptr);
    g_variant_unref(id);
  }

  void TearDown() override {
    if (listener_) {
      g_dbus_connection_signal_unsubscribe(listener_, subscription_);
      g_dbus_connection_close_sync(listener_, nullptr, nullptr);
      g_object_unref(listener_);
    }
    if (bus_) {
      g_test_dbus_down(bus_);
      g_object_unref(bus_);
    }
  }

  // Runs the main context until `n` updates were heard (or 10 s passed).
  bool hear(size_t n) {
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (heard_.size() < n && std::chrono::steady_clock::now() < deadline) {
      if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(5ms);
    }
    return heard_.size() >= n;
  }

  GTestDBus* bus_ = nullptr;
  GDBusConnection* listener_ = nullptr;
  guint subscription_ = 0;
  std::vector<Update> heard_;
};

TEST_F(PrivateBus, TheCountReachesTheBusAndZeroHidesIt) {
  {
    LauncherEntry entry("application://quillpost.desktop");
    // Both come before the bus answers: the latest is what counts.
    entry.update(3);
    entry.update(7);
    ASSERT_TRUE(hear(1));
    EXPECT_EQ(heard_[0].app_uri, "application://quillpost.desktop");
    EXPECT_EQ(heard_[0].count, 7);
    EXPECT_TRUE(heard_[0].visible);
    entry.update(0);
    entry.update(std::nullopt);
    ASSERT_TRUE(hear(3));
    EXPECT_FALSE(heard_[1].visible);
    EXPECT_EQ(heard_[2].count, 0);
    EXPECT_FALSE(heard_[2].visible);
  }
  // The entry let go of the bus, so the private one can end.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

}  // namespace
}  // namespace qp::platform::gtk
