// The embedded engine beside raw SQLite doing the same work through its C API,
// on copies of the same database files (same tables, collation and indexes),
// opened with the engine's own flags and pragmas; every raw return code is
// checked, and each figure is the median of several repetitions:
//   keyed select of one student, 100,000 times with a different key each time
//   (raw: the statement text prepared anew each time, as the engine is given
//   it, and a prepared statement with a bound key);
//   select * over 1,000,000 score rows;
//   exec No_s_avg_sea over 1,000,000 score rows (raw: the same GROUP BY query,
//   its average given the procedure's result type, six decimals);
//   10,000 single-row inserts into score with the insert trigger (raw: an SQLite
//   trigger running the same three steps for every row, without a WHEN filter);
//   sum(gmark), avg(gmark) over 1,000,000 score rows, whole and grouped by sno
//   (raw: SQLite's own integer sum and avg on the same rows);
//   sum of a numeric(38,10) column over 1,000,000 rows (raw: SQLite's sum);
//   an inline table-valued function over score called with a constant (raw: its
//   query as a derived table with the constant written in);
//   a multi-statement table-valued function filling its table from score, called
//   with a constant (raw: a temporary table created, filled by INSERT ... SELECT,
//   read and dropped);
//   PIVOT of three courses' grades per student (raw: the grouped CASE aggregates);
//   a cursor loop over 10,000 students changing each row through the cursor
//   (UPDATE ... WHERE CURRENT OF; raw: the rowids selected, then a prepared
//   UPDATE ... WHERE rowid = ? for each);
//   MERGE of 20,000 source rows into student, 10,000 paired (updated) and 10,000
//   new (inserted) (raw: UPDATE ... FROM and INSERT ... SELECT ... WHERE NOT EXISTS
//   in one transaction); the new rows are deleted between passes, untimed.
#include "bench/BenchSupport.h"
#include "engine/Convert.h"
#include "engine/Session.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace quillmere::engine;

namespace {

constexpr int kStudents = 100000;
constexpr int kCourses = 10;  // 1,000,000 selections
constexpr int kKeyedLookups = 100000;
constexpr int kInserts = 10000;
constexpr int kCursorRows = 10000;

// Reads every cell, as a client would.
class ReadingSink final : public ResultSink {
public:
    std::size_t bytes = 0, rows = 0;
    void beginResultSet(const std::vector<ResultColumn>&) override {}
    void row(const RowView& r) override {
        ++rows;
        for (int i = 0; i < r.size(); ++i) {
            ValueView v = r.cell(i);
            bytes += v.kind == ValueKind::Text ? v.bytes.size() : 8;
        }
    }
    void endResultSet() override {}
    void rowsAffected(std::int64_t, bool, int) override {}
    void message(const Message& m) override {
        if (m.isError()) {
            std::fprintf(stderr, "engine error %d: %s\n", m.number, m.text.c_str());
            std::exit(1);
        }
    }
};

std::size_t readRow(sqlite3_stmt* st) {
    std::size_t bytes = 0;
    int n = sqlite3_column_count(st);
    for (int i = 0; i < n; ++i) {
        switch (sqlite3_column_type(st, i)) {
        case SQLITE_TEXT:
            sqlite3_column_text(st, i);
            bytes += static_cast<std::size_t>(sqlite3_column_bytes(st, i));
            break;
        case SQLITE_INTEGER: sqlite3_column_int64(st, i); bytes += 8; break;
        case SQLITE_FLOAT: sqlite3_column_double(st, i); bytes += 8; break;
        default: bytes += 8; break;
        }
    }
    return bytes;
}

std::string sno(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%07d", 2000000 + i);
    return buf;
}

const char* kSchema =
    "CREATE TABLE speciality (spno char(5) NOT NULL PRIMARY KEY, spname char(20) NOT NULL, dpno char(2) NULL)\n"
    "CREATE TABLE student (sno char(7) NOT NULL PRIMARY KEY, sname varchar(20) NOT NULL, ssex char(2) NULL, "
    "sbirthday datetime NULL, spno char(5) NULL REFERENCES speciality(spno) ON UPDATE CASCADE, inyear int NULL)\n"
    "CREATE TABLE course (cno char(1) NOT NULL PRIMARY KEY, cname varchar(20) NULL, ccredit int NULL, tno varchar(3) NULL)\n"
    "CREATE TABLE score (sno char(7) NOT NULL REFERENCES student(sno) ON UPDATE CASCADE, "
    "cno char(1) NOT NULL REFERENCES course(cno) ON UPDATE CASCADE, gmark numeric(18,0) NULL, PRIMARY KEY (sno, cno))\n"
    "CREATE TABLE reexamination (spname char(20) NULL, sno char(7) NOT NULL, cno char(1) NOT NULL, redate datetime NULL)\n";

const char* kTrigger =
    "CREATE TRIGGER insertUpdateDelete ON [dbo].[score] \r\nFOR INSERT \r\nAS\r\nSET NOCOUNT OFF\r\n"
    "DECLARE @sno char(7),@cno char(1),@spname char(20),@gmark numeric\r\n"
    "        SELECT @sno=sno,@cno=cno,@gmark=gmark  FROM inserted where gmark<60\r\n"
    "\tselect @spname =spname from speciality where spno\r\n\t=(select spno from student where sno=@sno)\r\n"
    "\tif(@gmark<60)\r\n         INSERT INTO reexamination values(@spname,@sno,@cno,'2007-3-20')\r\n";

// The same body as an SQLite trigger, for the raw side: it fires for every row,
// reads the failing row, looks up the speciality name for it, and inserts the
// notice when the grade is below 60, as insertUpdateDelete does.
const char* kRawTrigger =
    "CREATE TRIGGER raw_insert AFTER INSERT ON score BEGIN "
    "SELECT sno, cno, gmark FROM (SELECT NEW.sno AS sno, NEW.cno AS cno, NEW.gmark AS gmark) WHERE gmark < 60; "
    "SELECT spname FROM speciality WHERE spno = (SELECT spno FROM student WHERE sno = "
    "CASE WHEN NEW.gmark < 60 THEN NEW.sno END); "
    "INSERT INTO reexamination SELECT (SELECT spname FROM speciality WHERE spno = "
    "(SELECT spno FROM student WHERE sno = NEW.sno)), NEW.sno, NEW.cno, '2007-03-20 00:00:00.000' "
    "WHERE NEW.gmark < 60; END";

// A raw SQLite return code that is not the expected one ends the program: a
// figure from a failing raw side would be meaningless.
void must(int rc, int expected, sqlite3* db, const char* what) {
    if (rc == expected) return;
    std::fprintf(stderr, "raw SQLite: %s failed (%d): %s\n", what, rc, db ? sqlite3_errmsg(db) : "");
    std::exit(1);
}

void rawExec(sqlite3* db, const char* sql) { must(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK, db, sql); }

// Opened the way the engine opens its own files (engine/exec/Open.cpp).
using quillmere::bench::openRaw;

sqlite3_stmt* prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    must(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK, db, sql.c_str());
    return st;
}

// Steps a statement to its end, reading every row; counts rows and bytes.
void drain(sqlite3* db, sqlite3_stmt* st, std::size_t& rows, std::size_t& bytes) {
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        bytes += readRow(st);
        ++rows;
    }
    must(rc, SQLITE_DONE, db, "step");
    must(sqlite3_reset(st), SQLITE_OK, db, "reset");
}

struct Fixture {
    std::filesystem::path dir;
    std::unique_ptr<Session> big, small;  // 1,000,000 selections; empty score for inserts
    sqlite3* rawBig = nullptr;
    sqlite3* rawSmall = nullptr;
    std::vector<std::string> keyedSql, keys, insertSql;

    static Fixture& get() {
        static Fixture f;
        return f;
    }

    static void check(Session& s, const std::string& sql) {
        ReadingSink sink;
        BatchStatus st = s.execute(sql, sink);
        if (!st.ok) std::fprintf(stderr, "setup failed: %s\n", sql.c_str());
    }

    std::unique_ptr<Session> makeDatabase(const std::string& name, int students, bool fillScore) {
        SessionOptions o;
        o.dataDirectory = dir;
        Message err;
        auto boot = Session::open(o, &err);
        check(*boot, "CREATE DATABASE " + name);
        o.database = name;
        auto s = Session::open(o, &err);
        check(*s, kSchema);
        check(*s, kTrigger);
        check(*s, "CREATE PROCEDURE No_s_avg_sea AS\r\nselect sno,avg(gmark)as avgSpno from score group by sno\r\n");
        if (fillScore) check(*s, "CREATE TABLE amounts (id int NOT NULL PRIMARY KEY, v numeric(38,10) NULL, r float NULL)");
        if (fillScore)
            check(*s, "CREATE FUNCTION dbo.marksOf (@c char(1)) RETURNS TABLE AS RETURN "
                      "(select sno, gmark from score where cno = @c)");
        if (fillScore)
            check(*s, "CREATE FUNCTION dbo.marksTable (@c char(1)) RETURNS @m TABLE (sno char(7), gmark numeric(18,0)) "
                      "AS BEGIN INSERT @m SELECT sno, gmark FROM score WHERE cno = @c; RETURN END");
        // bulk rows straight into the file, in the engine's storage convention
        sqlite3* db = openRaw(dir / (name + ".db"));
        rawExec(db, "PRAGMA foreign_keys=OFF; BEGIN");
        rawExec(db,
                "INSERT INTO speciality VALUES ('01001','软件工程            ','01'),"
                "('02001','应用数学            ','02')");
        std::string sql =
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < " + std::to_string(students) +
            ") INSERT INTO student SELECT printf('%07d', 2000000 + i), '学生' || i, '男', '1986-10-01 00:00:00.000', "
            "CASE i % 3 WHEN 0 THEN '01001' WHEN 1 THEN '02001' ELSE NULL END, 2001 FROM n";
        rawExec(db, sql.c_str());
        rawExec(db,
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9) "
                "INSERT INTO course SELECT CAST(i AS TEXT), '课程' || i, 3, NULL FROM n");
        if (fillScore) {
            rawExec(db,
                    "INSERT INTO score SELECT s.sno, c.cno, (abs(random()) % 60) + 40 FROM student s, course c "
                    "ORDER BY s.sno, c.cno");
            // amounts with ten decimals: v as the engine holds numeric(38,10) (the scaled
            // integer k as 128 bits), r the same amount as a REAL for SQLite's own sum
            rawExec(db,
                    ("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < " +
                     std::to_string(kStudents * kCourses) +
                     "), a(i, k) AS (SELECT i, abs(random()) % 100000000000000 FROM n) "
                     "INSERT INTO amounts SELECT i, tsql_convert(k, 'numeric(38,10)', 2, 'numeric(18,10)'), "
                     "k / 10000000000.0 FROM a")
                        .c_str());
        }
        rawExec(db, "COMMIT; PRAGMA wal_checkpoint(TRUNCATE)");
        must(sqlite3_close(db), SQLITE_OK, nullptr, "close");
        return s;
    }

    static sqlite3* rawCopy(const std::filesystem::path& from, const std::filesystem::path& to, bool trigger) {
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
        sqlite3* db = openRaw(to);
        // The engine's own trigger lives in its catalog, not in SQLite's schema.
        if (trigger) rawExec(db, kRawTrigger);
        return db;
    }

    Fixture() {
        dir = std::filesystem::temp_directory_path() / ("qm-engine-bench-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        big = makeDatabase("Big", kStudents, true);
        small = makeDatabase("Small", kStudents, false);
        rawBig = rawCopy(dir / "Big.db", dir / "RawBig.sqlite", false);
        rawSmall = rawCopy(dir / "Small.db", dir / "RawSmall.sqlite", true);
        for (int i = 0; i < kKeyedLookups; ++i) {
            std::string k = sno((i * 7919) % kStudents);
            keys.push_back(k);
            keyedSql.push_back("select * from student where sno='" + k + "'");
        }
        for (int i = 0; i < kInserts; ++i) {
            insertSql.push_back("Insert Into score(sno,cno,gmark) values('" + sno(i / kCourses) + "','" +
                                std::to_string(i % kCourses) + "','" + std::to_string(40 + (i * 37) % 60) + "')");
        }
    }
    ~Fixture() {
        big.reset();
        small.reset();
        sqlite3_close(rawBig);
        sqlite3_close(rawSmall);
        std::filesystem::remove_all(dir);
    }
};

void BM_KeyedSelect_Engine(benchmark::State& state) {
    Fixture& f = Fixture::get();
    ReadingSink sink;
    for (auto _ : state)
        for (const auto& sql : f.keyedSql) f.big->execute(sql, sink);
    state.counters["rows"] = static_cast<double>(sink.rows) / static_cast<double>(state.iterations());
}

// The same texts as the engine gets, each prepared, run and finalized anew.
void BM_KeyedSelect_RawSQLiteReprepared(benchmark::State& state) {
    Fixture& f = Fixture::get();
    std::size_t rows = 0, bytes = 0;
    for (auto _ : state) {
        for (const auto& sql : f.keyedSql) {
            sqlite3_stmt* st = prepare(f.rawBig, sql);
            drain(f.rawBig, st, rows, bytes);
            must(sqlite3_finalize(st), SQLITE_OK, f.rawBig, "finalize");
        }
    }
    benchmark::DoNotOptimize(bytes);
    state.counters["rows"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
}

void BM_KeyedSelect_RawSQLitePrepared(benchmark::State& state) {
    Fixture& f = Fixture::get();
    sqlite3_stmt* st = prepare(f.rawBig, "select * from student where sno=?");
    std::size_t rows = 0, bytes = 0;
    for (auto _ : state) {
        for (const auto& k : f.keys) {
            must(sqlite3_bind_text(st, 1, k.data(), static_cast<int>(k.size()), SQLITE_STATIC), SQLITE_OK, f.rawBig,
                 "bind");
            drain(f.rawBig, st, rows, bytes);
        }
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(bytes);
    state.counters["rows"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
}

void BM_SelectAllScore_Engine(benchmark::State& state) {
    Fixture& f = Fixture::get();
    ReadingSink sink;
    for (auto _ : state) f.big->execute("select * from score", sink);
    state.counters["rows"] = static_cast<double>(sink.rows) / static_cast<double>(state.iterations());
}

void BM_SelectAllScore_RawSQLite(benchmark::State& state) {
    Fixture& f = Fixture::get();
    sqlite3_stmt* st = prepare(f.rawBig, "select * from score");
    std::size_t rows = 0, bytes = 0;
    for (auto _ : state) drain(f.rawBig, st, rows, bytes);
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(bytes);
    state.counters["rows"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
}

void BM_ExecNoSAvgSea_Engine(benchmark::State& state) {
    Fixture& f = Fixture::get();
    ReadingSink sink;
    for (auto _ : state) f.big->execute("exec No_s_avg_sea", sink);
    state.counters["rows"] = static_cast<double>(sink.rows) / static_cast<double>(state.iterations());
}

void BM_ExecNoSAvgSea_RawSQLite(benchmark::State& state) {
    Fixture& f = Fixture::get();
    // numeric(38,6), as the procedure's average is typed: six decimals of text.
    sqlite3_stmt* st = prepare(f.rawBig, "select sno, printf('%.6f', avg(gmark)) as avgSpno from score group by sno");
    std::size_t rows = 0, bytes = 0;
    for (auto _ : state) drain(f.rawBig, st, rows, bytes);
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(bytes);
    state.counters["rows"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
}

void BM_TriggeredInserts_Engine(benchmark::State& state) {
    Fixture& f = Fixture::get();
    ReadingSink sink;
    for (auto _ : state) {
        for (const auto& sql : f.insertSql) f.small->execute(sql, sink);
        state.PauseTiming();
        f.small->execute("delete from reexamination delete from score", sink);
        state.ResumeTiming();
    }
}

void BM_TriggeredInserts_RawSQLite(benchmark::State& state) {
    Fixture& f = Fixture::get();
    sqlite3_stmt* st = prepare(f.rawSmall, "INSERT INTO score(sno,cno,gmark) VALUES (?,?,?)");
    for (auto _ : state) {
        for (int i = 0; i < kInserts; ++i) {
            std::string s = sno(i / kCourses), c = std::to_string(i % kCourses);
            must(sqlite3_bind_text(st, 1, s.c_str(), -1, SQLITE_TRANSIENT), SQLITE_OK, f.rawSmall, "bind");
            must(sqlite3_bind_text(st, 2, c.c_str(), -1, SQLITE_TRANSIENT), SQLITE_OK, f.rawSmall, "bind");
            must(sqlite3_bind_int(st, 3, 40 + (i * 37) % 60), SQLITE_OK, f.rawSmall, "bind");
            must(sqlite3_step(st), SQLITE_DONE, f.rawSmall, "insert");
            must(sqlite3_reset(st), SQLITE_OK, f.rawSmall, "reset");
        }
        state.PauseTiming();
        rawExec(f.rawSmall, "delete from reexamination; delete from score");
        state.ResumeTiming();
    }
    sqlite3_finalize(st);
}

// Runs one statement on the engine, or the same text on raw SQLite, once per pass.
void engineQuery(benchmark::State& state, const char* sql) {
    Fixture& f = Fixture::get();
    ReadingSink sink;
    for (auto _ : state) f.big->execute(sql, sink);
    state.counters["rows"] = static_cast<double>(sink.rows) / static_cast<double>(state.iterations());
}

void rawQuery(benchmark::State& state, const char* sql) {
    Fixture& f = Fixture::get();
    sqlite3_stmt* st = prepare(f.rawBig, sql);
    std::size_t rows = 0, bytes = 0;
    for (auto _ : state) drain(f.rawBig, st, rows, bytes);
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(bytes);
    state.counters["rows"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
}

constexpr const char* kSumAvg = "select sum(gmark), avg(gmark) from score";
constexpr const char* kAvgBySno = "select sno, avg(gmark) from score group by sno";
constexpr const char* kSumAmounts = "select sum(v) from amounts";

constexpr const char* kFunction = "select count(*), sum(gmark) from dbo.marksOf('3')";
constexpr const char* kFunctionRaw = "select count(*), sum(gmark) from (select sno, gmark from score where cno = '3')";
constexpr const char* kPivot =
    "select sno, [0], [1], [2] from (select sno, cno, gmark from score) s pivot (max(gmark) for cno in ([0], [1], [2])) p";
constexpr const char* kPivotRaw =
    "select sno, max(case when cno = '0' then gmark end), max(case when cno = '1' then gmark end), "
    "max(case when cno = '2' then gmark end) from score group by sno";

constexpr const char* kStatementFunction = "select count(*), sum(gmark) from dbo.marksTable('3')";

// What the function's call does, in SQLite's own words: its table made, filled, read and dropped.
void BM_StatementTableFunction_RawSQLite(benchmark::State& state) {
    Fixture& f = Fixture::get();
    std::size_t rows = 0, bytes = 0;
    for (auto _ : state) {
        rawExec(f.rawBig, "CREATE TEMP TABLE m (sno TEXT COLLATE TSQL_CI, gmark INTEGER)");
        rawExec(f.rawBig, "INSERT INTO m SELECT sno, gmark FROM score WHERE cno = '3'");
        sqlite3_stmt* st = prepare(f.rawBig, "SELECT count(*), sum(gmark) FROM m");
        drain(f.rawBig, st, rows, bytes);
        must(sqlite3_finalize(st), SQLITE_OK, f.rawBig, "finalize");
        rawExec(f.rawBig, "DROP TABLE m");
    }
    benchmark::DoNotOptimize(bytes);
    state.counters["rows"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
}

void BM_StatementTableFunction_Engine(benchmark::State& state) { engineQuery(state, kStatementFunction); }
void BM_TableFunction_Engine(benchmark::State& state) { engineQuery(state, kFunction); }
void BM_TableFunction_RawSQLite(benchmark::State& state) { rawQuery(state, kFunctionRaw); }
void BM_Pivot_Engine(benchmark::State& state) { engineQuery(state, kPivot); }
void BM_Pivot_RawSQLite(benchmark::State& state) { rawQuery(state, kPivotRaw); }
void BM_SumAvgGmark_Engine(benchmark::State& state) { engineQuery(state, kSumAvg); }
void BM_SumAvgGmark_RawSQLite(benchmark::State& state) { rawQuery(state, kSumAvg); }
void BM_AvgGmarkBySno_Engine(benchmark::State& state) { engineQuery(state, kAvgBySno); }
void BM_AvgGmarkBySno_RawSQLite(benchmark::State& state) { rawQuery(state, kAvgBySno); }
void BM_SumNumeric38_10_Engine(benchmark::State& state) { engineQuery(state, kSumAmounts); }
// SQLite has no exact decimals: its figure is its sum of the same amounts as REALs
void BM_SumNumeric38_10_RawSQLite(benchmark::State& state) { rawQuery(state, "select sum(r) from amounts"); }

// The students the cursor loop walks: the first kCursorRows by number.
std::string cursorRowsCondition() { return "sno < '" + sno(kCursorRows) + "'"; }

void BM_PositionedUpdates_Engine(benchmark::State& state) {
    Fixture& f = Fixture::get();
    ReadingSink sink;
    const std::string batch =
        "set nocount on; declare @s char(7); declare c cursor for select sno from student where " +
        cursorRowsCondition() +
        " for update of inyear; open c; fetch next from c into @s; while @@fetch_status = 0 begin "
        "update student set inyear = inyear + 1 where current of c; fetch next from c into @s; end; "
        "close c; deallocate c";
    static int passes = 0;  // over the repetitions
    for (auto _ : state) {
        BatchStatus st = f.small->execute(batch, sink);
        if (!st.ok) {
            std::fprintf(stderr, "positioned updates failed\n");
            std::exit(1);
        }
        ++passes;
    }
    // every row walked was changed once per pass (an error ends the run)
    f.small->execute("if (select count(*) from student where inyear = 2001 + " +
                         std::to_string(passes) + ") <> " + std::to_string(kCursorRows) +
                         " raiserror('positioned updates: rows missing', 16, 1)",
                     sink);
}

void BM_PositionedUpdates_RawSQLite(benchmark::State& state) {
    Fixture& f = Fixture::get();
    sqlite3_stmt* rows = prepare(f.rawSmall, "SELECT rowid FROM student WHERE " + cursorRowsCondition());
    sqlite3_stmt* upd = prepare(f.rawSmall, "UPDATE student SET inyear = inyear + 1 WHERE rowid = ?");
    std::size_t changed = 0;
    for (auto _ : state) {
        std::vector<sqlite3_int64> ids;
        int rc;
        while ((rc = sqlite3_step(rows)) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(rows, 0));
        must(rc, SQLITE_DONE, f.rawSmall, "select rowids");
        must(sqlite3_reset(rows), SQLITE_OK, f.rawSmall, "reset");
        for (sqlite3_int64 id : ids) {
            must(sqlite3_bind_int64(upd, 1, id), SQLITE_OK, f.rawSmall, "bind");
            must(sqlite3_step(upd), SQLITE_DONE, f.rawSmall, "update");
            must(sqlite3_reset(upd), SQLITE_OK, f.rawSmall, "reset");
            changed += static_cast<std::size_t>(sqlite3_changes(f.rawSmall));
        }
    }
    sqlite3_finalize(rows);
    sqlite3_finalize(upd);
    state.counters["rows"] = static_cast<double>(changed) / static_cast<double>(state.iterations());
}

// The MERGE source: the first kCursorRows students, and as many new ones (numbers
// starting with 3).
std::string mergeSource(const char* concat, const char* substring) {
    return std::string("select sno, sname from student where ") + cursorRowsCondition() + " union all select '3' " +
           concat + " " + substring + "(sno, 2, 6), sname from student where " + cursorRowsCondition();
}

void BM_MergeUpsert_Engine(benchmark::State& state) {
    Fixture& f = Fixture::get();
    ReadingSink sink;
    const std::string merge = "merge student as t using (" + mergeSource("+", "substring") +
                              ") s on t.sno = s.sno when matched then update set sname = s.sname "
                              "when not matched then insert (sno, sname) values (s.sno, s.sname);";
    for (auto _ : state) {
        BatchStatus st = f.small->execute(merge, sink);
        if (!st.ok) {
            std::fprintf(stderr, "merge failed\n");
            std::exit(1);
        }
        state.PauseTiming();
        // the new rows are there (an error ends the run), then go
        f.small->execute("if (select count(*) from student where sno >= '3000000') <> " + std::to_string(kCursorRows) +
                             " raiserror('merge: rows missing', 16, 1); delete student where sno >= '3000000'",
                         sink);
        state.ResumeTiming();
    }
}

void BM_MergeUpsert_RawSQLite(benchmark::State& state) {
    Fixture& f = Fixture::get();
    const std::string source = mergeSource("||", "substr");
    const std::string update = "UPDATE student SET sname = s.sname FROM (" + source + ") AS s WHERE student.sno = s.sno";
    const std::string insert = "INSERT INTO student (sno, sname) SELECT s.sno, s.sname FROM (" + source +
                               ") AS s WHERE NOT EXISTS (SELECT 1 FROM student t WHERE t.sno = s.sno)";
    std::size_t changed = 0;
    for (auto _ : state) {
        rawExec(f.rawSmall, "BEGIN");
        rawExec(f.rawSmall, update.c_str());
        changed += static_cast<std::size_t>(sqlite3_changes(f.rawSmall));
        rawExec(f.rawSmall, insert.c_str());
        changed += static_cast<std::size_t>(sqlite3_changes(f.rawSmall));
        rawExec(f.rawSmall, "COMMIT");
        state.PauseTiming();
        rawExec(f.rawSmall, "DELETE FROM student WHERE sno >= '3000000'");
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(changed) / static_cast<double>(state.iterations());
}

}  // namespace

// Five repetitions of one pass each: the report gives their median and spread.
#define QM_ENGINE_BENCH(name) \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)

QM_ENGINE_BENCH(BM_KeyedSelect_Engine);
QM_ENGINE_BENCH(BM_KeyedSelect_RawSQLiteReprepared);
QM_ENGINE_BENCH(BM_KeyedSelect_RawSQLitePrepared);
QM_ENGINE_BENCH(BM_SelectAllScore_Engine);
QM_ENGINE_BENCH(BM_SelectAllScore_RawSQLite);
QM_ENGINE_BENCH(BM_ExecNoSAvgSea_Engine);
QM_ENGINE_BENCH(BM_ExecNoSAvgSea_RawSQLite);
QM_ENGINE_BENCH(BM_TriggeredInserts_Engine);
QM_ENGINE_BENCH(BM_TriggeredInserts_RawSQLite);
QM_ENGINE_BENCH(BM_SumAvgGmark_Engine);
QM_ENGINE_BENCH(BM_SumAvgGmark_RawSQLite);
QM_ENGINE_BENCH(BM_AvgGmarkBySno_Engine);
QM_ENGINE_BENCH(BM_AvgGmarkBySno_RawSQLite);
QM_ENGINE_BENCH(BM_SumNumeric38_10_Engine);
QM_ENGINE_BENCH(BM_SumNumeric38_10_RawSQLite);
QM_ENGINE_BENCH(BM_TableFunction_Engine);
QM_ENGINE_BENCH(BM_TableFunction_RawSQLite);
QM_ENGINE_BENCH(BM_StatementTableFunction_Engine);
QM_ENGINE_BENCH(BM_StatementTableFunction_RawSQLite);
QM_ENGINE_BENCH(BM_Pivot_Engine);
QM_ENGINE_BENCH(BM_Pivot_RawSQLite);
QM_ENGINE_BENCH(BM_PositionedUpdates_Engine);
QM_ENGINE_BENCH(BM_PositionedUpdates_RawSQLite);
QM_ENGINE_BENCH(BM_MergeUpsert_Engine);
QM_ENGINE_BENCH(BM_MergeUpsert_RawSQLite);
