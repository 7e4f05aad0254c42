// Files written when numeric and money columns were REALs: the first session on
// them holds their values scaled, without losing a row, a key, an index or a check.
#include "Harness.h"

#include <sqlite3.h>

namespace qmtest {
namespace {

class HeldDecimals : public EngineTest {
protected:
    // Turns the file back into the form an older build wrote: the decimal columns
    // declared REAL and holding their plain values.
    void writeAsBefore() {
        session.reset();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2((dir.path() / "Test.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        const char* steps[] = {
            "PRAGMA writable_schema=ON",
            "UPDATE sqlite_schema SET sql = replace(replace(sql, '\"v\" INTEGER', '\"v\" REAL'), '\"w\" BLOB', '\"w\" REAL') "
            "WHERE name = 'm'",
            "UPDATE sqlite_schema SET sql = replace(sql, '\"price\" INTEGER', '\"price\" REAL') WHERE name = 'p'",
            "PRAGMA writable_schema=OFF",
        };
        for (const char* sql : steps) ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        sqlite3_close(db);
        // a new connection reads the old declarations; the rows get REAL values
        ASSERT_EQ(sqlite3_open_v2((dir.path() / "Test.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        const char* rows[] = {
            "DELETE FROM m", "DELETE FROM p",
            "INSERT INTO m (id, v, w) VALUES (1, 75.5, 12345.6789), (2, -0.25, NULL), (3, 1e2, 0.0001)",
            "INSERT INTO p (code, price) VALUES (1, 2.5), (2, 19.99)",
        };
        for (const char* sql : rows) ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        sqlite3_close(db);
    }
    // The indexes of table that name column, as the file holds them (the session is closed).
    int indexesOver(const std::string& table, const std::string& column) {
        session.reset();
        sqlite3* db = nullptr;
        if (sqlite3_open_v2((dir.path() / "Test.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return -1;
        sqlite3_stmt* st = nullptr;
        std::string sql = "SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND tbl_name = ?1 AND sql LIKE ?2";
        int n = -1;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, ("%\"" + column + "\"%").c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW) n = sqlite3_column_int(st, 0);
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        return n;
    }
    void reopen() {
        SessionOptions o;
        o.dataDirectory = dir.path();
        o.database = "Test";
        Message err;
        session = Session::open(o, &err);
        ASSERT_TRUE(session) << err.text;
    }
};

TEST_F(HeldDecimals, AnOlderFileIsConvertedWhenOpened) {
    ok("create table m (id int primary key, v numeric(10,2) not null check (v < 1000), w numeric(30,4) null) "
       "create index m_v on m (v) "
       "create table p (code int primary key, price money default 1.5)");
    writeAsBefore();
    reopen();
    EXPECT_EQ(column("select v from m order by v"), (std::vector<std::string>{"-0.25", "75.50", "100.00"}));
    EXPECT_EQ(column("select w from m order by id"), (std::vector<std::string>{"12345.6789", "NULL", "0.0001"}));
    EXPECT_EQ(scalar("select sum(v) from m"), "175.25");
    EXPECT_EQ(scalar("select count(*) from m where v = 75.5"), "1");
    EXPECT_EQ(scalar("select sum(price) from p"), "22.4900");
    // the check, the default and the index came back with the table
    RecordingSink s = run("insert m (id, v) values (4, 1000)");
    EXPECT_EQ(s.errorNumbers(), std::vector<int>({547}));
    ok("insert p (code) values (3)");
    EXPECT_EQ(scalar("select price from p where code = 3"), "1.5000");
    // once converted, the next session finds nothing to do and the values stay
    session.reset();
    reopen();
    EXPECT_EQ(scalar("select v from m where id = 1"), "75.50");
    EXPECT_EQ(indexesOver("m", "v"), 1);
}

// The same rebuild serves ALTER TABLE: the table's indexes and its constraints' names
// come through it.
TEST_F(HeldDecimals, AlterTableKeepsIndexesAndConstraintNames) {
    ok("create table t (a int primary key, b int check (b > 0)) create index t_b on t (b) insert t values (1, 5)");
    ok("alter table t add c numeric(9,3) null");
    RecordingSink s = run("insert t values (2, 0, 1.5)");  // a rebuild's name in the message fails the recorder
    EXPECT_EQ(s.errorNumbers(), std::vector<int>({547}));
    EXPECT_NE(s.allText().find("CK__t__b"), std::string::npos) << s.allText();
    ok("insert t values (3, 7, 2.25)");
    EXPECT_EQ(column("select c from t order by a"), (std::vector<std::string>{"NULL", "2.250"}));
    EXPECT_EQ(indexesOver("t", "b"), 1);
}

}  // namespace
}  // namespace qmtest
