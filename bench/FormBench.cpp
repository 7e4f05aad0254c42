#include "bench/FormBench.h"

#include "bench/BenchSupport.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "forms/access/MDIFormSMSystem.h"
#include "forms/common/Cancellable.h"
#include "forms/common/DataGrid.h"
#include "forms/common/Mdi.h"
#include "forms/common/MessageBox.h"
#include "forms/common/Module1.h"
#include "forms/common/Program.h"
#include "forms/common/TaskForm.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>

namespace quillmere::bench {
namespace {

using db::Recordset;
using forms::TaskForm;

constexpr const char* kDatabase = "FormBench";
constexpr qint64 kPaintWaitMs = 120'000;   // a click whose grid never paints fails after this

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

// Peak resident memory of one case's three paths (KiB), each measured once.
struct Peaks {
    std::optional<double> form, recordset, raw;
};

// The program as it runs, once for the process: never destroyed, so that no
// window outlives the application or the other way round at exit.
class Fixture {
public:
    static Fixture& get() {
        static Fixture* f = new Fixture;
        return *f;
    }

    std::string file;           // the database's SQLite file
    db::Connection bare;        // the record set's own open runs on a connection of its own
    QApplication* app = nullptr;
    forms::ScriptedMessageBoxes boxes;   // every box recorded and answered OK
    forms::ScriptedBusyBoxes busy;       // the box of a long statement never presses "取消"
    std::map<const FormCase*, Peaks> peaks;

    // Loads the case's form (unloading the form of another case) and gives it
    // with no rows in its grid.
    TaskForm* show(const FormCase& c) {
        if (current_ && current_ != &c) {
            release();
            forms::mdi::unload(form_);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            current_ = nullptr;
            form_ = nullptr;
            settle();
        }
        if (!current_) {
            form_ = dynamic_cast<TaskForm*>(forms::mdi::open(c.form));
            if (!form_) throw std::runtime_error(c.form.toStdString() + " is not a registered task form");
            if (c.prepare) c.prepare(*form_);
            current_ = &c;
        }
        release();
        return form_;
    }

    // Frees the rows the loaded form shows.
    void release() {
        if (form_) form_->closeRs();
        settle();
    }

    // Runs posted events until no paint is pending.
    void settle() {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }

    // The click up to the first paint of the grid; false when it never paints.
    bool clickToFirstPaint(TaskForm* form, QAbstractButton* button) {
        PaintCounter counter;
        QWidget* viewport = form->DataGrid1->viewport();
        viewport->installEventFilter(&counter);
        button->click();
        QElapsedTimer guard;
        guard.start();
        while (counter.paints == 0 && guard.elapsed() < kPaintWaitMs) QApplication::processEvents();
        viewport->removeEventFilter(&counter);
        return counter.paints > 0;
    }

    // The record set's own open: the case's statement on the bare connection,
    // locked as the form's rs.
    db::LockType lockOf(const FormCase& c) { return show(c)->rs.lockType(); }

    double recordsetPeak(const FormCase& c) {
        Peaks& p = peaks[&c];
        if (!p.recordset) {
            Recordset rs;
            rs.setLockType(lockOf(c));
            p.recordset = peakKb([&] {
                rs.open(c.statement, bare);
                benchmark::DoNotOptimize(rs.recordCount());
            });
        }
        return *p.recordset;
    }

private:
    const FormCase* current_ = nullptr;
    TaskForm* form_ = nullptr;

    Fixture() {
        file = createDatabase(kDatabase);
        openEmbedded(Module1::cnn, kDatabase);
        createSchema();
        fill();
        openEmbedded(bare, kDatabase);

        static int argc = 1;
        static char name[] = "quillmere-bench";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = new QApplication(argc, argv);
        forms::setProgramDir(QStringLiteral(QM_SOURCE_DIR));
        auto* main = MDIFormSMSystem::instance();
        main->resize(1600, 1100);
        main->show();
        settle();
    }

    // The shipped schema, batch by batch as sqlcmd splits it at its GO lines.
    static void createSchema() {
        const std::string script = testsupport::sourceFile("db/schema.sql");
        if (script.empty()) throw std::runtime_error("no db/schema.sql");
        for (const std::string& batch : testsupport::scriptBatches(script)) Module1::cnn.execute(batch);
    }

    // The rows, straight into the SQLite file in the engine's storage convention:
    // course numbers '0'..'9', student numbers '2000000'.., every student taking
    // every course.
    void fill() const {
        sqlite3* db = openRaw(file);
        try {
            rawExec(db, "PRAGMA foreign_keys=OFF");
            rawExec(db, "BEGIN");
            rawExec(db, "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < " +
                            std::to_string(kFormCourses) +
                            ") INSERT INTO course(cno, cname, ccredit) SELECT CAST(i AS TEXT), '课程' || i, 2 FROM n");
            rawExec(db, "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < " +
                            std::to_string(kFormStudents) +
                            ") INSERT INTO student(sno, sname, ssex, inyear) "
                            "SELECT printf('%07d', 2000000 + i), '学生' || i, '男', '2001' FROM n");
            rawExec(db, "INSERT INTO score(sno, cno, gmark) "
                        "SELECT s.sno, c.cno, (CAST(s.sno AS INTEGER) * 7 + CAST(c.cno AS INTEGER)) % 101 "
                        "FROM student s, course c ORDER BY s.sno, c.cno");
            rawExec(db, "COMMIT");
            rawExec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
            if (rawScalar(db, "select count(*) from course") != kFormCourses ||
                rawScalar(db, "select count(*) from student") != kFormStudents ||
                rawScalar(db, "select count(*) from score") != kFormScoreRows)
                throw std::runtime_error("the fixture's tables were not filled");
        } catch (...) {
            sqlite3_close(db);
            throw;
        }
        check(sqlite3_close(db), nullptr, "close");
    }
};

// The repetitions' median of one run each.
void configure(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->ReportAggregatesOnly(true);
}

double perRow(double bytes, const FormCase& c) { return bytes / static_cast<double>(c.rows); }

void formPath(benchmark::State& state, const FormCase& c) {
    Fixture& f = Fixture::get();
    TaskForm* form = f.show(c);
    auto* button = form->findChild<QAbstractButton*>(c.button);
    if (!button || !form->DataGrid1) {
        state.SkipWithError("the form has no such button or no grid");
        return;
    }
    const double recordsetKb = f.recordsetPeak(c);
    Peaks& peaks = f.peaks[&c];
    if (!peaks.form) {
        f.release();
        peaks.form = peakKb([&] { f.clickToFirstPaint(form, button); });
    }
    bool painted = true;
    for (auto _ : state) {
        state.PauseTiming();
        f.release();   // the rows of the last round go outside the timing
        f.boxes.clear();
        state.ResumeTiming();
        if (!(painted = f.clickToFirstPaint(form, button))) break;
    }
    const std::int64_t rows = form->DataGrid1->model() ? form->DataGrid1->model()->rowCount() : -1;
    static std::string failure;
    if (!painted)
        failure = "the grid was never painted";
    else if (f.boxes.texts() != c.messages)
        failure = "unexpected message: " + f.boxes.texts().join(QStringLiteral(" | ")).toStdString();
    else if (rows != c.rows)
        failure = "the grid shows " + std::to_string(rows) + " rows";
    else
        failure.clear();
    if (!failure.empty()) state.SkipWithError(failure.c_str());
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["storage_B_per_row"] = perRow(static_cast<double>(form->rs.storageBytes()), c);
    state.counters["peak_B_per_row"] = perRow(*peaks.form * 1024, c);
    state.counters["grid_extra_B_per_row"] = perRow((*peaks.form - recordsetKb) * 1024, c);
}

void bareRecordset(benchmark::State& state, const FormCase& c) {
    Fixture& f = Fixture::get();
    const db::LockType lock = f.lockOf(c);   // no rows of the form held meanwhile
    const double peakKbOfOpen = f.recordsetPeak(c);
    std::int64_t rows = 0;
    double storage = 0;
    for (auto _ : state) {
        Recordset rs;
        rs.setLockType(lock);
        rs.open(c.statement, f.bare);
        rows = rs.recordCount();
        state.PauseTiming();
        storage = static_cast<double>(rs.storageBytes());
        rs.close();
        state.ResumeTiming();
    }
    if (rows != c.rows) state.SkipWithError("unexpected row count");
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["storage_B_per_row"] = perRow(storage, c);
    state.counters["peak_B_per_row"] = perRow(peakKbOfOpen * 1024, c);
}

void rawSqlite(benchmark::State& state, const FormCase& c) {
    Fixture& f = Fixture::get();
    f.show(c);   // no rows of the form held meanwhile
    sqlite3* db = openRaw(f.file);
    Peaks& peaks = f.peaks[&c];
    if (!peaks.raw) {
        peaks.raw = peakKb([&] {
            RawRows r;
            benchmark::DoNotOptimize(rawRead(db, c.rawSql, r));
        });
    }
    std::size_t rows = 0;
    double storage = 0;
    for (auto _ : state) {
        RawRows r;
        rows = rawRead(db, c.rawSql, r);
        state.PauseTiming();
        storage = static_cast<double>(r.bytes());
        r.clear();
        state.ResumeTiming();
    }
    check(sqlite3_close(db), nullptr, "close");
    if (static_cast<std::int64_t>(rows) != c.rows) state.SkipWithError("unexpected row count");
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["storage_B_per_row"] = perRow(storage, c);
    state.counters["peak_B_per_row"] = perRow(*peaks.raw * 1024, c);
}

}  // namespace

bool registerFormBenchmarks(const char* prefix, const FormCase& c) {
    const std::string p = prefix;
    configure(benchmark::RegisterBenchmark((p + "_" + c.form.toStdString()).c_str(),
                                           [&c](benchmark::State& s) { formPath(s, c); }));
    configure(benchmark::RegisterBenchmark((p + "_Recordset").c_str(),
                                           [&c](benchmark::State& s) { bareRecordset(s, c); }));
    configure(benchmark::RegisterBenchmark((p + "_RawSqlite").c_str(),
                                           [&c](benchmark::State& s) { rawSqlite(s, c); }));
    return true;
}

}  // namespace quillmere::bench
