#include "engine/types/ApplyRows.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace quillmere::engine::types {

namespace {

// Packed form: a row is its values one after another, each a tag byte (the SQLite
// storage class) and its bytes: 8 for an integer or real, a 64-bit length and the
// bytes for text and blobs. The first 4 bytes give the number of columns.
struct Packer {
    std::string bytes;
    bool started = false;
};

template <class T>
void put(std::string& out, T v) {
    char raw[sizeof(T)];
    std::memcpy(raw, &v, sizeof(T));
    out.append(raw, sizeof(T));
}

// One value: its storage class and its bytes.
void packValue(std::string& out, sqlite3_value* v) {
    int type = sqlite3_value_type(v);
    out.push_back(static_cast<char>(type));
    switch (type) {
    case SQLITE_INTEGER: put<std::int64_t>(out, sqlite3_value_int64(v)); break;
    case SQLITE_FLOAT: put<double>(out, sqlite3_value_double(v)); break;
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        const void* p = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(v)) : sqlite3_value_blob(v);
        auto n = static_cast<std::uint64_t>(sqlite3_value_bytes(v));
        put<std::uint64_t>(out, n);
        if (n) out.append(static_cast<const char*>(p), n);
        break;
    }
    default: break;
    }
}

void packStep(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    auto** slot = static_cast<Packer**>(sqlite3_aggregate_context(ctx, sizeof(Packer*)));
    if (!slot) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    if (!*slot) {
        *slot = new (std::nothrow) Packer;
        if (!*slot) {
            sqlite3_result_error_nomem(ctx);
            return;
        }
        put<std::uint32_t>((*slot)->bytes, static_cast<std::uint32_t>(argc));
    }
    std::string& out = (*slot)->bytes;
    try {
        for (int i = 0; i < argc; ++i) packValue(out, argv[i]);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(ctx);
    }
}

void packFinal(sqlite3_context* ctx) {
    auto** slot = static_cast<Packer**>(sqlite3_aggregate_context(ctx, 0));
    if (!slot || !*slot) {
        sqlite3_result_blob(ctx, "", 0, SQLITE_STATIC);  // no rows
        return;
    }
    std::string& b = (*slot)->bytes;
    sqlite3_result_blob64(ctx, b.data(), b.size(), SQLITE_TRANSIENT);
    delete *slot;
    *slot = nullptr;
}

struct Cell {
    int type = SQLITE_NULL;
    std::size_t at = 0, size = 0;
};

struct RowsCursor {
    sqlite3_vtab_cursor base{};
    std::string data;
    std::size_t next = 0;   // where the row after the current one begins
    std::uint32_t width = 0;
    std::vector<Cell> row;
    sqlite3_int64 rowid = 0;
    bool eof = true;
};

template <class T>
bool take(const std::string& d, std::size_t& at, T& v) {
    if (d.size() - at < sizeof(T)) return false;
    std::memcpy(&v, d.data() + at, sizeof(T));
    at += sizeof(T);
    return true;
}

// Reads the row at c.next; eof when none is left.
void readRow(RowsCursor& c) {
    if (c.width == 0 || c.next >= c.data.size()) {
        c.eof = true;
        return;
    }
    std::size_t at = c.next;
    c.row.assign(c.width, Cell{});
    for (std::uint32_t i = 0; i < c.width; ++i) {
        if (at >= c.data.size()) {
            c.eof = true;
            return;
        }
        Cell& cell = c.row[i];
        cell.type = static_cast<unsigned char>(c.data[at++]);
        cell.at = at;
        if (cell.type == SQLITE_INTEGER || cell.type == SQLITE_FLOAT) {
            cell.size = 8;
        } else if (cell.type == SQLITE_TEXT || cell.type == SQLITE_BLOB) {
            std::uint64_t n = 0;
            if (!take(c.data, at, n) || c.data.size() - at < n) {
                c.eof = true;
                return;
            }
            cell.at = at;
            cell.size = static_cast<std::size_t>(n);
        } else {
            cell.size = 0;
        }
        at += cell.size;
    }
    c.next = at;
    c.eof = false;
}

int rowsConnect(sqlite3* db, void*, int, const char* const*, sqlite3_vtab** out, char**) {
    std::string schema = "CREATE TABLE x(";
    for (int i = 0; i < kApplyColumns; ++i) schema += "c" + std::to_string(i) + ", ";
    schema += "packed HIDDEN)";
    int rc = sqlite3_declare_vtab(db, schema.c_str());
    if (rc != SQLITE_OK) return rc;
    auto* v = static_cast<sqlite3_vtab*>(sqlite3_malloc(sizeof(sqlite3_vtab)));
    if (!v) return SQLITE_NOMEM;
    std::memset(v, 0, sizeof(*v));
    *out = v;
    return SQLITE_OK;
}

int rowsDisconnect(sqlite3_vtab* v) {
    sqlite3_free(v);
    return SQLITE_OK;
}

// The packed rows must be given (they are the function's argument).
int rowsBestIndex(sqlite3_vtab*, sqlite3_index_info* info) {
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        if (c.iColumn != kApplyColumns || c.op != SQLITE_INDEX_CONSTRAINT_EQ) continue;
        if (!c.usable) return SQLITE_CONSTRAINT;
        info->aConstraintUsage[i].argvIndex = 1;
        info->aConstraintUsage[i].omit = 1;
        info->estimatedCost = 10;
        info->estimatedRows = 10;
        return SQLITE_OK;
    }
    return SQLITE_CONSTRAINT;
}

int rowsOpen(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
    auto* c = new (std::nothrow) RowsCursor;
    if (!c) return SQLITE_NOMEM;
    *out = &c->base;
    return SQLITE_OK;
}

int rowsClose(sqlite3_vtab_cursor* cur) {
    delete reinterpret_cast<RowsCursor*>(cur);
    return SQLITE_OK;
}

int rowsFilter(sqlite3_vtab_cursor* cur, int, const char*, int argc, sqlite3_value** argv) {
    auto& c = *reinterpret_cast<RowsCursor*>(cur);
    c.data.clear();
    c.width = 0;
    c.next = 0;
    c.rowid = 0;
    if (argc >= 1 && sqlite3_value_type(argv[0]) == SQLITE_BLOB) {
        const void* p = sqlite3_value_blob(argv[0]);
        int n = sqlite3_value_bytes(argv[0]);
        try {
            if (p && n > 0) c.data.assign(static_cast<const char*>(p), static_cast<std::size_t>(n));
        } catch (const std::bad_alloc&) {
            return SQLITE_NOMEM;
        }
        std::size_t at = 0;
        if (take(c.data, at, c.width)) c.next = at;
    }
    readRow(c);
    return SQLITE_OK;
}

int rowsNext(sqlite3_vtab_cursor* cur) {
    auto& c = *reinterpret_cast<RowsCursor*>(cur);
    ++c.rowid;
    readRow(c);
    return SQLITE_OK;
}

int rowsEof(sqlite3_vtab_cursor* cur) { return reinterpret_cast<RowsCursor*>(cur)->eof ? 1 : 0; }

int rowsColumn(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int i) {
    auto& c = *reinterpret_cast<RowsCursor*>(cur);
    if (i < 0 || static_cast<std::size_t>(i) >= c.row.size()) {
        sqlite3_result_null(ctx);
        return SQLITE_OK;
    }
    const Cell& cell = c.row[static_cast<std::size_t>(i)];
    const char* p = c.data.data() + cell.at;
    switch (cell.type) {
    case SQLITE_INTEGER: {
        std::int64_t v;
        std::memcpy(&v, p, 8);
        sqlite3_result_int64(ctx, v);
        break;
    }
    case SQLITE_FLOAT: {
        double v;
        std::memcpy(&v, p, 8);
        sqlite3_result_double(ctx, v);
        break;
    }
    case SQLITE_TEXT: sqlite3_result_text64(ctx, p, cell.size, SQLITE_TRANSIENT, SQLITE_UTF8); break;
    case SQLITE_BLOB: sqlite3_result_blob64(ctx, p, cell.size, SQLITE_TRANSIENT); break;
    default: sqlite3_result_null(ctx); break;
    }
    return SQLITE_OK;
}

int rowsRowid(sqlite3_vtab_cursor* cur, sqlite3_int64* rowid) {
    *rowid = reinterpret_cast<RowsCursor*>(cur)->rowid;
    return SQLITE_OK;
}

sqlite3_module rowsModule() {
    sqlite3_module m{};
    m.iVersion = 0;
    m.xCreate = nullptr;  // eponymous only: used as qm_apply_rows(...)
    m.xConnect = rowsConnect;
    m.xBestIndex = rowsBestIndex;
    m.xDisconnect = rowsDisconnect;
    m.xDestroy = rowsDisconnect;
    m.xOpen = rowsOpen;
    m.xClose = rowsClose;
    m.xFilter = rowsFilter;
    m.xNext = rowsNext;
    m.xEof = rowsEof;
    m.xColumn = rowsColumn;
    m.xRowid = rowsRowid;
    return m;
}

}  // namespace

int packRows(sqlite3_stmt* st, std::string& out) {
    const int width = sqlite3_column_count(st);
    out.clear();
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (out.empty()) put<std::uint32_t>(out, static_cast<std::uint32_t>(width));
        for (int i = 0; i < width; ++i) packValue(out, sqlite3_column_value(st, i));
    }
    return rc;
}

void registerApplyRows(sqlite3* db) {
    static const sqlite3_module module = rowsModule();
    sqlite3_create_function_v2(db, "qm_apply_pack", -1, SQLITE_UTF8, nullptr, nullptr, packStep, packFinal, nullptr);
    sqlite3_create_module_v2(db, "qm_apply_rows", &module, nullptr, nullptr);
}

}  // namespace quillmere::engine::types
