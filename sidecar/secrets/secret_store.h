// Where the engine keeps passwords and tokens: the desktop keyring when a
// Secret Service answers, else memory for the engine's life. Never SQLite,
// never a log: no method's failure text holds a secret.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace qp::sidecar {

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // "keyring" or "memory", as `auth.status` and `ai.status` report it.
  virtual std::string_view kind() const = 0;
  // The kind when it is known without waiting, else none. Any thread.
  virtual std::optional<std::string_view> kind_if_known() const { return kind(); }
  // Keeps `secret` under `key` (such as "account:3:password"), replacing what
  // was there. Any thread; may wait on the keyring. Fails with a text that
  // names neither the secret nor its value.
  virtual Status put(const std::string& key, const std::string& secret) = 0;
  // The secret under `key`, or none. Any thread; may wait on the keyring.
  virtual Result<std::optional<std::string>> get(const std::string& key) = 0;
  // Forgets the secret under `key`; a missing one is no failure. Any thread.
  virtual Status erase(const std::string& key) = 0;
};

// Secrets held in this process only; gone when it ends. Values are wiped from
// memory when replaced or erased.
class MemorySecretStore : public SecretStore {
 public:
  ~MemorySecretStore() override;
  std::string_view kind() const override { return "memory"; }
  Status put(const std::string& key, const std::string& secret) override;
  Result<std::optional<std::string>> get(const std::string& key) override;
  Status erase(const std::string& key) override;

 private:
  std::mutex mutex_;
  std::map<std::string, std::string> secrets_;  // guarded by mutex_
};

// The desktop keyring through libsecret, in its default collection, or the
// reason it cannot be used (no session bus, no Secret Service, no default
// collection). Each keyring call is given up after `call_timeout`, so a
// keyring that never answers cannot hold a request forever.
Result<std::unique_ptr<SecretStore>> open_keyring_secret_store(std::chrono::milliseconds call_timeout);

// The keyring when it can be used, else memory; `log` gets one line saying
// which and, for memory, why. The keyring is looked for in the background;
// the first call waits for that answer.
std::shared_ptr<SecretStore> open_secret_store(std::function<void(const std::string&)> log);

}  // namespace qp::sidecar
