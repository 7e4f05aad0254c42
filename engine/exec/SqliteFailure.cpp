// SQLite's failures of a statement turned into SQL Server's errors: constraint
// violations with the constraint's name, the table and the key, SQLite's limits,
// locks and cancelling. SQLite's own words never reach the user.
#include "engine/exec/SqliteFailure.h"
#include "engine/Format.h"

#include "engine/Convert.h"
#include "engine/exec/EngineErrors.h"
#include "engine/exec/Engine.h"
#include "engine/types/SqliteFunctions.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

namespace quillmere::engine::exec {

namespace {

std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// type: the column's, when known (a decimal is shown at its scale)
std::string valueText(const Value& v, const SqlType* type = nullptr) {
    if (type && !v.isNull() && (type->id == TypeId::Numeric || type->id == TypeId::Money || type->id == TypeId::SmallMoney))
        return formatValue(v.view(), *type);
    switch (v.kind) {
    case ValueKind::Integer: return std::to_string(v.integer);
    case ValueKind::Real: {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%g", v.real);
        return buf;
    }
    case ValueKind::Text: return rtrim(v.bytes);
    case ValueKind::Null: return "<NULL>";
    default: return "";
    }
}

std::string hexId(const std::string& name, std::int64_t id) {
    std::uint32_t h = 2166136261u;
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    h ^= static_cast<std::uint32_t>(id * 2654435761u);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", h);
    return buf;
}

// A table variable whose table is named apart from its caller's ("@t#") goes by its own name.
std::string shownName(const std::string& table) {
    if (table.empty() || table[0] != '@') return table;
    return table.substr(0, table.find_last_not_of('#') + 1);
}

std::string pkName(const catalog::Object& t) {
    if (!t.primaryKeyName.empty()) return t.primaryKeyName;
    return "PK__" + t.name.substr(0, 8) + "__" + hexId(t.name, t.id);
}

std::string uqName(const catalog::Object& t) { return "UQ__" + t.name.substr(0, 8) + "__" + hexId(t.name + "u", t.id); }

std::string fkName(const catalog::Object& t, const catalog::ForeignKey& fk) {
    if (!fk.name.empty()) return fk.name;
    return "FK__" + t.name.substr(0, 8) + "__" + (fk.columns.empty() ? std::string() : fk.columns[0].substr(0, 8)) +
           "__" + hexId(t.name + fk.refTable, t.id);
}

// What one failure knows: SQLite's text, the statement and the row it was writing.
struct Failure {
    Engine& engine;
    std::string err;                // SQLite's message
    std::string act;                // "INSERT", "UPDATE", "DELETE"
    const catalog::Object* table;  // the table written, when known
    const Compiled* plan;           // with frame: the row's values, for INSERT ... VALUES
    Frame* frame;
    std::string key;                // the duplicate key, when the caller found it

    // the parameter that gives the column's value in the statement's one row, or -1
    int valueParam(const std::string& column) const {
        if (!table || !plan || !frame || plan->dml.valueParam.size() != table->columns.size()) return -1;
        int ci = table->columnIndex(column);
        return ci >= 0 ? plan->dml.valueParam[ci] : -1;
    }
    Value paramValue(int p, bool converted) const {
        const translate::ParamRef& ref = plan->dml.main.params[p];
        SqlType from;
        Value v = engine.paramValue(ref, *frame, &from);
        if (converted && ref.convert) {
            auto r = convertValue(v, from, ref.to, ConversionContext::Column);
            if (auto* x = std::get_if<Value>(&r)) v = *x;
        }
        return v;
    }
};

RuntimeError terminating(Message m) {
    RuntimeError e{std::move(m)};
    e.terminated = true;
    return e;
}

// The columns SQLite lists after "failed: " ("t.a, t.b" -> a, b).
std::vector<std::string> failedColumns(const std::string& err) {
    std::vector<std::string> cols;
    auto pos = err.find("failed: ");
    if (pos == std::string::npos) return cols;
    std::string list = err.substr(pos + 8);
    std::size_t b = 0;
    while (b < list.size()) {
        std::size_t e = list.find(", ", b);
        std::string item = list.substr(b, e == std::string::npos ? std::string::npos : e - b);
        auto dot = item.find('.');
        cols.push_back(dot == std::string::npos ? item : item.substr(dot + 1));
        if (e == std::string::npos) break;
        b = e + 2;
    }
    return cols;
}

bool sameColumns(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!lex::iequals(a[i], b[i])) return false;
    return true;
}

// The key the statement's one row gave for these columns, "(1, 'x')", or empty.
std::string keyFromRow(const Failure& f, const std::vector<std::string>& cols) {
    if (!f.plan || !f.frame || f.plan->dml.valueParam.size() != f.table->columns.size()) return {};
    std::string values;
    for (const auto& c : cols) {
        int p = f.valueParam(c);
        if (p < 0) return {};
        if (!values.empty()) values += ", ";
        int ci = f.table->columnIndex(c);
        values += ci >= 0 ? valueText(f.paramValue(p, true), &f.table->columns[ci].type) : valueText(f.paramValue(p, false));
    }
    return "(" + values + ")";
}

// The index made by CREATE UNIQUE INDEX over exactly these columns (its own name), or empty.
std::string uniqueIndexOver(sqlite3* db, const catalog::Object& t, const std::vector<std::string>& cols) {
    std::string prefix = "qm_ix_" + lex::lower(t.name) + "_";
    std::string index;
    sqlite3_stmt* list = nullptr;
    if (sqlite3_prepare_v2(db, ("PRAGMA index_list(" + translate::quoteIdent(t.name) + ")").c_str(), -1, &list,
                           nullptr) == SQLITE_OK) {
        while (index.empty() && sqlite3_step(list) == SQLITE_ROW) {
            std::string ix = reinterpret_cast<const char*>(sqlite3_column_text(list, 1));
            if (sqlite3_column_int(list, 2) == 0 || ix.rfind(prefix, 0) != 0) continue;
            std::vector<std::string> ixCols;
            sqlite3_stmt* info = nullptr;
            if (sqlite3_prepare_v2(db, ("PRAGMA index_info(" + translate::quoteIdent(ix) + ")").c_str(), -1, &info,
                                   nullptr) == SQLITE_OK)
                while (sqlite3_step(info) == SQLITE_ROW)
                    ixCols.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(info, 2)));
            sqlite3_finalize(info);
            if (sameColumns(ixCols, cols)) index = ix.substr(prefix.size());
        }
    }
    sqlite3_finalize(list);
    return index;
}

// PRIMARY KEY and UNIQUE: 2627 naming the constraint, or 2601 naming a unique index.
Message keyViolation(const Failure& f) {
    const catalog::Object* t = f.table;
    if (!t) return qmError(2627, {"PRIMARY KEY", "PK", "dbo.", f.key});
    std::vector<std::string> cols = failedColumns(f.err);
    bool isPk = sameColumns(cols, t->primaryKey);
    std::string key = keyFromRow(f, cols);
    if (key.empty()) key = f.key;
    // a second NULL in a unique index: "failed: index 'qm_ixn_<table>_<index>'"
    std::string nullIndex = "index 'qm_ixn_" + lex::lower(t->name) + "_";
    if (auto at = f.err.find(nullIndex); at != std::string::npos) {
        std::string index = f.err.substr(at + nullIndex.size());
        return qmError(2601, {"dbo." + shownName(t->name), index.substr(0, index.find('\'')), "(<NULL>)"});
    }
    bool constraint = std::any_of(t->uniques.begin(), t->uniques.end(),
                                  [&](const std::vector<std::string>& u) { return sameColumns(u, cols); });
    if (!isPk && !cols.empty() && !constraint) {
        // not a UNIQUE constraint but an index made by CREATE UNIQUE INDEX: 2601 names it
        std::string index = uniqueIndexOver(f.engine.connection(), *t, cols);
        if (!index.empty()) return qmError(2601, {"dbo." + shownName(t->name), index, key});
    }
    return qmError(2627, {isPk ? "PRIMARY KEY" : "UNIQUE KEY", isPk ? pkName(*t) : uqName(*t), "dbo." + shownName(t->name), key});
}

// True when the statement's one row refers to no row of the referenced table through
// this key (or when the row's values are not known).
bool breaksReference(const Failure& f, const catalog::ForeignKey& fk) {
    if (!f.plan || !f.frame || f.plan->dml.valueParam.size() != f.table->columns.size()) return true;
    catalog::Object* ref = f.engine.catalog().find(fk.refTable);
    std::string sql = "SELECT 1 FROM " + translate::quoteIdent(fk.refTable) + " WHERE ";
    std::vector<Value> vals;
    for (std::size_t k = 0; k < fk.columns.size(); ++k) {
        int p = f.valueParam(fk.columns[k]);
        if (p < 0) return true;
        vals.push_back(f.paramValue(p, true));
        std::string rc = k < fk.refColumns.size() ? fk.refColumns[k]
                         : (ref && k < ref->primaryKey.size() ? ref->primaryKey[k] : fk.columns[k]);
        sql += (k ? " AND " : "") + translate::quoteIdent(rc) + " = ?";
    }
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(f.engine.connection(), sql.c_str(), -1, &q, nullptr);
    for (std::size_t k = 0; q && k < vals.size(); ++k) {
        const Value& v = vals[k];
        int at = static_cast<int>(k) + 1;
        if (v.kind == ValueKind::Integer) sqlite3_bind_int64(q, at, v.integer);
        else if (v.kind == ValueKind::Real) sqlite3_bind_double(q, at, v.real);
        else if (v.kind == ValueKind::Text) sqlite3_bind_text(q, at, v.bytes.c_str(), -1, SQLITE_TRANSIENT);
    }
    bool exists = q && sqlite3_step(q) == SQLITE_ROW;
    sqlite3_finalize(q);
    bool anyNull = std::any_of(vals.begin(), vals.end(), [](const Value& v) { return v.isNull(); });
    return !exists && !anyNull;
}

// FOREIGN KEY: 547 naming the constraint, from the child's side (the written row refers
// to nothing) or the parent's (REFERENCE: a row still refers to the changed one).
Message foreignKeyViolation(const Failure& f) {
    catalog::Catalog& catalog = f.engine.catalog();
    std::string kind = "FOREIGN KEY", cname, refTable, column;
    bool found = false;
    if (f.table && f.act != "DELETE") {
        for (const auto& fk : f.table->foreignKeys) {
            if (!breaksReference(f, fk)) continue;
            cname = fkName(*f.table, fk);
            catalog::Object* ref = catalog.find(fk.refTable);
            refTable = ref ? ref->name : fk.refTable;
            column = !fk.refColumns.empty() ? fk.refColumns[0] : (ref && !ref->primaryKey.empty() ? ref->primaryKey[0] : "");
            found = true;
            break;
        }
    }
    if (!found && f.table) {
        for (auto& [child, fk] : catalog.referencing(f.table->name)) {
            kind = "REFERENCE";
            cname = fkName(*child, *fk);
            refTable = child->name;
            column = fk->columns.empty() ? "" : fk->columns[0];
            break;
        }
    }
    return qmError(547, {f.act, kind, cname, f.engine.currentDatabase(), "dbo." + refTable,
                         column.empty() ? "" : ", column '" + column + "'"});
}

// A constraint SQLite does not name.
Message otherViolation(const Failure& f) {
    return qmError(547, {f.act, "CHECK", "", f.engine.currentDatabase(), f.table ? "dbo." + shownName(f.table->name) : "", ""});
}

// CHECK ("CHECK constraint failed: name").
Message checkViolation(const Failure& f) {
    if (!f.table) return otherViolation(f);
    auto pos = f.err.find("failed: ");
    std::string name = pos == std::string::npos ? "" : f.err.substr(pos + 8);
    std::string column;
    for (const auto& [n, c] : f.table->checks)
        if (lex::iequals(n, name)) {
            name = n;
            column = c;
        }
    return qmError(547, {f.act, "CHECK", name, f.engine.currentDatabase(), "dbo." + shownName(f.table->name),
                         column.empty() ? "" : ", column '" + column + "'"});
}

// NOT NULL ("NOT NULL constraint failed: table.column"): 515 with the column's own spelling.
Message notNullViolation(const Failure& f) {
    auto dot = f.err.rfind('.');
    std::string col = f.err.substr(dot == std::string::npos ? 0 : dot + 1);
    if (f.table) {
        int i = f.table->columnIndex(col);
        if (i >= 0) col = f.table->columns[i].name;
    }
    return qmError(515, {col, f.engine.currentDatabase() + ".dbo." + (f.table ? shownName(f.table->name) : ""), f.act});
}

// Constraint failures by SQLite's extended result code; each ends the statement (3621).
struct ConstraintRule {
    int code;
    Message (*error)(const Failure&);
};
constexpr ConstraintRule kConstraintRules[] = {
    {SQLITE_CONSTRAINT_NOTNULL, notNullViolation},   {SQLITE_CONSTRAINT_PRIMARYKEY, keyViolation},
    {SQLITE_CONSTRAINT_UNIQUE, keyViolation},         {SQLITE_CONSTRAINT_FOREIGNKEY, foreignKeyViolation},
    {SQLITE_CONSTRAINT_CHECK, checkViolation},        {SQLITE_CONSTRAINT, otherViolation},
};

// Errors the engine's own SQLite functions raised carry their message ("tsql:<n>:<text>").
void throwEncoded(const std::string& err) {
    auto m = decodeSqliteError(err);
    if (!m) return;
    RuntimeError e{*m};
    e.terminated = m->number == 8152 || m->number == 515 || m->number == 547 || m->number == 2627;
    throw e;
}

}  // namespace

std::string duplicateKey(const RowView& row, int columns, const std::vector<SqlType>& types) {
    std::string key;
    for (int i = 0; i < columns; ++i)
        key += (i ? ", " : "") + valueText(Value::from(row.cell(i)), i < static_cast<int>(types.size()) ? &types[i] : nullptr);
    return "(" + key + ")";
}

void Engine::sqliteFailure(int rc, const char* action, const catalog::Object* table, const Compiled* plan,
                           Frame* frame) {
    std::string key = std::move(failureKey_);
    failureKey_.clear();
    if ((rc & 0xff) == SQLITE_INTERRUPT) {
        // the client cancelled the batch (interrupt() or the progress handler)
        failureText_.clear();
        cancelRaised_ = true;
        throw Cancelled{};
    }
    std::string err = !failureText_.empty() ? failureText_ : db_ ? sqlite3_errmsg(db_) : "";
    failureText_.clear();
    throwEncoded(err);
    int primary = rc & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) throw RuntimeError{qmError(1222)};
    if (primary == SQLITE_NOMEM || primary == SQLITE_TOOBIG) throw RuntimeError{qmError(701), true};
    if (primary == SQLITE_CONSTRAINT) {
        Failure f{*this, err, action && *action ? action : "INSERT", table, plan, frame, key};
        auto rule = std::find_if(std::begin(kConstraintRules), std::end(kConstraintRules),
                                 [&](const ConstraintRule& r) { return r.code == rc; });
        if (rule == std::end(kConstraintRules)) rule = std::end(kConstraintRules) - 1;  // any other: unnamed
        throw terminating(rule->error(f));
    }
    if (err.find("no such table") != std::string::npos || err.find("no such column") != std::string::npos) {
        reloadCatalogIfChanged();
        throw RuntimeError{qmError(208, {err.substr(err.find(':') == std::string::npos ? 0 : err.find(':') + 2)}),
                           true};
    }
    throw RuntimeError{sqliteError(err)};
}

}  // namespace quillmere::engine::exec
