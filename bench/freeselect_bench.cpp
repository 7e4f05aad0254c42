// The free query form running "select * from score" over 1,000,000 rows, from the
// click on "执行查询" to the grid's first paint (offscreen), beside the record
// set's own open of the same statement and raw SQLite reading the same rows into
// the same row storage, in the same run. Peak memory of each is measured in a
// forked child.
#include "db/Connection.h"
#include "db/Recordset.h"
#include "db/RowStore.h"
#include "engine/Convert.h"
#include "forms/access/MDIFormSMSystem.h"
#include "forms/common/ChildForm.h"
#include "forms/common/DataGrid.h"
#include "forms/common/Mdi.h"
#include "forms/common/MessageBox.h"
#include "forms/common/Module1.h"
#include "forms/common/TaskForm.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using quillmere::db::Connection;
using quillmere::db::Recordset;
namespace forms = quillmere::forms;

constexpr int kRows = 1'000'000;
const char* kStatement = "select * from score";

void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// Opened as the engine opens its files: no mutex, its collation, the same pragmas.
sqlite3* openRaw(const std::string& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        throw std::runtime_error("open " + file);
    quillmere::engine::registerSqliteExtensions(db);
    check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON; "
                           "PRAGMA temp_store=MEMORY",
                       nullptr, nullptr, nullptr),
          db, "pragmas");
    return db;
}

// The shipped schema in a database "FreeBench" of a temporary data directory, with
// kRows rows in score written straight into the file (students and courses are not
// needed by the statement: the keys are not checked while filling).
struct Fixture {
    std::string dir, file, table;
    std::string connectionString;

    Fixture() {
        char tmpl[] = "/tmp/quillmere-freebench-XXXXXX";
        if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
        dir = tmpl;
        setenv("QUILLMERE_DATA_DIR", dir.c_str(), 1);
        {
            Connection admin;
            admin.setConnectionString("Provider=SQLOLEDB.1;Initial Catalog=;Data Source=(embedded)");
            admin.open();
            admin.execute("CREATE DATABASE FreeBench");
        }
        connectionString = "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;"
                           "Initial Catalog=FreeBench;Data Source=(embedded)";
        {
            Connection cnn;
            cnn.setConnectionString(connectionString);
            cnn.open();
            std::ifstream in(std::string(QM_SOURCE_DIR) + "/db/schema.sql");
            if (!in) throw std::runtime_error("db/schema.sql not found");
            std::string line, batch;
            auto flush = [&] {
                if (batch.find_first_not_of(" \t\r\n") != std::string::npos) cnn.execute(batch);
                batch.clear();
            };
            while (std::getline(in, line)) {
                std::string t = line;
                while (!t.empty() && (t.back() == '\r' || t.back() == ' ')) t.pop_back();
                if (t == "GO" || t == "go") flush();
                else batch += line + "\n";
            }
            flush();
        }
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().extension() == ".db") file = e.path().string();
        sqlite3* db = openRaw(file);
        check(sqlite3_exec(db, "PRAGMA foreign_keys=OFF", nullptr, nullptr, nullptr), db, "keys off");
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(db, "select name from sqlite_master where type='table' and lower(name)='score'", -1,
                                 &st, nullptr),
              db, "find table");
        if (sqlite3_step(st) == SQLITE_ROW) table = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        if (table.empty()) throw std::runtime_error("score is not a table of the file");
        check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
        const std::string ins = "INSERT INTO \"" + table + "\"(sno, cno, gmark) VALUES (?1, ?2, ?3)";
        check(sqlite3_prepare_v2(db, ins.c_str(), -1, &st, nullptr), db, "prepare insert");
        for (int i = 0; i < kRows; ++i) {
            char sno[16];
            std::snprintf(sno, sizeof sno, "%07d", 2000000 + i);
            check(sqlite3_bind_text(st, 1, sno, 7, SQLITE_TRANSIENT), db, "bind");
            check(sqlite3_bind_text(st, 2, "1", 1, SQLITE_STATIC), db, "bind");
            check(sqlite3_bind_int64(st, 3, i % 101), db, "bind");
            check(sqlite3_step(st), db, "insert");
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
        check(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), db, "checkpoint");
        sqlite3_close(db);
    }
    ~Fixture() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

long statusKb(const char* key) {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
    return 0;
}

// Peak resident memory that work() adds, measured in a forked child after
// prepare() (KiB).
template <class Work, class Prepare = void (*)()>
double peakKb(Work work, Prepare prepare = [] {}) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        prepare();
        malloc_trim(0);
        long before = statusKb("VmRSS:");
        work();
        double d = static_cast<double>(statusKb("VmHWM:") - before);
        if (write(fds[1], &d, sizeof d) != sizeof d) _exit(1);
        _exit(0);
    }
    close(fds[1]);
    double d = -1;
    if (read(fds[0], &d, sizeof d) != sizeof d) d = -1;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return d;
}

// Catches the grid's first paint after the click.
class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) painted = true;
        return false;
    }
};

// The program as it runs: an offscreen application, the main window, the form
// open on Module1::cnn, message boxes answered at once.
struct Program {
    QApplication* app = nullptr;
    forms::ChildForm* form = nullptr;
    QPushButton* run = nullptr;
    forms::DataGrid* grid = nullptr;

    Program() {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "quillmere-bench";
        static char* argv[] = {name, nullptr};
        app = new QApplication(argc, argv);
        forms::setMessageHandler([](const forms::MessageRecord&) { return int(forms::vbOK); });
        auto& cnn = quillmere::Module1::cnn;
        cnn.setConnectionString(fixture().connectionString);
        cnn.setCursorLocation(quillmere::db::CursorLocation::Client);
        cnn.open();
        auto* main = quillmere::MDIFormSMSystem::instance();
        main->resize(1600, 1100);
        main->show();
        form = forms::mdi::open("FfreeSelect");
        if (!form) throw std::runtime_error("FfreeSelect is not registered");
        form->findChild<QPlainTextEdit*>("Text1")->setPlainText(QString::fromUtf8(kStatement));
        run = form->findChild<QPushButton*>("Command1");
        grid = form->findChild<forms::DataGrid*>("DataGrid1");
        QApplication::processEvents();
    }

    // "执行查询" up to the grid's first paint; the number of rows shown.
    long long clickToFirstPaint() {
        PaintWatch watch;
        grid->viewport()->installEventFilter(&watch);
        run->click();
        while (!watch.painted) QApplication::processEvents(QEventLoop::AllEvents, 50);
        grid->viewport()->removeEventFilter(&watch);
        return grid->model() ? grid->model()->rowCount() : -1;
    }
};

Program& program() {
    static Program p;
    return p;
}

void BM_FreeSelect_ClickToFirstPaint(benchmark::State& state) {
    fixture();
    Program& p = program();
    long long rows = 0;
    for (auto _ : state) rows = p.clickToFirstPaint();
    if (rows != kRows) state.SkipWithError("the grid does not show every row");
    auto* rs = p.form->findChild<forms::DataGrid*>("DataGrid1")->dataSource();
    const double storage = rs ? static_cast<double>(rs->storageBytes()) : 0;
    // in the child the last result is closed first (as before the first click),
    // so that the figure is the memory of one result
    double kb = peakKb([&] { benchmark::DoNotOptimize(p.clickToFirstPaint()); },
                       [&] { static_cast<forms::TaskForm*>(p.form)->closeRs(); });
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["storage_B_per_row"] = storage / kRows;
    state.counters["peak_B_per_row"] = kb * 1024 / kRows;
}
BENCHMARK(BM_FreeSelect_ClickToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FreeSelect_RecordsetOpen(benchmark::State& state) {
    Fixture& f = fixture();
    Connection cnn;
    cnn.setConnectionString(f.connectionString);
    cnn.setCursorLocation(quillmere::db::CursorLocation::Client);
    cnn.open();
    std::int64_t rows = 0;
    std::size_t storage = 0;
    for (auto _ : state) {
        Recordset rs;
        rs.open(kStatement, cnn);
        rows = rs.recordCount();
        storage = rs.storageBytes();
        rs.close();
    }
    if (rows != kRows) state.SkipWithError("unexpected row count");
    double kb = peakKb([&] {
        Recordset rs;
        rs.open(kStatement, cnn);
        benchmark::DoNotOptimize(rs.recordCount());
    });
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["storage_B_per_row"] = static_cast<double>(storage) / kRows;
    state.counters["peak_B_per_row"] = kb * 1024 / kRows;
}
BENCHMARK(BM_FreeSelect_RecordsetOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

// Raw SQLite stepping the same rows into the same row storage the record set uses.
std::size_t rawRead(sqlite3* db, const std::string& sql, quillmere::db::RowStore& out) {
    using quillmere::engine::ValueKind;
    using quillmere::engine::ValueView;
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), db, "prepare");
    const int cols = sqlite3_column_count(st);
    out.setColumns(cols);
    std::vector<ValueView> cells(cols);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int c = 0; c < cols; ++c) {
            ValueView& v = cells[c];
            v = ValueView{};
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER: v.kind = ValueKind::Integer; v.integer = sqlite3_column_int64(st, c); break;
            case SQLITE_FLOAT: v.kind = ValueKind::Real; v.real = sqlite3_column_double(st, c); break;
            case SQLITE_NULL: break;
            default:
                v.kind = ValueKind::Text;
                v.bytes = {reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                           static_cast<std::size_t>(sqlite3_column_bytes(st, c))};
            }
        }
        out.append(cells);
    }
    check(rc, db, "step");
    check(sqlite3_finalize(st), db, "finalize");
    return out.size();
}

void BM_FreeSelect_RawSqlite(benchmark::State& state) {
    Fixture& f = fixture();
    sqlite3* db = openRaw(f.file);
    const std::string sql = "select sno, cno, gmark from \"" + f.table + "\"";
    std::size_t rows = 0;
    for (auto _ : state) {
        quillmere::db::RowStore r;
        rows = rawRead(db, sql, r);
        benchmark::DoNotOptimize(r.size());
    }
    if (rows != static_cast<std::size_t>(kRows)) state.SkipWithError("unexpected row count");
    double kb = peakKb([&] {
        quillmere::db::RowStore r;
        rawRead(db, sql, r);
        benchmark::DoNotOptimize(r.size());
    });
    sqlite3_close(db);
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["peak_B_per_row"] = kb * 1024 / kRows;
}
BENCHMARK(BM_FreeSelect_RawSqlite)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
