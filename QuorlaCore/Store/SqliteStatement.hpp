#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quorla {

// One prepared statement, finalized when the holder goes, whatever path leaves the scope.
// Step failures throw DataError "Local database: " with the engine's message.
class SqliteStatement {
public:
    explicit SqliteStatement(sqlite3_stmt* statement) : statement_(statement) {}

    sqlite3_stmt* get() const { return statement_.get(); }

    // Text is bound NUL-terminated and copied by the engine; bind results are not checked.
    void bindText(int index, const std::string& text);
    void bindInt64(int index, std::int64_t value);
    void bindDouble(int index, double value);
    void bindOptionalDouble(int index, const std::optional<double>& value);

    // True for a row, false when done; any other result throws.
    bool step();
    // For statements that must finish in one step (writes); anything but done throws.
    void stepDone();
    // Ready for the next set of bindings.
    void reset();

    std::int64_t columnInt64(int column) const;
    int columnInt(int column) const;
    double columnDouble(int column) const;
    std::optional<double> columnOptionalDouble(int column) const;
    std::string columnText(int column) const;

    // "Local database: " followed by the connection's current message.
    [[noreturn]] void fail() const;

private:
    struct Finalizer {
        void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
    };
    std::unique_ptr<sqlite3_stmt, Finalizer> statement_;
};

} // namespace quorla
