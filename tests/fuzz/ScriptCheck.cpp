#include "tests/fuzz/ScriptCheck.h"

#include "engine/Session.h"
#include "engine/exec/Engine.h"
#include "tests/support/SqliteWords.h"
#include "tools/sqlcmd/Batches.h"

#include <sqlite3.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quillmere::fuzz {

namespace fs = std::filesystem;
using namespace quillmere::engine;

namespace {

// Keeps what a check needs and nothing else (rows are only counted).
class Sink : public ResultSink {
public:
    std::string_view script;  // words the user typed may come back in a message
    std::string problem;
    std::string firstCell;
    std::int64_t rows = 0;
    void beginResultSet(const std::vector<ResultColumn>&) override { firstCell.clear(); }
    void row(const RowView& r) override {
        if (rows++ == 0 && r.size() > 0) {
            ValueView v = r.cell(0);
            firstCell = v.kind == ValueKind::Integer ? std::to_string(v.integer) : std::string("?");
        }
    }
    void endResultSet() override {}
    void rowsAffected(std::int64_t, bool, int) override {}
    void message(const Message& m) override {
        if (!problem.empty()) return;
        if (auto word = qmtest::sqliteWordIn(m.text, script); !word.empty())
            problem = "message " + std::to_string(m.number) + " carries SQLite's text: " + m.text.substr(0, 300);
    }
};

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

ScriptCheck::ScriptCheck(const fs::path& sourceDir, const fs::path& workDir) : work_(workDir) {
    std::error_code ec;
    fs::remove_all(work_, ec);
    fs::create_directories(work_ / "template");
    SessionOptions o;
    o.dataDirectory = work_ / "template";
    Message err;
    auto boot = Session::open(o, &err);
    Sink s;
    boot->execute("CREATE DATABASE Quillmere", s);
    o.database = "Quillmere";
    auto session = Session::open(o, &err);
    if (!session) throw std::runtime_error("cannot open the sample database: " + err.text);
    for (const char* file : {"db/schema.sql", "db/sample-data.sql"})
        for (const auto& b : sqlcmd::splitBatches(readFile(sourceDir / file))) {
            BatchStatus st = session->execute(b.text, s);
            if (!st.ok) throw std::runtime_error(std::string("the sample database fails to build: ") + file);
        }
    session.reset();
    boot.reset();
    sample_ = work_ / "template" / "Quillmere.db";
    // one file, without a write-ahead log beside it
    sqlite3* db = nullptr;
    sqlite3_open(sample_.c_str(), &db);
    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    data_ = work_ / "data";
}

std::string ScriptCheck::run(std::string_view script) {
    std::error_code ec;
    fs::remove_all(data_, ec);
    fs::create_directories(data_);
    // the fuzzer's timer signal may interrupt the copy: try again
    for (int attempt = 0;; ++attempt) {
        std::error_code copyError;
        fs::remove(data_ / "Quillmere.db", copyError);
        if (fs::copy_file(sample_, data_ / "Quillmere.db", copyError)) break;
        if (attempt == 20) return "cannot copy the sample database: " + copyError.message();
    }
    SessionOptions o;
    o.dataDirectory = data_;
    o.database = "Quillmere";
    o.busyTimeoutMs = 100;  // the script is alone on its files
    Message err;
    auto session = Session::open(o, &err);
    if (!session) return "cannot open the copy: " + err.text;
    auto* engine = dynamic_cast<exec::Engine*>(session.get());
    Sink sink;
    sink.script = script;
    auto consistent = [&](const std::string& after) -> std::string {
        if (!sink.problem.empty()) return sink.problem + " (" + after + ")";
        if (engine->connection()) {
            bool autocommit = sqlite3_get_autocommit(engine->connection()) != 0;
            if (autocommit != (engine->trancount() == 0))
                return "SQLite's autocommit is " + std::to_string(autocommit) + " while @@TRANCOUNT is " +
                       std::to_string(engine->trancount()) + " (" + after + ")";
        }
        return {};
    };
    int n = 0;
    for (const auto& b : sqlcmd::splitBatches(script)) {
        for (int r = 0; r < std::min(b.repeat, 3); ++r) session->execute(b.text, sink);
        if (auto p = consistent("after batch " + std::to_string(++n)); !p.empty()) return p;
    }
    // the session still answers (it may have moved to another database: USE)
    Sink probe;
    session->execute("SELECT 1", probe);
    if (probe.rows != 1 || probe.firstCell != "1") return "SELECT 1 no longer answers";
    return consistent("after the script");
}

}  // namespace quillmere::fuzz
