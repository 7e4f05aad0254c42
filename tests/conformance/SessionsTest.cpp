// Two sessions on the same database: each sees what the other committed,
// including objects created, changed or dropped after it connected.
#include "Conformance.h"

#include <cctype>
#include <chrono>

namespace qmconf {
namespace {

// One session changes a definition; the other, which used the old one just
// before (its plans and catalog are warm), must see the change in its next batch.
struct DefinitionChange {
    const char* what;
    std::vector<const char*> setup;  // batches of the first session, before the other one looks
    const char* warm;                // the other session, before the change
    const char* warmSeen;            // what it sees then ("E?" here and below: an error, whichever number)
    const char* change;              // first session
    const char* after;               // the other session, next batch
    const char* seen;                // what it must see
};

const DefinitionChange kDefinitionChanges[] = {
    {"table created", {}, "select * from t", "E208", "create table t (a int); insert t values (1)",
     "select a from t", "[1] (1)"},
    {"table dropped", {"create table t (a int)"}, "insert t values (1); select a from t", "(1) [1] (1)",
     "drop table t", "select a from t", "E208"},
    {"table altered: column added", {"create table t (a int); insert t values (1)"},
     "select * from t; insert t values (2)", "[1] (1) (1)", "alter table t add b varchar(3) null",
     "select * from t; insert t (a, b) values (3, 'x'); select a from t where b = 'x'",
     "[1,NULL;2,NULL] (2) (1) [3] (1)"},
    {"table dropped and made again", {"create table q1 (i int)"}, "insert q1 values (1); select i from q1",
     "(1) [1] (1)", "drop table q1; create table q1 (i int, j int)", "insert q1 values (2, 3); select * from q1",
     "(1) [2,3] (1)"},
    {"view created", {"create table t (a int); insert t values (1)"}, "select * from v", "E208",
     "create view v as select a from t", "select a from v", "[1] (1)"},
    {"view altered", {"create table t (a int); insert t values (1)", "create view v as select a from t"},
     "select * from v", "[1] (1)", "alter view v as select a, a * 10 as b from t", "select * from v", "[1,10] (1)"},
    {"view dropped", {"create table t (a int)", "create view v as select a from t"}, "select * from v",
     "[] (0)", "drop view v", "select * from v", "E208"},
    {"procedure created", {}, "exec sp", "E2812", "create proc sp as select 'v1'", "exec sp", "[v1] (1)"},
    {"procedure altered", {"create proc sp as select 'v1'"}, "exec sp", "[v1] (1)", "alter proc sp as select 'v2'",
     "exec sp", "[v2] (1)"},
    {"procedure dropped", {"create proc sp as select 'v1'"}, "exec sp", "[v1] (1)", "drop proc sp", "exec sp",
     "E2812"},
    {"function created", {}, "select dbo.f(1)", "E?",
     "create function f (@x int) returns int as begin return @x + 1 end", "select dbo.f(1)", "[2] (1)"},
    {"function altered", {"create function f (@x int) returns int as begin return @x + 1 end"}, "select dbo.f(1)",
     "[2] (1)", "alter function f (@x int) returns int as begin return @x + 100 end", "select dbo.f(1)",
     "[101] (1)"},
    {"function dropped", {"create function f (@x int) returns int as begin return @x + 1 end"}, "select dbo.f(1)",
     "[2] (1)", "drop function f", "select dbo.f(1)", "E?"},
    {"trigger created elsewhere fires", {"create table t (a int); create table lg (a int)"},
     "insert t values (1); select count(*) from lg", "(1) [0] (1)",
     "create trigger tr on t after insert as insert lg select a * 10 from inserted",
     "insert t values (2); select a from lg", "(1) (1) [20] (1)"},
    {"trigger dropped elsewhere no longer fires",
     {"create table t (a int); create table lg (a int)",
      "create trigger tr on t after insert as insert lg select a from inserted"},
     "insert t values (1); select count(*) from lg", "(1) (1) [1] (1)", "drop trigger tr",
     "insert t values (2); select count(*) from lg", "(1) [1] (1)"},
    {"trigger altered elsewhere",
     {"create table t (a int); create table lg (a int)",
      "create trigger tr on t after insert as insert lg select a from inserted"},
     "insert t values (1)", "(1) (1)", "alter trigger tr on t after insert as insert lg select -a from inserted",
     "insert t values (2); select a from lg order by a", "(1) (1) [-2;1] (2)"},
    {"instead of trigger created elsewhere", {"create table t (a int)"}, "insert t values (1)", "(1)",
     "create trigger tr on t instead of insert as print 'refused'", "insert t values (2); select count(*) from t",
     "P:refused (1) [1] (1)"},
};

class DefinitionChanges : public Sessions, public ::testing::WithParamInterface<DefinitionChange> {
protected:
    static bool matches(const std::string& seen, const std::string& expected) {
        return expected == "E?" ? seen.starts_with("E") && seen.find(' ') == std::string::npos : seen == expected;
    }
};

TEST_P(DefinitionChanges, ReachTheOtherSessionInItsNextBatch) {
    const DefinitionChange& c = GetParam();
    for (const char* b : c.setup) ASSERT_EQ(run(b).errors(), std::vector<int>{}) << b;
    ASSERT_TRUE(matches(otherRun(c.warm), c.warmSeen)) << c.what << ": " << otherRun(c.warm);
    ASSERT_EQ(run(c.change).errors(), std::vector<int>{}) << c.change;
    std::string seen = otherRun(c.after);
    EXPECT_TRUE(matches(seen, c.seen)) << c.what << ": " << seen << ", expected " << c.seen;
    // and once more: the reloaded catalog and new plans stay in use
    if (std::string(c.seen).find('E') == std::string::npos) {
        EXPECT_EQ(transcript("select 1"), "[1] (1)");
    }
}

INSTANTIATE_TEST_SUITE_P(Sessions, DefinitionChanges, ::testing::ValuesIn(kDefinitionChanges),
                         [](const ::testing::TestParamInfo<DefinitionChange>& info) {
                             std::string n;
                             for (const char* p = info.param.what; *p; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

TEST_F(Sessions, AlteredDefinitionsReachOtherSessions) {
    EXPECT_EQ(transcript("create table shared (a int); insert shared values (1)"), "(1)");
    EXPECT_EQ(transcript("create proc sp as select 'v1'"), "");
    EXPECT_EQ(otherRun("exec sp; select a from shared"), "[v1] (1) [1] (1)");
    EXPECT_EQ(transcript("alter proc sp as select 'v2'"), "");
    EXPECT_EQ(otherRun("exec sp"), "[v2] (1)");
    EXPECT_EQ(transcript("alter table shared add b varchar(3) null"), "");
    EXPECT_EQ(otherRun("select count(b) from shared"), "[0] W8153 (1)");
    EXPECT_EQ(otherRun("insert shared (a, b) values (2, 'x')"), "(1)");
}

TEST_F(Sessions, PreparedBatchFollowsAChangedDefinition) {
    setup({"create table t (a int)", "create proc sp @a int as insert t values (@a)"});
    auto insert = other->prepare("exec sp @a");
    auto read = other->prepare("select * from t order by a");
    auto runIt = [](PreparedBatch& b, std::vector<Parameter> params) {
        Recorder r;
        b.execute(params, r);
        return normalized(r.transcript);
    };
    const std::vector<Parameter> one{{"@a", SqlType{TypeId::Int}, Value::fromInteger(1)}};
    const std::vector<Parameter> two{{"@a", SqlType{TypeId::Int}, Value::fromInteger(2)}};
    EXPECT_EQ(runIt(*insert, one), "(1)");
    EXPECT_EQ(runIt(*read, {}), "[1] (1)");
    setup({"alter table t add b int null", "alter proc sp @a int as insert t values (@a, @a * 10)"});
    EXPECT_EQ(runIt(*insert, two), "(1)");
    EXPECT_EQ(runIt(*read, {}), "[1,NULL;2,20] (2)");
    setup({"drop proc sp"});
    EXPECT_EQ(runIt(*insert, two), "E2812");
}

TEST_F(Sessions, TemporaryObjectsAndOpenTransactionsAcrossAChange) {
    // the other session's #temp table and its trigger survive a reload of the shared catalog
    EXPECT_EQ(otherRun("create table #mine (a int); insert #mine values (7)"), "(1)");
    setup({"create table t (a int)"});
    EXPECT_EQ(otherRun("select a from #mine; select count(*) from t"), "[7] (1) [0] (1)");
    // a session in its own transaction sees its own new table; a rollback takes it away again
    EXPECT_EQ(transcript("begin tran; create table x (a int); insert x values (1); select a from x"), "(1) [1] (1)");
    EXPECT_EQ(transcript("rollback; select a from x"), "E208");
    EXPECT_EQ(otherRun("select a from x"), "E208");
    EXPECT_EQ(transcript("begin tran"), "");
    EXPECT_EQ(transcript("create proc p as select 1"), "");
    EXPECT_EQ(transcript("exec p"), "[1] (1)");
    EXPECT_EQ(transcript("rollback"), "");
    EXPECT_EQ(transcript("exec p"), "E2812");
    EXPECT_EQ(transcript("begin tran"), "");
    EXPECT_EQ(transcript("create proc p as select 2"), "");
    EXPECT_EQ(transcript("commit"), "");
    EXPECT_EQ(otherRun("exec p"), "[2] (1)");
}

// While the other session's procedure runs, its definition changes: the running
// call finishes with the body it started with; the next call runs the new one.
TEST_F(Sessions, RunningProcedureKeepsItsBody) {
    setup({"create proc sp as begin select 1; select 'old' end"});
    struct Altering : Recorder {
        Session* changer = nullptr;
        std::string changed;
        void row(const RowView& r) override {
            Recorder::row(r);
            if (!changer) return;
            Recorder c;
            changer->execute("alter proc sp as select 'new'", c);
            changed = c.transcript + (c.errors().empty() ? "" : c.allText());
            changer = nullptr;
        }
    } r;
    r.changer = session.get();
    other->execute("exec sp", r);
    EXPECT_EQ(r.changed, "");
    EXPECT_EQ(normalized(r.transcript), "[1] (1) [old] (1)");
    EXPECT_EQ(otherRun("exec sp"), "[new] (1)");
}

TEST_F(Sessions, SeeEachOthersCommittedWork) {
    EXPECT_EQ(transcript("create table shared (a int); insert shared values (1)"), "(1)");
    EXPECT_EQ(otherRun("select a from shared"), "[1] (1)");
    EXPECT_EQ(otherRun("insert shared values (2)"), "(1)");
    EXPECT_EQ(transcript("select count(*) from shared"), "[2] (1)");
    EXPECT_EQ(transcript("create proc sp as select 'v1'"), "");
    EXPECT_EQ(otherRun("exec sp"), "[v1] (1)");
    EXPECT_EQ(transcript("drop table shared"), "");
    EXPECT_EQ(otherRun("select * from shared"), "E208");
    EXPECT_EQ(otherRun("create table shared (x int)"), "");
    EXPECT_EQ(transcript("select count(x) from shared"), "[0] (1)");
}

TEST_F(Sessions, UncommittedWorkStaysPrivateUntilCommit) {
    EXPECT_EQ(transcript("create table w (a int); insert w values (1)"), "(1)");
    EXPECT_EQ(transcript("begin tran; update w set a = 2"), "(1)");
    EXPECT_EQ(transcript("select a, @@trancount from w"), "[2,1] (1)");
    EXPECT_EQ(otherRun("select @@trancount"), "[0] (1)");
    EXPECT_EQ(transcript("commit"), "");
    EXPECT_EQ(otherRun("select a from w"), "[2] (1)");
}

TEST_F(Sessions, WriterWaitingForAnotherWriterGetsAnErrorNotAHang) {
    EXPECT_EQ(transcript("create table w (a int); insert w values (1)"), "(1)");
    EXPECT_EQ(transcript("begin tran; update w set a = 2"), "(1)");
    Recorder r;
    auto start = std::chrono::steady_clock::now();
    other->execute("update w set a = 3", r);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 5.0);
    EXPECT_FALSE(r.errors().empty()) << r.transcript;
    EXPECT_EQ(transcript("commit; select a from w"), "[2] (1)");
    EXPECT_EQ(otherRun("update w set a = 3; select a from w"), "(1) [3] (1)");
}

}  // namespace
}  // namespace qmconf
