// MERGE: the rows of target and source are paired into a match table once, then
// each action runs as one data change over it (DELETE, UPDATE, INSERT), capturing
// its rows as a data change does; OUTPUT reads what every action captured, then the
// target's AFTER triggers fire once for each action the statement names. All of it
// runs inside one savepoint: an error anywhere undoes the whole statement.
#include "engine/exec/Engine.h"
#include "engine/exec/EngineErrors.h"

#include <sqlite3.h>

namespace quillmere::engine::exec {

namespace {

constexpr int kMatchPart = 300;  // plan parts of a MERGE statement: the match, then each action

int actionPart(char action) { return kMatchPart + (action == 'D' ? 1 : action == 'U' ? 2 : 3); }

const char* actionName(char action) { return action == 'D' ? "DELETE" : action == 'U' ? "UPDATE" : "INSERT"; }

// Steps a statement whose rows (every column, then the rowid) go to a capture table.
int stepInto(sqlite3_stmt* from, sqlite3_stmt* to, int width, std::int64_t& rows) {
    int rc;
    while ((rc = sqlite3_step(from)) == SQLITE_ROW) {
        for (int i = 0; i < width; ++i) sqlite3_bind_value(to, i + 1, sqlite3_column_value(from, i));
        sqlite3_step(to);
        sqlite3_reset(to);
        ++rows;
    }
    sqlite3_reset(from);
    return rc;
}

}  // namespace

Flow Engine::runMerge(const ast::Stmt& s, Frame& f) {
    const ast::MergeSpec& m = *s.merge;
    // One match table per width: it is read only until the actions have run, before any
    // trigger or OUTPUT INTO could start another MERGE (in a procedure the plan is the same
    // at every nesting level, so the name must not depend on the level).
    const std::string prefix = "qm_merge";
    std::string matchTable;
    // the match table exists before a statement that names it is prepared
    auto ensureMatch = [&](std::size_t width) {
        matchTable = prefix + "_" + std::to_string(width);
        std::string cols = "qm_t, qm_k";
        for (std::size_t k = 0; k < width; ++k) cols += ", s" + std::to_string(k);
        sqlite3_stmt* create = internal("CREATE TEMP TABLE IF NOT EXISTS " + translate::quoteIdent(matchTable) + " (" + cols + ")");
        if (create) {
            sqlite3_step(create);
            sqlite3_reset(create);
        }
    };
    Compiled& match = plan(s, kMatchPart, f, [&](Compiled& c) {
        translate::Translator tr(environment(f));
        translate::MergePlan p = tr.merge(s, prefix, false);
        c.query = std::move(p.match);
        c.dml.table = p.table;
        ensureMatch(c.query.columns.size());
    });
    BusyGuard busyMatch(match);
    catalog::Object& table = *match.dml.table;  // the base table, also through a view
    ensureMatch(match.query.columns.size());
    auto capturing = [&](char action) { return !s.output.empty() || !catalog_.triggersOf(table.name, action).empty(); };
    // the actions the clauses name, in the order they run
    std::vector<char> actions;
    for (char a : {'D', 'U', 'I'})
        for (const auto& c : m.clauses)
            if (c.action == a) {
                actions.push_back(a);
                break;
            }
    ++functions_.statementGeneration;
    std::int64_t n = 0;
    std::vector<translate::Translator::MergeOutput> done;
    underSavepoint([&] {
        sqlite3_stmt* clear = internal("DELETE FROM temp." + translate::quoteIdent(matchTable));
        if (clear) {
            sqlite3_step(clear);
            sqlite3_reset(clear);
        }
        bind(match.stmt, match.query, f);
        int rc = sqlite3_step(match.stmt);
        sqlite3_reset(match.stmt);
        if (rc != SQLITE_DONE) sqliteFailure(rc, "MERGE", &table, &match, &f);
        // a target row paired with two source rows would be changed twice
        std::string matched;
        for (std::size_t k = 0; k < m.clauses.size(); ++k)
            if (m.clauses[k].when == ast::MergeClause::Matched) matched += (matched.empty() ? "" : ", ") + std::to_string(k);
        if (!matched.empty()) {
            sqlite3_stmt* twice = internal("SELECT 1 FROM temp." + translate::quoteIdent(matchTable) + " WHERE qm_k IN (" +
                                           matched + ") GROUP BY qm_t HAVING count(*) > 1 LIMIT 1");
            int trc = twice ? sqlite3_step(twice) : SQLITE_DONE;
            if (twice) sqlite3_reset(twice);
            if (trc == SQLITE_ROW) throw RuntimeError{qmError(8672)};
        }
        for (char action : actions) {
            Compiled& c = plan(s, actionPart(action), f, [&](Compiled& x) {
                translate::Translator tr(environment(f));
                x.isDml = true;
                translate::MergePlan p = tr.merge(s, prefix, capturing(action));
                x.dml = std::move(action == 'D' ? p.remove : action == 'U' ? p.update : p.insert);
                x.triggers = catalog_.triggersOf(table.name, action);
            });
            BusyGuard busy(c);
            std::int64_t rows = 0;
            translate::Translator::MergeOutput out{actionName(action), {}, matchTable, {}};
            for (std::size_t k = 0; k < m.clauses.size(); ++k)
                if (m.clauses[k].action == action) out.clauses += (out.clauses.empty() ? "" : ", ") + std::to_string(k);
            if (c.dml.capture) {
                // each action has capture tables of its own: the triggers read them after all actions ran
                const int level = f.nestLevel + 100 * (action == 'D' ? 1 : action == 'U' ? 2 : 3);
                const int width = static_cast<int>(table.columns.size()) + 1;
                out.tables.table = &table;
                out.tables.inserted = captureTable('I', level, table);
                out.tables.deleted = captureTable('D', level, table);
                dirtyCaptures_.insert(out.tables.inserted);
                dirtyCaptures_.insert(out.tables.deleted);
                std::string placeholders;
                for (int i = 0; i < width; ++i) placeholders += i ? ",?" : "?";
                auto into = [&](const std::string& t) {
                    return internal("INSERT INTO temp." + translate::quoteIdent(t) + " VALUES (" + placeholders + ")");
                };
                if (action == 'U') {
                    std::int64_t old = 0;
                    bind(c.capture, c.dml.captureOld, f);
                    rc = stepInto(c.capture, into(out.tables.deleted), width, old);
                    if (rc != SQLITE_DONE) sqliteFailure(rc, "MERGE", &table, &c, &f);
                }
                bind(c.stmt, c.dml.main, f);
                rc = stepInto(c.stmt, into(action == 'D' ? out.tables.deleted : out.tables.inserted), width, rows);
            } else {
                bind(c.stmt, c.dml.main, f);
                rc = sqlite3_step(c.stmt);
                sqlite3_reset(c.stmt);
                rows = sqlite3_changes64(db_);
            }
            if (action == 'U' && (rc == SQLITE_CONSTRAINT_PRIMARYKEY || rc == SQLITE_CONSTRAINT_UNIQUE)) {
                // keys are checked when the statement ends: the rows take their values in two steps
                if (c.dml.capture) exec("DELETE FROM temp." + translate::quoteIdent(out.tables.inserted));
                rows = stagedUpdate(c, table, f, c.dml.capture ? out.tables.inserted : std::string(), rc, {});
            } else if (rc != SQLITE_DONE) {
                sqliteFailure(rc, "MERGE", &table, &c, &f);
            }
            if (!c.dml.checkView.empty()) checkViewOption(c, out.tables.inserted);
            n += rows;
            done.push_back(std::move(out));
        }
        rowcount_ = n;
        if (!s.output.empty()) {
            mergeOutputs_ = &done;
            try {
                runOutput(s, 'M', table, {}, {}, f);
            } catch (...) {
                mergeOutputs_ = nullptr;
                throw;
            }
            mergeOutputs_ = nullptr;
        }
        for (const auto& d : done) {
            char action = d.action[0] == 'D' ? 'D' : d.action[0] == 'U' ? 'U' : 'I';
            if (catalog_.triggersOf(table.name, action).empty()) continue;
            fireTriggers(table, action, f, d.tables.inserted, d.tables.deleted);
        }
    });
    rowcount_ = n;
    emitRowCount(n, f);
    return Flow::Next;
}

}  // namespace quillmere::engine::exec
