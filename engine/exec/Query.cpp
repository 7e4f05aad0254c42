// SELECT and data changes: binding, streaming rows into the sink, statement
// atomicity, triggers with their inserted/deleted tables, and SQLite's errors
// turned into SQL Server's.
#include "engine/Convert.h"
#include "engine/Errors.h"
#include "engine/exec/EngineErrors.h"
#include "engine/exec/Engine.h"
#include "engine/exec/Module.h"
#include "engine/exec/SqliteFailure.h"
#include "engine/parse/Parser.h"
#include "engine/types/SqliteFunctions.h"
#include "engine/types/SqliteValue.h"

#include <optional>
#include <functional>
#include <sqlite3.h>

#include <algorithm>

namespace quillmere::engine::exec {

namespace {

// Cells read straight from the SQLite statement: nothing is copied.
class StatementRow final : public RowView {
public:
    StatementRow(sqlite3_stmt* st, int n) : st_(st), n_(n) {}
    int size() const override { return n_; }
    ValueView cell(int i) const override { return types::columnView(st_, i); }

private:
    sqlite3_stmt* st_;
    int n_;
};

}  // namespace

// Steps a statement whose columns go to variables, row after row (the last row's
// values stay); a variable the statement reads sees the value of the previous row.
std::int64_t Engine::assignRows(sqlite3_stmt* st, const translate::Query& q, Frame& f, int line) {
    std::int64_t n = 0;
    int rc;
    struct LiveFrame {
        Frame*& slot;
        Frame* saved;
        ~LiveFrame() { slot = saved; }
    } live{assignFrame_, assignFrame_};
    assignFrame_ = &f;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        ++n;
        for (std::size_t i = 0; i < q.assignVars.size(); ++i) {
            Value v = types::columnValue(st, static_cast<int>(i));
            try {
                assign(f, q.assignVars[i], v, q.columns[i].type, line);
            } catch (...) {
                sqlite3_reset(st);
                throw;
            }
        }
    }
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) sqliteFailure(rc, "", nullptr);
    return n;
}

Flow Engine::runSelect(const ast::Stmt& s, Frame& f) {
    if (!s.select->into.empty()) {
        // SELECT ... INTO: a new table shaped like the result, then the rows.
        translate::Translator tr(environment(f));
        translate::Query q = tr.select(*s.select);
        const std::string& name = s.select->into.back();
        if (catalog_.find(name)) throw RuntimeError{qmError(2714, {name})};
        std::string text = "CREATE TABLE " + name + " (";
        for (std::size_t i = 0; i < q.columns.size(); ++i) {
            if (q.columns[i].name.empty()) {
                throw RuntimeError{qmError(1038)};
            }
            text += (i ? ", " : "") + std::string("[") + q.columns[i].name + "] " + q.columns[i].type.name() + " NULL";
        }
        text += ")";
        std::string sql = std::string(catalog::isTempName(name) ? "CREATE TEMP TABLE " : "CREATE TABLE ") +
                          translate::quoteIdent(name) + " (";
        for (std::size_t i = 0; i < q.columns.size(); ++i)
            sql += (i ? ", " : "") + translate::quoteIdent(q.columns[i].name) + " " + translate::sqliteColumnType(q.columns[i].type);
        sql += ")";
        int depth = ++savepointDepth_;
        savepoint(depth);
        try {
            exec(sql);
            lex::LexResult lx;
            lex::tokenize(text, lx);
            ast::Batch b;
            Message m;
            parse::parseBatch(text, lx, b, m);
            auto obj = catalog::Catalog::tableFromStatement(*b.statements.front(), text);
            if (!catalog_.add(db_, std::move(obj), m)) throw RuntimeError{m};
            sqlite3_stmt* st = nullptr;
            std::string ins = "INSERT INTO " + translate::quoteIdent(name) + " " + q.sql;
            if (sqlite3_prepare_v2(db_, ins.c_str(), -1, &st, nullptr) != SQLITE_OK) {
                sqlite3_finalize(st);
                sqliteFailure(SQLITE_ERROR, "INSERT", nullptr);
            }
            bind(st, q.params, f);
            int rc = sqlite3_step(st);
            sqlite3_finalize(st);
            if (rc != SQLITE_DONE) sqliteFailure(rc, "INSERT", nullptr);
            rowcount_ = sqlite3_changes64(db_);
            releaseSavepoint(depth);
        } catch (...) {
            rollbackSavepoint(depth);
            --savepointDepth_;
            reloadCatalogIfChanged();
            throw;
        }
        --savepointDepth_;
        emitRowCount(rowcount_, f);
        return Flow::Next;
    }
    Compiled& c = plan(s, 0, f, [&](Compiled& c) {
        translate::Translator tr(environment(f));
        c.query = tr.select(*s.select);
    });
    BusyGuard busy(c);
    sqlite3_stmt* st = c.stmt;
    bind(st, c.query.params, f);
    std::int64_t n = 0;
    int rc;
    nullEliminated() = false;
    if (!c.query.assignVars.empty()) {
        n = assignRows(st, c.query, f, s.line);
        warnIfNullsEliminated(s, f);
        rowcount_ = n;
        emitRowCount(n, f);
        return Flow::Next;
    }
    sink_->beginResultSet(c.query.columns);
    StatementRow row(st, static_cast<int>(c.query.columns.size()));
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        sink_->row(row);
        ++n;
    }
    sink_->endResultSet();
    if (rc != SQLITE_DONE) {
        try {
            sqliteFailure(rc, "", nullptr);
        } catch (...) {
            sqlite3_reset(st);
            throw;
        }
    }
    sqlite3_reset(st);
    warnIfNullsEliminated(s, f);
    rowcount_ = n;
    emitRowCount(n, f);
    return Flow::Next;
}

void Engine::warnIfNullsEliminated(const ast::Stmt& s, const Frame& f) {
    if (!nullEliminated()) return;
    nullEliminated() = false;
    report(makeError(8153), s, f);
}

SessionState::CaptureSlot& Engine::captureSlot(char kind, int level, const catalog::Object& table,
                                               bool replacingRowOne) {
    CaptureSlot& slot = captureSlots_[{table.id, level, kind}];
    auto& shape = captureShapes_[table.id];
    if (slot.version != catalog_.version() || slot.name.empty()) {
        // The columns are part of the name: after ALTER TABLE the rows go to a table of the new shape.
        if (shape.version != catalog_.version() || shape.columns.empty()) {
            shape.columns.clear();
            for (const auto& c : table.columns)
                shape.columns += translate::quoteIdent(c.name) + " " + translate::sqliteColumnType(c.type) + ", ";
            shape.suffix = std::to_string(std::hash<std::string>{}(shape.columns) % 1000000007);
            shape.version = catalog_.version();
        }
        slot = CaptureSlot{};
        slot.name = std::string(kind == 'I' ? "qm_ins_" : "qm_del_") + std::to_string(level) + "_" +
                    std::to_string(table.id) + "_" + shape.suffix;
        slot.version = catalog_.version();
    }
    const std::string& name = slot.name;
    if (!captureTables_.count(name)) {
        std::string sql = "CREATE TEMP TABLE IF NOT EXISTS " + translate::quoteIdent(name) + " (" + shape.columns;
        sql += "qm_rowid INTEGER)";
        exec(sql);
        captureTables_.insert(name);
    }
    auto dirty = dirtyCaptures_.find(name);
    auto single = singleRowCaptures_.find(name);
    const bool replaceable = dirty == dirtyCaptures_.end() && single != singleRowCaptures_.end() && replacingRowOne;
    if ((dirty != dirtyCaptures_.end() || single != singleRowCaptures_.end()) && !replaceable) {
        if (!slot.clear) slot.clear = internal("DELETE FROM temp." + translate::quoteIdent(name));
        if (slot.clear) {
            sqlite3_step(slot.clear);
            sqlite3_reset(slot.clear);
        }
        if (dirty != dirtyCaptures_.end()) dirtyCaptures_.erase(dirty);
        if (single != singleRowCaptures_.end()) singleRowCaptures_.erase(single);
    }
    return slot;
}

sqlite3_stmt* Engine::captureFill(CaptureSlot& slot, int width) {
    if (!slot.fill) {
        std::string placeholders;
        for (int i = 0; i < width; ++i) placeholders += i ? ",?" : "?";
        slot.fill = internal("INSERT INTO temp." + translate::quoteIdent(slot.name) + " VALUES (" + placeholders + ")");
    }
    return slot.fill;
}

sqlite3_stmt* Engine::captureLastRow(CaptureSlot& slot, const catalog::Object& table) {
    if (!slot.fillLast) {
        std::string columns;
        for (const auto& c : table.columns) columns += translate::quoteIdent(c.name) + ", ";
        std::string sql = "INSERT OR REPLACE INTO temp." + translate::quoteIdent(slot.name) + " (rowid, " + columns +
                          "qm_rowid) SELECT 1, " + columns + "rowid FROM " + translate::quoteIdent(table.name) +
                          " WHERE rowid = last_insert_rowid()";
        slot.fillLast = internal(sql);
    }
    return slot.fillLast;
}

static void copyRow(sqlite3_stmt* from, sqlite3_stmt* to, int n) {
    for (int i = 0; i < n; ++i) sqlite3_bind_value(to, i + 1, sqlite3_column_value(from, i));
    sqlite3_step(to);
    sqlite3_reset(to);
}

namespace {

// Takes the rows of the result sets of INSERT ... EXEC; messages and counts go on to the client.
class RowCatcher final : public ResultSink {
public:
    explicit RowCatcher(ResultSink* next) : next_(next) {}
    std::vector<ResultColumn> columns;
    std::vector<std::vector<Value>> rows;
    bool mismatch = false;
    void beginResultSet(const std::vector<ResultColumn>& c) override {
        if (columns.empty()) columns = c;
        else if (c.size() != columns.size()) mismatch = true;
    }
    void row(const RowView& r) override {
        std::vector<Value> v;
        for (int i = 0; i < r.size(); ++i) v.push_back(Value::from(r.cell(i)));
        rows.push_back(std::move(v));
    }
    void endResultSet() override {}
    void rowsAffected(std::int64_t n, bool shown, int level) override {
        if (next_) next_->rowsAffected(n, shown, level);
    }
    void message(const Message& m) override {
        if (next_) next_->message(m);
    }

private:
    ResultSink* next_;
};

std::string bracketed(const std::vector<std::string>& parts) {
    std::string r;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        r += i ? ".[" : "[";
        for (char ch : parts[i]) {
            r += ch;
            if (ch == ']') r += ']';
        }
        r += "]";
    }
    return r;
}

}  // namespace

Flow Engine::runNested(const std::string& sql, Frame& f) {
    TextBatch text(sql);
    const parse::Literals* saved = f.literals;
    f.literals = &text.literals;
    Flow fl;
    try {
        fl = runStatements(text.tree.statements, f);
    } catch (...) {
        f.literals = saved;
        throw;
    }
    f.literals = saved;
    return fl;
}

Flow Engine::runInsertExec(const ast::Stmt& s, Frame& f) {
    RowCatcher catcher(sink_);
    ResultSink* saved = sink_;
    sink_ = &catcher;
    try {
        runExec(*s.execSource, f);
    } catch (...) {
        sink_ = saved;
        throw;
    }
    sink_ = saved;
    if (catcher.mismatch) throw RuntimeError{qmError(213)};
    if (catcher.columns.empty()) {
        rowcount_ = 0;
        emitRowCount(0, f);
        return Flow::Next;
    }
    return insertRows(s.target, s.columns, catcher.columns, catcher.rows, f);
}

// Inserts rows held in memory into a table (or table variable) as INSERT ... SELECT
// would: through a temporary table of their own types, with the usual conversions.
Flow Engine::insertRows(const std::vector<std::string>& target, const std::vector<std::string>& targetColumns,
                        const std::vector<ResultColumn>& rowColumns, const std::vector<std::vector<Value>>& rows,
                        Frame& f) {
    struct {
        std::vector<ResultColumn> columns;
        const std::vector<std::vector<Value>>& rows;
    } catcher{rowColumns, rows};
    std::string temp = "#qm_insert_exec_" + std::to_string(++insertExecCounter_);
    std::string create = "CREATE TABLE [" + temp + "] (";
    for (std::size_t i = 0; i < catcher.columns.size(); ++i)
        create += (i ? ", " : "") + std::string("[c") + std::to_string(i) + "] " + catcher.columns[i].type.name() + " NULL";
    create += ")";
    Flow fl = runNested(create, f);
    if (fl != Flow::Next) return fl;
    struct Dropper {
        Engine& e;
        Frame& f;
        std::string name;
        ~Dropper() {
            try {
                ResultSink* saved = e.sink_;
                RowCatcher quiet(nullptr);
                e.sink_ = &quiet;
                e.runNested("DROP TABLE [" + name + "]", f);
                e.sink_ = saved;
            } catch (...) {
            }
        }
    } dropper{*this, f, temp};
    std::string placeholders;
    for (std::size_t i = 0; i < catcher.columns.size(); ++i) placeholders += i ? ",?" : "?";
    sqlite3_stmt* ins = nullptr;
    std::string sql = "INSERT INTO temp." + translate::quoteIdent(temp) + " VALUES (" + placeholders + ")";
    sqlite3_prepare_v2(db_, sql.c_str(), -1, &ins, nullptr);
    for (const auto& row : catcher.rows) {
        for (std::size_t i = 0; i < row.size(); ++i) types::bindValue(ins, static_cast<int>(i) + 1, row[i]);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    std::string columns;
    if (!targetColumns.empty()) {
        std::vector<std::string> cols = targetColumns;
        columns = " (";
        for (std::size_t i = 0; i < cols.size(); ++i) columns += (i ? ", " : "") + bracketed({cols[i]});
        columns += ")";
    }
    std::string into = target.size() == 1 && !target[0].empty() && target[0][0] == '@' ? target[0] : bracketed(target);
    return runNested("INSERT INTO " + into + columns + " SELECT * FROM [" + temp + "]", f);
}

bool Engine::runInsteadOf(const ast::Stmt& s, Frame& f) {
    if (insteadOfCheckedAt_ != catalog_.version()) {
        anyInsteadOf_ = catalog_.anyInsteadOf();
        insteadOfCheckedAt_ = catalog_.version();
    }
    if (!anyInsteadOf_) return false;
    char action = s.kind == ast::StmtKind::Insert ? 'I' : s.kind == ast::StmtKind::Update ? 'U' : 'D';
    catalog::Object* target = catalog_.find(s.target.back());
    if (!target || (target->kind != catalog::ObjectKind::Table && target->kind != catalog::ObjectKind::View)) return false;
    std::vector<catalog::Object*> triggers = catalog_.triggersOf(target->name, action, true);
    if (triggers.empty()) return false;
    catalog::Object* trig = triggers.front();
    // the trigger's own statements on its object do what they say
    if (std::find(triggerStack_.begin(), triggerStack_.end(), trig) != triggerStack_.end()) return false;
    if (target->kind == catalog::ObjectKind::View) resolveView(*target);
    if (!s.currentOf.empty()) positionRow(s, *target, f);
    if (f.nestLevel + 1 > 32) throw RuntimeError{qmError(217), true};
    std::string ins = captureTable('I', f.nestLevel, *target);
    std::string del = captureTable('D', f.nestLevel, *target);
    dirtyCaptures_.insert(ins);
    dirtyCaptures_.insert(del);
    auto fill = [&](int part, const std::function<std::string(translate::Translator&, translate::Query&)>& make) {
        Compiled& c = compile(s, 100 + part, f, [&](Compiled& x) {
            translate::Translator tr(environment(f));
            x.query.sql = make(tr, x.query);
        });
        BusyGuard busy(c);
        bind(c.stmt, c.query, f);
        int rc = sqlite3_step(c.stmt);
        sqlite3_reset(c.stmt);
        if (rc != SQLITE_DONE) sqliteFailure(rc, action == 'I' ? "INSERT" : action == 'U' ? "UPDATE" : "DELETE", nullptr);
        return static_cast<std::int64_t>(sqlite3_changes64(db_));
    };
    std::int64_t n = 0;
    underSavepoint([&] {
        if (action == 'I') {
            n = fill(1, [&](translate::Translator& tr, translate::Query& q) { return tr.insteadInsert(s, *target, ins, q); });
        } else {
            n = fill(2, [&](translate::Translator& tr, translate::Query& q) { return tr.insteadOld(s, *target, del, q); });
            if (action == 'U')
                fill(3, [&](translate::Translator& tr, translate::Query& q) { return tr.insteadNew(s, *target, ins, q); });
        }
        runTrigger(*trig, *target, ins, del, f, action, &s);
    });
    // the client sees the count of the statement it sent
    rowcount_ = n;
    emitRowCount(n, f);
    return true;
}

// The plan of an INSERT, UPDATE or DELETE: the statement, with the capture of its rows
// when triggers, a view's CHECK OPTION or OUTPUT look at them, and the tables with
// AFTER triggers its foreign key actions reach.
void Engine::buildDmlPlan(const ast::Stmt& s, Frame& f, Compiled& c) {
    translate::Translator tr(environment(f));
    c.isDml = true;
    auto build = [&](bool capture) {
        switch (s.kind) {
        case ast::StmtKind::Insert: return tr.insert(s, capture);
        case ast::StmtKind::Update: return tr.update(s, capture);
        default: return tr.remove(s, capture);
        }
    };
    c.dml = build(false);
    c.triggers = catalog_.triggersOf(c.dml.table->name, c.dml.action);
    // triggers and a view's CHECK OPTION look at the changed rows
    if (!c.triggers.empty() || !c.dml.checkView.empty() || !s.output.empty()) c.dml = build(true);
    if (c.dml.action != 'I') {
        // the tables its foreign key actions reach, through every level
        std::vector<std::pair<catalog::Object*, char>> reached{{c.dml.table, c.dml.action}};
        for (std::size_t i = 0; i < reached.size() && reached.size() < 64; ++i) {
            auto [parent, act] = reached[i];
            for (auto [child, fk] : catalog_.referencing(parent->name)) {
                const std::string& rule = act == 'D' ? fk->onDelete : fk->onUpdate;
                if (rule.empty() || rule == "no action") continue;
                std::pair<catalog::Object*, char> next{child, act == 'D' && rule == "cascade" ? 'D' : 'U'};
                if (std::find(reached.begin(), reached.end(), next) == reached.end()) reached.push_back(next);
            }
        }
        for (std::size_t i = 1; i < reached.size(); ++i)
            if (!catalog_.triggersOf(reached[i].first->name, reached[i].second).empty()) c.cascades.push_back(reached[i]);
    }
}

// WITH CHECK OPTION: every row written through the view must still be one of its rows (550).
void Engine::checkViewOption(const Compiled& c, const std::string& ins) {
    sqlite3_stmt* check = internal("SELECT 1 FROM temp." + translate::quoteIdent(ins) +
                                   " WHERE qm_rowid NOT IN (SELECT qm_rowid FROM (" + c.dml.checkView + ")) LIMIT 1");
    int crc = check ? sqlite3_step(check) : SQLITE_DONE;
    if (check) sqlite3_reset(check);
    if (crc == SQLITE_ROW) {
        RuntimeError e{qmError(550)};
        e.terminated = true;
        throw e;
    }
}

Flow Engine::runDml(const ast::Stmt& s, Frame& f) {
    if (runInsteadOf(s, f)) return Flow::Next;
    if (s.kind == ast::StmtKind::Insert && s.execSource) return runInsertExec(s, f);
    Compiled& c = plan(s, 0, f, [&](Compiled& x) { buildDmlPlan(s, f, x); });
    if (!s.currentOf.empty()) positionRow(s, *c.dml.table, f);
    BusyGuard busy(c);
    catalog::Object& table = *c.dml.table;
    const char* action = c.dml.action == 'I' ? "INSERT" : c.dml.action == 'U' ? "UPDATE" : "DELETE";
    ++functions_.statementGeneration;
    // A single SQLite statement is atomic by itself; with triggers the statement
    // and its triggers are held together by a savepoint.
    const bool guarded = c.dml.capture || !c.cascades.empty();
    // SQLite checks keys row by row; the server at the end of the statement
    auto keyCheckedAtEnd = [&](int rc) {
        return c.dml.action == 'U' && !c.dml.stage.sql.empty() &&
               (rc == SQLITE_CONSTRAINT_PRIMARYKEY || rc == SQLITE_CONSTRAINT_UNIQUE);
    };
    int depth = guarded ? ++savepointDepth_ : savepointDepth_;
    std::int64_t n = 0;
    nullEliminated() = false;
    try {
        if (guarded) savepoint(depth);
        std::vector<std::pair<std::string, std::string>> cascaded;
        if (!c.cascades.empty()) cascaded = prepareCascades(c, f);
        struct CascadeLevel {
            int& slot;
            int saved;
            ~CascadeLevel() { slot = saved; }
        } cascading{cascadeLevel_, cascadeLevel_};
        cascadeLevel_ = c.cascades.empty() ? -1 : f.nestLevel;
        if (c.variables) {
            bind(c.variables, c.dml.variables, f);
            assignRows(c.variables, c.dml.variables, f, s.line);
        }
        std::string ins, del;
        int rc;
        if (c.dml.capture) {
            const int width = static_cast<int>(table.columns.size()) + 1;
            CaptureSlot& insSlot = captureSlot('I', f.nestLevel, table, c.dml.oneRow);
            CaptureSlot& delSlot = captureSlot('D', f.nestLevel, table);
            ins = insSlot.name;
            del = delSlot.name;
            // only the tables the statement fills need their statement
            sqlite3_stmt* toIns = c.dml.action == 'D' || c.dml.oneRow ? nullptr : captureFill(insSlot, width);
            sqlite3_stmt* toDel = c.dml.action == 'I' ? nullptr : captureFill(delSlot, width);
            if (c.dml.action == 'U') {
                bind(c.capture, c.dml.captureOld, f);
                while ((rc = sqlite3_step(c.capture)) == SQLITE_ROW) copyRow(c.capture, toDel, width);
                sqlite3_reset(c.capture);
                if (rc != SQLITE_DONE) sqliteFailure(rc, action, &table, &c, &f);
            }
            bind(c.stmt, c.dml.main, f);
            sqlite3_stmt* target = c.dml.action == 'D' ? toDel : toIns;
            if (!c.dml.oneRow) dirtyCaptures_.insert(c.dml.action == 'D' ? del : ins);
            if (c.dml.action == 'U') dirtyCaptures_.insert(del);
            if (c.dml.oneRow) {
                // one row, read back by its rowid (cheaper than RETURNING) into rowid 1
                rc = sqlite3_step(c.stmt);
                sqlite3_reset(c.stmt);
                if (rc == SQLITE_DONE) {
                    n = sqlite3_changes64(db_);
                    sqlite3_stmt* last = captureLastRow(insSlot, table);
                    rc = last ? sqlite3_step(last) : SQLITE_ERROR;
                    if (last) sqlite3_reset(last);
                }
                if (rc == SQLITE_DONE) singleRowCaptures_.insert(ins);
                else dirtyCaptures_.insert(ins);
            } else {
                while ((rc = sqlite3_step(c.stmt)) == SQLITE_ROW) {
                    copyRow(c.stmt, target, width);
                    ++n;
                }
                sqlite3_reset(c.stmt);
            }
            if (rc != SQLITE_DONE && keyCheckedAtEnd(rc)) {
                // the rows copied before SQLite stopped are not the statement's
                exec("DELETE FROM temp." + translate::quoteIdent(ins));
                n = stagedUpdate(c, table, f, ins, rc, cascaded);
            } else if (rc != SQLITE_DONE) {
                sqliteFailure(rc, action, &table, &c, &f);
            }
        } else {
            // Variables' text is bound in place: every run binds all parameters again before
            // stepping, so what stays bound after the run is never read.
            bind(c.stmt, c.dml.main, f, true);
            rc = sqlite3_step(c.stmt);
            sqlite3_reset(c.stmt);
            if (rc != SQLITE_DONE && keyCheckedAtEnd(rc)) n = stagedUpdate(c, table, f, {}, rc, cascaded);
            else if (rc != SQLITE_DONE) sqliteFailure(rc, action, &table, &c, &f);
            else n = sqlite3_changes64(db_);
        }
        rowcount_ = n;
        if (!c.dml.checkView.empty() && c.dml.action != 'D') checkViewOption(c, ins);
        cascadeLevel_ = -1;
        if (!s.output.empty()) runOutput(s, c.dml.action, table, ins, del, f);
        if (!c.triggers.empty()) fireTriggers(table, c.dml.action, f, ins, del, &s);
        if (!c.cascades.empty()) fireCascades(c, cascaded, f);
        if (guarded) releaseSavepoint(depth);
    } catch (...) {
        if (guarded) {
            abandonSavepoint(depth);
        }
        sqlite3_reset(c.stmt);
        sqlite3_clear_bindings(c.stmt);
        throw;
    }
    if (guarded) --savepointDepth_;
    if (!s.currentOf.empty() && c.dml.action == 'D' && n > 0) {
        // the cursor's current row is gone: fetching it again finds it missing
        auto it = cursors_.find(cursorKey(s.currentOf, f));
        if (it != cursors_.end() && it->second.position > 0 && it->second.position <= it->second.deleted.size())
            it->second.deleted[it->second.position - 1] = true;
    }
    warnIfNullsEliminated(s, f);
    rowcount_ = n;
    emitRowCount(n, f);
    return Flow::Next;
}

namespace {

// Passes everything on except row counts (those of statements run on the side).
class CountlessSink final : public ResultSink {
public:
    explicit CountlessSink(ResultSink* next) : next_(next) {}
    void beginResultSet(const std::vector<ResultColumn>& c) override { next_->beginResultSet(c); }
    void row(const RowView& r) override { next_->row(r); }
    void endResultSet() override { next_->endResultSet(); }
    void rowsAffected(std::int64_t, bool, int) override {}
    // The first error is kept for the statement that ran this one to report as its own.
    void message(const Message& m) override {
        if (m.isError()) {
            if (!error) error = m;
            return;
        }
        if (m.number == 3621) {
            terminated = true;
            return;
        }
        next_->message(m);
    }
    std::optional<Message> error;
    bool terminated = false;

private:
    ResultSink* next_;
};

}  // namespace

void Engine::runOutput(const ast::Stmt& s, char action, catalog::Object& table, const std::string& ins,
                       const std::string& del, Frame& f) {
    translate::TriggerTables tt;
    tt.table = &table;
    tt.inserted = ins;
    tt.deleted = del;
    // the capture tables are named by nesting level: one plan per level
    Compiled& c = compile(s, 200 + std::min(f.nestLevel, 40), f, [&](Compiled& x) {
        translate::Environment env = environment(f);
        env.trigger = &tt;
        translate::Translator tr(env);
        x.query = action == 'M' && mergeOutputs_ ? tr.mergeOutput(s, *mergeOutputs_) : tr.output(s, action);
    });
    BusyGuard busy(c);
    bind(c.stmt, c.query, f);
    const int width = static_cast<int>(c.query.columns.size());
    StatementRow row(c.stmt, width);
    int rc;
    if (s.outputInto.empty()) {
        sink_->beginResultSet(c.query.columns);
        while ((rc = sqlite3_step(c.stmt)) == SQLITE_ROW) sink_->row(row);
        sink_->endResultSet();
        sqlite3_reset(c.stmt);
        if (rc != SQLITE_DONE) sqliteFailure(rc, "", nullptr);
        return;
    }
    std::vector<std::vector<Value>> rows;
    while ((rc = sqlite3_step(c.stmt)) == SQLITE_ROW) {
        std::vector<Value> r;
        r.reserve(static_cast<std::size_t>(width));
        for (int i = 0; i < width; ++i) r.push_back(Value::from(row.cell(i)));
        rows.push_back(std::move(r));
    }
    sqlite3_reset(c.stmt);
    if (rc != SQLITE_DONE) sqliteFailure(rc, "", nullptr);
    CountlessSink quiet(sink_);
    ResultSink* saved = sink_;
    sink_ = &quiet;
    Flow fl;
    try {
        fl = insertRows(s.outputInto, s.outputColumns, c.query.columns, rows, f);
    } catch (...) {
        sink_ = saved;
        throw;
    }
    sink_ = saved;
    if (quiet.error) {
        // the statement is undone with the rows it could not hand on
        RuntimeError e{*quiet.error, fl == Flow::Abort};
        e.message.line = s.line;
        e.terminated = quiet.terminated;
        throw e;
    }
    if (fl == Flow::Abort) throw RuntimeError{qmError(3621), true};
}

// An UPDATE whose new keys collide with rows it has yet to change: the server checks
// uniqueness when the statement ends. The rows' final values go to a stage table; the
// key columns the statement sets are first moved out of the way (below every value of
// an integer column, or to a blob, which equals no number or text; CHECK constraints
// are not looked at for these transient values), then every row takes its final
// values. A key still duplicated at the end is 2627 (or 2601) with the value.
class StagedUpdate {
public:
    StagedUpdate(Engine& e, Compiled& c, catalog::Object& table, Frame& f)
        : e_(e), c_(c), table_(table), f_(f), stageName_("qm_stage_" + std::to_string(f.nestLevel)),
          stage_("temp." + translate::quoteIdent(stageName_)), t_(translate::quoteIdent(table.name)) {}

    // The unique columns the statement sets, and every unique column list (true: the primary key).
    void findKeys();
    bool setsAKey() const { return !keys_.empty(); }
    // The rows' final values, each with its rowid (qm_r) and new column values (qm_v<i>).
    void fillStage();
    // A key duplicated once every row has its final values: the statement fails untouched.
    void refuseDuplicates();
    // Every staged row's keys to transient values no row holds.
    void moveKeysAway();
    // Every row to its final values; returns how many (ins, when not empty, receives them).
    std::int64_t setFinalValues(const std::string& ins);
    // References left broken when every row has its final values: the statement fails.
    void checkReferences();
    void dropStage() { e_.exec("DROP TABLE IF EXISTS " + stage_); }

private:
    std::string transient(std::size_t k) const { return "qm_p" + std::to_string(k); }
    // the first value of cols held twice by the rows not staged (notStaged: their condition)
    // and the staged ones, as "(a, b)"; empty when none is
    std::string findDuplicate(const std::vector<int>& cols, const std::string& notStaged);
    // the constraint error, with the duplicated key when known
    [[noreturn]] void fail(int code, const std::string& key);
    // the table's columns that SQLite names in "UNIQUE constraint failed: t.a, t.b"
    std::vector<int> columnsNamedIn(const std::string& error) const;

    Engine& e_;
    Compiled& c_;
    catalog::Object& table_;
    Frame& f_;
    const std::string stageName_, stage_, t_;
    std::vector<int> keys_;
    std::vector<std::pair<std::vector<int>, bool>> uniques_;
};

void StagedUpdate::findKeys() {
    auto addKey = [&](const std::string& name) {
        int i = table_.columnIndex(name);
        if (i >= 0 && c_.dml.stageSet[i] && std::find(keys_.begin(), keys_.end(), i) == keys_.end()) keys_.push_back(i);
        return i;
    };
    auto addUnique = [&](const std::vector<std::string>& names, bool pk) {
        std::vector<int> cols;
        for (const auto& k : names) cols.push_back(addKey(k));
        if (std::find(cols.begin(), cols.end(), -1) == cols.end()) uniques_.emplace_back(cols, pk);
    };
    if (!table_.primaryKey.empty()) addUnique(table_.primaryKey, true);
    for (const auto& u : table_.uniques) addUnique(u, false);
    sqlite3_stmt* list = nullptr;
    if (sqlite3_prepare_v2(e_.db_, ("PRAGMA index_list(" + t_ + ")").c_str(), -1, &list, nullptr) == SQLITE_OK) {
        while (sqlite3_step(list) == SQLITE_ROW) {
            if (sqlite3_column_int(list, 2) == 0) continue;
            std::string ix = reinterpret_cast<const char*>(sqlite3_column_text(list, 1));
            sqlite3_stmt* info = nullptr;
            std::vector<std::string> names;
            if (sqlite3_prepare_v2(e_.db_, ("PRAGMA index_info(" + translate::quoteIdent(ix) + ")").c_str(), -1, &info,
                                   nullptr) == SQLITE_OK)
                while (sqlite3_step(info) == SQLITE_ROW)
                    if (const unsigned char* col = sqlite3_column_text(info, 2))
                        names.emplace_back(reinterpret_cast<const char*>(col));
            sqlite3_finalize(info);
            if (!names.empty()) addUnique(names, false);
        }
    }
    sqlite3_finalize(list);
}

void StagedUpdate::fillStage() {
    dropStage();
    translate::Query q = c_.dml.stage;
    q.sql = "CREATE TEMP TABLE " + translate::quoteIdent(stageName_) + " AS " + q.sql;
    translate::numberParamsInOrder(q);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(e_.db_, q.sql.c_str(), static_cast<int>(q.sql.size()), &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        e_.sqliteFailure(SQLITE_ERROR, "UPDATE", &table_);
    }
    e_.bind(st, q, f_);
    int src = sqlite3_step(st);
    sqlite3_finalize(st);
    if (src != SQLITE_DONE) e_.sqliteFailure(src, "UPDATE", &table_);
}

std::string StagedUpdate::findDuplicate(const std::vector<int>& cols, const std::string& notStaged) {
    if (cols.empty()) return {};
    std::string xs, vs, gs;
    for (std::size_t i = 0; i < cols.size(); ++i) {
        const catalog::Column& col = table_.columns[cols[i]];
        std::string x = "x" + std::to_string(i);
        xs += (i ? ", " : "") + translate::quoteIdent(col.name) + " AS " + x;
        vs += (i ? ", " : "") + std::string("qm_v") + std::to_string(cols[i]);
        gs += (i ? ", " : "") + x + (col.type.isCharacter() ? " COLLATE TSQL_CI" : "");
    }
    std::string dup = "SELECT * FROM (SELECT " + xs + " FROM " + t_ + " WHERE " + notStaged + " UNION ALL SELECT " + vs +
                      " FROM " + stage_ + ") GROUP BY " + gs + " HAVING count(*) > 1 LIMIT 1";
    sqlite3_stmt* d = nullptr;
    std::string key;
    if (sqlite3_prepare_v2(e_.db_, dup.c_str(), -1, &d, nullptr) == SQLITE_OK && sqlite3_step(d) == SQLITE_ROW)
    {
        std::vector<SqlType> types;
        for (int c : cols) types.push_back(table_.columns[c].type);
        key = duplicateKey(StatementRow(d, static_cast<int>(cols.size())), static_cast<int>(cols.size()), types);
    }
    sqlite3_finalize(d);
    return key;
}

void StagedUpdate::fail(int code, const std::string& key) {
    e_.failureKey_ = key;
    e_.sqliteFailure(code, "UPDATE", &table_);
}

void StagedUpdate::refuseDuplicates() {
    for (const auto& [cols, pk] : uniques_) {
        bool touched = false;
        for (int ci : cols) touched = touched || c_.dml.stageSet[ci];
        if (!touched) continue;
        std::string key = findDuplicate(cols, "rowid NOT IN (SELECT qm_r FROM " + stage_ + ")");
        if (key.empty()) continue;
        std::string failed;
        for (std::size_t i = 0; i < cols.size(); ++i)
            failed += (i ? ", " : "") + table_.name + "." + table_.columns[cols[i]].name;
        e_.failureText_ = "UNIQUE constraint failed: " + failed;
        fail(pk ? SQLITE_CONSTRAINT_PRIMARYKEY : SQLITE_CONSTRAINT_UNIQUE, key);
    }
}

void StagedUpdate::moveKeysAway() {
    using translate::quoteIdent;
    // a transient key for every row, distinct from every value the column holds or will hold
    for (std::size_t k = 0; k < keys_.size(); ++k) {
        const catalog::Column& col = table_.columns[keys_[k]];
        std::string v = "qm_v" + std::to_string(keys_[k]);
        bool integer = translate::sqliteColumnType(col.type) == "INTEGER";
        e_.exec("ALTER TABLE " + stage_ + " ADD COLUMN " + transient(k));
        e_.exec("UPDATE " + stage_ + " SET " + transient(k) + " = " +
                (integer ? "(SELECT min(m) FROM (SELECT min(" + quoteIdent(col.name) + ") AS m FROM " + t_ +
                               " UNION ALL SELECT min(" + v + ") FROM " + stage_ + ")) - (SELECT count(*) FROM " +
                               stage_ + ") - 1 + rowid"
                         : std::string("CAST(rowid AS BLOB)")));
    }
    std::string away = "UPDATE " + t_ + " SET ";
    for (std::size_t k = 0; k < keys_.size(); ++k)
        away += (k ? ", " : "") + quoteIdent(table_.columns[keys_[k]].name) + " = (SELECT " + transient(k) + " FROM " +
                stage_ + " WHERE qm_r = " + t_ + ".rowid)";
    away += " WHERE rowid IN (SELECT qm_r FROM " + stage_ + ")";
    std::string err;
    if (!e_.execOk(away, &err)) {
        e_.failureText_ = err;
        e_.sqliteFailure(SQLITE_CONSTRAINT_FOREIGNKEY, "UPDATE", &table_);
    }
}

std::vector<int> StagedUpdate::columnsNamedIn(const std::string& error) const {
    std::vector<int> cols;
    auto at = error.find("failed: ");
    if (at == std::string::npos) return cols;
    std::string list = error.substr(at + 8);
    for (std::size_t b = 0; b < list.size();) {
        std::size_t e = list.find(", ", b);
        std::string item = list.substr(b, e == std::string::npos ? std::string::npos : e - b);
        auto dot = item.find('.');
        int ci = table_.columnIndex(dot == std::string::npos ? item : item.substr(dot + 1));
        if (ci >= 0) cols.push_back(ci);
        if (e == std::string::npos) break;
        b = e + 2;
    }
    return cols;
}

std::int64_t StagedUpdate::setFinalValues(const std::string& ins) {
    using translate::quoteIdent;
    const std::string& k0 = table_.columns[keys_[0]].name;
    std::string fin = "UPDATE " + t_ + " SET ";
    bool first = true;
    for (std::size_t i = 0; i < table_.columns.size(); ++i) {
        if (!c_.dml.stageSet[i]) continue;
        fin += (first ? "" : ", ") + quoteIdent(table_.columns[i].name) + " = s.qm_v" + std::to_string(i);
        first = false;
    }
    fin += " FROM " + stage_ + " AS s WHERE " + t_ + "." + quoteIdent(k0) + " = s." + transient(0);
    if (!ins.empty()) {
        fin += " RETURNING ";
        for (const auto& col : table_.columns) fin += quoteIdent(col.name) + ", ";
        fin += "rowid";
    }
    sqlite3_stmt* up = nullptr;
    if (sqlite3_prepare_v2(e_.db_, fin.c_str(), -1, &up, nullptr) != SQLITE_OK) {
        sqlite3_finalize(up);
        e_.sqliteFailure(SQLITE_ERROR, "UPDATE", &table_);
    }
    const int width = static_cast<int>(table_.columns.size()) + 1;
    std::string placeholders;
    for (int i = 0; i < width; ++i) placeholders += i ? ",?" : "?";
    sqlite3_stmt* toIns =
        ins.empty() ? nullptr : e_.internal("INSERT INTO temp." + quoteIdent(ins) + " VALUES (" + placeholders + ")");
    std::int64_t n = 0;
    int urc;
    while ((urc = sqlite3_step(up)) == SQLITE_ROW) {
        if (toIns) copyRow(up, toIns, width);
        ++n;
    }
    if (urc == SQLITE_DONE && ins.empty()) n = sqlite3_changes64(e_.db_);
    std::string uerr = urc == SQLITE_DONE ? std::string() : sqlite3_errmsg(e_.db_);
    int uext = urc == SQLITE_DONE ? SQLITE_DONE : sqlite3_extended_errcode(e_.db_);
    sqlite3_finalize(up);
    if (uext == SQLITE_DONE) return n;
    // a key still duplicated when every row has its final values: which value
    std::string key;
    if (uext == SQLITE_CONSTRAINT_PRIMARYKEY || uext == SQLITE_CONSTRAINT_UNIQUE)
        key = findDuplicate(columnsNamedIn(uerr),
                           quoteIdent(k0) + " NOT IN (SELECT " + transient(0) + " FROM " + stage_ + ")");
    e_.failureText_ = uerr;
    fail(uext, key);
}

void StagedUpdate::checkReferences() {
    std::vector<std::string> tables{table_.name};
    for (auto [child, fk] : e_.catalog_.referencing(table_.name)) tables.push_back(child->name);
    bool broken = false;
    for (const auto& name : tables) {
        sqlite3_stmt* fkc = nullptr;
        if (sqlite3_prepare_v2(e_.db_, ("PRAGMA foreign_key_check(" + translate::quoteIdent(name) + ")").c_str(), -1,
                               &fkc, nullptr) == SQLITE_OK &&
            sqlite3_step(fkc) == SQLITE_ROW)
            broken = true;
        sqlite3_finalize(fkc);
        if (broken) break;
    }
    e_.exec("PRAGMA defer_foreign_keys = OFF");
    if (broken) {
        e_.failureText_ = "FOREIGN KEY constraint failed";
        e_.sqliteFailure(SQLITE_CONSTRAINT_FOREIGNKEY, "UPDATE", &table_);
    }
}

// Returns the number of rows changed; ins, when not empty, receives them for triggers.
std::int64_t Engine::stagedUpdate(Compiled& c, catalog::Object& table, Frame& f, const std::string& ins, int rc,
                                  const std::vector<std::pair<std::string, std::string>>& cascaded) {
    using translate::quoteIdent;
    StagedUpdate staged(*this, c, table, f);
    const std::string original = sqlite3_errmsg(db_);
    staged.findKeys();
    failureText_ = original;
    if (!staged.setsAKey()) sqliteFailure(rc, "UPDATE", &table, &c, &f);
    failureText_.clear();
    std::int64_t n = 0;
    int depth = ++savepointDepth_;
    bool checksOff = false;
    try {
        savepoint(depth);
        staged.fillStage();
        staged.refuseDuplicates();
        // the transient keys break references for a moment: foreign keys are checked after both steps
        exec("PRAGMA defer_foreign_keys = ON");
        exec("PRAGMA ignore_check_constraints = ON");
        checksOff = true;
        staged.moveKeysAway();
        exec("PRAGMA ignore_check_constraints = OFF");
        checksOff = false;
        // rows foreign key actions change in both steps: their state before the first and
        // after the second (the transient one in between is no row's)
        std::vector<std::pair<std::int64_t, std::int64_t>> marks;
        auto maxRowid = [&](const std::string& capture) {
            sqlite3_stmt* m = internal("SELECT ifnull(max(rowid), 0) FROM temp." + quoteIdent(capture));
            std::int64_t r = m && sqlite3_step(m) == SQLITE_ROW ? sqlite3_column_int64(m, 0) : 0;
            if (m) sqlite3_reset(m);
            return r;
        };
        for (const auto& [cins, cdel] : cascaded) marks.emplace_back(maxRowid(cins), maxRowid(cdel));
        n = staged.setFinalValues(ins);
        staged.checkReferences();
        for (std::size_t i = 0; i < cascaded.size(); ++i) {
            const auto& [cins, cdel] = cascaded[i];
            exec("DELETE FROM temp." + quoteIdent(cdel) + " WHERE rowid > " + std::to_string(marks[i].second));
            exec("DELETE FROM temp." + quoteIdent(cins) + " WHERE rowid <= " + std::to_string(marks[i].first) +
                 " AND qm_rowid IN (SELECT qm_rowid FROM temp." + quoteIdent(cins) + " WHERE rowid > " +
                 std::to_string(marks[i].first) + ")");
        }
        staged.dropStage();
        releaseSavepoint(depth);
    } catch (...) {
        failureText_.clear();
        if (checksOff) execOk("PRAGMA ignore_check_constraints = OFF");
        execOk("PRAGMA defer_foreign_keys = OFF");
        abandonSavepoint(depth);
        throw;
    }
    --savepointDepth_;
    return n;
}

// The rows foreign key actions change are copied by temporary SQLite triggers on
// the tables reached (SQLite runs the actions inside the statement) into capture
// tables of their own, while cascadeLevel_ is the statement's level. Returns the
// capture tables (inserted, deleted) of each table of c.cascades.
std::vector<std::pair<std::string, std::string>> Engine::prepareCascades(const Compiled& c, Frame& f) {
    using translate::quoteIdent;
    std::vector<std::pair<std::string, std::string>> names;
    for (auto [table, act] : c.cascades) {
        std::string ins = captureTable('I', 200 + f.nestLevel, *table);
        std::string del = captureTable('D', 200 + f.nestLevel, *table);
        std::string oldRow = "(", newRow = "(";
        for (const auto& col : table->columns) {
            oldRow += "OLD." + quoteIdent(col.name) + ", ";
            newRow += "NEW." + quoteIdent(col.name) + ", ";
        }
        oldRow += "OLD.rowid)";
        newRow += "NEW.rowid)";
        std::string sql = "CREATE TEMP TRIGGER IF NOT EXISTS " + quoteIdent("qm_cascade_" + std::string(1, act) + "_" + del) +
                          " AFTER " + (act == 'D' ? "DELETE" : "UPDATE") + " ON main." + quoteIdent(table->name) +
                          " WHEN qm_cascade_level() = " + std::to_string(f.nestLevel) + " BEGIN INSERT INTO " +
                          quoteIdent(del) + " VALUES " + oldRow + ";";
        if (act == 'U') sql += " INSERT INTO " + quoteIdent(ins) + " VALUES " + newRow + ";";
        exec(sql + " END");
        dirtyCaptures_.insert(ins);
        dirtyCaptures_.insert(del);
        names.emplace_back(ins, del);
    }
    return names;
}

void Engine::fireCascades(const Compiled& c, const std::vector<std::pair<std::string, std::string>>& names, Frame& f) {
    for (std::size_t i = 0; i < c.cascades.size() && i < names.size(); ++i) {
        auto [table, act] = c.cascades[i];
        sqlite3_stmt* any = internal("SELECT 1 FROM temp." + translate::quoteIdent(names[i].second) + " LIMIT 1");
        bool rows = any && sqlite3_step(any) == SQLITE_ROW;
        if (any) sqlite3_reset(any);
        if (!rows) continue;  // the action changed none of its rows: its triggers do not run
        fireTriggers(*table, act, f, names[i].first, names[i].second);
    }
}

void Engine::afterTriggerBody() {
    if (!triggerStack_.empty()) throw TransactionEndedInTrigger{};  // the triggers around it stop too
    tranEndedInTrigger_ = false;
    throw RuntimeError{qmError(3609), true};
}

std::vector<bool> Engine::columnsSet(const translate::TriggerTables& t) {
    const catalog::Object& table = *t.table;
    // without the statement (rows a foreign key action changed): every column of an insert or update
    std::vector<bool> set(table.columns.size(), t.action != 'D');
    if (!t.firing || t.firing->kind != ast::StmtKind::Update) return set;
    const ast::Stmt& s = *t.firing;
    set.assign(table.columns.size(), false);
    // through a view the SET list names the view's columns: each stands for its base column
    const catalog::Object* target = s.target.empty() ? nullptr : catalog_.find(s.target.back());
    for (const auto& item : s.sets) {
        if (item.column.empty()) continue;
        std::string name = item.column.back();
        if (target && target != &table) {
            int v = target->columnIndex(name);
            if (v >= 0 && !target->columns[v].baseColumn.empty()) name = target->columns[v].baseColumn;
        }
        int i = table.columnIndex(name);
        if (i >= 0) set[i] = true;
    }
    return set;
}

void Engine::fireTriggers(catalog::Object& table, char action, Frame& f, const std::string& ins,
                          const std::string& del, const ast::Stmt* firing) {
    for (catalog::Object* trig : catalog_.triggersOf(table.name, action)) {
        // A trigger's own changes to its table do not fire it again (RECURSIVE_TRIGGERS OFF).
        if (!triggerStack_.empty() && triggerStack_.back() == trig) continue;
        if (f.nestLevel + 1 > 32) throw RuntimeError{qmError(217), true};
        runTrigger(*trig, table, ins, del, f, action, firing);
    }
}

std::shared_ptr<catalog::Module> Engine::moduleOf(catalog::Object& o) {
    if (!o.module) {
        Message m;
        o.module = catalog::Catalog::parseModule(o.definition, m);
        if (!o.module) throw RuntimeError{m};
    }
    return o.module;
}

void Engine::resolveView(catalog::Object& view) {
    if (view.viewResolved) return;
    auto mod = moduleOf(view);
    const ast::Stmt& create = mod->create();
    translate::Environment env;
    env.catalog = &catalog_;
    env.literals = &mod->literals;
    env.database = database_;
    env.resolveView = [this](catalog::Object& v) { resolveView(v); };
    static thread_local int depth = 0;
    if (depth > 32) throw translate::TranslateError{qmError(217)};
    ++depth;
    try {
        translate::Translator tr(env);
        view.columns = tr.viewColumns(*create.select, create.columns, view.name);
    } catch (...) {
        --depth;
        throw;
    }
    --depth;
    view.viewResolved = true;
}

void Engine::checkInlineFunction(catalog::Object& fn) {
    translate::Environment env;
    env.catalog = &catalog_;
    env.literals = &fn.module->literals;
    env.database = database_;
    env.resolveView = [this](catalog::Object& v) { resolveView(v); };
    translate::Translator(env).checkInlineFunction(fn);
}

}  // namespace quillmere::engine::exec
