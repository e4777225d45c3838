#include "secrets/secret_store.h"

#include <sodium.h>

namespace qp::sidecar {
namespace {

void wipe(std::string& s) {
  if (!s.empty()) sodium_memzero(s.data(), s.size());
  s.clear();
}

}  // namespace

MemorySecretStore::~MemorySecretStore() {
  for (auto& [key, secret] : secrets_) wipe(secret);
}

Status MemorySecretStore::put(const std::string& key, const std::string& secret) {
  std::lock_guard lock(mutex_);
  auto& slot = secrets_[key];
  wipe(slot);
  slot = secret;
  return {};
}

Result<std::optional<std::string>> MemorySecretStore::get(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto it = secrets_.find(key);
  if (it == secrets_.end()) return std::optional<std::string>();
  return std::optional<std::string>(it->second);
}

Status MemorySecretStore::erase(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto it = secrets_.find(key);
  if (it != secrets_.end()) {
    wipe(it->second);
    secrets_.erase(it);
  }
  return {};
}

std::shared_ptr<SecretStore> open_secret_store(const std::function<void(const std::string&)>& log) {
  auto keyring = open_keyring_secret_store(std::chrono::seconds(60));
  if (keyring) {
    log("passwords and tokens go to the desktop keyring");
    return std::shared_ptr<SecretStore>(std::move(*keyring));
  }
  log("no desktop keyring (" + keyring.error() + "): passwords and tokens are kept in memory until quillpost-sidecar ends");
  return std::make_shared<MemorySecretStore>();
}

}  // namespace qp::sidecar
