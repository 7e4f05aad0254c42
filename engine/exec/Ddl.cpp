// CREATE and DROP of tables, views, procedures, triggers and indexes.
#include "engine/Errors.h"
#include "engine/exec/EngineErrors.h"
#include "engine/exec/Engine.h"
#include "engine/parse/Parser.h"

#include <sqlite3.h>

#include <chrono>

namespace quillmere::engine::exec {

using ast::StmtKind;
using translate::quoteIdent;

namespace {



std::string fkAction(const std::string& a) {
    if (a == "cascade") return "CASCADE";
    if (a == "set null") return "SET NULL";
    if (a == "set default") return "SET DEFAULT";
    return "NO ACTION";
}

}  // namespace

// A column's SQLite type; a computed column is SQLite's generated column of its expression.
std::string Engine::columnSql(const std::string& table, const ast::TableDef& def, const ast::ColumnDef& c) {
    if (c.computedText.empty()) return translate::sqliteColumnType(c.type);
    translate::Environment env;
    env.catalog = &catalog_;
    env.database = database_;
    SqlType type;
    std::string sql = translate::Translator(env).computedSql(def, c.computedText, type, table);
    return translate::sqliteColumnType(type) + " GENERATED ALWAYS AS (" + sql + ") VIRTUAL";
}

std::string Engine::sqliteTableSql(const std::string& name, const ast::TableDef& def, bool temp,
                                   const std::string& namedAs) {
    const std::string& owner = namedAs.empty() ? name : namedAs;  // the name constraints are named after
            std::string sql = std::string(temp ? "CREATE TEMP TABLE " : "CREATE TABLE ") + quoteIdent(name) + " (";
    for (std::size_t i = 0; i < def.columns.size(); ++i) {
        const auto& c = def.columns[i];
        bool inKey = false;
        for (const auto& k : def.primaryKey) inKey = inKey || lex::iequals(k, c.name);
        sql += (i ? ", " : "") + quoteIdent(c.name) + " " + columnSql(name, def, c);
        if (c.notNull || inKey || c.identity) sql += " NOT NULL";
    }
    if (!def.primaryKey.empty()) {
        // SQLite keys no generated column: a key over a computed one is a unique index
        bool computedKey = false;
        for (const auto& c : def.columns)
            for (const auto& k : def.primaryKey) computedKey = computedKey || (lex::iequals(k, c.name) && !c.computedText.empty());
        sql += computedKey ? ", UNIQUE (" : ", PRIMARY KEY (";
        for (std::size_t i = 0; i < def.primaryKey.size(); ++i) sql += (i ? ", " : "") + quoteIdent(def.primaryKey[i]);
        sql += ")";
    }
    for (const auto& u : def.uniques) {
        sql += ", UNIQUE (";
        for (std::size_t i = 0; i < u.size(); ++i) sql += (i ? ", " : "") + quoteIdent(u[i]);
        sql += ")";
    }
    for (const auto& c : def.columns)
        if (c.unique) sql += ", UNIQUE (" + quoteIdent(c.name) + ")";
    for (std::size_t i = 0; i < def.checks.size(); ++i) {
        translate::Environment env;
        env.catalog = &catalog_;
        env.database = database_;
        translate::Translator tr(env);
        sql += ", CONSTRAINT " + quoteIdent(catalog::checkName(owner, def.checks[i], i)) + " CHECK (" +
               tr.checkSql(def, def.checks[i].text) + ")";
    }
    for (const auto& fk : def.foreignKeys) {
        if (temp) break;  // temporary tables keep no foreign keys, as on the server
        catalog::Object* ref = lex::iequals(fk.refTable, name) ? nullptr : catalog_.find(fk.refTable);
        if (!lex::iequals(fk.refTable, name) && (!ref || ref->kind != catalog::ObjectKind::Table))
            throw constraintError(qmError(1767, {fk.name.empty() ? name : fk.name, fk.refTable}));
        std::vector<std::string> refCols = fk.refColumns;
        if (refCols.empty() && ref) refCols = ref->primaryKey;
        if (ref) {
            bool keyed = refCols.size() == ref->primaryKey.size();
            for (std::size_t i = 0; keyed && i < refCols.size(); ++i) keyed = lex::iequals(refCols[i], ref->primaryKey[i]);
            for (const auto& u : ref->uniques) {
                if (u.size() != refCols.size()) continue;
                bool same = true;
                for (std::size_t i = 0; same && i < u.size(); ++i) same = lex::iequals(u[i], refCols[i]);
                keyed = keyed || same;
            }
            if (!keyed)
                throw constraintError(qmError(1776, {ref->name, fk.name}));
        }
        if (fk.columns.size() != refCols.size() && !refCols.empty())
            throw constraintError(qmError(8139));
        sql += ", FOREIGN KEY (";
        for (std::size_t i = 0; i < fk.columns.size(); ++i) sql += (i ? ", " : "") + quoteIdent(fk.columns[i]);
        sql += ") REFERENCES " + quoteIdent(ref ? ref->name : name);
        if (!refCols.empty()) {
            sql += " (";
            for (std::size_t i = 0; i < refCols.size(); ++i) sql += (i ? ", " : "") + quoteIdent(refCols[i]);
            sql += ")";
        }
        sql += " ON DELETE " + fkAction(fk.onDelete) + " ON UPDATE " + fkAction(fk.onUpdate);
    }
    sql += ")";
    // A UNIQUE constraint admits one NULL (NULLs count as equal), where SQLite's
    // admits any number: the rows holding NULLs also go into an index of their own.
    std::vector<std::vector<std::string>> uniques = def.uniques;
    for (const auto& c : def.columns)
        if (c.unique) uniques.push_back({c.name});
    for (const auto& u : uniques) sql += nullKeyIndexSql("qm_uqn_", name, def, u);
    return sql;
}

std::string Engine::nullKeyIndexSql(const std::string& prefix, const std::string& table, const ast::TableDef& def,
                                    const std::vector<std::string>& columns) {
    std::string keys, anyNull;
    for (const auto& col : columns) {
        const ast::ColumnDef* c = nullptr;
        for (const auto& d : def.columns)
            if (lex::iequals(d.name, col)) c = &d;
        bool inKey = false;
        for (const auto& k : def.primaryKey) inKey = inKey || lex::iequals(k, col);
        bool nullable = c && !c->notNull && !c->identity && !inKey;
        keys += (keys.empty() ? "" : ", ") + std::string("ifnull(") + quoteIdent(col) + ", x'00')";
        if (c && c->type.isCharacter()) keys += " COLLATE TSQL_CI";
        if (nullable) anyNull += (anyNull.empty() ? "" : " OR ") + quoteIdent(col) + " IS NULL";
    }
    if (anyNull.empty()) return {};
    static unsigned counter = 0;
    std::string name = prefix + lex::lower(table) + "_" +
                       std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000007) + "_" +
                       std::to_string(++counter);
    return "; CREATE UNIQUE INDEX " + quoteIdent(name) + " ON " + quoteIdent(table) + " (" + keys + ") WHERE " + anyNull;
}

// CREATE TABLE
void Engine::createTable(const ast::Stmt& s) {
    const std::string& name = s.target.back();
    if (catalog_.find(name)) throw RuntimeError{qmError(2714, {name})};
    const auto& def = s.table;
    for (std::size_t i = 0; i < def.columns.size(); ++i)
        for (std::size_t k = 0; k < i; ++k)
            if (lex::iequals(def.columns[i].name, def.columns[k].name))
                throw RuntimeError{qmError(2705, {name, def.columns[i].name})};
    auto hasColumn = [&](const std::string& c) {
        for (const auto& col : def.columns)
            if (lex::iequals(col.name, c)) return true;
        return false;
    };
    for (const auto& k : def.primaryKey)
        if (!hasColumn(k)) throw RuntimeError{qmError(1911, {k})};
    bool temp = catalog::isTempName(name);
    std::string sql = sqliteTableSql(name, def, temp);
    std::string err;
    if (!execOk(sql, &err)) {
        if (err.find("already exists") != std::string::npos) throw RuntimeError{qmError(2714, {name})};
        throw RuntimeError{sqliteError(err)};
    }
    auto obj = catalog::Catalog::tableFromStatement(s, s.definition);
    Message m;
    if (!catalog_.add(db_, std::move(obj), m)) throw RuntimeError{m};
}

// DROP TABLE / VIEW / PROCEDURE / FUNCTION / TRIGGER
void Engine::dropObject(const ast::Stmt& s) {
    catalog::ObjectKind kind = s.kind == StmtKind::DropTable      ? catalog::ObjectKind::Table
                               : s.kind == StmtKind::DropView     ? catalog::ObjectKind::View
                               : s.kind == StmtKind::DropProc     ? catalog::ObjectKind::Procedure
                               : s.kind == StmtKind::DropFunction ? catalog::ObjectKind::Function
                                                                  : catalog::ObjectKind::Trigger;
    const char* word = s.kind == StmtKind::DropTable      ? "表"
                       : s.kind == StmtKind::DropView     ? "视图"
                       : s.kind == StmtKind::DropProc     ? "过程"
                       : s.kind == StmtKind::DropFunction ? "函数"
                                                          : "触发器";
    for (const auto& parts : s.names) {
        const std::string& name = parts.back();
        catalog::Object* o = catalog_.find(name);
        if (!o || o->kind != kind) {
            if (s.ifExists) continue;
            throw RuntimeError{qmError(3701, {word, name})};
        }
        std::string real = o->name;
        Message m;
        if (kind == catalog::ObjectKind::Table) {
            for (auto& [child, fk] : catalog_.referencing(real)) {
                if (lex::iequals(child->name, real)) continue;
                std::string fkn = fk->name.empty() ? "FK__" + child->name.substr(0, 8) : fk->name;
                throw RuntimeError{qmError(3726, {real, fkn})};
            }
            for (catalog::Object* t : catalog_.all())
                if (t->kind == catalog::ObjectKind::Trigger && lex::iequals(t->parent, real))
                    catalog_.remove(db_, t->name, m);
            std::string err;
            if (!execOk(std::string("DROP TABLE ") + (catalog::isTempName(real) ? "temp." : "") + quoteIdent(real), &err))
                throw RuntimeError{sqliteError(err)};
        }
        catalog_.remove(db_, real, m);
    }
}

// CREATE (or ALTER) VIEW / PROCEDURE / FUNCTION / TRIGGER: the definition is kept with its text
void Engine::createModule(const ast::Stmt& s) {
    const std::string& name = s.target.back();
    catalog::ObjectKind wanted = s.kind == StmtKind::CreateView        ? catalog::ObjectKind::View
                                 : s.kind == StmtKind::CreateProc      ? catalog::ObjectKind::Procedure
                                 : s.kind == StmtKind::CreateFunction  ? catalog::ObjectKind::Function
                                                                       : catalog::ObjectKind::Trigger;
    catalog::Object* existing = catalog_.find(name);
    if (s.replace == ast::Replace::Alter && (!existing || existing->kind != wanted))
        throw RuntimeError{qmError(208, {name})};
    if (existing && s.replace != ast::Replace::No) {
        if (existing->kind != wanted) throw RuntimeError{qmError(2714, {name})};
        // a scalar, inline or multi-statement function stays what it is
        if (wanted == catalog::ObjectKind::Function &&
            (existing->inlineTable != (s.select != nullptr) || existing->multiStatementTable != !s.returnVar.empty()))
            throw RuntimeError{qmError(2010, {name})};
        Message rm;
        std::string real = existing->name;
        catalog_.remove(db_, real, rm);
    } else if (existing) {
        throw RuntimeError{qmError(2714, {name})};
    }
    auto obj = std::make_unique<catalog::Object>();
    obj->name = name;
    obj->definition = s.definition;
    Message m;
    obj->module = catalog::Catalog::parseModule(obj->definition, m);
    if (!obj->module) throw RuntimeError{m};
    if (s.kind == StmtKind::CreateView) {
        obj->kind = catalog::ObjectKind::View;
        resolveView(*obj);  // unknown tables or columns refuse the view, as on the server
    } else if (s.kind == StmtKind::CreateProc) {
        obj->kind = catalog::ObjectKind::Procedure;
    } else if (s.kind == StmtKind::CreateFunction) {
        obj->kind = catalog::ObjectKind::Function;
        const ast::Stmt& c = obj->module->create();
        obj->inlineTable = c.select != nullptr;
        obj->multiStatementTable = !c.returnVar.empty();
        if (obj->inlineTable) checkInlineFunction(*obj);
    } else {
        obj->kind = catalog::ObjectKind::Trigger;
        catalog::Object* t = catalog_.find(s.triggerTable.back());
        if (!t || (t->kind != catalog::ObjectKind::Table && t->kind != catalog::ObjectKind::View))
            throw RuntimeError{qmError(8197, {s.triggerTable.back()})};
        if (t->kind == catalog::ObjectKind::View && !s.insteadOf)
            throw RuntimeError{qmError(340, {name, t->name})};
        if (s.insteadOf) {
            auto has = [&](char a) { return !catalog_.triggersOf(t->name, a, true).empty(); };
            if ((s.onInsert && has('I')) || (s.onUpdate && has('U')) || (s.onDelete && has('D'))) {
                throw RuntimeError{qmError(2111, {t->kind == catalog::ObjectKind::View ? "视图" : "表", t->name})};
            }
        }
        obj->parent = t->name;
        obj->insteadOf = s.insteadOf;
        obj->onInsert = s.onInsert;
        obj->onUpdate = s.onUpdate;
        obj->onDelete = s.onDelete;
    }
    if (!catalog_.add(db_, std::move(obj), m)) throw RuntimeError{m};
}

// CREATE [UNIQUE] INDEX (a unique one admits one NULL, as UNIQUE constraints do)
void Engine::createIndex(const ast::Stmt& s) {
    catalog::Object* t = catalog_.find(s.target.back());
    if (!t || t->kind != catalog::ObjectKind::Table)
        throw RuntimeError{qmError(1088, {s.target.back()})};
    std::string sql = std::string("CREATE ") + (s.on ? "UNIQUE " : "") + "INDEX " +
                      quoteIdent("qm_ix_" + lex::lower(t->name) + "_" + lex::lower(s.name)) + " ON " +
                      quoteIdent(t->name) + " (";
    for (std::size_t i = 0; i < s.columns.size(); ++i) {
        if (t->columnIndex(s.columns[i]) < 0) throw RuntimeError{qmError(1911, {s.columns[i]})};
        sql += (i ? ", " : "") + quoteIdent(s.columns[i]);
    }
    sql += ")";
    if (s.on) {
        ast::TableDef shape;
        for (const auto& c : t->columns) {
            ast::ColumnDef d;
            d.name = c.name;
            d.type = c.type;
            d.notNull = !c.nullable;
            shape.columns.push_back(std::move(d));
        }
        shape.primaryKey = t->primaryKey;
        std::string nulls = nullKeyIndexSql("qm_ixn_", t->name, shape, s.columns);
        if (!nulls.empty()) {
            // named after the index: DROP INDEX and error 2601 find it
            auto open = nulls.find("\"qm_ixn_");
            auto close = nulls.find('"', open + 1);
            nulls.replace(open, close - open + 1,
                          quoteIdent("qm_ixn_" + lex::lower(t->name) + "_" + lex::lower(s.name)));
        }
        sql += nulls;
    }
    std::string err;
    if (!execOk(sql, &err)) {
        Message m = qmError(1913, {s.name, t->name});
        if (err.find("UNIQUE") != std::string::npos) {
            m = qmError(1505, {"dbo." + t->name, s.name});
        } else if (err.find("already exists") == std::string::npos) {
            m = sqliteError(err);
        }
        throw RuntimeError{m};
    }
}

// DROP INDEX table.index
void Engine::dropIndex(const ast::Stmt& s) {
    for (const auto& parts : s.names) {
        if (parts.size() < 2) throw RuntimeError{qmError(159)};
        std::string err;
        std::string n = "qm_ix_" + lex::lower(parts[parts.size() - 2]) + "_" + lex::lower(parts.back());
        if (!execOk("DROP INDEX " + quoteIdent(n), &err)) {
            if (s.ifExists) continue;
            throw RuntimeError{qmError(3701, {"索引", parts.back()})};
        }
        execOk("DROP INDEX IF EXISTS " +
               quoteIdent("qm_ixn_" + lex::lower(parts[parts.size() - 2]) + "_" + lex::lower(parts.back())));
    }
}

Flow Engine::runDdl(const ast::Stmt& s, Frame&) {
    int depth = ++savepointDepth_;
    savepoint(depth);
    try {
        switch (s.kind) {
        case StmtKind::CreateTable: createTable(s); break;
        case StmtKind::DropTable: case StmtKind::DropView: case StmtKind::DropProc: case StmtKind::DropFunction:
        case StmtKind::DropTrigger:
            dropObject(s);
            break;
        case StmtKind::CreateView: case StmtKind::CreateProc: case StmtKind::CreateFunction: case StmtKind::CreateTrigger:
            createModule(s);
            break;
        case StmtKind::CreateIndex: createIndex(s); break;
        case StmtKind::DropIndex: dropIndex(s); break;
        default:
            throw RuntimeError{internalError(InternalReason::UnsupportedStatement)};
        }
        releaseSavepoint(depth);
    } catch (...) {
        rollbackSavepoint(depth);
        --savepointDepth_;
        // the in-memory catalog follows the file
        Message m;
        catalog_.load(db_, m);
        throw;
    }
    --savepointDepth_;
    return Flow::Next;
}

// TRUNCATE TABLE: every row goes, the identity starts again.
Flow Engine::runTruncate(const ast::Stmt& s, Frame&) {
    catalog::Object* t = catalog_.find(s.target.back());
    if (!t || t->kind != catalog::ObjectKind::Table) throw RuntimeError{qmError(4701, {s.target.back()})};
    if (!catalog_.referencing(t->name).empty()) {
        throw RuntimeError{qmError(4712, {t->name})};
    }
    int depth = ++savepointDepth_;
    savepoint(depth);
    std::string err;
    bool ok = execOk("DELETE FROM " + translate::quoteIdent(t->name), &err);
    if (ok) releaseSavepoint(depth);
    else rollbackSavepoint(depth);
    --savepointDepth_;
    if (!ok) throw RuntimeError{sqliteError(err)};
    // the identity starts again at its seed
    functions_.identities.erase(t->name);
    return Flow::Next;
}

// DECLARE @t TABLE (...): a temporary table the frame drops when it ends.
Flow Engine::runDeclareTable(const ast::Stmt& s, Frame& f) {
    declareTableVariable(s.target.front(), s.table, f);
    return Flow::Next;
}

// A module's table variable may have the name of one of its caller's: the caller's
// leaves the catalog (alive, for the caller's running statement) until the module
// ends, and the module's SQLite table is named apart ("@t#", "@t##" ...).
void Engine::declareTableVariable(const std::string& name, const ast::TableDef& def, Frame& f) {
    std::string table = name;
    if (catalog::Object* outer = catalog_.find(name)) {
        for (const auto& mine : f.tableVariables)
            if (mine == name) throw RuntimeError{qmError(134, {name})};
        table = outer->name + "#";
        f.hiddenTables.emplace_back(name, catalog_.take(name));
    }
    table = makeTableVariable(table, def);
    f.tableVariables.push_back(name);
    auto obj = tableVariableObject(table, def);
    Message m;
    if (!catalog_.add(db_, std::move(obj), m, name)) throw RuntimeError{m};
}

// Makes the SQLite table of a table variable (named table, or when that name is
// taken, with a '#' more) and returns its name. SQLite aborts an UPDATE ... FROM during
// which the temp schema changes: a table variable declared while a statement runs (in a
// function's body) goes to a database of its own. A table left empty by a frame that
// ended while a statement ran serves again; one of another shape is dropped, or while
// a statement runs, passed over; a rollback may have taken either kind away or brought
// a dropped one back.
std::string Engine::makeTableVariable(std::string table, const ast::TableDef& def) {
    const bool running = statementRunning();
    for (int attempt = 0; attempt < 8; ++attempt, table += "#") {
        // a table of the name in temp would hide one made apart from SQL that names it
        if (running && tempTableExists(table)) continue;
        const std::string sql = tableVariableSql(table, def, running);
        if (auto idle = idleTables_.find(table); idle != idleTables_.end()) {
            const bool same = idle->second == sql;
            if (!same && running) continue;
            const std::string t = tableVariableSchema(idle->second) + "." + quoteIdent(table);
            idleTables_.erase(idle);
            if (same && execOk("DELETE FROM " + t)) {
                tableVariableSql_[table] = sql;
                return table;
            }
            execOk("DROP TABLE IF EXISTS " + t);
        }
        std::string err;
        if (!execOk(sql, &err) && !(!running && execOk("DROP TABLE IF EXISTS " + quoteIdent(table)) && execOk(sql, &err))) {
            if (err.find("already exists") != std::string::npos) continue;
            throw RuntimeError{sqliteError(err, sql)};
        }
        tableVariableSql_[table] = sql;
        return table;
    }
    throw RuntimeError{internalError("table variable " + table)};
}

// A table variable's CREATE statements: in temp, or in the database kVariablesSchema.
std::string Engine::tableVariableSql(const std::string& table, const ast::TableDef& def, bool apart) {
    std::string sql = sqliteTableSql(table, def, true);
    if (!apart) return sql;
    auto replaceAll = [&](const std::string& from, const std::string& to) {
        for (std::size_t at = sql.find(from); at != std::string::npos; at = sql.find(from, at + to.size()))
            sql.replace(at, from.size(), to);
    };
    const std::string schema = std::string(kVariablesSchema) + ".";
    replaceAll("CREATE TEMP TABLE ", "CREATE TABLE " + schema);
    replaceAll("; CREATE UNIQUE INDEX ", "; CREATE UNIQUE INDEX " + schema);
    return sql;
}

bool Engine::tempTableExists(const std::string& name) {
    sqlite3_stmt* q = internal("SELECT 1 FROM temp.sqlite_master WHERE name = ?1");
    if (!q) return false;
    sqlite3_bind_text(q, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    const bool found = sqlite3_step(q) == SQLITE_ROW;
    sqlite3_reset(q);
    return found;
}

std::string Engine::tableVariableSchema(const std::string& createSql) {
    const std::string apart = std::string("CREATE TABLE ") + kVariablesSchema + ".";
    return createSql.compare(0, apart.size(), apart) == 0 ? kVariablesSchema : "temp";
}

// The catalog's object for a table variable, built from a CREATE text as any table's.
std::unique_ptr<catalog::Object> Engine::tableVariableObject(const std::string& table, const ast::TableDef& def) {
    std::string text = "CREATE TABLE [" + table + "] (";
    for (std::size_t i = 0; i < def.columns.size(); ++i) {
        const auto& c = def.columns[i];
        if (!c.computedText.empty()) {
            text += (i ? ", [" : "[") + c.name + "] AS " + c.computedText;
            continue;
        }
        text += (i ? ", [" : "[") + c.name + "] " + c.type.name() + (c.notNull ? " NOT NULL" : " NULL");
        if (!c.defaultText.empty()) text += " DEFAULT " + c.defaultText;
        if (c.identity) text += " IDENTITY(" + std::to_string(c.seed) + "," + std::to_string(c.increment) + ")";
    }
    if (!def.primaryKey.empty()) {
        text += ", PRIMARY KEY (";
        for (std::size_t i = 0; i < def.primaryKey.size(); ++i) text += (i ? ", [" : "[") + def.primaryKey[i] + "]";
        text += ")";
    }
    text += ")";
    lex::LexResult lx;
    lex::tokenize(text, lx);
    ast::Batch b;
    Message m;
    if (!parse::parseBatch(text, lx, b, m)) throw RuntimeError{m};
    return catalog::Catalog::tableFromStatement(*b.statements.front(), text);
}

}  // namespace quillmere::engine::exec
