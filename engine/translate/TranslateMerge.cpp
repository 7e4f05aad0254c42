// MERGE: the rows of target and source are paired once, before anything changes,
// into a temporary match table with the WHEN clause each pair takes; each action
// then runs as one UPDATE, DELETE or INSERT over the match table.
#include "engine/lex/Lexer.h"
#include "engine/translate/TranslateImpl.h"

#include <algorithm>
#include <map>

namespace quillmere::engine::translate {

using ast::MergeClause;

std::string mergeActionSource(Translator::Impl& impl, Scope& scope, const char* action) {
    Source src;
    src.exposed = "$action";
    src.table = src.exposed;
    src.sqlAlias = impl.newAlias();
    SourceCol c;
    c.name = "$action";
    c.sqlName = "qm_action";
    c.type = SqlType{TypeId::NVarChar, 10};
    c.nullable = false;
    src.cols.push_back(c);
    std::string sql = " CROSS JOIN (SELECT " + sqlLiteral(Value::fromText(action)) + " AS qm_action) AS " +
                      quoteIdent(src.sqlAlias);
    scope.sources.push_back(std::move(src));
    return sql;
}

namespace {

std::string list(const std::vector<int>& ks) {
    std::string r;
    for (int k : ks) r += (r.empty() ? "" : ", ") + std::to_string(k);
    return r;
}

// The statement's shape, shared by the parts of its translation.
struct MergeShape {
    catalog::Object* table = nullptr;  // the base table changed
    catalog::Object* view = nullptr;   // the view the statement names, when through one
    Source target;                 // the target's columns
    std::vector<Source> sources;   // the source's qualifiers, columns named s0, s1 ... in the match table
    std::vector<int> updates, deletes, inserts, matched;  // clause indexes
};

// The source as a derived table with a leading marker column qm_in (NULL on the
// target rows that no source row pairs with); its columns go to shape.sources. The
// common tables of WITH ... MERGE are in scope (impl.ctes).
std::string sourceSql(Translator::Impl& impl, const ast::Stmt& s, MergeShape& shape, std::vector<ResultColumn>& cols) {
    const ast::MergeSpec& m = *s.merge;
    Scope inner;
    std::string from = impl.fromSql(*m.source, inner);
    std::string items;
    int k = 0;
    for (Source& src : inner.sources) {
        for (SourceCol& c : src.cols) {
            std::string name = "s" + std::to_string(k++);
            items += ", " + quoteIdent(src.sqlAlias) + "." + quoteIdent(c.sqlName) + " AS " + name;
            c.sqlName = name;
            c.baseTable.clear();  // text compares by the expression's collation, not a column's
            ResultColumn rc;
            rc.name = c.name;
            rc.type = c.type;
            cols.push_back(std::move(rc));
        }
        shape.sources.push_back(src);
    }
    return "(SELECT 1 AS qm_in" + items + " FROM " + from + ")";
}

// The target and source columns as an action sees them: the target under targetAlias
// (none for INSERT), the source's in the match table under matchAlias.
Scope actionScope(const MergeShape& shape, const std::string& targetAlias, const std::string& matchAlias) {
    Scope sc;
    if (!targetAlias.empty()) {
        sc.sources.push_back(shape.target);
        sc.sources.back().sqlAlias = targetAlias;
    }
    for (Source src : shape.sources) {
        src.sqlAlias = matchAlias;
        sc.sources.push_back(std::move(src));
    }
    return sc;
}

// The base table a MERGE through a view changes: the one table its columns come from.
catalog::Object* viewBase(Translator::Impl& impl, catalog::Object& view, int line) {
    if (impl.env.resolveView) impl.env.resolveView(view);
    std::string base;
    for (const auto& vc : view.columns) {
        if (vc.baseTable.empty()) continue;
        if (base.empty()) base = vc.baseTable;
        else if (!lex::iequals(base, vc.baseTable)) impl.error(4405, {view.name}, line);
    }
    catalog::Object* t = base.empty() ? nullptr : impl.env.catalog->find(base);
    if (!t || t->kind != catalog::ObjectKind::Table) impl.error(4405, {view.name}, line);
    return t;
}

// The index in the base table of a column the statement names: through a view, the
// base column of the view's column (4406 for a computed one).
int targetColumn(Translator::Impl& impl, const MergeShape& shape, const std::string& name, int line) {
    if (!shape.view) {
        int ci = shape.table->columnIndex(name);
        if (ci < 0) impl.error(207, {name}, line);
        return ci;
    }
    int vi = shape.view->columnIndex(name);
    if (vi < 0) impl.error(207, {name}, line);
    const catalog::Column& vc = shape.view->columns[vi];
    if (vc.baseTable.empty()) impl.error(4406, {shape.view->name}, line);
    if (!lex::iequals(vc.baseTable, shape.table->name)) impl.error(4405, {shape.view->name}, line);
    int ci = shape.table->columnIndex(vc.baseColumn);
    if (ci < 0) impl.error(4406, {shape.view->name}, line);
    return ci;
}

}  // namespace

std::string mergeSourceJoin(Translator::Impl& impl, const ast::Stmt& s, Scope& scope,
                            const Translator::MergeOutput& part) {
    std::string inserted, deleted;
    for (const Source& src : scope.sources) {
        if (lex::iequals(src.exposed, "inserted")) inserted = src.sqlAlias;
        if (lex::iequals(src.exposed, "deleted")) deleted = src.sqlAlias;
    }
    // the source's qualifiers and columns as the match has them (its SQL is not used)
    MergeShape shape;
    std::vector<ResultColumn> cols;
    const std::size_t saved = impl.ctes.size();
    ast::Select holder;
    holder.line = s.line;
    for (const auto& c : s.merge->with) impl.commonTableSql(holder, c, nullptr);
    sourceSql(impl, s, shape, cols);
    impl.ctes.resize(saved);
    const std::string alias = impl.newAlias(), ma = quoteIdent(alias);
    for (Source src : shape.sources) {
        src.sqlAlias = alias;
        scope.sources.push_back(std::move(src));
    }
    const std::string match = "temp." + quoteIdent(part.matchTable);
    if (part.action[0] != 'I') {
        // updated and deleted rows: their pair by the target's rowid
        return " LEFT JOIN " + match + " AS " + ma + " ON " + ma + ".qm_t = " + quoteIdent(deleted) + ".qm_rowid AND " +
               ma + ".qm_k IN (" + part.clauses + ")";
    }
    // inserted rows: the k-th row captured came from the k-th pair of the INSERT's clause
    return " LEFT JOIN (SELECT *, row_number() OVER (ORDER BY rowid) AS qm_n FROM " + match + " WHERE qm_k IN (" +
           part.clauses + ")) AS " + ma + " ON " + ma + ".qm_n = " + quoteIdent(inserted) +
           ".rowid - (SELECT min(rowid) FROM temp." + quoteIdent(part.tables.inserted) + ") + 1";
}

// The parts are translated alike (the same expressions, so the same parameters): the
// first part's parameters serve them all.
Query Translator::mergeOutput(const ast::Stmt& s, const std::vector<MergeOutput>& parts) {
    Query q;
    const TriggerTables* saved = env_.trigger;
    std::string sql;
    try {
        for (const MergeOutput& p : parts) {
            env_.trigger = &p.tables;
            Query part = output(s, 'M', &p);
            sql += (sql.empty() ? "SELECT * FROM (" : " UNION ALL SELECT * FROM (") + part.sql + ")";
            if (q.columns.empty()) q = std::move(part);
        }
    } catch (...) {
        env_.trigger = saved;
        throw;
    }
    env_.trigger = saved;
    q.sql = sql;
    return q;
}

namespace {

// The target as a FROM item: a table, or a view's rows with the rowid of its one base
// table as qm_rowid. shape gets the target's columns and the base table changed.
std::string targetItem(Translator::Impl& impl, const ast::Stmt& s, MergeShape& shape) {
    const ast::MergeSpec& m = *s.merge;
    const std::string& name = s.target.back();
    catalog::Object* table = impl.env.catalog->find(name);
    if (!table && !name.empty() && name[0] == '@') impl.error(1087, {name}, s.line);
    if (!table || (table->kind != catalog::ObjectKind::Table && table->kind != catalog::ObjectKind::View))
        impl.error(208, {name}, s.line);
    std::string targetSql;
    if (table->kind == catalog::ObjectKind::View) {
        // through a view: its rows, with the rowid of its base table as qm_rowid
        shape.view = table;
        table = viewBase(impl, *table, s.line);
        Source& v = shape.target;
        v.exposed = m.targetAlias.empty() ? name : m.targetAlias;
        v.aliased = !m.targetAlias.empty();
        v.table = shape.view->name;
        v.object = shape.view;
        v.sqlAlias = impl.newAlias();
        std::string vsql;
        impl.viewSql(*shape.view, vsql, v.cols, table->name);
        targetSql = "(" + vsql + ") AS " + quoteIdent(v.sqlAlias);
    } else {
        shape.target = impl.namedSource({table->name}, m.targetAlias, s.line, targetSql);
    }
    shape.table = table;
    if (m.targetAlias.empty()) shape.target.exposed = name;
    return targetSql;
}

// The match table's INSERT (into plan.match): every pair of target and source row (and
// the unpaired ones the clauses need) with the first clause whose condition holds; pairs
// no clause takes are left out (and TOP keeps the first n pairs of the others). Returns
// the match table's name.
std::string matchPlan(Translator::Impl& impl, const ast::Stmt& s, MergeShape& shape, const std::string& targetSql,
                      const std::string& matchPrefix, MergePlan& plan) {
    const ast::MergeSpec& m = *s.merge;
    const Source& target = shape.target;
    std::string with;
    if (!m.with.empty()) {
        // WITH ... MERGE: the common tables are in scope for the whole statement
        ast::Select holder;
        holder.line = s.line;
        for (std::size_t i = 0; i < m.with.size(); ++i)
            with += (i ? ", " : "WITH RECURSIVE ") + impl.commonTableSql(holder, m.with[i], nullptr);
        with += " ";
    }
    std::string source = sourceSql(impl, s, shape, plan.match.columns);
    // the table's name says its width: statements with other sources use other tables
    const std::string matchTable = matchPrefix + "_" + std::to_string(plan.match.columns.size());
    std::string srcAlias = impl.newAlias();
    Scope scope;
    scope.sources.push_back(target);
    for (Source src : shape.sources) {
        src.sqlAlias = srcAlias;
        scope.sources.push_back(std::move(src));
    }
    std::string on = impl.expr(*m.on, scope).sql;
    std::string whens[3];
    for (std::size_t k = 0; k < m.clauses.size(); ++k) {
        const MergeClause& c = m.clauses[k];
        std::string cond = c.condition ? impl.expr(*c.condition, scope).sql : std::string("1");
        whens[c.when] += "WHEN " + cond + " THEN " + std::to_string(k) + " ";
    }
    auto caseOf = [&](int when) { return whens[when].empty() ? std::string("NULL") : "CASE " + whens[when] + "END"; };
    const std::string t = quoteIdent(target.sqlAlias), src = quoteIdent(srcAlias);
    const std::string rowid = t + (shape.view ? ".qm_rowid" : ".rowid");
    std::string choice = "CASE WHEN " + rowid + " IS NOT NULL AND " + src + ".qm_in IS NOT NULL THEN " +
                         caseOf(MergeClause::Matched) + " WHEN " + src + ".qm_in IS NOT NULL THEN " +
                         caseOf(MergeClause::NotMatchedByTarget) + " ELSE " + caseOf(MergeClause::NotMatchedBySource) + " END";
    bool bySource = !whens[MergeClause::NotMatchedBySource].empty(), byTarget = !whens[MergeClause::NotMatchedByTarget].empty();
    std::string srcCols;
    for (std::size_t k = 0; k < plan.match.columns.size(); ++k) srcCols += ", " + src + ".s" + std::to_string(k);
    // the pairs, with the unpaired source rows when a clause needs them: a (left) join
    // from the source, in which SQLite finds the target rows by the table's index or
    // one it builds (its RIGHT and FULL joins scan the inner side for every row, and an
    // index built on a derived source serves no comparison that converts its column);
    // then the unpaired target rows, those of no pair
    const std::string pairOf = "SELECT " + rowid + " AS qm_t, " + choice + " AS qm_k" + srcCols + " FROM ";
    const std::string sourceAs = source + " AS " + src;
    std::string joined = pairOf + sourceAs + (byTarget ? " LEFT JOIN " : " JOIN ") + targetSql + " ON " + on;
    if (bySource) {
        std::string none = "(SELECT NULL AS qm_in";
        for (std::size_t k = 0; k < plan.match.columns.size(); ++k) none += ", NULL AS s" + std::to_string(k);
        joined += " UNION ALL " + pairOf + targetSql + " CROSS JOIN " + none + ") AS " + src + " WHERE " + rowid +
                  " NOT IN (SELECT " + rowid + " FROM " + sourceAs + " JOIN " + targetSql + " ON " + on + ")";
    }
    std::string pairs = "SELECT * FROM (" + joined + ") WHERE qm_k IS NOT NULL";
    if (s.top) {
        Scope none;
        pairs += impl.limitSql(*s.top, s.topPercent, none, "(SELECT count(*) FROM (" + pairs + "))");
    }
    plan.match.sql = "INSERT INTO temp." + quoteIdent(matchTable) + " " + with + pairs;

    return matchTable;
}

// The UPDATE of the WHEN MATCHED ... UPDATE clauses: each column the clauses set takes
// its value by the clause its row's pair takes.
void updatePlan(Environment& env, const ast::MergeSpec& m, const MergeShape& shape, const std::string& matchFrom,
                const std::string& checkView, bool capture, DmlPlan& u) {
    catalog::Object* table = shape.table;
    const std::string head = quoteIdent(table->name);
    const bool captureWritten = capture || !checkView.empty();
        u.action = 'U';
    u.table = table;
    u.capture = captureWritten;
    u.checkView = checkView;
    Translator::Impl ui(env, u.main.params);
    const std::string ta = ui.newAlias(), ma = ui.newAlias();
    // through a view its columns are read from its rows (tv), paired with the base rows
    std::string tv, viewFrom;
    if (shape.view) {
        tv = ui.newAlias();
        std::vector<SourceCol> cols;
        std::string vsql;
        ui.viewSql(*shape.view, vsql, cols, table->name);
        viewFrom = ", (" + vsql + ") AS " + quoteIdent(tv);
    }
    Scope sc = actionScope(shape, shape.view ? tv : ta, ma);
    // each column the clauses set: its value by the clause the row takes
    std::map<int, std::string> cases;
    for (int k : shape.updates) {
        for (const auto& set : m.clauses[k].sets) {
            int ci = targetColumn(ui, shape, set.column.back(), m.clauses[k].line);
            const catalog::Column& col = table->columns[ci];
            if (col.identity || !col.writable()) ui.error(col.identity ? 8102 : 271, {col.name}, m.clauses[k].line);
            std::string v = set.value->kind == ast::ExprKind::Default
                                ? defaultValueSql(env, *table, col, m.clauses[k].line)
                                : ui.convertTo(ui.expr(*set.value, sc), col.type, ConversionContext::Column,
                                               set.value->line).sql;
            cases[ci] += " WHEN " + std::to_string(k) + " THEN " + v;
        }
    }
    std::string sets;
    std::vector<std::string> finalSql(table->columns.size());
    u.stageSet.assign(table->columns.size(), false);
    for (std::size_t ci = 0; ci < table->columns.size(); ++ci) {
        const std::string col = quoteIdent(ta) + "." + quoteIdent(table->columns[ci].name);
        auto at = cases.find(static_cast<int>(ci));
        if (at == cases.end()) {
            finalSql[ci] = col;
            continue;
        }
        finalSql[ci] = "CASE " + quoteIdent(ma) + ".qm_k" + at->second + " ELSE " + col + " END";
        u.stageSet[ci] = true;
        sets += (sets.empty() ? "" : ", ") + quoteIdent(table->columns[ci].name) + " = " + finalSql[ci];
    }
    std::string where = quoteIdent(ta) + ".rowid = " + quoteIdent(ma) + ".qm_t AND " + quoteIdent(ma) +
                        ".qm_k IN (" + list(shape.updates) + ")";
    if (shape.view) where += " AND " + quoteIdent(tv) + ".qm_rowid = " + quoteIdent(ta) + ".rowid";
    const std::string uhead = head + " AS " + quoteIdent(ta);
    const std::string from =
        " FROM " + uhead + ", " + matchFrom + " AS " + quoteIdent(ma) + viewFrom + " WHERE " + where;
    u.main.sql = "UPDATE " + uhead + " SET " + sets + " FROM " + matchFrom + " AS " + quoteIdent(ma) + viewFrom +
                 " WHERE " + where;
    // every row's final values, for keys unique only once all rows have them (see Engine::stagedUpdate)
    std::string stage = "SELECT " + quoteIdent(ta) + ".rowid AS qm_r";
    for (std::size_t ci = 0; ci < finalSql.size(); ++ci) stage += ", " + finalSql[ci] + " AS qm_v" + std::to_string(ci);
    u.stage.sql = stage + from + " GROUP BY " + quoteIdent(ta) + ".rowid";
    u.stage.params = u.main.params;
    if (captureWritten) {
        u.main.sql += returningList(*table);
        std::string cap = "SELECT ";
        for (const auto& c : table->columns) cap += quoteIdent(ta) + "." + quoteIdent(c.name) + ", ";
        u.captureOld.sql = cap + quoteIdent(ta) + ".rowid" + from;
    }
}

// The INSERT of the WHEN NOT MATCHED clause, from the pairs that take it.
void insertPlan(Environment& env, const ast::MergeSpec& m, const MergeShape& shape, const std::string& matchFrom,
                const std::string& checkView, bool capture, DmlPlan& ins) {
    catalog::Object* table = shape.table;
    const std::string head = quoteIdent(table->name);
    const bool captureWritten = capture || !checkView.empty();
    const MergeClause& c = m.clauses[shape.inserts.front()];
        ins.action = 'I';
    ins.table = table;
    ins.capture = captureWritten;
    ins.checkView = checkView;
    Translator::Impl ii(env, ins.main.params);
    const std::string ma = ii.newAlias();
    Scope sc = actionScope(shape, {}, ma);
    // the columns given, or every column but the identity and computed ones
    std::vector<int> given;
    for (const auto& col : c.columns) {
        int ci = targetColumn(ii, shape, col, c.line);
        if (std::find(given.begin(), given.end(), ci) != given.end()) ii.error(264, {col}, c.line);
        if (!table->columns[ci].writable()) ii.error(271, {col}, c.line);
        given.push_back(ci);
    }
    if (c.columns.empty() && shape.view) {
        for (const auto& vc : shape.view->columns) {
            int ci = targetColumn(ii, shape, vc.name, c.line);
            if (!table->columns[ci].identity) given.push_back(ci);
        }
    } else if (c.columns.empty()) {
        for (std::size_t i = 0; i < table->columns.size(); ++i)
            if (!table->columns[i].identity && table->columns[i].writable()) given.push_back(static_cast<int>(i));
    }
    if (!c.defaultValues && c.values.size() != given.size()) ii.error(c.values.size() < given.size() ? 109 : 110, {}, c.line);
    bool explicitIdentity = env.identityInsert && env.identityInsert->count(lex::lower(table->name));
    std::string cols, vals;
    for (std::size_t i = 0; i < table->columns.size(); ++i) {
        const catalog::Column& col = table->columns[i];
        auto at = std::find(given.begin(), given.end(), static_cast<int>(i));
        if (!col.writable()) continue;
        std::string v;
        if (at != given.end() && col.identity && !explicitIdentity) ii.error(544, {table->name}, c.line);
        if (at == given.end() || c.defaultValues || c.values[at - given.begin()]->kind == ast::ExprKind::Default) {
            if (col.identity && explicitIdentity) ii.error(545, {table->name}, c.line);
            v = defaultValueSql(env, *table, col, c.line);
        } else {
            const ast::Expr& e = *c.values[at - given.begin()];
            v = ii.convertTo(ii.expr(e, sc), col.type, ConversionContext::Column, e.line).sql;
        }
        cols += (cols.empty() ? "" : ", ") + quoteIdent(col.name);
        vals += (vals.empty() ? "" : ", ") + v;
    }
    ins.main.sql = "INSERT INTO " + head + " (" + cols + ") SELECT " + vals + " FROM " + matchFrom + " AS " +
                   quoteIdent(ma) + " WHERE " + quoteIdent(ma) + ".qm_k = " + std::to_string(shape.inserts.front()) +
                   " ORDER BY " + quoteIdent(ma) + ".rowid";
    if (captureWritten) ins.main.sql += returningList(*table);
}

}  // namespace

MergePlan Translator::merge(const ast::Stmt& s, const std::string& matchPrefix, bool capture) {
    const ast::MergeSpec& m = *s.merge;
    MergePlan plan;
    Impl impl(env_, plan.match.params);
    MergeShape shape;
    const std::string targetSql = targetItem(impl, s, shape);
    plan.table = shape.table;
    for (std::size_t k = 0; k < m.clauses.size(); ++k) {
        const MergeClause& c = m.clauses[k];
        int i = static_cast<int>(k);
        (c.action == 'U' ? shape.updates : c.action == 'D' ? shape.deletes : shape.inserts).push_back(i);
        if (c.when == MergeClause::Matched) shape.matched.push_back(i);
    }
    const std::string matchTable = matchPlan(impl, s, shape, targetSql, matchPrefix, plan);
    const std::string matchFrom = "temp." + quoteIdent(matchTable);
    catalog::Object* table = shape.table;
    // through a view WITH CHECK OPTION the rows written are captured and checked
    const std::string checkView = shape.view ? checkViewSql(env_, shape.view, table->name) : std::string();
    if (!shape.updates.empty()) updatePlan(env_, m, shape, matchFrom, checkView, capture, plan.update);
    if (!shape.deletes.empty()) {
        DmlPlan& d = plan.remove;
        d.action = 'D';
        d.table = table;
        d.capture = capture;
        d.main.sql = "DELETE FROM " + quoteIdent(table->name) + " WHERE rowid IN (SELECT qm_t FROM " + matchFrom +
                     " WHERE qm_k IN (" + list(shape.deletes) + "))";
        if (capture) d.main.sql += returningList(*table);
    }
    if (!shape.inserts.empty()) insertPlan(env_, m, shape, matchFrom, checkView, capture, plan.insert);
    return plan;
}

}  // namespace quillmere::engine::translate
