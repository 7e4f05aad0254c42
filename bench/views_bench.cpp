// FSelectInfoView's "显示全部" over 1,000,000 selections, from the click to the
// grid's first paint (offscreen), beside the record set's own open of the same
// statement and raw SQLite doing the same read, in the same run:
//   "select * from  VIEW_CourseSelectionProgramInformation" joins score with
//   student (100,000 rows) and course (10 rows).
// Memory (peak resident bytes a row adds, each measured in a forked child before
// any timed run, so that no freed memory of an earlier run hides it) beside the
// rows' own storage in the record set.
#include "bench/BenchSupport.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "forms/access/MDIFormSMSystem.h"
#include "forms/common/DataGrid.h"
#include "forms/common/Mdi.h"
#include "forms/common/Module1.h"
#include "forms/common/Program.h"
#include "forms/common/TaskForm.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using quillmere::db::Connection;
using quillmere::db::LockType;
using quillmere::db::Recordset;
using quillmere::forms::TaskForm;
using namespace quillmere::bench;

constexpr int kStudents = 100'000;
constexpr int kCourses = 10;
constexpr int kRows = kStudents * kCourses;

const char* kShowAll = "select * from  VIEW_CourseSelectionProgramInformation";
// The same read in SQLite's own terms: the view's join, on the engine's tables.
const char* kRawShowAll = "SELECT score.sno, student.sname, score.cno, course.cname, score.gmark "
                          "FROM course INNER JOIN score ON course.cno = score.cno "
                          "INNER JOIN student ON score.sno = student.sno";

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    long paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

void openEmbedded(Connection& cnn, const std::string& catalog) {
    cnn.setConnectionString("Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;"
                            "Initial Catalog=" + catalog + ";Data Source=(embedded)");
    cnn.setCursorLocation(quillmere::db::CursorLocation::Client);
    cnn.open();
}

// The database made from db/schema.sql, filled straight into its SQLite file in
// the engine's storage convention; the program's connection and the form open on
// it in an offscreen application.
struct Fixture {
    std::string dir;
    std::string file;
    Connection bare;   // the record set's own open runs on a connection of its own
    std::unique_ptr<QApplication> app;
    TaskForm* form = nullptr;
    QPushButton* showAll = nullptr;
    PaintCounter counter;
    double formPeakKb = -1, recordsetPeakKb = -1, rawPeakKb = -1;
    double formStorage = 0, recordsetStorage = 0;

    Fixture() {
        char tmpl[] = "/tmp/quillmere-views-bench-XXXXXX";
        if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
        dir = tmpl;
        // The data folder is ours only while our connections open (other
        // benchmarks set their own).
        const char* old = std::getenv("QUILLMERE_DATA_DIR");
        const std::string previous = old ? old : "";
        setenv("QUILLMERE_DATA_DIR", dir.c_str(), 1);
        {
            Connection admin;
            openEmbedded(admin, "");
            admin.execute("CREATE DATABASE ViewsBench");
        }
        openEmbedded(quillmere::Module1::cnn, "ViewsBench");
        createSchema();
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().extension() == ".db") file = e.path().string();
        fill();
        openEmbedded(bare, "ViewsBench");
        if (old)
            setenv("QUILLMERE_DATA_DIR", previous.c_str(), 1);
        else
            unsetenv("QUILLMERE_DATA_DIR");

        static int argc = 1;
        static char name[] = "quillmere-bench";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
        quillmere::forms::setProgramDir(QStringLiteral(QM_SOURCE_DIR));
        auto* main = quillmere::MDIFormSMSystem::instance();
        main->resize(1600, 1100);
        main->show();
        form = static_cast<TaskForm*>(quillmere::forms::mdi::open("FSelectInfoView"));
        if (!form) throw std::runtime_error("FSelectInfoView is not registered");
        showAll = form->findChild<QPushButton*>("Command1");
        form->DataGrid1->viewport()->installEventFilter(&counter);
        settle();
        measureMemory();
    }
    ~Fixture() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    void createSchema() {
        QFile schema(QStringLiteral(QM_SOURCE_DIR "/db/schema.sql"));
        if (!schema.open(QIODevice::ReadOnly)) throw std::runtime_error("no db/schema.sql");
        static const QRegularExpression go(QStringLiteral("^\\s*GO\\s*$"), QRegularExpression::MultilineOption |
                                                                              QRegularExpression::CaseInsensitiveOption);
        for (const QString& batch : QString::fromUtf8(schema.readAll()).split(go))
            if (!batch.trimmed().isEmpty()) quillmere::Module1::cnn.execute(batch.toStdString());
    }

    void fill() {
        sqlite3* db = openRaw(file);
        auto run = [db](const std::string& sql) { check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db, sql.c_str()); };
        run("PRAGMA foreign_keys=OFF");
        run("BEGIN");
        run("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < " + std::to_string(kCourses) +
            ") INSERT INTO course(cno, cname, ccredit) SELECT i, '课程' || i, 2 FROM n");
        run("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < " + std::to_string(kStudents) +
            ") INSERT INTO student(sno, sname, ssex, inyear) SELECT printf('%07d', 2000000 + i), '学生' || i, '男', "
            "'2001' FROM n");
        run("INSERT INTO score(sno, cno, gmark) SELECT s.sno, c.cno, (CAST(s.sno AS INTEGER) * 7 + c.cno) % 101 "
            "FROM student s, course c ORDER BY s.sno, c.cno");
        run("COMMIT");
        run("PRAGMA wal_checkpoint(TRUNCATE)");
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(db, "select count(*) from score", -1, &st, nullptr), db, "count");
        check(sqlite3_step(st), db, "count");
        const long long n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(db);
        if (n != kRows) throw std::runtime_error("score was not filled");
    }

    // Runs posted events until no paint is pending.
    void settle() {
        for (int i = 0; i < 5; ++i) app->processEvents();
    }

    // The click on "显示全部" up to the first paint of the grid with the new rows.
    bool clickToFirstPaint() {
        const long before = counter.paints;
        showAll->click();
        QElapsedTimer guard;
        guard.start();
        while (counter.paints == before) {
            app->processEvents();
            if (guard.elapsed() > 30'000) return false;
        }
        return true;
    }

    // The record set's and raw SQLite's in forked children first, while no rows
    // were freed yet; then the form's in this process (a forked child cannot run
    // the window system), its peak reset just before the click.
    void measureMemory() {
        recordsetPeakKb = peakKb([&] {
            Recordset rs;
            rs.setLockType(LockType::BatchOptimistic);
            rs.open(kShowAll, bare);
            benchmark::DoNotOptimize(rs.recordCount());
        });
        rawPeakKb = peakKb([&] {
            sqlite3* db = openRaw(file);
            RawRows r;
            rawRead(db, kRawShowAll, r);
            benchmark::DoNotOptimize(r.size());
            sqlite3_close(db);
        });
        std::FILE* reset = std::fopen("/proc/self/clear_refs", "w");
        if (!reset) return;
        const bool cleared = std::fputs("5", reset) >= 0;
        std::fclose(reset);
        if (!cleared) return;
        const long before = statusKb("VmRSS:");
        if (clickToFirstPaint()) formPeakKb = static_cast<double>(statusKb("VmHWM:") - before);
        form->closeRs();
        settle();
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_ShowAllJoin1M_Recordset(benchmark::State& state) {
    Fixture& f = fixture();
    std::int64_t rows = 0;
    for (auto _ : state) {
        Recordset rs;
        rs.setLockType(LockType::BatchOptimistic);   // as the form's rs
        rs.open(kShowAll, f.bare);
        rows = rs.recordCount();
        f.recordsetStorage = static_cast<double>(rs.storageBytes());
        state.PauseTiming();
        rs.close();
        state.ResumeTiming();
    }
    if (rows != kRows) state.SkipWithError("unexpected row count");
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["storage_B_per_row"] = f.recordsetStorage / kRows;
    state.counters["peak_B_per_row"] = f.recordsetPeakKb * 1024 / kRows;
}
BENCHMARK(BM_ShowAllJoin1M_Recordset)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->ReportAggregatesOnly(true);

void BM_ShowAllJoin1M_FSelectInfoView(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.form->closeRs();   // the rows of the last round go outside the timing
        f.settle();
        state.ResumeTiming();
        if (!f.clickToFirstPaint()) state.SkipWithError("the grid was never painted");
    }
    const int rows = f.form->DataGrid1->model()->rowCount();
    if (rows != kRows) state.SkipWithError("unexpected row count in the grid");
    f.formStorage = static_cast<double>(f.form->rs.storageBytes());
    state.counters["rows"] = rows;
    state.counters["storage_B_per_row"] = f.formStorage / kRows;
    state.counters["peak_B_per_row"] = f.formPeakKb * 1024 / kRows;
    state.counters["grid_extra_B_per_row"] = (f.formPeakKb - f.recordsetPeakKb) * 1024 / kRows;
}
BENCHMARK(BM_ShowAllJoin1M_FSelectInfoView)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->ReportAggregatesOnly(true);

void BM_ShowAllJoin1M_RawSqlite(benchmark::State& state) {
    Fixture& f = fixture();
    sqlite3* db = openRaw(f.file);
    std::size_t rows = 0;
    for (auto _ : state) {
        RawRows r;
        rows = rawRead(db, kRawShowAll, r);
        state.PauseTiming();
        r.clear();
        state.ResumeTiming();
    }
    sqlite3_close(db);
    if (rows != kRows) state.SkipWithError("unexpected row count");
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["peak_B_per_row"] = f.rawPeakKb * 1024 / kRows;
}
BENCHMARK(BM_ShowAllJoin1M_RawSqlite)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->ReportAggregatesOnly(true);

}  // namespace
