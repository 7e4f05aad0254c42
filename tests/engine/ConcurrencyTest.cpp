// Several programs on one database file: transactions that read and then write wait
// for one another, as on the server, instead of failing at once.
#include "Harness.h"

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <vector>

namespace qmtest {
namespace {

class Concurrency : public EngineTest {};

// Each child process runs read-then-write transactions and exits with the number
// that failed.
int childWork(const std::filesystem::path& dir, int transactions, int id) {
    SessionOptions o;
    o.dataDirectory = dir;
    o.database = "Test";
    o.busyTimeoutMs = 60000;
    Message err;
    auto s = Session::open(o, &err);
    if (!s) return 100;
    int failed = 0;
    for (int i = 0; i < transactions; ++i) {
        RecordingSink r;
        s->execute("BEGIN TRAN; DECLARE @m int; SELECT @m = ISNULL(MAX(n), 0) FROM c; "
                   "INSERT INTO c VALUES (@m + 1, " + std::to_string(id) + "); COMMIT",
                   r);
        if (!r.errorNumbers().empty()) ++failed;
    }
    return failed;
}

TEST_F(Concurrency, FourProcessesReadThenWriteWithoutFailureOrLoss) {
    ok("create table c (n int primary key, who int)");
    constexpr int kProcesses = 4, kEach = 250;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) ::_exit(childWork(dir.path(), kEach, p));
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "failed transactions in one process";
    }
    EXPECT_EQ(scalar("select count(*) from c"), std::to_string(kProcesses * kEach));
    EXPECT_EQ(scalar("select max(n) from c"), std::to_string(kProcesses * kEach));
    EXPECT_EQ(scalar("select count(distinct who) from c"), std::to_string(kProcesses));
}

TEST_F(Concurrency, LockTimeoutAndDdlUnderAnotherSessionsLock) {
    ok("create table w (a int)");
    auto other = openSecond(60000);
    ASSERT_TRUE(other);
    ok("begin tran insert w values (1)");
    struct Case {
        const char* batch;
    } cases[] = {
        {"insert w values (2)"},
        {"create table x (a int)"},
        {"create procedure p as select 1"},
        {"begin tran select count(*) from w insert w values (3) commit"},
    };
    RecordingSink set;
    other->execute("set lock_timeout 300", set);
    for (const auto& c : cases) {
        RecordingSink r;
        auto start = std::chrono::steady_clock::now();
        other->execute(c.batch, r);
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(r.errorNumbers(), (std::vector<int>{1222})) << c.batch << "\n" << r.allText();
        EXPECT_GE(ms, 250.0) << c.batch << ": 1222 before the timeout elapsed";
        RecordingSink t;
        other->execute("select @@trancount", t);
        EXPECT_EQ(t.sets.at(0).text(0, 0), "0") << c.batch;
    }
    ok("commit");
    // the lock gone, the same statements succeed; a waiting one waits (default: wait)
    RecordingSink r;
    other->execute("set lock_timeout -1", r);
    other->execute("create procedure p as select 1", r);
    other->execute("insert w values (2)", r);
    EXPECT_TRUE(r.errorNumbers().empty()) << r.allText();
    EXPECT_EQ(scalar("select count(*) from w"), "2");
}

// Another program changes definitions while this one's session stays open with its
// catalog and plans warm: each change counts from this session's next batch.
TEST_F(Concurrency, DefinitionsChangedByAnotherProgramCountFromTheNextBatch) {
    script("create table t (a int)\nGO\ncreate table lg (a int)\nGO\ncreate proc sp as select 'v1'\nGO\n"
           "create trigger gone on t after insert as insert lg values (-1)");
    struct Step {
        const char* other;  // run by the other program, which then exits
        const char* here;   // run here afterwards
        const char* seen;   // first column of every result set here, ';' between rows, '|' between sets
    } steps[] = {
        {"insert t values (0)", "exec sp; select a from lg", "v1|-1"},
        {"alter proc sp as select 'v2'", "exec sp", "v2"},
        {"drop trigger gone", "delete lg; insert t values (1); select count(*) from lg", "0"},
        {"create trigger tr on t after insert as insert lg select a * 10 from inserted",
         "insert t values (2); select a from lg", "20"},
        {"alter table t add b varchar(5) null", "insert t values (3, 'x'); select b from t where a = 3", "x"},
        {"alter trigger tr on t after insert as insert lg (a) select a from inserted",
         "delete lg; insert t values (4, null); select a from lg", "4"},
        {"drop table lg; create table lg (a int, note varchar(9) default 'trig')",
         "insert t values (5, null); select a, note from lg", "5"},
        {"create table lg2 (a int)", "select note from lg; select count(*) from lg2", "trig|0"},
    };
    for (const Step& step : steps) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            SessionOptions o;
            o.dataDirectory = dir.path();
            o.database = "Test";
            Message err;
            auto other = Session::open(o, &err);
            if (!other) ::_exit(100);
            RecordingSink r;
            other->execute(step.other, r);
            ::_exit(r.errorNumbers().empty() ? 0 : 1);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << step.other;
        RecordingSink r = ok(step.here);
        std::string seen;
        for (const auto& set : r.sets) {
            if (!seen.empty()) seen += '|';
            for (std::size_t i = 0; i < set.rows.size(); ++i) seen += (i ? ";" : "") + set.text(i, 0);
        }
        EXPECT_EQ(seen, step.seen) << step.other << " / " << step.here;
    }
}

// A file written before the catalog had its change counter gets it when a session
// opens it, and from then on its sessions follow each other's changes.
TEST_F(Concurrency, FileWithoutTheChangeCounterGetsIt) {
    script("create table t (a int)\nGO\ncreate proc sp as select 1");
    session.reset();
    auto raw = [&](const char* sql) {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open((dir.path() / "Test.db").c_str(), &db), SQLITE_OK);
        std::string first;
        sqlite3_exec(
            db, sql,
            [](void* out, int, char** values, char**) {
                *static_cast<std::string*>(out) = values[0] ? values[0] : "NULL";
                return 0;
            },
            &first, nullptr);
        sqlite3_close(db);
        return first;
    };
    raw("DROP TRIGGER qm_catalog_ins; DROP TRIGGER qm_catalog_upd; DROP TRIGGER qm_catalog_del; "
        "DROP TABLE qm_catalog_version");
    session = openSecond();
    ASSERT_TRUE(session);
    auto other = openSecond();
    ASSERT_TRUE(other);
    EXPECT_EQ(raw("SELECT count(*) FROM sqlite_master WHERE name LIKE 'qm\\_catalog\\_%' ESCAPE '\\'"), "4");
    EXPECT_EQ(scalar("exec sp"), "1");
    RecordingSink r;
    other->execute("alter proc sp as select 2", r);
    EXPECT_TRUE(r.errorNumbers().empty()) << r.allText();
    EXPECT_EQ(scalar("exec sp"), "2");
}

}  // namespace
}  // namespace qmtest
