// A loadable SQLite extension with the engine's collation and functions, so that
// SQLite's own tools can check and read Quillmere's database files:
//     sqlite3 Quillmere.db '.load build/tools/libquillmere_sqlite' 'PRAGMA integrity_check'
// The functions call SQLite directly: the extension is for a shell that uses the
// system's shared libsqlite3 (as Debian's sqlite3 does), the library the engine links.
#include "engine/Convert.h"
#include "engine/exec/SqlFunctions.h"

#include <sqlite3.h>

namespace {

void freeState(void* p) { delete static_cast<quillmere::engine::exec::FunctionState*>(p); }

}  // namespace

extern "C" __attribute__((visibility("default"))) int sqlite3_quillmeresqlite_init(sqlite3* db, char** error,
                                                                                 const void* /*api*/) {
    quillmere::engine::registerSqliteExtensions(db);
    auto* state = new quillmere::engine::exec::FunctionState;
    state->db = db;
    quillmere::engine::exec::registerEngineFunctions(db, state);
    // the state lives as long as the connection: a function with a destructor owns it
    sqlite3_create_function_v2(db, "qm_extension_state", 0, SQLITE_UTF8, state, nullptr, nullptr, nullptr, freeState);
    (void)error;
    return SQLITE_OK;
}

extern "C" __attribute__((visibility("default"))) int sqlite3_extension_init(sqlite3* db, char** error,
                                                                           const void* api) {
    return sqlite3_quillmeresqlite_init(db, error, api);
}
