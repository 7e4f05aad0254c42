// SQLite's own wording, which a user of SQL Server never sees: the suites check
// every message the engine sends against this one list.
#pragma once

#include <string_view>

namespace qmtest {

// The first of SQLite's words (or the engine's internal names) that the message
// text carries and the typed batch does not (a user's own words may come back in
// a message, e.g. an object name or a RAISERROR text); empty when there is none.
inline std::string_view sqliteWordIn(std::string_view text, std::string_view typed = {}) {
    static constexpr std::string_view kSqliteTexts[] = {
        "SQL logic error", "no such table", "no such column", "no such function", "no such savepoint",
        "no such collation", "syntax error", "unrecognized token", "database is locked", "misuse of",
        "too many", "parser stack", "string or blob", "out of memory", "constraint failed", "cannot ",
        "malformed", "Expression tree", "sqlite", "SQLITE", "near \"", "ambiguous column", "wrong number of",
        "datatype mismatch", "incomplete input", "unsupported", "not authorized", "disk I/O",
        "interrupted", "already exists", "has no column", "circular reference", "not an error",
        "integer overflow", "tsql_", "qm_",
    };
    for (std::string_view t : kSqliteTexts)
        if (text.find(t) != std::string_view::npos && typed.find(t) == std::string_view::npos) return t;
    return {};
}

}  // namespace qmtest
