#pragma once
// A thin layer over the SQLite C interface for the journal: a connection and a prepared
// statement that release what they hold, and values that reach SQL only as bound
// parameters, never as text pasted into a statement.

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace jetdesk {

struct SqliteCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
// An open connection; closed when it goes.
using SqliteDb = std::unique_ptr<sqlite3, SqliteCloser>;

// A prepared statement. Every use binds all its parameters and then either runs it to its
// end (Run) or reads its rows (ForEachRow); both leave it reset, so it never holds a read
// snapshot open between uses.
class SqliteStatement {
 public:
  SqliteStatement() = default;
  // Prepares `sql` on `db`; Prepared() is false when the text does not compile.
  SqliteStatement(sqlite3* db, std::string_view sql);
  ~SqliteStatement();
  SqliteStatement(SqliteStatement&& other) noexcept;
  SqliteStatement& operator=(SqliteStatement&& other) noexcept;
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  bool Prepared() const { return statement_ != nullptr; }
  // SQLite's words for why the text did not compile; empty when it did.
  const std::string& PrepareError() const { return prepareError_; }

  // Parameters by position, from 1. A failed bind makes the next Run or ForEachRow fail.
  SqliteStatement& Bind(int index, int64_t value);
  SqliteStatement& Bind(int index, double value);
  SqliteStatement& Bind(int index, std::string_view text);
  SqliteStatement& BindNull(int index);

  // Steps to the end, ignoring rows. Returns SQLITE_DONE, or the error code.
  int Run();
  // Calls `row` for each result row. Returns SQLITE_DONE after the last, or the error code.
  int ForEachRow(const std::function<void(const SqliteStatement&)>& row);

  // Columns of the current row, from 0.
  int64_t Int(int column) const;
  double Real(int column) const;
  std::string Text(int column) const;
  bool IsNull(int column) const;

 private:
  void Bound(int code);
  int Finish(int code);

  sqlite3_stmt* statement_ = nullptr;
  int bindError_ = SQLITE_OK;  // first failed bind since the last use
  std::string prepareError_;   // see PrepareError
};

// Runs SQL text written into the program (no values from outside). Returns SQLITE_OK or
// the error code.
int ExecuteFixed(sqlite3* db, const char* sql);
// The error text of the connection's last failure.
std::string LastErrorOf(sqlite3* db);
// True for the codes that mean the file is not a whole database.
bool IsDamage(int code);

}  // namespace jetdesk
