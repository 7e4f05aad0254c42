// Connection::cancel from another thread stops the statement a record set is
// opening, on the embedded engine and over ODBC (PostgreSQL's driver).
#include "PostgresServer.h"
#include "db/Connection.h"
#include "db/Recordset.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <optional>

namespace quillmere::db {
namespace {

using namespace std::chrono_literals;
using test::PostgresServer;

// Opens sql on a thread and cancels it (repeatedly, so that a request made before
// the statement started is not the only one) until the open ends. Returns the
// error it ended with, nullopt when it succeeded; fails the test when it did not
// end within 20 seconds.
std::optional<DbError> openCancelled(Connection& cnn, Recordset& rs, const std::string& sql) {
    auto done = std::async(std::launch::async, [&]() -> std::optional<DbError> {
        try {
            rs.open(sql, cnn);
        } catch (const DbError& e) {
            return e;
        }
        return std::nullopt;
    });
    if (done.wait_for(300ms) != std::future_status::ready) {
        for (int i = 0; i < 200 && done.wait_for(100ms) != std::future_status::ready; ++i) cnn.cancel();
    }
    EXPECT_EQ(done.wait_for(0s), std::future_status::ready) << "the statement did not stop";
    return done.get();
}

long long number(Connection& cnn, const std::string& sql) {
    Recordset rs;
    rs.open(sql, cnn);
    long long v = rs.eof() ? -2 : rs.field(0).isNull() ? -1 : rs.field(0).integer;
    rs.close();
    return v;
}

class EmbeddedCancel : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/quillmere-cancel-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        setenv("QUILLMERE_DATA_DIR", dir.c_str(), 1);
        {
            Connection admin;
            admin.setConnectionString("Provider=SQLOLEDB.1;Data Source=(embedded)");
            admin.open();
            admin.execute("CREATE DATABASE School");
        }
        cnn.setConnectionString("Provider=SQLOLEDB.1;Initial Catalog=School;Data Source=(embedded)");
        cnn.setCursorLocation(CursorLocation::Client);
        cnn.open();
        cnn.execute("create table t (x int not null primary key)");
        cnn.execute("create table u (x int not null)");
        cnn.execute(
            "declare @i int = 0; begin tran; while @i < 1000 begin insert into t values (@i); set @i = @i + 1 end; "
            "commit");
    }
    void TearDown() override {
        if (cnn.isOpen()) cnn.close();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        unsetenv("QUILLMERE_DATA_DIR");
    }

    std::string dir;
    Connection cnn;
};

TEST_F(EmbeddedCancel, RunawayStatementsStopWithTheServersError) {
    for (const char* sql : {
             "declare @i int; while 1=1 set @i = 1",
             "select a.x, b.x, c.x from t a, t b, t c",               // rows read into the set
             "insert into u select a.x from t a, t b, t c",           // a write, undone
             "insert into u values (1); select count(*) from t a, t b, t c, t d",
         }) {
        SCOPED_TRACE(sql);
        Recordset rs;
        std::optional<DbError> e = openCancelled(cnn, rs, sql);
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->number(), 3617);
        EXPECT_EQ(e->text(), "操作已被用户取消。");
        EXPECT_FALSE(rs.isOpen());
        // the statement before the cancelled one stands, as on the server
        const long long kept = std::string(sql).rfind("insert into u values", 0) == 0 ? 1 : 0;
        EXPECT_EQ(number(cnn, "select count(*) from u"), kept);
        cnn.execute("delete from u");
        // the set opens again on the same connection
        rs.open("select count(*) from t", cnn);
        EXPECT_EQ(rs.field(0).integer, 1000);
    }
}

TEST_F(EmbeddedCancel, CancelWithoutAStatementDoesNothing) {
    cnn.cancel();
    EXPECT_EQ(number(cnn, "select count(*) from t"), 1000);
    Connection closed;
    closed.cancel();  // no backend: nothing to stop
}

class OdbcCancel : public test::OdbcTestBase {
protected:
    void SetUp() override {
        OdbcTestBase::SetUp();
        if (HasFatalFailure()) return;
        cnn.execute("DROP TABLE IF EXISTS u");
        cnn.execute("CREATE TABLE u (x int NOT NULL)");
    }
};

TEST_F(OdbcCancel, SqlCancelStopsTheServerAndTheConnectionGoesOn) {
    for (const char* sql : {
             "select pg_sleep(60)",
             "select count(*) from generate_series(1, 100000) a, generate_series(1, 100000) b",
             "insert into u select a from generate_series(1, 100000) a, generate_series(1, 100000) b",
         }) {
        SCOPED_TRACE(sql);
        Recordset rs;
        std::optional<DbError> e = openCancelled(cnn, rs, sql);
        ASSERT_TRUE(e.has_value());
        EXPECT_TRUE(e->sqlState() == "57014" || e->sqlState() == "HY008") << e->sqlState() << " " << e->text();
        EXPECT_FALSE(rs.isOpen());
        EXPECT_EQ(number(cnn, "select count(*) from u"), 0);
    }
}

}  // namespace
}  // namespace quillmere::db
