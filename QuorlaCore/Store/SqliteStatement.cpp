/*
 * Wraps one prepared SQLite statement whose holder finalizes it. Callers bind parameters, call
 * step() once per row or stepDone() for a write, read columns of the current row, then call
 * reset() before binding again. A failing step throws through fail(), using the owning
 * connection's message.
 */
#include "Store/SqliteStatement.hpp"

#include "Store/SqliteConnection.hpp"

namespace quorla {

void SqliteStatement::bindText(int index, const std::string& text) {
    sqlite3_bind_text(get(), index, text.c_str(), -1, SQLITE_TRANSIENT);
}

void SqliteStatement::bindInt64(int index, std::int64_t value) { sqlite3_bind_int64(get(), index, value); }

void SqliteStatement::bindDouble(int index, double value) { sqlite3_bind_double(get(), index, value); }

void SqliteStatement::bindOptionalDouble(int index, const std::optional<double>& value) {
    if (value)
        sqlite3_bind_double(get(), index, *value);
    else
        sqlite3_bind_null(get(), index);
}

bool SqliteStatement::step() {
    forgetSystemError();
    const int result = sqlite3_step(get());
    if (result == SQLITE_ROW) return true;
    if (result == SQLITE_DONE) return false;
    fail();
}

void SqliteStatement::stepDone() {
    forgetSystemError();
    if (sqlite3_step(get()) != SQLITE_DONE) fail();
}

void SqliteStatement::reset() {
    // Clearing the bindings as well means a parameter left unbound on the next run is NULL, not
    // the previous value.
    sqlite3_reset(get());
    sqlite3_clear_bindings(get());
}

std::int64_t SqliteStatement::columnInt64(int column) const { return sqlite3_column_int64(get(), column); }

int SqliteStatement::columnInt(int column) const { return sqlite3_column_int(get(), column); }

double SqliteStatement::columnDouble(int column) const { return sqlite3_column_double(get(), column); }

std::optional<double> SqliteStatement::columnOptionalDouble(int column) const {
    // Checked first because sqlite3_column_double reads NULL as 0.0, which would look like a
    // stored zero.
    if (sqlite3_column_type(get(), column) == SQLITE_NULL) return std::nullopt;
    return sqlite3_column_double(get(), column);
}

std::string SqliteStatement::columnText(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(get(), column));
    if (!text) return {};
    // The length is read after the text pointer, so it counts the UTF-8 form and keeps any
    // embedded NULs; a NULL column gives an empty string.
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(get(), column)));
}

void SqliteStatement::fail() const { throwLocalDatabaseError(sqlite3_db_handle(get())); }

} // namespace quorla
