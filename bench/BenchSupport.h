// What the benchmarks share: a raw SQLite connection set up as the engine sets
// up its own, reading a statement's rows into the record set's row storage, and
// peak memory measured in a forked child.
#pragma once

#include "db/RowStore.h"
#include "engine/Convert.h"

#include <sqlite3.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillmere::bench {

inline void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// A raw connection to the file set up as the engine sets up its own: no mutex, the
// engine's collation registered (the columns and the key use it), the same pragmas.
inline sqlite3* openRaw(const std::string& file) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    check(rc, db, "open");
    quillmere::engine::registerSqliteExtensions(db);
    check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON; "
                           "PRAGMA temp_store=MEMORY",
                       nullptr, nullptr, nullptr),
          db, "pragmas");
    return db;
}

// Raw SQLite: step a statement and copy every value into the same compact row
// storage the record set uses, so that the difference is the engine's and the
// record set's own work.
using RawRows = quillmere::db::RowStore;

inline std::size_t rawRead(sqlite3* db, const char* sql, RawRows& out) {
    using quillmere::engine::ValueKind;
    using quillmere::engine::ValueView;
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db, "prepare");
    int cols = sqlite3_column_count(st);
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
    check(rc, db, "step");
    sqlite3_finalize(st);
    return out.size();
}

inline long statusKb(const char* key) {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
    return 0;
}

// Peak resident memory that work() adds, measured in a forked child (KiB).
template <class Work>
double peakKb(Work work) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        long before = statusKb("VmRSS:");
        work();
        long peak = statusKb("VmHWM:");
        double d = static_cast<double>(peak - before);
        if (write(fds[1], &d, sizeof d) != sizeof d) _exit(1);
        _exit(0);
    }
    close(fds[1]);
    double d = -1;
    if (read(fds[0], &d, sizeof d) != sizeof d) d = -1;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return d;
}

}  // namespace quillmere::bench
