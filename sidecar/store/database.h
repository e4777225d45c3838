// A thin RAII layer over one SQLite connection: prepared statements with bound
// parameters only, and transactions that roll back unless committed.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace qp::sidecar {

// Thrown by Database and Statement on any SQLite failure; the text is SQLite's
// message and the failing statement's first words, never a bound value. It is
// meant for the log: the page gets `store_error_text` instead.
class DatabaseError : public std::runtime_error {
 public:
  // `code` is SQLite's extended result code (SQLITE_ERROR when unknown),
  // `system_errno` the error the system gave SQLite, 0 when none.
  explicit DatabaseError(const std::string& what, int code = 1, int system_errno = 0)
      : std::runtime_error(what), code_(code), system_errno_(system_errno) {}
  int code() const { return code_; }
  // The disk or the process's file-size limit left no room, however SQLite
  // reported it.
  bool disk_full() const;
  // The file is not a database or its structure is broken, as opposed to a
  // failure of the disk, the file system or the caller.
  bool damaged() const;

 private:
  int code_;
  int system_errno_;
};

// What failed, in words a user can read: no SQL, no file names.
std::string store_error_text(const DatabaseError& error);

class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql);
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&&) = delete;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Parameters are 1-based, as in SQLite. Text and blobs are copied.
  Statement& bind(int index, int64_t value);
  Statement& bind(int index, int value) { return bind(index, static_cast<int64_t>(value)); }
  Statement& bind(int index, bool value) { return bind(index, static_cast<int64_t>(value ? 1 : 0)); }
  Statement& bind(int index, double value);
  Statement& bind(int index, std::string_view value);
  Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
  Statement& bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
  Statement& bind_blob(int index, std::span<const uint8_t> bytes);
  Statement& bind_null(int index);
  template <class T>
  Statement& bind(int index, const std::optional<T>& value) {
    return value ? bind(index, *value) : bind_null(index);
  }

  // Binds every argument in order, starting at parameter 1.
  template <class... Args>
  Statement& bind_all(const Args&... args) {
    int i = 0;
    (bind(++i, args), ...);
    return *this;
  }

  // Advances to the next row; false when the statement is done.
  bool step();
  // Runs a statement that returns no rows, then resets it for reuse.
  void run();
  // Clears the result and the bindings, so the statement can run again.
  void reset();

  bool is_null(int column) const;
  int64_t int64(int column) const;
  double real(int column) const;
  std::string text(int column) const;
  std::optional<std::string> optional_text(int column) const;
  std::optional<int64_t> optional_int64(int column) const;
  std::vector<uint8_t> blob(int column) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

class Database {
 public:
  // Opens (creating when missing) the database file. Throws DatabaseError.
  explicit Database(const std::string& path);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Runs one or more statements without parameters (schema, pragmas).
  void exec(std::string_view sql);
  Statement prepare(std::string_view sql);
  int64_t last_insert_rowid() const;
  int changes() const;

  // The first column of the first row of a parameterless query, or nullopt.
  std::optional<int64_t> query_int(std::string_view sql);

  // SQLite's quick structural check of the whole file: true when it finds
  // nothing wrong, false when it finds damage, nullopt when it needed more
  // than `budget` (a large store on a slow disk) and was stopped. Throws
  // DatabaseError when the file cannot even be read as a database.
  std::optional<bool> quick_check(std::chrono::milliseconds budget);

 private:
  sqlite3* db_ = nullptr;
};

// Begins an immediate transaction; rolls back in the destructor unless commit()
// was called. Not reentrant.
class Transaction {
 public:
  explicit Transaction(Database& db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit();

 private:
  Database& db_;
  bool done_ = false;
};

}  // namespace qp::sidecar
