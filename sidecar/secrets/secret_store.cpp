/*
 * Implements the in-memory secret store and the deferred store. open_secret_store starts opening
 * the keyring on a background thread and falls back to memory if that fails. The deferred wrapper
 * forwards every call once the open finishes, so callers block only on first use. The memory store
 * guards its map with one mutex and zeroes each value before dropping it.
 */
#include "secrets/secret_store.h"

#include <sodium.h>

#include <future>

namespace qp::sidecar {
namespace {

// Bytes are zeroed before clear, so the released buffer no longer holds the secret.
void wipe(std::string& s) {
  if (!s.empty()) sodium_memzero(s.data(), s.size());
  s.clear();
}

}  // namespace

// There is no lock here, since no other call can run during destruction.
MemorySecretStore::~MemorySecretStore() {
  for (auto& [key, secret] : secrets_) wipe(secret);
}

Status MemorySecretStore::put(const std::string& key, const std::string& secret) {
  std::lock_guard lock(mutex_);
  // operator[] creates an empty slot for a new key. For an existing key, the old value is zeroed
  // before it is replaced.
  auto& slot = secrets_[key];
  wipe(slot);
  slot = secret;
  return {};
}

Result<std::optional<std::string>> MemorySecretStore::get(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto it = secrets_.find(key);
  if (it == secrets_.end()) return std::optional<std::string>();
  // Returns a copy, so the caller's string is independent of later puts and erases.
  return std::optional<std::string>(it->second);
}

Status MemorySecretStore::erase(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto it = secrets_.find(key);
  if (it != secrets_.end()) {
    wipe(it->second);
    secrets_.erase(it);
  }
  // Erasing a key that is not there still succeeds.
  return {};
}

namespace {

// Asking the session bus for a keyring may start one and take a moment: that
// happens beside the engine's start, and the first use waits for its answer.
class DeferredSecretStore : public SecretStore {
 public:
  // std::async starts the opening at once on its own thread. share() lets the const methods call
  // get() as often as needed.
  explicit DeferredSecretStore(std::function<std::shared_ptr<SecretStore>()> open)
      : store_(std::async(std::launch::async, std::move(open)).share()) {}

  // Blocks until the opening has finished.
  std::string_view kind() const override { return store_.get()->kind(); }
  std::optional<std::string_view> kind_if_known() const override {
    // A zero-length wait only polls, so this returns nullopt while the opening is still running
    // instead of blocking.
    if (store_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return std::nullopt;
    return kind();
  }
  // Every call waits on the same future, so the first use waits for the opening and later calls
  // get the result at once.
  Status put(const std::string& key, const std::string& secret) override { return store_.get()->put(key, secret); }
  Result<std::optional<std::string>> get(const std::string& key) override { return store_.get()->get(key); }
  Status erase(const std::string& key) override { return store_.get()->erase(key); }

 private:
  // Destroying the last future from std::async waits for the opening thread to end.
  std::shared_future<std::shared_ptr<SecretStore>> store_;
};

}  // namespace

std::shared_ptr<SecretStore> open_secret_store(std::function<void(const std::string&)> log) {
  // The log callback runs on the opening thread, not the caller's.
  return std::make_shared<DeferredSecretStore>([log = std::move(log)]() -> std::shared_ptr<SecretStore> {
    // Each keyring call may take up to 60 s, which leaves room for prompts. The initial probe is
    // capped at 10 s.
    auto keyring = open_keyring_secret_store(std::chrono::seconds(60));
    if (keyring) {
      log("passwords and tokens go to the desktop keyring");
      return std::shared_ptr<SecretStore>(std::move(*keyring));
    }
    log("no desktop keyring (" + keyring.error() +
        "): passwords and tokens are kept in memory until quillpost-sidecar ends");
    // Secrets in this fallback are lost when the process exits.
    return std::make_shared<MemorySecretStore>();
  });
}

}  // namespace qp::sidecar
