// What a Connection talks to: the embedded engine or an ODBC driver. Recordset
// drives it; forms never see it.
#pragma once

#include "db/DbError.h"
#include "db/Recordset.h"
#include "db/RowStore.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::db {

// What a backend keeps of a result column for its own use when it writes the
// column back (the ODBC backend: the driver's description, for binding).
struct BackendColumn {
    virtual ~BackendColumn() = default;
};

// A result column with what the backend needs to write it back.
struct ColumnMeta {
    FieldInfo info;
    bool nullable = true;
    std::shared_ptr<const BackendColumn> backend;   // null when the backend keeps nothing
};

// The outcome of running a statement: its first result set (if any) and what
// came with it.
struct QueryResult {
    bool hasRows = false;  // a result set came back (possibly empty)
    std::vector<ColumnMeta> columns;
    RowStore rows;
    // The cells of rows are the driver's display text (ODBC) rather than typed values.
    bool textCells = false;
    std::vector<InfoMessage> info;
};

// A value bound to a parameter of a write statement, typed as the column it is
// compared with or stored into.
struct WriteParam {
    Value value;
    const ColumnMeta* column = nullptr;
};

// How a backend writes what Recordset puts into its statements.
struct SqlDialect {
    // Quotes around a name; a one-character closing quote inside it is doubled.
    std::string openQuote = "[";
    std::string closeQuote = "]";
    // Names of letters, digits and _ (not starting with a digit) go unquoted, so
    // that servers which fold case find them.
    bool bareNames = false;
    // Parameter i (0-based) is written prefix + (i + 1), or "?" when there is no prefix.
    std::string markerPrefix = "@p";
    // The base table of a result column is the select's own text for it (quoted and
    // qualified as it was written there) and goes into statements as it is.
    bool tablesAsWritten = false;
};

class Backend {
public:
    virtual ~Backend() = default;

    // Runs sql and reads its first result set completely. A refusal throws DbError;
    // result.info holds what came before it.
    virtual void query(const std::string& sql, QueryResult& result) = 0;

    // Runs one write statement with parameters (markers from parameterMarker) and
    // returns the rows it touched itself (triggers' rows not counted). Throws DbError.
    // The values may be moved out of params.
    virtual std::int64_t write(const std::string& sql, std::vector<WriteParam>& params) = 0;

    // The writes of an update batch run in one transaction: begun, then committed,
    // or rolled back on any failure, a refused commit included. Rolling back never
    // throws.
    void beginTransaction() { transaction(TransactionStep::Begin); }
    void commit() { transaction(TransactionStep::Commit); }
    void rollback() noexcept;

    // Primary key columns of a table, in key order; empty when it has none.
    virtual std::vector<std::string> primaryKey(const std::string& table) = 0;

    // The marker for parameter i (0-based) in a statement given to write().
    std::string parameterMarker(int i) const;
    // A column name as written into a statement.
    std::string quoteIdentifier(std::string_view name) const;
    // A result column's base table as written into a statement.
    std::string quoteTable(const std::string& baseTable) const;

    // Asks the statement running on another thread to stop (the engine's interrupt,
    // SQLCancel on ODBC); it then fails with the server's cancellation error. Safe
    // from any thread; does nothing when no statement runs.
    virtual void cancel() noexcept {}

protected:
    enum class TransactionStep { Begin, Commit, Rollback };
    // Begins, commits or rolls back the transaction; throws DbError when refused.
    virtual void transaction(TransactionStep step) = 0;

    SqlDialect dialect;
};

}  // namespace quillmere::db
