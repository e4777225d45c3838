// The mail store: one SQLite connection to "mail.db", shared by every method
// through a lock, so SQLite sees one caller at a time.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <mutex>
#include <string>

#include "store/database.h"

namespace qp::sidecar {

class Store {
 public:
  // Opens or creates the store at `path` (WAL, every commit synced to disk,
  // foreign keys on) and migrates it to the current schema. Throws
  // DatabaseError. With `check`, SQLite's quick check runs first for at most
  // that long, and damage it finds throws a DatabaseError that is `damaged()`.
  explicit Store(const std::string& path, std::optional<std::chrono::milliseconds> check = std::nullopt);

  // True when this open created the schema (the file was new or empty).
  bool created() const { return created_; }

  // Runs fn(Database&) under the store's lock and returns what it returns.
  // Any thread. fn must not call run() again (the lock is not reentrant).
  template <class F>
  auto run(F&& fn) {
    std::lock_guard lock(mutex_);
    return fn(db_);
  }

 private:
  std::mutex mutex_;
  Database db_;  // guarded by mutex_
  bool created_ = false;
};

}  // namespace qp::sidecar
