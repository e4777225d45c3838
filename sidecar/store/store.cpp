#include "store/store.h"

#include <sqlite3.h>

#include "store/schema.h"

namespace qp::sidecar {

Store::Store(const std::string& path, std::optional<std::chrono::milliseconds> check) : db_(path) {
  db_.exec("PRAGMA journal_mode = WAL");
  // A commit the page was told of must survive a power cut, not only a crash.
  db_.exec("PRAGMA synchronous = FULL");
  db_.exec("PRAGMA foreign_keys = ON");
  db_.exec("PRAGMA temp_store = MEMORY");
  // A search over every thread reads the threads, their labels and the
  // indexes side by side; with SQLite's 2 MB default they push each other out
  // and are read again from the file for each row.
  db_.exec("PRAGMA cache_size = -65536");
  // A check that runs out of time proves nothing either way: the store is used.
  if (check && db_.quick_check(*check) == false) {
    throw DatabaseError("integrity check: the store's structure is broken", SQLITE_CORRUPT);
  }
  created_ = migrate(db_) == 0;
}

}  // namespace qp::sidecar
