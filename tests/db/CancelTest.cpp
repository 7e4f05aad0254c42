// Connection::cancel from another thread stops the statement a record set is
// opening, on the embedded engine and over ODBC (PostgreSQL's driver).
#include "Backends.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>

namespace quillmere::db::test {
namespace {

using namespace std::chrono_literals;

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

// t holds 0..999; u is empty.
class Cancel : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        if (HasFatalFailure()) return;
        cnn.execute("create table t (x int not null primary key)");
        cnn.execute("create table u (x int not null)");
        run(backend().thousandRows());
    }

    // Cancels each statement; what it wrote is undone, except the rows of the
    // statements before it when keptRows says so; the connection goes on.
    void expectStopped(const std::vector<const char*>& statements, long long keptRows = 0) {
        for (const char* sql : statements) {
            SCOPED_TRACE(sql);
            Recordset rs;
            std::optional<DbError> e = openCancelled(cnn, rs, sql);
            ASSERT_TRUE(e.has_value());
            expectRefusal(*e, backend().cancelled);
            EXPECT_FALSE(rs.isOpen());
            EXPECT_EQ(number(cnn, "select count(*) from u"), keptRows);
            cnn.execute("delete from u");
            // the set opens again on the same connection
            rs.open("select count(*) from t", cnn);
            EXPECT_EQ(rs.field(0).integer, 1000);
        }
    }
};

TEST_P(Cancel, RunawayStatementsStopWithTheServersError) {
    expectStopped({
        "select a.x, b.x, c.x from t a, t b, t c",      // rows read into the set
        "select count(*) from t a, t b, t c, t d",      // the server busy before the first row
        "insert into u select a.x from t a, t b, t c",  // a write, undone
    });
}

TEST_P(Cancel, CancelWithoutAStatementDoesNothing) {
    cnn.cancel();
    EXPECT_EQ(number(cnn, "select count(*) from t"), 1000);
    Connection closed;
    closed.cancel();  // no backend: nothing to stop
}

INSTANTIATE_TEST_SUITE_P(Backends, Cancel, ::testing::Values(&embeddedBackend(), &odbcBackend()), backendName);

// What stops differs by backend: T-SQL's loops on the embedded engine, where a
// batch's statements before the cancelled one stand as on SQL Server;
// PostgreSQL's sleep, and its one implicit transaction for a string of statements.
using CancelEmbedded = Cancel;

TEST_P(CancelEmbedded, LoopsStopAndEarlierStatementsOfTheBatchStand) {
    expectStopped({"declare @i int; while 1=1 set @i = 1"});
    expectStopped({"insert into u values (1); select count(*) from t a, t b, t c, t d"}, 1);
}

INSTANTIATE_TEST_SUITE_P(Backend, CancelEmbedded, ::testing::Values(&embeddedBackend()), backendName);

using CancelOdbc = Cancel;

TEST_P(CancelOdbc, SleepStopsAndTheWholeStringIsUndone) {
    expectStopped({"select pg_sleep(60)"});
    expectStopped({"insert into u values (1); select count(*) from t a, t b, t c, t d"}, 0);
}

INSTANTIATE_TEST_SUITE_P(Backend, CancelOdbc, ::testing::Values(&odbcBackend()), backendName);

}  // namespace
}  // namespace quillmere::db::test
