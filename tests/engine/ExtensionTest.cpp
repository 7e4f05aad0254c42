// SQLite's own tools on Quillmere's files: with the loadable extension, the
// collation and functions the schema uses are there, so checks and reads work.
#include "Harness.h"

#include <sqlite3.h>

namespace qmtest {
namespace {

class Extension : public EngineTest {};

std::string firstText(sqlite3* db, const char* sql, int* rc) {
    sqlite3_stmt* st = nullptr;
    *rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    std::string out;
    if (*rc == SQLITE_OK) {
        *rc = sqlite3_step(st);
        if (*rc == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(st, 0);
            out = t ? reinterpret_cast<const char*>(t) : "NULL";
        }
    }
    if (*rc != SQLITE_ROW && *rc != SQLITE_DONE) out = sqlite3_errmsg(db);
    sqlite3_finalize(st);
    return out;
}

TEST_F(Extension, IntegrityCheckAndReadsWithSqlitesOwnTools) {
    script(schoolSchema());
    ok("create table n (name varchar(20) primary key, v numeric(9,2) check (v > 0)) "
       "insert n values ('b', 1.5), ('A ', 2), ('c', 3)");
    session.reset();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((dir.path() / "Test.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    int rc = 0;
    // without the extension SQLite's tools stop at the collation
    EXPECT_NE(firstText(db, "PRAGMA integrity_check", &rc).find("TSQL_CI"), std::string::npos);
    sqlite3_enable_load_extension(db, 1);
    char* err = nullptr;
    ASSERT_EQ(sqlite3_load_extension(db, QM_SQLITE_EXTENSION, nullptr, &err), SQLITE_OK) << (err ? err : "");
    EXPECT_EQ(firstText(db, "PRAGMA integrity_check", &rc), "ok");
    EXPECT_EQ(firstText(db, "SELECT group_concat(name, ',') FROM (SELECT name FROM n ORDER BY name)", &rc), "A ,b,c");
    EXPECT_EQ(firstText(db, "SELECT count(*) FROM n WHERE name = 'a'", &rc), "1");
    EXPECT_EQ(firstText(db, "SELECT tsql_convert(v, 'varchar(10)', 2, 'numeric(9,2)') FROM n WHERE name = 'B'", &rc), "1.50");
    sqlite3_close(db);
}

}  // namespace
}  // namespace qmtest
