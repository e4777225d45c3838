// The desktop keyring through libsecret. The only file of the engine that
// includes GLib: the keyring is reached through the Secret Service on the
// session bus, and libsecret's blocking calls run their own loop, so they may
// be made from any worker thread.
#include <libsecret/secret.h>

#include <condition_variable>
#include <thread>

#include "secrets/secret_store.h"

namespace qp::sidecar {
namespace {

const SecretSchema* schema() {
  static const SecretSchema s = {
      "com.ormundhale.quillpost.Secret",
      SECRET_SCHEMA_NONE,
      {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &s;
}

// A cancellable that cancels itself after a while unless the call it guards
// ended first. libsecret's prompts and an unanswered bus can wait forever.
class Deadline {
 public:
  explicit Deadline(std::chrono::milliseconds after) : cancellable_(g_cancellable_new()) {
    watchdog_ = std::thread([this, after] {
      std::unique_lock lock(mutex_);
      if (!cv_.wait_for(lock, after, [this] { return done_; })) g_cancellable_cancel(cancellable_);
    });
  }
  ~Deadline() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    cv_.notify_all();
    watchdog_.join();
    g_object_unref(cancellable_);
  }
  GCancellable* get() const { return cancellable_; }

 private:
  GCancellable* cancellable_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;  // guarded by mutex_
  std::thread watchdog_;
};

// The keyring's message, which names the failing call, never its value.
std::string take_error(GError*& error, std::string_view what) {
  std::string text(what);
  if (error) {
    text += ": ";
    text += error->message;
    g_clear_error(&error);
  }
  return text;
}

class KeyringSecretStore : public SecretStore {
 public:
  explicit KeyringSecretStore(std::chrono::milliseconds timeout) : timeout_(timeout) {}

  std::string_view kind() const override { return "keyring"; }

  Status put(const std::string& key, const std::string& secret) override {
    Deadline deadline(timeout_);
    GError* error = nullptr;
    std::string label = "Quillpost " + key;
    gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(),
                                             deadline.get(), &error, "key", key.c_str(), nullptr);
    if (!ok) return fail(take_error(error, "the desktop keyring did not keep the secret"));
    return {};
  }

  Result<std::optional<std::string>> get(const std::string& key) override {
    Deadline deadline(timeout_);
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(schema(), deadline.get(), &error, "key", key.c_str(), nullptr);
    if (error) return fail(take_error(error, "the desktop keyring did not answer"));
    if (!found) return std::optional<std::string>();
    std::optional<std::string> value(found);
    secret_password_free(found);
    return value;
  }

  Status erase(const std::string& key) override {
    Deadline deadline(timeout_);
    GError* error = nullptr;
    secret_password_clear_sync(schema(), deadline.get(), &error, "key", key.c_str(), nullptr);
    if (error) return fail(take_error(error, "the desktop keyring did not forget the secret"));
    return {};
  }

 private:
  std::chrono::milliseconds timeout_;
};

}  // namespace

Result<std::unique_ptr<SecretStore>> open_keyring_secret_store(std::chrono::milliseconds call_timeout) {
  // Only asks a bus that runs: without one, GLib would start a bus of its own.
  const char* runtime = g_getenv("XDG_RUNTIME_DIR");
  std::string user_bus = runtime ? std::string(runtime) + "/bus" : std::string();
  const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  if ((!address || !*address) && (user_bus.empty() || !g_file_test(user_bus.c_str(), G_FILE_TEST_EXISTS))) {
    return fail("no session bus");
  }
  Deadline deadline(std::min(call_timeout, std::chrono::milliseconds(10'000)));
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, deadline.get(), &error);
  if (!service) return fail(take_error(error, "no Secret Service"));
  SecretCollection* collection =
      secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, deadline.get(), &error);
  g_object_unref(service);
  if (!collection) {
    if (error) return fail(take_error(error, "the Secret Service did not answer"));
    return fail("the Secret Service has no default keyring");
  }
  g_object_unref(collection);
  return std::unique_ptr<SecretStore>(std::make_unique<KeyringSecretStore>(call_timeout));
}

}  // namespace qp::sidecar
