/*
 * Implements the statement wrapper. Statements are prepared with the persistent flag, and the bind
 * calls remember the first failure. Run and ForEachRow step the statement and then reset it
 * through Finish, with bindError_ cleared, so each use starts fresh. Free helpers run fixed SQL,
 * read a connection's error text and tell damage codes from other failures.
 */
#include "journal/Sqlite.h"

#include <utility>

namespace jetdesk {

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) {
  if (sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                         &statement_, nullptr) != SQLITE_OK) {
    // SQLite leaves the handle null on a failed prepare, and finalizing null does nothing, so the
    // statement is left unprepared with the reason kept.
    sqlite3_finalize(statement_);
    statement_ = nullptr;
    prepareError_ = LastErrorOf(db);
  }
}

SqliteStatement::~SqliteStatement() {
  sqlite3_finalize(statement_);
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : statement_(std::exchange(other.statement_, nullptr)),
      bindError_(other.bindError_),
      prepareError_(std::move(other.prepareError_)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(statement_);
    statement_ = std::exchange(other.statement_, nullptr);
    bindError_ = other.bindError_;
    prepareError_ = std::move(other.prepareError_);
  }
  return *this;
}

void SqliteStatement::Bound(int code) {
  // Only the first failure is kept; later binds, failing or not, do not overwrite it until Finish
  // clears it.
  if (code != SQLITE_OK && bindError_ == SQLITE_OK) bindError_ = code;
}

SqliteStatement& SqliteStatement::Bind(int index, int64_t value) {
  Bound(sqlite3_bind_int64(statement_, index, value));
  return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, double value) {
  Bound(sqlite3_bind_double(statement_, index, value));
  return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the view only has to live until this call
  // returns.
  Bound(sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT,
                            SQLITE_UTF8));
  return *this;
}

SqliteStatement& SqliteStatement::BindNull(int index) {
  Bound(sqlite3_bind_null(statement_, index));
  return *this;
}

int SqliteStatement::Finish(int code) {
  // The reset ends the read and releases its snapshot; bound values stay as set, and only the
  // recorded bind failure is cleared.
  sqlite3_reset(statement_);
  bindError_ = SQLITE_OK;
  return code;
}

int SqliteStatement::Run() {
  return ForEachRow([](const SqliteStatement&) {});
}

int SqliteStatement::ForEachRow(const std::function<void(const SqliteStatement&)>& row) {
  if (statement_ == nullptr) return SQLITE_MISUSE;
  // After a failed bind the statement is never stepped; the bind's code comes back after the
  // reset.
  if (bindError_ != SQLITE_OK) return Finish(bindError_);
  int code = SQLITE_ROW;
  while ((code = sqlite3_step(statement_)) == SQLITE_ROW) row(*this);
  // After the loop, code is SQLITE_DONE when the rows ran out, or the code of the step that
  // failed.
  return Finish(code);
}

int64_t SqliteStatement::Int(int column) const {
  return sqlite3_column_int64(statement_, column);
}

double SqliteStatement::Real(int column) const {
  return sqlite3_column_double(statement_, column);
}

std::string SqliteStatement::Text(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  // A NULL column gives an empty string; the length comes from column_bytes, so zero bytes inside
  // the text are kept.
  return text != nullptr
             ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement_, column)))
             : std::string();
}

bool SqliteStatement::IsNull(int column) const {
  return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

int ExecuteFixed(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

std::string LastErrorOf(sqlite3* db) {
  // SQLite leaves the connection null only when it could not allocate one, so that case is named
  // here.
  return db != nullptr ? sqlite3_errmsg(db) : "out of memory";
}

bool IsDamage(int code) {
  // The low byte is the primary code, so extended codes such as SQLITE_CORRUPT_VTAB mask down to
  // SQLITE_CORRUPT.
  const int primary = code & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

}  // namespace jetdesk
