#include "engine/types/SqliteValue.h"

#include <sqlite3.h>

namespace quillmere::engine::types {

namespace {

std::string_view bytesOf(const void* p, int n) {
    return p ? std::string_view(static_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string_view();
}

}  // namespace

ValueView viewOf(sqlite3_value* v) {
    ValueView r;
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        r.kind = ValueKind::Integer;
        r.integer = sqlite3_value_int64(v);
        break;
    case SQLITE_FLOAT:
        r.kind = ValueKind::Real;
        r.real = sqlite3_value_double(v);
        break;
    case SQLITE_TEXT:
        r.kind = ValueKind::Text;
        r.bytes = bytesOf(sqlite3_value_text(v), sqlite3_value_bytes(v));
        break;
    case SQLITE_BLOB:
        r.kind = ValueKind::Blob;
        r.bytes = bytesOf(sqlite3_value_blob(v), sqlite3_value_bytes(v));
        break;
    default: break;
    }
    return r;
}

ValueView columnView(sqlite3_stmt* st, int i) {
    ValueView r;
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
        r.kind = ValueKind::Integer;
        r.integer = sqlite3_column_int64(st, i);
        break;
    case SQLITE_FLOAT:
        r.kind = ValueKind::Real;
        r.real = sqlite3_column_double(st, i);
        break;
    case SQLITE_TEXT:
        r.kind = ValueKind::Text;
        r.bytes = bytesOf(sqlite3_column_text(st, i), sqlite3_column_bytes(st, i));
        break;
    case SQLITE_BLOB:
        r.kind = ValueKind::Blob;
        r.bytes = bytesOf(sqlite3_column_blob(st, i), sqlite3_column_bytes(st, i));
        break;
    default: break;
    }
    return r;
}

void resultValue(sqlite3_context* ctx, const ValueView& v) {
    switch (v.kind) {
    case ValueKind::Null: sqlite3_result_null(ctx); break;
    case ValueKind::Integer: sqlite3_result_int64(ctx, v.integer); break;
    case ValueKind::Real: sqlite3_result_double(ctx, v.real); break;
    case ValueKind::Text:
        sqlite3_result_text(ctx, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_TRANSIENT);
        break;
    case ValueKind::Blob:
        // a zero-length blob stays a blob (a null pointer would make it NULL)
        sqlite3_result_blob(ctx, v.bytes.empty() ? "" : v.bytes.data(), static_cast<int>(v.bytes.size()),
                            SQLITE_TRANSIENT);
        break;
    }
}

int bindValue(sqlite3_stmt* st, int index, const ValueView& v, bool copy) {
    auto lifetime = copy ? SQLITE_TRANSIENT : SQLITE_STATIC;
    switch (v.kind) {
    case ValueKind::Null: return sqlite3_bind_null(st, index);
    case ValueKind::Integer: return sqlite3_bind_int64(st, index, v.integer);
    case ValueKind::Real: return sqlite3_bind_double(st, index, v.real);
    case ValueKind::Text:
        return sqlite3_bind_text(st, index, v.bytes.empty() ? "" : v.bytes.data(), static_cast<int>(v.bytes.size()),
                                 lifetime);
    case ValueKind::Blob:
        return sqlite3_bind_blob(st, index, v.bytes.empty() ? "" : v.bytes.data(), static_cast<int>(v.bytes.size()),
                                 lifetime);
    }
    return SQLITE_OK;
}

}  // namespace quillmere::engine::types
