// Session::interrupt: a batch that would never end is stopped from another thread
// wherever it runs, ends with 3617, leaves nothing half-done, and the session goes on.
#include "Harness.h"

#include <chrono>
#include <future>
#include <thread>

namespace {

using namespace std::chrono_literals;
using qmtest::RecordingSink;

class Interrupt : public qmtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // t: 2000 rows, enough for joins that run for hours; u: written by the cases.
        ok("create table t (x int not null primary key)");
        ok("create table u (x int not null)");
        ok("declare @i int = 0; begin tran; while @i < 2000 begin insert into t values (@i); set @i = @i + 1 end; "
           "commit");
    }

    // Runs sql on a thread and interrupts it (again and again, so that a request
    // that comes before the batch has started is not the only one) until it ends.
    // False when it did not end within 20 seconds.
    bool runInterrupted(const std::string& sql, RecordingSink& sink, std::chrono::milliseconds first = 200ms) {
        auto done = std::async(std::launch::async, [&] { session->execute(sql, sink); });
        if (done.wait_for(first) == std::future_status::ready) return true;  // ended by itself
        for (int i = 0; i < 200; ++i) {
            session->interrupt();
            if (done.wait_for(100ms) == std::future_status::ready) return true;
        }
        return false;
    }
};

struct Case {
    const char* what;
    const char* setup;   // run first (may be empty)
    const char* batch;   // never ends by itself
};

// Where a batch can spin: the interpreter's loops and bodies, SQLite's stepping,
// a sink taking rows, a function called by SQLite.
const Case kCases[] = {
    {"WHILE in the interpreter", "", "declare @i int; while 1=1 set @i = 1"},
    {"empty WHILE body", "", "while 1=1 begin declare @j int end"},
    {"cross join counted inside SQLite", "", "select count(*) from t a, t b, t c, t d"},
    {"cross join streaming rows to the sink", "", "select a.x, b.x, c.x from t a, t b, t c"},
    {"procedure body", "create procedure spin as declare @i int; while 1=1 set @i = 1", "exec spin"},
    {"trigger body", "create trigger u_spin on u for insert as declare @i int; while 1=1 set @i = 1",
     "insert into u values (1)"},
    {"cursor loop",
     "",
     "declare c cursor for select x from t; declare @x int; open c; "
     "while 1=1 begin fetch next from c into @x; if @@fetch_status <> 0 begin close c; open c; end end"},
    {"insert from a huge join", "", "insert into u select a.x from t a, t b, t c"},
    {"WAITFOR of an hour", "", "waitfor delay '01:00'"},
    {"TRY does not take the cancel", "",
     "begin try declare @i int; while 1=1 set @i = 1 end try begin catch print 'caught' end catch"},
};

TEST_F(Interrupt, StopsEveryKindOfRunawayBatch) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        if (*c.setup) ok(c.setup);
        RecordingSink sink;
        ASSERT_TRUE(runInterrupted(c.batch, sink)) << "did not stop";
        ASSERT_FALSE(sink.errorNumbers().empty()) << "ended by itself";
        EXPECT_EQ(sink.errorNumbers().back(), 3617) << sink.allText();
        EXPECT_EQ(sink.messages.back().text, "操作已被用户取消。");
        EXPECT_EQ(sink.allText().find("caught"), std::string::npos);
        // nothing half-done, and the session answers the next batch
        EXPECT_EQ(scalar("select count(*) from u"), "0");
        EXPECT_EQ(scalar("select @@trancount"), "0");
        EXPECT_EQ(scalar("select count(*) from t"), "2000");
        // objects of the set-up go, so that the next case starts clean
        run("drop trigger u_spin");
        run("drop procedure spin");
    }
}

TEST_F(Interrupt, OpenTransactionStaysOpenAsOnTheServer) {
    RecordingSink sink;
    ASSERT_TRUE(runInterrupted("begin tran; insert into u values (7); declare @i int; while 1=1 set @i = 1", sink));
    EXPECT_EQ(sink.errorNumbers(), std::vector<int>{3617});
    // the statements before the cancel stand, inside the transaction still open
    EXPECT_EQ(scalar("select @@trancount"), "1");
    EXPECT_EQ(scalar("select count(*) from u"), "1");
    ok("rollback");
    EXPECT_EQ(scalar("select count(*) from u"), "0");
}

TEST_F(Interrupt, XactAbortRollsTheTransactionBack) {
    RecordingSink sink;
    ASSERT_TRUE(runInterrupted(
        "set xact_abort on; begin tran; insert into u values (7); declare @i int; while 1=1 set @i = 1", sink));
    EXPECT_EQ(sink.errorNumbers(), std::vector<int>{3617});
    EXPECT_EQ(scalar("select @@trancount"), "0");
    EXPECT_EQ(scalar("select count(*) from u"), "0");
    ok("set xact_abort off");
}

TEST_F(Interrupt, InterruptedWriteInsideATransactionLeavesNoHalfState) {
    // SQLite undoes the whole transaction with an interrupted data change; the
    // session must then not claim an open transaction.
    RecordingSink sink;
    ASSERT_TRUE(runInterrupted("begin tran; insert into u values (7); insert into u select a.x from t a, t b, t c", sink));
    EXPECT_EQ(sink.errorNumbers(), std::vector<int>{3617});
    const std::string open = scalar("select @@trancount");
    if (open == "1") {
        EXPECT_EQ(scalar("select count(*) from u"), "1");
        ok("rollback");
    }
    EXPECT_EQ(scalar("select @@trancount"), "0");
    EXPECT_EQ(scalar("select count(*) from u"), "0");
    ok("insert into u values (8)");
    EXPECT_EQ(scalar("select count(*) from u"), "1");
}

TEST_F(Interrupt, RequestBetweenBatchesIsDropped) {
    session->interrupt();
    EXPECT_EQ(scalar("select count(*) from t"), "2000");
    RecordingSink sink;
    session->execute("declare @i int = 0; while @i < 100000 set @i = @i + 1; select @i", sink);
    EXPECT_TRUE(sink.errorNumbers().empty()) << sink.allText();
}

TEST_F(Interrupt, QuickBatchIsNotDisturbed) {
    // A batch that ends before the request comes: the request is dropped with it.
    RecordingSink sink;
    ASSERT_TRUE(runInterrupted("select count(*) from t", sink, 2000ms));
    EXPECT_TRUE(sink.errorNumbers().empty()) << sink.allText();
    session->interrupt();
    EXPECT_EQ(scalar("select count(*) from t"), "2000");
}

}  // namespace
