// The one conversion between the engine's values (engine/Value.h) and SQLite's:
// reading a sqlite3_value or a statement's column, and handing a value to SQLite
// as a function result or a bound parameter.
#pragma once

#include "engine/Value.h"

struct sqlite3_value;
struct sqlite3_stmt;
struct sqlite3_context;

namespace quillmere::engine::types {

// Views point into SQLite's memory: valid until the value or the statement moves on.
ValueView viewOf(sqlite3_value* v);
ValueView columnView(sqlite3_stmt* st, int column);

inline Value valueOf(sqlite3_value* v) { return Value::from(viewOf(v)); }
inline Value columnValue(sqlite3_stmt* st, int column) { return Value::from(columnView(st, column)); }

// sqlite3_result_* of the value (text and blobs copied)
void resultValue(sqlite3_context* ctx, const ValueView& v);
inline void resultValue(sqlite3_context* ctx, const Value& v) { resultValue(ctx, v.view()); }

// sqlite3_bind_* of the value; copy false: text and blobs are bound in place, the
// caller keeps them unchanged until the statement is reset or bound again.
int bindValue(sqlite3_stmt* st, int index, const ValueView& v, bool copy = true);
inline int bindValue(sqlite3_stmt* st, int index, const Value& v, bool copy = true) {
    return bindValue(st, index, v.view(), copy);
}

}  // namespace quillmere::engine::types
