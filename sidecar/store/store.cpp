#include "store/store.h"

#include "store/schema.h"

namespace qp::sidecar {

Store::Store(const std::string& path) : db_(path) {
  db_.exec("PRAGMA journal_mode = WAL");
  db_.exec("PRAGMA synchronous = NORMAL");
  db_.exec("PRAGMA foreign_keys = ON");
  db_.exec("PRAGMA temp_store = MEMORY");
  created_ = migrate(db_) == 0;
}

}  // namespace qp::sidecar
