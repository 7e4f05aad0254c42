// ALTER TABLE: the table is rebuilt from its changed definition (SQLite cannot
// add constraints to a table), its rows copied over, and the CREATE text kept
// in the catalog rewritten to match.
#include "engine/Errors.h"
#include "engine/exec/Engine.h"
#include "engine/types/Decimal.h"
#include "engine/exec/EngineErrors.h"
#include "engine/parse/Parser.h"
#include "engine/types/SqliteFunctions.h"

#include <algorithm>
#include <optional>

#include <sqlite3.h>

namespace quillmere::engine::exec {

using translate::quoteIdent;

namespace {



std::string bracket(const std::string& n) { return "[" + n + "]"; }

std::string columnsText(const std::vector<std::string>& cols) {
    std::string r;
    for (std::size_t i = 0; i < cols.size(); ++i) r += (i ? ", " : "") + bracket(cols[i]);
    return r;
}

// The CREATE TABLE text of a definition, as the catalog keeps it.
std::string render(const std::string& name, const ast::TableDef& def) {
    std::string t = "CREATE TABLE " + bracket(name) + " (\r\n";
    std::vector<std::string> items;
    for (const auto& c : def.columns) {
        if (!c.computedText.empty()) {
            items.push_back("    " + bracket(c.name) + " AS " + c.computedText);
            continue;
        }
        std::string line = "    " + bracket(c.name) + " " + c.type.name();
        if (c.identity) line += " IDENTITY(" + std::to_string(c.seed) + "," + std::to_string(c.increment) + ")";
        line += c.notNull ? " NOT NULL" : " NULL";
        if (!c.defaultText.empty()) line += " DEFAULT " + c.defaultText;
        if (c.unique) line += " UNIQUE";
        items.push_back(line);
    }
    if (!def.primaryKey.empty())
        items.push_back("    " + (def.primaryKeyName.empty() ? std::string() : "CONSTRAINT " + bracket(def.primaryKeyName) + " ") +
                        "PRIMARY KEY (" + columnsText(def.primaryKey) + ")");
    for (const auto& u : def.uniques) items.push_back("    UNIQUE (" + columnsText(u) + ")");
    for (const auto& fk : def.foreignKeys) {
        std::string line = "    " + (fk.name.empty() ? std::string() : "CONSTRAINT " + bracket(fk.name) + " ") + "FOREIGN KEY (" +
                           columnsText(fk.columns) + ") REFERENCES " + bracket(fk.refTable);
        if (!fk.refColumns.empty()) line += " (" + columnsText(fk.refColumns) + ")";
        if (fk.onDelete != "no action") line += " ON DELETE " + fk.onDelete;
        if (fk.onUpdate != "no action") line += " ON UPDATE " + fk.onUpdate;
        items.push_back(line);
    }
    for (std::size_t i = 0; i < def.checks.size(); ++i)
        items.push_back("    CONSTRAINT " + bracket(catalog::checkName(name, def.checks[i], i)) + " CHECK (" + def.checks[i].text + ")");
    for (std::size_t i = 0; i < items.size(); ++i) t += items[i] + (i + 1 < items.size() ? ",\r\n" : "\r\n");
    return t + ")";
}

bool hasColumn(const ast::TableDef& d, const std::string& c) {
    for (const auto& col : d.columns)
        if (lex::iequals(col.name, c)) return true;
    return false;
}

// The columns ALTER TABLE ... ADD brings (a PRIMARY KEY among them takes the key).
void addColumns(const ast::Stmt& s, const std::string& realName, ast::TableDef& def) {
    for (const auto& c : s.table.columns) {
        if (hasColumn(def, c.name)) throw RuntimeError{qmError(2705, {realName, c.name})};
        ast::ColumnDef copy = c.copyWithoutDefaultExpr();
        if (c.primaryKey) {
            if (!def.primaryKey.empty()) throw constraintError(qmError(1779, {realName}));
            def.primaryKey = {c.name};
            def.primaryKeyName = s.table.primaryKeyName;
        }
        def.columns.push_back(std::move(copy));
    }
}

// ALTER TABLE ... DROP COLUMN / CONSTRAINT: a column a key uses stays (5074).
void dropItems(const ast::Stmt& s, const std::string& realName, ast::TableDef& def) {
    for (const auto& drop : s.names) {
        const std::string& what = drop.front();
        const std::string& n = drop.back();
        if (what == "column") {
            auto it = std::find_if(def.columns.begin(), def.columns.end(),
                                   [&](const ast::ColumnDef& c) { return lex::iequals(c.name, n); });
            if (it == def.columns.end()) throw RuntimeError{qmError(4924, {n, realName})};
            auto uses = [&](const std::vector<std::string>& cols) {
                for (const auto& c : cols)
                    if (lex::iequals(c, n)) return true;
                return false;
            };
            bool used = uses(def.primaryKey);
            for (const auto& fk : def.foreignKeys) used = used || uses(fk.columns);
            for (const auto& u : def.uniques) used = used || uses(u);
            if (used) throw RuntimeError{qmError(5074, {n})};
            def.columns.erase(it);
        } else {
            bool found = false;
            if (lex::iequals(def.primaryKeyName, n)) {
                def.primaryKey.clear();
                def.primaryKeyName.clear();
                found = true;
            }
            for (std::size_t i = 0; i < def.checks.size();)
                if (lex::iequals(catalog::checkName(realName, def.checks[i], i), n)) {
                    def.checks.erase(def.checks.begin() + static_cast<long>(i));
                    found = true;
                } else {
                    ++i;
                }
            for (auto it = def.foreignKeys.begin(); it != def.foreignKeys.end();)
                if (lex::iequals(it->name, n)) {
                    it = def.foreignKeys.erase(it);
                    found = true;
                } else {
                    ++it;
                }
            if (!found) throw RuntimeError{qmError(3728, {n})};
        }
    }
}

// The table's definition as the ALTER TABLE statement changes it.
void applyAlter(const ast::Stmt& s, const std::string& realName, ast::TableDef& def) {
    addColumns(s, realName, def);
    if (!s.table.primaryKey.empty()) {
        if (!def.primaryKey.empty()) throw constraintError(qmError(1779, {realName}));
        def.primaryKey = s.table.primaryKey;
        def.primaryKeyName = s.table.primaryKeyName;
        for (auto& c : def.columns)
            for (const auto& k : def.primaryKey)
                if (lex::iequals(c.name, k)) c.notNull = true;
    }
    for (const auto& u : s.table.uniques) def.uniques.push_back(u);
    for (const auto& fk : s.table.foreignKeys) def.foreignKeys.push_back(fk);
    for (const auto& ck : s.table.checks) def.checks.push_back(ck);
    for (const auto& d : s.sets) {
        bool found = false;
        for (auto& c : def.columns)
            if (lex::iequals(c.name, d.column.front())) {
                c.defaultText = d.variable;
                found = true;
            }
        if (!found) throw RuntimeError{qmError(1911, {d.column.front()})};
    }
    for (const auto& d : s.decls) {
        bool found = false;
        for (auto& c : def.columns)
            if (lex::iequals(c.name, d.name)) {
                c.type = d.type;
                c.notNull = s.on;
                found = true;
            }
        if (!found) throw RuntimeError{qmError(1911, {d.name})};
    }
    dropItems(s, realName, def);
    for (const auto& k : def.primaryKey)
        if (!hasColumn(def, k)) throw RuntimeError{qmError(1911, {k})};
}

}  // namespace

// What a rebuild needs: the altered definition and its CREATE text, and the columns
// carried over with their old values converted to the new types.
struct AlterPlan {
    std::string realName;
    bool temp = false;
    ast::TableDef def;
    std::string text, copyCols, selectCols;
};

namespace {

// rehold: every decimal column's values converted too, also where its type stays (a
// file from before decimals were held scaled keeps them as REALs)
AlterPlan planAlter(const ast::Stmt& s, catalog::Object& t, bool rehold = false) {
    AlterPlan p;
    // the current definition, from the kept CREATE text
    p.realName = t.name;
    p.temp = catalog::isTempName(p.realName);
    lex::LexResult lx;
    lex::tokenize(t.definition, lx);
    ast::Batch b;
    Message m;
    if (!parse::parseBatch(t.definition, lx, b, m) || b.statements.empty()) throw RuntimeError{m};
    p.def = std::move(b.statements.front()->table);
    std::vector<std::string> oldColumns;
    for (const auto& c : p.def.columns) oldColumns.push_back(c.name);
    applyAlter(s, p.realName, p.def);
    p.text = render(p.realName, p.def);
    for (const auto& c : p.def.columns) {
        auto old = std::find_if(oldColumns.begin(), oldColumns.end(), [&](const std::string& o) { return lex::iequals(o, c.name); });
        if (old == oldColumns.end() || !c.computedText.empty()) continue;  // computed: made again by SQLite
        p.copyCols += (p.copyCols.empty() ? "" : ", ") + quoteIdent(c.name);
        int oi = t.columnIndex(*old);
        std::string src = quoteIdent(*old);
        if (oi >= 0 && (!(t.columns[oi].type == c.type) || (rehold && types::decimalForm(c.type) != types::DecimalForm::None)))
            src = "tsql_convert(" + src + ",'" + c.type.name() + "',0,'" + t.columns[oi].type.name() + "')";
        p.selectCols += (p.selectCols.empty() ? "" : ", ") + src;
    }
    return p;
}

// The server's error for a row that cannot be copied into the altered table.
Message copyFailure(const std::string& err, const std::string& database, const std::string& realName) {
    if (auto dm = decodeSqliteError(err)) return *dm;
    if (err.find("NOT NULL") != std::string::npos)
        return qmError(515, {err.substr(err.rfind('.') + 1), database + ".dbo." + realName, "ALTER TABLE"});
    if (err.find("CHECK constraint failed") != std::string::npos)
        return qmError(547, {"ALTER TABLE", "CHECK", err.substr(err.find("failed: ") + 8), database, "dbo." + realName, ""});
    if (err.find("UNIQUE") != std::string::npos) return qmError(1505, {"dbo." + realName});
    return sqliteError(err);
}

// 547 when a reference the altered definition adds does not hold for the rows there.
std::optional<Message> brokenReference(sqlite3* db, const ast::Stmt& s, const std::string& realName,
                                       const std::string& database) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, ("PRAGMA foreign_key_check(" + quoteIdent(realName) + ")").c_str(), -1, &st, nullptr);
    bool broken = st && sqlite3_step(st) == SQLITE_ROW;
    std::string parent = broken ? reinterpret_cast<const char*>(sqlite3_column_text(st, 2)) : "";
    sqlite3_finalize(st);
    if (!broken) return std::nullopt;
    std::string fkn;
    for (const auto& fk : s.table.foreignKeys) fkn = fk.name;
    return qmError(547, {"ALTER TABLE", "FOREIGN KEY", fkn, database, "dbo." + parent, ""});
}

}  // namespace

// The columns ALTER TABLE ... ADD brings, for the rows already there: a column that can
// hold no NULL and has no default joins only a table without rows (4901); one with a
// default takes it in every row.
void Engine::addedColumnValues(const ast::Stmt& s, catalog::Object& t, Frame& f, std::string& copyCols,
                               std::string& selectCols) {
    std::optional<bool> hasRows;
    translate::Translator tr(environment(f));
    for (const auto& c : s.table.columns) {
        if (!c.notNull || c.identity || !c.computedText.empty()) continue;
        if (c.defaultText.empty()) {
            if (!hasRows) {
                sqlite3_stmt* any = internal("SELECT 1 FROM " + quoteIdent(t.name) + " LIMIT 1");
                hasRows = any && sqlite3_step(any) == SQLITE_ROW;
                if (any) sqlite3_reset(any);
            }
            if (*hasRows) throw RuntimeError{qmError(4901, {c.name, t.name})};
            continue;
        }
        catalog::Column col;
        col.name = c.name;
        col.type = c.type;
        col.defaultText = c.defaultText;
        copyCols += (copyCols.empty() ? "" : ", ") + quoteIdent(c.name);
        selectCols += (selectCols.empty() ? "" : ", ") + tr.columnDefaultSql(t, col);
    }
}

Flow Engine::runAlterTable(const ast::Stmt& s, Frame& f) {
    const std::string& name = s.target.back();
    catalog::Object* t = catalog_.find(name);
    if (!t || t->kind != catalog::ObjectKind::Table)
        throw RuntimeError{qmError(4902, {name})};
    if (s.table.columns.empty() && s.table.primaryKey.empty() && s.table.uniques.empty() && s.table.foreignKeys.empty() &&
        s.table.checks.empty() &&
        s.names.empty() && s.decls.empty() && s.sets.empty())
        return Flow::Next;  // CHECK / NOCHECK CONSTRAINT
    // Inside a transaction foreign keys cannot be switched off: the old table is dropped with
    // its references deferred, and the rows put back into the new one settle them again. An
    // action (CASCADE, SET NULL, SET DEFAULT) of a reference would run on that drop.
    const bool nested = trancount_ > 0 || savepointDepth_ > 0;
    if (nested)
        for (const auto& [child, fk] : catalog_.referencing(t->name))
            if (fk->onDelete != "no action" || fk->onUpdate != "no action")
                throw RuntimeError{qmError(40517, {"事务中的 ALTER TABLE（被级联外键引用的表）"})};
    AlterPlan plan = planAlter(s, *t);
    addedColumnValues(s, *t, f, plan.copyCols, plan.selectCols);
    rebuildTable(s, plan, nested);
    return Flow::Next;
}

void Engine::rebuildTable(const ast::Stmt& s, const AlterPlan& plan, bool nested) {
    const std::string& realName = plan.realName;
    const bool temp = plan.temp;
    const ast::TableDef& def = plan.def;
    std::string rebuild = temp ? "#qm_rebuild" : "qm_rebuild";
    // references to the table itself point at its final name
    std::string createSql = sqliteTableSql(rebuild, def, temp, realName);
    std::string err;
    auto fail = [&](Message msg) {
        if (nested) {
            execOk("ROLLBACK TO qm_alter");
            execOk("RELEASE qm_alter");
            execOk("PRAGMA defer_foreign_keys=OFF");
        } else {
            execOk("ROLLBACK");
            execOk("PRAGMA foreign_keys=ON");
        }
        Message reload;
        catalog_.load(db_, reload);
        throw RuntimeError{msg};
    };
    if (nested) {
        execOk("PRAGMA defer_foreign_keys=ON");
        if (!execOk("SAVEPOINT qm_alter", &err)) throw RuntimeError{sqliteError(err)};
    } else {
        execOk("PRAGMA foreign_keys=OFF");
        if (!execOk("BEGIN", &err)) {
            execOk("PRAGMA foreign_keys=ON");
            throw RuntimeError{sqliteError(err)};
        }
    }
    std::string schema = temp ? "temp." : "";
    if (!execOk(createSql, &err)) fail(sqliteError(err));
    if (!plan.copyCols.empty() &&
        !execOk("INSERT INTO " + schema + quoteIdent(rebuild) + " (" + plan.copyCols + ") SELECT " + plan.selectCols + " FROM " +
                    schema + quoteIdent(realName),
                &err))
        fail(copyFailure(err, database_, realName));
    // the table's own indexes go with it: made again on the new table below
    std::vector<std::string> indexes;
    {
        sqlite3_stmt* q = nullptr;
        std::string list = "SELECT sql FROM " + std::string(temp ? "temp" : "main") +
                           ".sqlite_schema WHERE type = 'index' AND tbl_name = ? AND sql IS NOT NULL";
        if (sqlite3_prepare_v2(db_, list.c_str(), -1, &q, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(q, 1, realName.c_str(), -1, SQLITE_TRANSIENT);
            while (sqlite3_step(q) == SQLITE_ROW)
                indexes.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)));
        }
        sqlite3_finalize(q);
    }
    if (!execOk("DROP TABLE " + schema + quoteIdent(realName), &err)) fail(sqliteError(err));
    if (nested) {
        // the rows go into a table made under the final name, so that the references the
        // drop left open are matched again
        std::string stored;
        for (const auto& c : def.columns)
            if (c.computedText.empty()) stored += (stored.empty() ? "" : ", ") + quoteIdent(c.name);
        if (!execOk(sqliteTableSql(realName, def, temp), &err) ||
            (!stored.empty() && !execOk("INSERT INTO " + schema + quoteIdent(realName) + " (" + stored + ") SELECT " +
                                            stored + " FROM " + schema + quoteIdent(rebuild),
                                        &err)) ||
            !execOk("DROP TABLE " + schema + quoteIdent(rebuild), &err))
            fail(sqliteError(err));
    } else if (!execOk("ALTER TABLE " + schema + quoteIdent(rebuild) + " RENAME TO " + quoteIdent(realName), &err)) {
        fail(sqliteError(err));
    }
    for (std::string sql : indexes) {
        // one over a column the table no longer has is gone with the column
        if (auto at = sql.find("INDEX "); at != std::string::npos) sql.insert(at + 6, "IF NOT EXISTS ");
        execOk(sql);
    }
    // references that the new definition adds must hold for the rows already there
    if (!temp) {
        if (auto broken = brokenReference(db_, s, realName, database_)) fail(*broken);
    }
    // the catalog: same name, new text
    Message cm;
    auto obj = catalog::Catalog::tableFromStatement([&]() -> const ast::Stmt& {
        static thread_local ast::Batch holder;
        holder = ast::Batch();
        lex::LexResult l2;
        lex::tokenize(plan.text, l2);
        Message pm;
        if (!parse::parseBatch(plan.text, l2, holder, pm) || holder.statements.empty()) fail(pm);
        return *holder.statements.front();
    }(), plan.text);
    obj->definition = plan.text;
    if (!temp) {
        sqlite3_stmt* up = nullptr;
        sqlite3_prepare_v2(db_, "UPDATE qm_catalog SET definition = ? WHERE name = ?", -1, &up, nullptr);
        sqlite3_bind_text(up, 1, plan.text.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(up, 2, realName.c_str(), -1, SQLITE_TRANSIENT);
        int rc = sqlite3_step(up);
        sqlite3_finalize(up);
        if (rc != SQLITE_DONE) fail(sqliteError(sqlite3_errmsg(db_)));
    }
    if (nested) {
        if (!execOk("RELEASE qm_alter", &err)) fail(sqliteError(err));
        execOk("PRAGMA defer_foreign_keys=OFF");
    } else {
        if (!execOk("COMMIT", &err)) fail(qmError(1222));
        execOk("PRAGMA foreign_keys=ON");
    }
    Message reload;
    if (temp) {
        catalog_.remove(db_, realName, reload);
        catalog_.add(db_, std::move(obj), reload);
    } else {
        catalog_.load(db_, reload);
    }
    captureTables_.clear();
}

// A file written before decimals were held scaled keeps numeric and money columns
// as REAL: each such table is rebuilt once, its values converted (a table that cannot
// be, on a read-only file, stays as it is and reads as before).
void Engine::upgradeHeldDecimals() {
    std::vector<std::string> stale;
    for (catalog::Object* t : catalog_.all()) {
        if (t->kind != catalog::ObjectKind::Table || catalog::isTempName(t->name)) continue;
        bool decimals = false;  // only a table with such columns is asked for its declarations
        for (const auto& c : t->columns) decimals = decimals || types::decimalForm(c.type) != types::DecimalForm::None;
        if (!decimals) continue;
        sqlite3_stmt* info = nullptr;
        if (sqlite3_prepare_v2(db_, ("PRAGMA table_info(" + quoteIdent(t->name) + ")").c_str(), -1, &info, nullptr) !=
            SQLITE_OK) {
            sqlite3_finalize(info);
            continue;
        }
        bool old = false;
        while (sqlite3_step(info) == SQLITE_ROW) {
            const char* name = reinterpret_cast<const char*>(sqlite3_column_text(info, 1));
            const char* declared = reinterpret_cast<const char*>(sqlite3_column_text(info, 2));
            int c = name ? t->columnIndex(name) : -1;
            if (c < 0 || types::decimalForm(t->columns[c].type) == types::DecimalForm::None) continue;
            if (declared && std::string_view(declared).rfind(translate::sqliteColumnType(t->columns[c].type), 0) != 0) old = true;
        }
        sqlite3_finalize(info);
        if (old) stale.push_back(t->name);
    }
    for (const std::string& name : stale) {
        catalog::Object* t = catalog_.find(name);
        if (!t) continue;
        ast::Stmt unchanged;
        try {
            rebuildTable(unchanged, planAlter(unchanged, *t, true), false);
        } catch (const RuntimeError&) {
        }
    }
}

}  // namespace quillmere::engine::exec
