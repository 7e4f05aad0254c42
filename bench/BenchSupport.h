// What the benchmarks share: one data directory for the embedded databases of
// the whole run, a raw SQLite connection set up as the engine sets up its own,
// reading a statement's rows into the record set's row storage, and the peak
// memory a piece of work adds.
#pragma once

#include "db/Connection.h"
#include "db/RowStore.h"
#include "engine/Convert.h"
#include "engine/Session.h"
#include "tests/support/Fixture.h"

#include <sqlite3.h>

#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillmere::bench {

// A raw SQLite return code other than a success ends the benchmark's set-up or
// run: a figure from a failing raw side would be meaningless.
inline void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
}

// The folder of every embedded database the benchmarks make, one for the whole
// run: QUILLMERE_DATA_DIR points at it from the first use to the end, so that
// every connection of any benchmark finds its database there. Removed at exit.
inline const std::string& dataDirectory() {
    struct Folder {
        std::string path;
        Folder() {
            char tmpl[] = "/tmp/quillmere-bench-XXXXXX";
            if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
            path = tmpl;
            setenv("QUILLMERE_DATA_DIR", path.c_str(), 1);
        }
        ~Folder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static Folder folder;
    return folder.path;
}

inline std::string connectionString(const std::string& database) {
    return testsupport::embeddedConnectionString(database);
}

// Opens a client-side connection on a database of the data directory.
inline void openEmbedded(db::Connection& cnn, const std::string& database) {
    dataDirectory();
    cnn.setConnectionString(connectionString(database));
    cnn.setCursorLocation(db::CursorLocation::Client);
    cnn.open();
}

// CREATE DATABASE through the engine; returns the database's SQLite file.
inline std::string createDatabase(const std::string& database) {
    {
        db::Connection admin;
        openEmbedded(admin, "");
        admin.execute("CREATE DATABASE " + database);
    }
    const std::filesystem::path file = std::filesystem::path(dataDirectory()) / (database + ".db");
    if (!std::filesystem::exists(file)) throw std::runtime_error("no file for database " + database);
    return file.string();
}

// A raw connection to the file opened as the engine opens its own: the same
// flags (no mutex), busy timeout and extended codes, the engine's collation and
// conversion functions registered (the columns and keys use them), the same pragmas.
inline sqlite3* openRaw(const std::string& file) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        throw std::runtime_error("open " + file + ": " + text);
    }
    check(sqlite3_busy_timeout(db, engine::SessionOptions{}.busyTimeoutMs), db, "busy timeout");
    check(sqlite3_extended_result_codes(db, 1), db, "extended result codes");
    engine::registerSqliteExtensions(db);
    for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", "PRAGMA foreign_keys=ON",
                               "PRAGMA temp_store=MEMORY"})
        check(sqlite3_exec(db, pragma, nullptr, nullptr, nullptr), db, pragma);
    return db;
}

inline void rawExec(sqlite3* db, const std::string& sql) {
    check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db, sql.c_str());
}

// The first column of the first row of a statement, as an integer.
inline std::int64_t rawScalar(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), db, sql.c_str());
    const int rc = sqlite3_step(st);
    const std::int64_t v = rc == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW) check(rc == SQLITE_DONE ? SQLITE_ERROR : rc, db, sql.c_str());
    return v;
}

// Raw SQLite: step a statement and copy every value into the same compact row
// storage the record set uses, so that the difference is the engine's and the
// record set's own work.
using RawRows = db::RowStore;

inline std::size_t rawRead(sqlite3* db, const char* sql, RawRows& out) {
    using engine::ValueKind;
    using engine::ValueView;
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db, "prepare");
    const int cols = sqlite3_column_count(st);
    out.setColumns(cols);
    std::vector<ValueView> cells(cols);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int c = 0; c < cols; ++c) {
            ValueView& v = cells[c];
            v = ValueView{};
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER: v.kind = ValueKind::Integer; v.integer = sqlite3_column_int64(st, c); break;
            case SQLITE_FLOAT: v.kind = ValueKind::Real; v.real = sqlite3_column_double(st, c); break;
            case SQLITE_NULL: break;
            case SQLITE_BLOB:
                v.kind = ValueKind::Blob;
                v.bytes = {static_cast<const char*>(sqlite3_column_blob(st, c)),
                           static_cast<std::size_t>(sqlite3_column_bytes(st, c))};
                break;
            default:
                v.kind = ValueKind::Text;
                v.bytes = {reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                           static_cast<std::size_t>(sqlite3_column_bytes(st, c))};
            }
        }
        out.append(cells);
    }
    const int finalized = sqlite3_finalize(st);
    check(rc, db, "step");
    check(finalized, db, "finalize");
    return out.size();
}
inline std::size_t rawRead(sqlite3* db, const std::string& sql, RawRows& out) { return rawRead(db, sql.c_str(), out); }

inline long statusKb(const char* key) {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
    return 0;
}

// Peak resident memory that work() adds (KiB), measured in this process, so
// that work may use threads and the window system: the memory freed by earlier
// runs goes back to the system first (malloc_trim), so none of it hides what
// work takes, and the high-water mark is reset (/proc/self/clear_refs) just
// before. -1 when the mark cannot be reset.
template <class Work>
double peakKb(Work work) {
    malloc_trim(0);
    std::FILE* reset = std::fopen("/proc/self/clear_refs", "w");
    if (!reset) return -1;
    const bool written = std::fputs("5", reset) >= 0;
    if (std::fclose(reset) != 0 || !written) return -1;
    const long before = statusKb("VmRSS:");
    work();
    return static_cast<double>(statusKb("VmHWM:") - before);
}

}  // namespace quillmere::bench
