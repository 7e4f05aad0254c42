// Inputs a careless or hostile user may type: long operator chains, long lists,
// odd date texts, transaction control inside triggers. Each must give SQL Server's
// answer or its error, and leave the session (and SQLite's transaction) in step.
#include "Harness.h"

#include <string>
#include <vector>

namespace qmtest {
namespace {

class Reliability : public EngineTest {};

std::string repeatJoined(const std::string& item, const std::string& sep, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        if (i) s += sep;
        s += item;
    }
    return s;
}

TEST_F(Reliability, LongOperatorChainsRun) {
    ok("create table a (v int, s varchar(10), r float)");
    ok("insert into a values (2, 'x', 0.5)");
    struct Case {
        std::string sql, expected;
    } cases[] = {
        {"select " + repeatJoined("1", "+", 2500), "2500"},
        {"select top 1 " + repeatJoined("v", "+", 2500) + " from a", "5000"},
        {"select " + repeatJoined("v", "*", 30) + " - 1073741823 from a", "1"},
        {"select len(" + repeatJoined("s", "+", 2000) + ") from a", "2000"},
        {"select " + repeatJoined("r", "+", 1000) + " from a", "500"},
        {"select count(*) from a where " + repeatJoined("v = 2", " and ", 2500), "1"},
        {"select count(*) from a where " + repeatJoined("v = 3", " or ", 2500) + " or v = 2", "1"},
        {"select 100 - " + repeatJoined("1", " - ", 50) + " * 2 / 2 % 7", "50"},
        {"select '1' + '2' + 3 + 4 + 5 + 6", "30"},
        {"select 'a' + 'b' + null + 'c' + 'd' + 'e'", "NULL"},
        {"select 10.0 / 4 + 1 + 1 + 1 + 1", "6.500000000000"},
        {"select 5 ^ 3, 5 | 2 | 8 | 16 | 32 ^ 1", "6"},
    };
    for (const auto& c : cases) EXPECT_EQ(scalar(c.sql), c.expected) << c.sql.substr(0, 120);
    // an overflow inside a long chain is still the server's overflow
    RecordingSink s = run("select 2147483640 + " + repeatJoined("1", " + ", 10));
    EXPECT_EQ(s.errorNumbers(), (std::vector<int>{8115}));
}

TEST_F(Reliability, DateStylesOfAnyLength) {
    struct Case {
        const char* sql;
        const char* expected;
        int error;
    } cases[] = {
        {"select convert(datetime, '13/1/2000', 103)", "2000-01-13 00:00:00.000", 0},
        {"select convert(datetime, '2000.1.13', 111)", "2000-01-13 00:00:00.000", 0},
        {"select convert(datetime, ' 5-6-07', 105)", "2007-06-05 00:00:00.000", 0},
        {"select convert(datetime, '13/1/2000 10:20', 103)", "2000-01-13 10:20:00.000", 0},
        {"select convert(datetime, '1/1/2000' + replicate(cast('x' as varchar(max)), 300000), 103)", "", 241},
        {"select convert(datetime, replicate(cast('1' as varchar(max)), 300000), 103)", "", 241},
        {"select convert(datetime, '12345/1/2000', 103)", "", 241},
    };
    for (const auto& c : cases) {
        RecordingSink s = run(c.sql);
        if (c.error) {
            EXPECT_EQ(s.errorNumbers(), (std::vector<int>{c.error})) << c.sql;
        } else {
            ASSERT_EQ(s.sets.size(), 1u) << c.sql << s.allText();
            EXPECT_EQ(s.sets[0].text(0, 0), c.expected) << c.sql;
        }
    }
}

TEST_F(Reliability, LongListsCostInProportion) {
    ok("create table a (v int)");
    ok("insert into a values (5), (70000)");
    std::string items;
    for (int i = 0; i < 100000; ++i) items += (i ? "," : "") + std::to_string(i * 7);
    EXPECT_EQ(scalar("select count(*) from a where v in (" + items + ")"), "1");
    EXPECT_EQ(scalar("select count(*) from a where v not in (" + items + ")"), "1");
    std::string rows;
    for (int i = 0; i < 1000; ++i) rows += (i ? "," : "") + std::string("(") + std::to_string(i) + ")";
    ok("insert into a values " + rows);
    EXPECT_EQ(scalar("select count(*) from a"), "1002");
    RecordingSink s = run("insert into a values " + rows + ",(1000)");
    EXPECT_EQ(s.errorNumbers(), (std::vector<int>{10738}));
    EXPECT_EQ(scalar("select count(*) from a"), "1002");
    std::string members;
    for (int i = 0; i < 2000; ++i) members += (i ? " union all select " : "select 0 as n") + (i ? std::to_string(i) : "");
    EXPECT_EQ(scalar("select count(*) from (" + members + ") as u"), "2000");
    EXPECT_EQ(scalar("select count(*) from (" + members + " union all " + members + ") as u"), "4000");
    EXPECT_EQ(scalar("select count(*), sum(n) from (" + members + " union select 1) as u"), "2000");
    EXPECT_EQ(column("select count(*), sum(n) from (" + members + " union select 1) as u", 1),
              std::vector<std::string>{"1999000"});
}

// Transaction control inside triggers: a trigger that ends the transaction ends the
// batch with 3609, COMMIT having kept and ROLLBACK having undone everything since
// BEGIN TRAN; afterwards @@TRANCOUNT and the file agree, and other sessions can write.
TEST_F(Reliability, TransactionEndedInTrigger) {
    struct Case {
        const char* name;
        const char* setup;  // triggers, separated by GO lines
        const char* batch;
        std::vector<int> errors;
        const char* trancount;
        const char* logRows;  // rows of log visible afterwards (and after a reconnect)
    } cases[] = {
        {"rollback", "create trigger tr on t after insert as rollback",
         "begin tran insert log values (1) insert t values (1) insert log values (2)", {3609}, "0", "0"},
        {"rollback without begin", "create trigger tr on t after insert as rollback",
         "insert log values (1) insert t values (1) insert log values (2)", {3609}, "0", "1"},
        {"commit", "create trigger tr on t after insert as commit",
         "begin tran insert log values (1) insert t values (1) insert log values (2)", {3609}, "0", "1"},
        {"rollback in try", "create trigger tr on t after insert as begin try rollback end try begin catch end catch",
         "begin tran insert log values (1) insert t values (1)", {3609}, "0", "0"},
        {"rollback in exec", "create trigger tr on t after insert as exec('rollback')",
         "begin tran insert log values (1) insert t values (1)", {3609}, "0", "0"},
        {"commit in exec", "create trigger tr on t after insert as exec('commit')",
         "begin tran insert log values (1) insert t values (1)", {3609}, "0", "1"},
        {"nested", "create trigger tr on t after insert as insert t2 values (1)\nGO\n"
                   "create trigger tr2 on t2 after insert as rollback",
         "begin tran insert log values (1) insert t values (1)", {3609}, "0", "0"},
        {"instead of", "create trigger tr on t instead of insert as rollback",
         "begin tran insert log values (1) insert t values (1)", {3609}, "0", "0"},
        {"caught outside", "create trigger tr on t after insert as rollback",
         "begin tran insert log values (1) begin try insert t values (1) end try begin catch "
         "insert log values (error_number()) end catch",
         {}, "0", "1"},
        {"begin tran in trigger", "create trigger tr on t after insert as begin tran",
         "insert log values (1) insert t values (1)", {}, "1", "1"},
        // the failed statement is undone and the transaction its trigger opened stays
        {"begin tran in failing trigger",
         "create trigger tr on t after insert as begin begin tran; insert log values (5); raiserror('no', 16, 1) end",
         "insert log values (1) insert t values (1)", {50000}, "1", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        SessionOptions o;
        o.dataDirectory = d.path();
        Message err;
        auto boot = Session::open(o, &err);
        RecordingSink b;
        boot->execute("create database T", b);
        o.database = "T";
        o.busyTimeoutMs = 300;
        session = Session::open(o, &err);
        ASSERT_TRUE(session);
        ok("create table t (a int) create table t2 (a int) create table log (a int)");
        script(c.setup);
        RecordingSink s = run(c.batch);
        EXPECT_EQ(s.errorNumbers(), c.errors) << s.allText();
        EXPECT_EQ(scalar("select @@trancount"), c.trancount);
        EXPECT_EQ(scalar("select count(*) from log"), c.logRows);
        // a later statement is not lost and not reported falsely
        RecordingSink later = run("insert log values (9)");
        EXPECT_TRUE(later.errorNumbers().empty()) << later.allText();
        if (std::string(c.trancount) == "1") {
            // the trigger's transaction is SQLite's too: ROLLBACK undoes the statement
            ok("rollback");
            EXPECT_EQ(scalar("select count(*) from t"), "0");
            EXPECT_EQ(scalar("select count(*) from log"), c.logRows);
            continue;
        }
        auto other = Session::open(o, &err);
        ASSERT_TRUE(other);
        RecordingSink w;
        other->execute("insert log values (8) select count(*) from log", w);
        EXPECT_TRUE(w.errorNumbers().empty()) << w.allText();
        ASSERT_EQ(w.sets.size(), 1u);
        EXPECT_EQ(w.sets[0].text(0, 0), std::to_string(std::stoi(c.logRows) + 2));
        session.reset();
        session = Session::open(o, &err);
        EXPECT_EQ(scalar("select count(*) from log"), std::to_string(std::stoi(c.logRows) + 2));
    }
}

TEST_F(Reliability, NestingLimitsAreErrorsNotCrashes) {
    struct Case {
        std::string sql;
        int error;
    } cases[] = {
        {"select " + std::string(3000, '(') + "1" + std::string(3000, ')'), 191},
        {"select " + repeatJoined("(select", " ", 300) + " 1" + std::string(300, ')'), 191},
        {"select " + repeatJoined("case when 1=1 then", " ", 300) + " 1" + repeatJoined(" end", "", 300), 191},
        {"select " + repeatJoined("abs(", "", 3000) + "1" + std::string(3000, ')'), 191},
        {"select " + repeatJoined("-", " ", 100000) + "1", 191},
        {"select 1 where " + repeatJoined("not", " ", 100000) + " 1=1", 191},
    };
    for (const auto& c : cases) {
        RecordingSink s = run(c.sql);
        EXPECT_EQ(s.errorNumbers(), (std::vector<int>{c.error})) << c.sql.substr(0, 80) << s.allText().substr(0, 300);
    }
    ok("create procedure p @n int as if @n > 0 begin declare @m int = @n - 1 exec p @m end");
    RecordingSink s = run("exec p 40");
    ASSERT_FALSE(s.errorNumbers().empty());
    EXPECT_EQ(s.errorNumbers().front(), 217);
    EXPECT_EQ(scalar("select 1"), "1");
}

TEST_F(Reliability, HugeTextsAreHandledOrRefused) {
    // a statement of many megabytes with one long string
    std::string big(8 * 1024 * 1024, 'x');
    EXPECT_EQ(scalar("select len('" + big + "')"), std::to_string(big.size()));
    // a string grown past what a value may hold is refused with an error
    RecordingSink s = run("select len(replicate(cast('x' as varchar(max)), 2000000000))");
    EXPECT_FALSE(s.errorNumbers().empty());
    EXPECT_EQ(s.allText().find("string or blob"), std::string::npos) << s.allText();
    EXPECT_EQ(scalar("select 1"), "1");
    // a value that keeps doubling stops at the engine's bound with 701, in a loop or a recursion
    for (const char* sql : {"declare @s varchar(max) = replicate('x', 64) while 1 = 1 set @s = @s + @s",
                            "with r(n, s) as (select 1, cast('x' as varchar(max)) union all "
                            "select n + 1, s + s from r where n < 40) select max(len(s)) from r"}) {
        RecordingSink d = run(sql);
        EXPECT_EQ(d.errorNumbers(), (std::vector<int>{701})) << sql << d.allText();
    }
    EXPECT_EQ(scalar("select 1"), "1");
}

TEST_F(Reliability, UndeclaredVariableEndsTheBatch) {
    // as the server refuses such a batch when compiling it, a typo inside a loop
    // does not turn into millions of iterations and messages
    for (const char* sql : {"declare @i int = 0; while @i < 3 begin set @numerici = @i + 1; print @i end",
                            "declare @v int set @v = 1 while @v < 3 begin set @v = @w + 1 end select @v",
                            "declare @v int = 1 while @v < 3 select @v = @x"}) {
        RecordingSink s = run(sql);
        EXPECT_EQ(s.errorNumbers(), (std::vector<int>{137})) << sql;
    }
}

TEST_F(Reliability, SqlitesWordingNeverReachesTheUser) {
    ok("create table d (v int) create table dl (n int)");
    ok("create trigger d_del on d after delete as insert dl select count(*) from deleted");
    std::string tables = "select count(*) from d t0";
    for (int i = 1; i < 70; ++i) tables += ", d t" + std::to_string(i);
    // DELETE TOP with a trigger runs (it once failed inside SQLite); the 70-table join is refused
    for (const std::string& sql : {std::string("delete top (1) from d where v = 1"), tables}) {
        RecordingSink s = run(sql);
        if (sql == tables) ASSERT_FALSE(s.errorNumbers().empty()) << sql;
        else EXPECT_TRUE(s.errorNumbers().empty()) << s.allText();
        for (const char* sqliteText : {"RETURNING", "syntax error", "near \"", "at most 64", "LIMIT"})
            EXPECT_EQ(s.allText().find(sqliteText), std::string::npos) << s.allText();
    }
    EXPECT_EQ(scalar("select @@trancount"), "0");
}

TEST_F(Reliability, ResultTooLargeForMemoryIs701) {
    ok("create table r (n int)");
    ok("insert r values (0), (1), (2), (3), (4), (5), (6), (7), (8), (9)");
    // a static cursor keeps its rows: 1,000 rows of a megabyte each is refused, not a crash
    RecordingSink s = run("declare c cursor for select replicate(cast('x' as varchar(max)), 1000000) "
                          "from r a cross join r b cross join r c; open c");
    EXPECT_EQ(s.errorNumbers(), (std::vector<int>{701})) << s.allText();
    // and the session goes on
    EXPECT_EQ(scalar("select count(*) from r"), "10");
    ok("declare c cursor for select n from r; open c; fetch next from c; close c; deallocate c");
}

}  // namespace
}  // namespace qmtest
