// Several programs on one database file: transactions that read and then write wait
// for one another, as on the server, instead of failing at once.
#include "Harness.h"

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

}  // namespace
}  // namespace qmtest
