/*
 * Wraps one SQLite connection in RAII objects and turns each SQLite failure into a DatabaseError
 * that carries the extended result code and the system errno. Database opens the file and hands
 * out Statements. A Statement prepares its SQL against the connection handle, copies bound
 * parameters, steps through rows and reads columns. Transaction brackets work with BEGIN IMMEDIATE
 * and either COMMIT or ROLLBACK, all through Database::exec. Error texts name a statement only by
 * its leading words, and store_error_text maps the primary code in the low byte to a sentence for
 * users. A Statement holds the raw handle, so it must not outlive its Database.
 */
#include "store/database.h"

#include <sqlite3.h>

#include <cerrno>

namespace qp::sidecar {
namespace {

// Names the statement by its first words only: bound values never appear.
std::string statement_head(std::string_view sql) {
  // Cuts at the first "(" or newline, so column and value lists stay out; for example "INSERT INTO
  // events (account_id, ...)" becomes "INSERT INTO events ". When neither character occurs,
  // find_first_of returns npos and substr keeps the whole text.
  auto head = sql.substr(0, sql.find_first_of("(\n"));
  // Capped at 60 characters, so a long single-line statement still gives a short label.
  if (head.size() > 60) head = head.substr(0, 60);
  return std::string(head);
}

bool no_room(int code, int system_errno) {
  // No room means one of two things. Either SQLite's primary code (the low byte of the extended
  // code) is SQLITE_FULL, or the system errno reports no space, an exceeded quota or a file past
  // the size limit.
  return (code & 0xff) == SQLITE_FULL || system_errno == ENOSPC || system_errno == EDQUOT || system_errno == EFBIG;
}

// SQLite's words for a write the disk refused are "disk I/O error"; the log
// line should say why.
DatabaseError error_of(sqlite3* db, std::string what, const char* message) {
  // Both codes describe the most recent failing call on this connection, so this must run straight
  // after that call, before anything else touches the connection.
  int code = sqlite3_extended_errcode(db);
  int system_errno = sqlite3_system_errno(db);
  what += ": ";
  what += message;
  // The note is added only when the errno, not SQLite's own code, showed the lack of room. A plain
  // SQLITE_FULL already says so in SQLite's message.
  if ((code & 0xff) != SQLITE_FULL && no_room(code, system_errno)) what += " (no room left on the disk)";
  return DatabaseError(what, code, system_errno);
}

[[noreturn]] void throw_sqlite_error(sqlite3* db, std::string_view what) {
  // Without a connection there is no error state to read, so the failure is reported as out of
  // memory.
  if (!db) throw DatabaseError(std::string(what) + ": out of memory", SQLITE_NOMEM);
  throw error_of(db, std::string(what), sqlite3_errmsg(db));
}

}  // namespace

// Shares no_room with error_of, so a full disk is recognised the same way whether SQLite or the
// system reported it.
bool DatabaseError::disk_full() const { return no_room(code_, system_errno_); }

bool DatabaseError::damaged() const {
  // Masked to the primary code, so extended variants of corruption still count.
  int primary = code_ & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::string store_error_text(const DatabaseError& error) {
  // Checked before the switch, because a full disk may arrive as SQLITE_FULL or as an I/O error
  // carrying ENOSPC, EDQUOT or EFBIG.
  if (error.disk_full()) {
    return "the disk is full, so the mail store could not save this; free some space and try again";
  }
  switch (error.code() & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return "the mail store is damaged; restart Quillpost to set it aside and start afresh";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return "the mail store is busy; try again";
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return "the mail store cannot be written to";
    case SQLITE_IOERR:
      // SQLite keeps a full disk apart only when the system said ENOSPC; a
      // file-size limit or a quota comes back as a failed write.
      switch (error.code()) {
        // These extended codes are compared whole, since they differ from other I/O errors only
        // above the low byte.
        case SQLITE_IOERR_WRITE:
        case SQLITE_IOERR_FSYNC:
        case SQLITE_IOERR_TRUNCATE:
        case SQLITE_IOERR_SHMSIZE:
          return "the mail store could not save this because writing to the disk failed; the disk may be full";
        default:
          return "the mail store could not be read or written (a disk error)";
      }
    case SQLITE_CANTOPEN:
      return "the mail store could not be opened";
    case SQLITE_NOMEM:
      return "the mail engine ran out of memory";
    case SQLITE_TOOBIG:
      return "this is too large for the mail store";
    case SQLITE_CONSTRAINT:
      return "this conflicts with what the mail store already holds";
    case SQLITE_INTERRUPT:
      return "the mail store stopped the request";
    default:
      return "the mail store failed to carry out the request";
  }
}

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
  // The length is passed, so the text needs no terminating NUL. On failure the constructor throws,
  // so the destructor never runs for this object.
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK) {
    throw_sqlite_error(db, "prepare " + statement_head(sql));
  }
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

// The moved-from object keeps db_ but loses stmt_. Finalizing a null statement does nothing, so
// only one destructor releases the statement.
Statement::Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) { other.stmt_ = nullptr; }

Statement& Statement::bind(int index, int64_t value) {
  if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) throw_sqlite_error(db_, "bind");
  return *this;
}

Statement& Statement::bind(int index, double value) {
  if (sqlite3_bind_double(stmt_, index, value) != SQLITE_OK) throw_sqlite_error(db_, "bind");
  return *this;
}

Statement& Statement::bind(int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the caller's buffer may go away
  // before the statement steps.
  if (sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK) {
    throw_sqlite_error(db_, "bind");
  }
  return *this;
}

Statement& Statement::bind_blob(int index, std::span<const uint8_t> bytes) {
  if (sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT) != SQLITE_OK) throw_sqlite_error(db_, "bind");
  return *this;
}

Statement& Statement::bind_null(int index) {
  if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) throw_sqlite_error(db_, "bind");
  return *this;
}

bool Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // The label is built before the reset. sqlite3_sql may return null, hence the empty fallback.
  // The reset leaves the statement ready to run again after the throw.
  std::string what = "step " + statement_head(sqlite3_sql(stmt_) ? sqlite3_sql(stmt_) : "");
  sqlite3_reset(stmt_);
  throw_sqlite_error(db_, what);
}

void Statement::run() {
  // Any rows are stepped past and discarded.
  while (step()) {
  }
  // Reset also clears the bindings, so a later run must bind every parameter again; any parameter
  // left unbound reads as NULL.
  reset();
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

// Column indexes are 0-based, unlike bind parameters, and mean something only after step()
// returned true.
bool Statement::is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

int64_t Statement::int64(int column) const { return sqlite3_column_int64(stmt_, column); }

double Statement::real(int column) const { return sqlite3_column_double(stmt_, column); }

std::string Statement::text(int column) const {
  const auto* p = sqlite3_column_text(stmt_, column);
  if (!p) return {};
  // The length comes from sqlite3_column_bytes, so embedded NULs survive. A NULL column gives an
  // empty string, which only optional_text tells apart from empty text.
  return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::optional<std::string> Statement::optional_text(int column) const {
  if (is_null(column)) return std::nullopt;
  return text(column);
}

std::optional<int64_t> Statement::optional_int64(int column) const {
  if (is_null(column)) return std::nullopt;
  return int64(column);
}

std::vector<uint8_t> Statement::blob(int column) const {
  const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, column));
  auto n = static_cast<size_t>(sqlite3_column_bytes(stmt_, column));
  // A zero-length blob can come back as a null pointer, so it gives an empty vector, just as NULL
  // does.
  return p ? std::vector<uint8_t>(p, p + n) : std::vector<uint8_t>{};
}

Database::Database(const std::string& path) {
  // With NOMUTEX the connection does no locking of its own, so one Database must be used by one
  // thread at a time.
  int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  if (rc != SQLITE_OK) {
    // A failed open may still return a handle, which must be closed; a null handle means the
    // connection could not be allocated.
    std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    int code = db_ ? sqlite3_extended_errcode(db_) : SQLITE_NOMEM;
    sqlite3_close(db_);
    db_ = nullptr;
    throw DatabaseError("open database: " + message, code);
  }
  // Waits up to five seconds on a locked file before a statement fails with SQLITE_BUSY.
  sqlite3_busy_timeout(db_, 5000);
  // Extended codes let store_error_text tell a failed write apart from other I/O errors.
  sqlite3_extended_result_codes(db_, 1);
}

Database::~Database() { sqlite3_close(db_); }

void Database::exec(std::string_view sql) {
  // sqlite3_exec needs a NUL-terminated string, which a string_view does not promise.
  std::string owned(sql);
  char* message = nullptr;
  if (sqlite3_exec(db_, owned.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : "unknown error";
    // The message is copied first, because sqlite3_free releases it.
    sqlite3_free(message);
    throw error_of(db_, "exec " + statement_head(sql), text.c_str());
  }
}

Statement Database::prepare(std::string_view sql) { return Statement(db_, sql); }

int64_t Database::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }

int Database::changes() const { return sqlite3_changes(db_); }

std::optional<int64_t> Database::query_int(std::string_view sql) {
  auto stmt = prepare(sql);
  // An empty result and a NULL first column both give nullopt.
  if (!stmt.step() || stmt.is_null(0)) return std::nullopt;
  return stmt.int64(0);
}

std::optional<bool> Database::quick_check(std::chrono::milliseconds budget) {
  // The deadline lives in this stack frame and the handler reads it through the user pointer. The
  // handler must therefore be removed before the function returns.
  struct Deadline {
    std::chrono::steady_clock::time_point at;
  } deadline{std::chrono::steady_clock::now() + budget};
  // Asked every few thousand steps of the virtual machine; non-zero stops it.
  sqlite3_progress_handler(
      db_, 4096, [](void* p) { return std::chrono::steady_clock::now() > static_cast<Deadline*>(p)->at ? 1 : 0; },
      &deadline);
  // The guard's destructor removes the handler on every exit, including a thrown DatabaseError, so
  // later statements are not stopped by an expired deadline.
  struct Unset {
    sqlite3* db;
    ~Unset() { sqlite3_progress_handler(db, 0, nullptr, nullptr); }
  } unset{db_};
  try {
    auto stmt = prepare("PRAGMA quick_check(1)");
    // One row "ok" when sound; otherwise the first problem found.
    if (!stmt.step()) return false;
    return stmt.text(0) == "ok";
  } catch (const DatabaseError& e) {
    // A non-zero return from the progress handler surfaces as SQLITE_INTERRUPT, so the check is
    // reported as out of time, not as a failure.
    if ((e.code() & 0xff) == SQLITE_INTERRUPT) return std::nullopt;
    throw;
  }
}

// IMMEDIATE takes the write lock at once. A busy database therefore fails here, after the busy
// timeout, rather than at the first write.
Transaction::Transaction(Database& db) : db_(db) { db_.exec("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
  // done_ is set only after COMMIT succeeds, so a COMMIT that throws still leads to a rollback
  // attempt here.
  if (!done_) {
    try {
      db_.exec("ROLLBACK");
    } catch (const DatabaseError&) {
      // A failed rollback leaves SQLite to roll back when the connection closes.
    }
  }
}

void Transaction::commit() {
  db_.exec("COMMIT");
  done_ = true;
}

}  // namespace qp::sidecar
