// Entry points of the translator: queries, scalar expressions and data changes
// (INSERT, UPDATE, DELETE on tables and through views).
#include "engine/Errors.h"
#include "engine/messages/Messages.h"
#include "engine/lex/Lexer.h"
#include "engine/parse/Parser.h"
#include "engine/lex/Lexer.h"
#include "engine/translate/TranslateImpl.h"
#include "engine/types/Decimal.h"

namespace quillmere::engine::translate {

using ast::Expr;
using ast::ExprKind;

// The variables of `names` an expression reads (not inside its subqueries).
static void collectVariables(const ast::Expr& e, const std::set<std::string>& names, std::set<std::string>& found) {
    if (e.kind == ast::ExprKind::Variable && names.count(e.op)) found.insert(e.op);
    for (const auto& a : e.args)
        if (a) collectVariables(*a, names, found);
}

static Query selectQuery(Environment& env, const ast::Select& s, bool keyed) {
    Query q;
    Translator::Impl impl(env, q.params);
    if (keyed) {
        impl.keySelect = &s;
        impl.keyTables = &q.keyTables;
    }
    std::vector<OutCol> out;
    bool assigning = !s.items.empty() && !s.items.front().assignVar.empty();
    for (const auto& it : s.items)
        if (assigning == it.assignVar.empty()) impl.error(141, {}, s.line);
    if (assigning && !s.setNext && s.groupBy.empty() && !s.having && !s.distinct) {
        // a variable assigned here and read by an item sees the previous row's value
        std::set<std::string> assigned;
        for (const auto& it : s.items) assigned.insert(it.assignVar);
        for (const auto& it : s.items)
            if (it.expr) collectVariables(*it.expr, assigned, impl.liveVars);
        if (!impl.liveVars.empty()) impl.accumulateOrder = &s;
    }
    q.sql = impl.selectSql(s, nullptr, out);
    for (const auto& o : out) {
        ResultColumn c;
        c.name = o.named ? o.name : std::string();
        c.type = o.value.type.id == TypeId::Unknown ? SqlType{TypeId::Int} : o.value.type;
        c.nullable = o.value.nullable;
        c.baseTable = o.value.baseTable;
        c.baseColumn = o.value.baseColumn;
        q.columns.push_back(std::move(c));
    }
    if (assigning)
        for (const auto& it : s.items) q.assignVars.push_back(it.assignVar);
    q.returnsRows = !assigning;
    return q;
}

Query Translator::select(const ast::Select& s) { return selectQuery(env_, s, false); }

Query Translator::cursorSelect(const ast::Select& s) { return selectQuery(env_, s, true); }

Query Translator::scalar(const Expr& e, bool asCondition, const SqlType* target) {
    Query q;
    Impl impl(env_, q.params);
    Scope scope;
    Typed t = impl.expr(e, scope);
    if (target && !asCondition) t = impl.convertTo(t, *target, ConversionContext::Variable, e.line);
    q.sql = asCondition ? "SELECT CASE WHEN " + t.sql + " THEN 1 ELSE 0 END" : "SELECT " + t.sql;
    ResultColumn c;
    c.type = t.type;
    q.columns.push_back(c);
    return q;
}

std::string Translator::inlineExpr(const Expr& e, SqlType& type) {
    std::vector<ParamRef> params;
    Impl impl(env_, params);
    impl.inlineLiterals = true;
    Scope scope;
    Typed t = impl.expr(e, scope);
    type = t.type;
    return t.sql;
}

// How an expression over a table's columns names a computed column that it may not use.
static const std::string kComputedRef = "qm_computed:";

std::string Translator::checkSql(const ast::TableDef& def, const std::string& text) {
    return overColumns(def, text, true).sql;
}

std::string Translator::computedSql(const ast::TableDef& def, const std::string& text, SqlType& type,
                                    const std::string& table) {
    Typed t = overColumns(def, text, false);
    for (const auto& c : def.columns)
        if (!c.computedText.empty() && t.sql.find(quoteIdent(kComputedRef + c.name)) != std::string::npos)
            throw TranslateError{qmError(1759, {c.name, table})};
    type = t.type.id == TypeId::Unknown ? SqlType{TypeId::Int} : t.type;
    return t.sql;
}

SqlType computedColumnType(const ast::TableDef& def, const std::string& text) {
    // the catalog is read before anything else is known: scalar functions are not found
    catalog::Catalog none;
    Environment env;
    env.catalog = &none;
    SqlType type{TypeId::Int};
    try {
        Translator(env).computedSql(def, text, type);
    } catch (const TranslateError&) {
    }
    return type;
}

Typed Translator::overColumns(const ast::TableDef& def, const std::string& text, bool computedToo) {
    std::vector<ParamRef> params;
    Environment env = env_;
    parse::Literals lits;
    Message m;
    auto e = parse::parseExpression(text, m);
    if (!e) throw TranslateError{m};
    lex::LexResult lx;
    lex::tokenize(text, lx);
    parse::decodeLiterals(text, lx, lits);
    env.literals = &lits;
    Impl impl(env, params);
    impl.inlineLiterals = true;
    Scope scope;
    Source self;
    self.exposed = "";
    self.sqlAlias = "";  // unqualified column names
    for (const auto& c : def.columns) {
        SourceCol sc;
        sc.name = c.name;
        // one computed column is not made from another: marked for computedSql to refuse
        sc.sqlName = c.computedText.empty() || computedToo ? c.name : kComputedRef + c.name;
        sc.type = c.computedText.empty() ? c.type
                  : computedToo          ? computedColumnType(def, c.computedText)
                                         : SqlType{TypeId::Int};
        sc.baseTable = "t";
        sc.baseColumn = c.name;
        self.cols.push_back(sc);
    }
    scope.sources.push_back(std::move(self));
    Typed t = impl.expr(*e, scope);
    if (!params.empty()) impl.error(128, {text}, 1);
    return t;
}

std::vector<catalog::Column> Translator::viewColumns(const ast::Select& s, const std::vector<std::string>& names,
                                                    const std::string& view) {
    std::vector<ParamRef> params;
    Impl impl(env_, params);
    impl.inlineLiterals = true;
    std::vector<OutCol> out;
    impl.checkNestedOrder(s);
    impl.selectSql(s, nullptr, out);
    std::vector<catalog::Column> cols;
    if (!names.empty() && names.size() != out.size()) impl.error(8159, {}, s.line);
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < out.size(); ++i) shown.push_back(i < names.size() ? names[i] : out[i].named ? out[i].name : "");
    impl.checkColumnNames(shown, view, s.line, true);
    for (std::size_t i = 0; i < out.size(); ++i) {
        catalog::Column c;
        c.name = shown[i];
        c.type = out[i].value.type.id == TypeId::Unknown ? SqlType{TypeId::Int} : out[i].value.type;
        c.nullable = out[i].value.nullable;
        c.baseTable = out[i].value.baseTable;
        c.baseColumn = out[i].value.baseColumn;
        cols.push_back(std::move(c));
    }
    return cols;
}

namespace {

struct Target {
    catalog::Object* table = nullptr;  // base table
    catalog::Object* view = nullptr;   // when through a view
    std::string name;                  // as written
};

}  // namespace

std::string returningList(const catalog::Object& t) {
    std::string r = " RETURNING ";
    for (const auto& c : t.columns) r += quoteIdent(c.name) + ", ";
    return r + "rowid";
}

// WHERE CURRENT OF: the row of the table under alias whose rowid the cursor's current
// row carries, bound when the statement runs (exec/Run.cpp positionedRow).
static std::string currentRowSql(Translator::Impl& impl, const std::string& alias) {
    ParamRef p;
    p.kind = ParamKind::GlobalVar;
    p.name = "cursor_rowid";
    return quoteIdent(alias) + ".rowid = " + impl.paramSql(impl.addParam(p));
}

// The condition of an UPDATE or DELETE over scope (empty: every row); alias names the
// changed table.
static std::string dmlCondition(Translator::Impl& impl, const ast::Stmt& s, Scope& scope, const std::string& alias) {
    if (!s.currentOf.empty()) return currentRowSql(impl, alias);
    return s.where ? impl.expr(*s.where, scope).sql : std::string();
}

// Resolves a DML target; for a view, the base table the listed columns belong to.
static Target resolveTarget(Translator::Impl& impl, const ast::Stmt& s, const std::vector<std::string>* columns,
                            std::vector<int>* baseIndexes) {
    Target t;
    t.name = s.target.back();
    if (impl.env.trigger && s.target.size() == 1 &&
        (lex::iequals(t.name, "inserted") || lex::iequals(t.name, "deleted")))
        impl.error(286, {}, s.line);
    impl.checkDatabasePart(s.target, s.line);
    catalog::Object* obj = impl.env.catalog->find(t.name);
    if (!obj && !t.name.empty() && t.name[0] == '@') impl.error(1087, {t.name}, s.line);
    if (!obj || (obj->kind != catalog::ObjectKind::Table && obj->kind != catalog::ObjectKind::View))
        impl.error(208, {t.name}, s.line);
    if (obj->kind == catalog::ObjectKind::Table) {
        t.table = obj;
        if (columns && baseIndexes) {
            for (const auto& c : *columns) {
                int i = obj->columnIndex(c);
                if (i < 0) impl.error(207, {c}, s.line);
                baseIndexes->push_back(i);
            }
        }
        return t;
    }
    t.view = obj;
    if (impl.env.resolveView) impl.env.resolveView(*obj);
    if (obj->module) impl.checkUngrouped(*obj->module->create().select, obj->name, s.line);
    std::string base;
    std::vector<int> idx;
    auto take = [&](const catalog::Column& vc) {
        if (vc.baseTable.empty()) impl.error(4406, {obj->name}, s.line);
        if (base.empty()) base = vc.baseTable;
        else if (!lex::iequals(base, vc.baseTable)) impl.error(4405, {obj->name}, s.line);
    };
    if (columns) {
        for (const auto& c : *columns) {
            int i = obj->columnIndex(c);
            if (i < 0) impl.error(207, {c}, s.line);
            take(obj->columns[i]);
        }
    }
    if (base.empty()) {
        // no columns named: every base table of the view counts
        for (const auto& vc : obj->columns) {
            if (vc.baseTable.empty()) continue;
            if (base.empty()) base = vc.baseTable;
            else if (!lex::iequals(base, vc.baseTable) && !columns) impl.error(4405, {obj->name}, s.line);
        }
    }
    t.table = impl.env.catalog->find(base);
    if (!t.table) impl.error(4405, {obj->name}, s.line);
    if (columns && baseIndexes) {
        for (const auto& c : *columns) {
            const catalog::Column& vc = obj->columns[obj->columnIndex(c)];
            int bi = t.table->columnIndex(vc.baseColumn);
            if (bi < 0) impl.error(4406, {obj->name}, s.line);
            baseIndexes->push_back(bi);
        }
    }
    return t;
}

// The table an alias of the FROM list stands for (UPDATE e SET ... FROM emp e JOIN ...).
static const ast::TableRef* findAliased(const ast::TableRef& r, const std::string& name) {
    if (r.kind == ast::TableRef::Named) return lex::iequals(r.alias, name) ? &r : nullptr;
    if (r.kind == ast::TableRef::Join) {
        if (auto* x = findAliased(*r.left, name)) return x;
        return findAliased(*r.right, name);
    }
    return nullptr;
}
static const ast::TableRef* findAliased(const std::vector<ast::TableRefPtr>& from, const std::string& name) {
    for (const auto& f : from)
        if (auto* x = findAliased(*f, name)) return x;
    return nullptr;
}

// SQL of a column's value when a statement gives none (its DEFAULT, its IDENTITY, or NULL).
std::string defaultValueSql(const Environment& env, const catalog::Object& table, const catalog::Column& c, int line) {
    if (c.identity) {
        std::string next = "qm_next_identity(" + sqlLiteral(Value::fromText(table.name)) + "," +
                           sqlLiteral(Value::fromText(c.name)) + "," + std::to_string(c.seed) + "," +
                           std::to_string(c.increment) + ")";
        // numeric(p,0) past 18 digits holds its values as 128-bit ones
        return types::heldScaled(c.type) ? "tsql_convert(" + next + ",'" + typeText(c.type) + "',2,'bigint')" : next;
    }
    if (c.defaultText.empty()) return "NULL";
    Message m;
    auto e = parse::parseExpression(c.defaultText, m);
    if (!e) return "NULL";
    std::vector<ParamRef> dummy;
    Environment denv = env;
    parse::Literals lits;
    lex::LexResult lx;
    lex::tokenize(c.defaultText, lx);
    parse::decodeLiterals(c.defaultText, lx, lits);
    denv.literals = &lits;
    Translator::Impl dimpl(denv, dummy);
    dimpl.inlineLiterals = true;
    Scope sc;
    Typed t = dimpl.expr(*e, sc);
    t = dimpl.convertTo(t, c.type, ConversionContext::Column, line);
    return t.sql;
}

std::string Translator::columnDefaultSql(const catalog::Object& table, const catalog::Column& c) {
    return defaultValueSql(env_, table, c, 0);
}

// WITH CHECK OPTION on the target view: the rows it lists, with the base table's rowid.
// The view, or one it is built on, that has WITH CHECK OPTION; nullptr when none.
static catalog::Object* checkedView(const Environment& env, catalog::Object* view, int depth = 0) {
    if (!view || view->kind != catalog::ObjectKind::View || depth > 32) return nullptr;
    if (env.resolveView) env.resolveView(*view);
    if (!view->module) return nullptr;
    const ast::Stmt& create = view->module->create();
    if (create.checkOption) return view;
    std::vector<const ast::TableRef*> refs;
    for (const ast::Select* m = create.select.get(); m; m = m->setNext.get())
        for (const auto& f : m->from) refs.push_back(f.get());
    while (!refs.empty()) {
        const ast::TableRef* r = refs.back();
        refs.pop_back();
        if (r->kind == ast::TableRef::Join) {
            refs.push_back(r->left.get());
            refs.push_back(r->right.get());
        } else if (r->kind == ast::TableRef::Named && !r->parts.empty()) {
            if (catalog::Object* inner = checkedView(env, env.catalog->find(r->parts.back()), depth + 1)) return inner;
        }
    }
    return nullptr;
}

std::string checkViewSql(Environment env, catalog::Object* view, const std::string& baseTable) {
    catalog::Object* checked = checkedView(env, view);
    if (!checked) return {};
    std::vector<SourceCol> cols;
    std::vector<ParamRef> params;
    Translator::Impl own(env, params);
    std::string sql;
    own.viewSql(*checked, sql, cols, baseTable);
    return sql;
}

static void checkOptionOf(Environment env, const Target& target, DmlPlan& plan) {
    if (target.view) plan.checkView = checkViewSql(env, target.view, target.table->name);
}

// The number of rows a query gives, for TOP (n) PERCENT.
static std::string countOf(const std::string& rows) { return "(SELECT count(*) FROM (" + rows + "))"; }

// The target of an INSERT and the base columns its values go to, in order: those
// listed, or every column but the identity and computed ones.
static Target insertTarget(Translator::Impl& impl, const ast::Stmt& s, std::vector<int>& baseIdx) {
    std::vector<std::string> cols = s.columns;
    Target target;
    if (cols.empty()) {
        target = resolveTarget(impl, s, nullptr, nullptr);
        if (target.view) {
            for (const auto& vc : target.view->columns) {
                if (!lex::iequals(vc.baseTable, target.table->name)) impl.error(4405, {target.view->name}, s.line);
                baseIdx.push_back(target.table->columnIndex(vc.baseColumn));
            }
        } else {
            for (std::size_t i = 0; i < target.table->columns.size(); ++i)
                if (!target.table->columns[i].identity && target.table->columns[i].writable())
                    baseIdx.push_back(static_cast<int>(i));
        }
    } else {
        target = resolveTarget(impl, s, &cols, &baseIdx);
        for (std::size_t i = 0; i < baseIdx.size(); ++i)
            for (std::size_t k = 0; k < i; ++k)
                if (baseIdx[i] == baseIdx[k]) impl.error(264, {cols[i]}, s.line);
    }
    return target;
}

DmlPlan Translator::insert(const ast::Stmt& s, bool capture) {
    DmlPlan plan;
    plan.action = 'I';
    plan.capture = capture;
    Impl impl(env_, plan.main.params);
    std::vector<int> baseIdx;
    Target target = insertTarget(impl, s, baseIdx);
    catalog::Object& table = *target.table;
    plan.table = &table;
    bool explicitIdentity = env_.identityInsert && env_.identityInsert->count(lex::lower(table.name));
    for (int bi : baseIdx) {
        if (!table.columns[bi].writable()) impl.error(271, {table.columns[bi].name}, s.line);
        if (table.columns[bi].identity && !explicitIdentity) impl.error(544, {table.name}, s.line);
    }
    if (explicitIdentity) {
        // IDENTITY_INSERT ON: the statement must give the identity value itself
        for (std::size_t ci = 0; ci < table.columns.size(); ++ci) {
            if (!table.columns[ci].identity) continue;
            if (std::find(baseIdx.begin(), baseIdx.end(), static_cast<int>(ci)) == baseIdx.end())
                impl.error(545, {table.name}, s.line);
        }
    }

    auto defaultSql = [&](const catalog::Column& c) { return defaultValueSql(env_, table, c, s.line); };

    // every column the table stores (computed ones are SQLite's generated columns)
    std::vector<std::size_t> written;
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        if (table.columns[i].writable()) written.push_back(i);
    std::string sql = "INSERT INTO " + quoteIdent(table.name) + "(";
    for (std::size_t i : written) sql += (i == written.front() ? "" : ",") + quoteIdent(table.columns[i].name);
    sql += ") ";
    std::vector<int> position(table.columns.size(), -1);
    for (std::size_t i = 0; i < baseIdx.size(); ++i) position[baseIdx[i]] = static_cast<int>(i);

    if (s.defaultValues) {
        sql += "VALUES (";
        for (std::size_t i : written) sql += (i == written.front() ? "" : ",") + defaultSql(table.columns[i]);
        sql += ")";
    } else if (!s.values.empty()) {
        std::string rows = "VALUES ";
        plan.valueParam.assign(table.columns.size(), -1);
        for (std::size_t r = 0; r < s.values.size(); ++r) {
            const auto& row = s.values[r];
            if (row.size() != baseIdx.size()) {
                if (s.columns.empty()) impl.error(213, {}, s.line);
                impl.error(row.size() < baseIdx.size() ? 109 : 110, {}, s.line);
            }
            rows += r ? ", (" : "(";
            for (std::size_t i : written) {
                if (i != written.front()) rows += ",";
                const catalog::Column& c = table.columns[i];
                int p = position[i];
                if (p < 0 || row[p]->kind == ExprKind::Default) {
                    rows += defaultSql(c);
                    continue;
                }
                Scope scope;
                Typed v = impl.expr(*row[p], scope);
                if (v.isColumn) impl.error(128, {row[p]->parts.back()}, row[p]->line);
                v = impl.convertTo(v, c.type, ConversionContext::Column, row[p]->line);
                if (s.values.size() == 1 && v.param >= 0) plan.valueParam[i] = v.param;
                rows += v.sql;
            }
            rows += ")";
        }
        if (s.top) {
            // TOP (n) of a VALUES list takes its first rows
            Scope none;
            std::string count = std::to_string(s.values.size());
            rows = "SELECT * FROM (" + rows + ")" + impl.limitSql(*s.top, s.topPercent, none, count);
        }
        sql += rows;
    } else if (s.select) {
        std::vector<OutCol> out;
        std::string sub = impl.selectSql(*s.select, nullptr, out);
        if (out.size() != baseIdx.size()) {
            if (s.columns.empty()) impl.error(213, {}, s.line);
            impl.error(out.size() < baseIdx.size() ? 120 : 121, {}, s.line);
        }
        sql += "SELECT ";
        for (std::size_t i : written) {
            if (i != written.front()) sql += ",";
            const catalog::Column& c = table.columns[i];
            int p = position[i];
            if (p < 0) {
                sql += defaultSql(c);
                continue;
            }
            Typed v;
            v.sql = "qm_src." + quoteIdent(out[p].sqlName);
            v.type = out[p].value.type;
            v.isNull = out[p].value.isNull;
            if (v.isNull) v.sql = "NULL";
            sql += impl.convertTo(v, c.type, ConversionContext::Column, s.line).sql;
        }
        sql += " FROM (" + sub + ") AS qm_src";
        if (s.top) {
            Scope none;
            sql += impl.limitSql(*s.top, s.topPercent, none, countOf(sub));
        }
    } else {
        impl.error(102, {"EXEC"}, s.line);
    }
    plan.oneRow = capture && (s.defaultValues || (s.values.size() == 1 && !s.top));
    if (capture && !plan.oneRow) sql += returningList(table);
    plan.main.sql = std::move(sql);
    checkOptionOf(env_, target, plan);
    return plan;
}

// Shared by UPDATE and DELETE: FROM and WHERE over the target.
struct DmlScope {
    Scope scope;
    std::string from;       // extra FROM sources (UPDATE ... FROM); may be empty
    std::string rowidJoin;  // condition tying the target row to its FROM occurrence
    std::string targetAlias = "q0";
};

// The table (or view) an UPDATE or DELETE changes: its target, or, for
// UPDATE alias ... FROM table alias, the table the alias names.
static Target changedTarget(Translator::Impl& impl, const ast::Stmt& s, const std::vector<std::string>* columns,
                            std::vector<int>* baseIdx) {
    if (const ast::TableRef* r = findAliased(s.from, s.target.back())) {
        if (catalog::Object* obj = impl.env.catalog->find(r->parts.back())) {
            ast::Stmt fake;
            fake.target = {obj->name};
            fake.line = s.line;
            return resolveTarget(impl, fake, columns, baseIdx);
        }
    }
    return resolveTarget(impl, s, columns, baseIdx);
}

static void buildDmlScope(Translator::Impl& impl, const ast::Stmt& s, Target& target, DmlScope& ds) {
    catalog::Object& table = *target.table;
    // Does the target name an occurrence in FROM?
    const std::string& tname = s.target.back();
    for (std::size_t i = 0; i < s.from.size(); ++i) {
        if (!ds.from.empty()) ds.from += ", ";
        ds.from += impl.fromSql(*s.from[i], ds.scope);
    }
    const Source* occurrence = nullptr;
    for (const Source& src : ds.scope.sources)
        if (lex::iequals(src.exposed, tname)) {
            occurrence = &src;
            break;
        }
    if (occurrence) {
        if (!occurrence->object) impl.error(4421, {tname}, s.line);
        if (occurrence->object->kind == catalog::ObjectKind::View) {
            // through a view named in FROM: rebuild it exposing the base rowid
            impl.error(4405, {occurrence->object->name}, s.line);
        }
        // SQLite's UPDATE ... FROM hides the rowid of FROM tables: expose it as a column.
        std::string plain = quoteIdent(occurrence->object->name) + " AS " + quoteIdent(occurrence->sqlAlias);
        auto at = ds.from.find(plain);
        if (at != std::string::npos)
            ds.from.replace(at, plain.size(), "(SELECT rowid AS qm_rowid, * FROM " + quoteIdent(occurrence->object->name) +
                                                  ") AS " + quoteIdent(occurrence->sqlAlias));
        ds.rowidJoin = quoteIdent(ds.targetAlias) + ".rowid = " + quoteIdent(occurrence->sqlAlias) + ".qm_rowid";
        return;
    }
    Source self;
    self.exposed = tname;
    self.table = target.view ? target.view->name : table.name;
    self.object = target.view ? target.view : &table;
    if (target.view) {
        // the view's rows, with the rowid of the base table
        std::string vsql;
        self.sqlAlias = impl.newAlias();
        impl.viewSql(*target.view, vsql, self.cols, table.name);
        std::string part = "(" + vsql + ") AS " + quoteIdent(self.sqlAlias);
        ds.from = ds.from.empty() ? part : part + ", " + ds.from;
        ds.rowidJoin = quoteIdent(ds.targetAlias) + ".rowid = " + quoteIdent(self.sqlAlias) + ".qm_rowid";
    } else {
        self.sqlAlias = ds.targetAlias;
        self.cols = tableColumns(table);
    }
    ds.scope.sources.insert(ds.scope.sources.begin(), std::move(self));
}

// The SET list of an UPDATE; finalSql[i] is the new value of column i, empty where it keeps its own.
static std::string updateSetSql(Translator::Impl& impl, const ast::Stmt& s, const catalog::Object& table,
                                const std::vector<const ast::SetItem*>& colSets, const std::vector<int>& baseIdx,
                                DmlScope& ds, std::vector<std::string>& finalSql) {
    std::string set;
    finalSql.assign(table.columns.size(), {});
    if (colSets.empty()) {
        // only variables are assigned: the rows are still updated (counted, triggers fire)
        for (const auto& c : table.columns)
            if (!c.identity) {
                set = quoteIdent(c.name) + " = " + quoteIdent(c.name);
                break;
            }
        if (set.empty()) set = quoteIdent(table.columns.front().name) + " = " + quoteIdent(table.columns.front().name);
    }
    for (std::size_t i = 0; i < colSets.size(); ++i) {
        const ast::SetItem& item = *colSets[i];
        const catalog::Column& c = table.columns[baseIdx[i]];
        if (!c.writable()) impl.error(271, {c.name}, s.line);
        if (c.identity) impl.error(8102, {c.name}, s.line);
        if (i) set += ", ";
        if (item.value->kind == ExprKind::Default) {
            finalSql[baseIdx[i]] = defaultValueSql(impl.env, table, c, s.line);
        } else {
            Typed v = impl.expr(*item.value, ds.scope);
            finalSql[baseIdx[i]] = impl.convertTo(v, c.type, ConversionContext::Column, item.value->line).sql;
        }
        set += quoteIdent(c.name) + " = " + finalSql[baseIdx[i]];
    }
    return set;
}

// ", from WHERE where" after a FROM's first table.
static std::string fromWhere(const std::string& from, const std::string& where) {
    return (from.empty() ? std::string() : ", " + from) + (where.empty() ? std::string() : " WHERE " + where);
}

// UPDATE ... SET @v = expr: a select over the rows to change, before the change, that
// gives the variables their values row after row (a variable read in its own expression
// sees the previous row's value).
static void variableAssignments(Translator::Impl& vi, const ast::Stmt& s, Target& target, const std::string& head,
                                const std::vector<int>& baseIdx, Query& q) {
    const catalog::Object& table = *target.table;
    DmlScope vs;
    buildDmlScope(vi, s, target, vs);
    std::set<std::string> assigned;
    for (const auto& item : s.sets)
        if (!item.variable.empty()) assigned.insert(item.variable);
    for (const auto& item : s.sets)
        if (!item.variable.empty()) collectVariables(*item.value, assigned, vi.liveVars);
    std::string list;
    for (std::size_t i = 0, k = 0; i < s.sets.size(); ++i) {
        const ast::SetItem& item = s.sets[i];
        if (!item.column.empty()) ++k;
        if (item.variable.empty()) continue;
        Typed v = vi.expr(*item.value, vs.scope);
        if (!item.column.empty())  // the column's new value
            v = vi.convertTo(v, table.columns[baseIdx[k - 1]].type, ConversionContext::Column, item.value->line);
        if (!list.empty()) list += ", ";
        list += v.sql;
        ResultColumn rc;
        rc.type = v.type.id == TypeId::Unknown ? SqlType{TypeId::Int} : v.type;
        q.columns.push_back(rc);
        q.assignVars.push_back(item.variable);
    }
    std::string vwhere;
    if (!vs.rowidJoin.empty()) vwhere = vs.rowidJoin;
    if (std::string w = dmlCondition(vi, s, vs.scope, vs.targetAlias); !w.empty())
        vwhere = vwhere.empty() ? w : vwhere + " AND " + w;
    q.sql = "SELECT " + list + " FROM " + head + fromWhere(vs.from, vwhere);
    if (s.top) q.sql += vi.limitSql(*s.top, s.topPercent, vs.scope, countOf(q.sql));
}

DmlPlan Translator::update(const ast::Stmt& s, bool capture) {
    DmlPlan plan;
    plan.action = 'U';
    plan.capture = capture;
    Impl impl(env_, plan.main.params);
    // SET @v = expr assigns only the variable; SET @v = col = expr both
    std::vector<const ast::SetItem*> colSets;
    std::vector<std::string> cols;
    bool assignsVariables = false;
    for (const auto& set : s.sets) {
        if (!set.variable.empty()) assignsVariables = true;
        if (set.column.empty()) continue;
        colSets.push_back(&set);
        cols.push_back(set.column.back());
    }
    // SET names columns of the target (or of the view's one base table)
    std::vector<int> baseIdx;
    Target target = changedTarget(impl, s, &cols, &baseIdx);
    catalog::Object& table = *target.table;
    plan.table = &table;
    DmlScope ds;
    buildDmlScope(impl, s, target, ds);
    std::vector<std::string> finalSql;
    std::string set = updateSetSql(impl, s, table, colSets, baseIdx, ds, finalSql);
    std::string where;
    if (!ds.rowidJoin.empty()) where = ds.rowidJoin;
    if (std::string w = dmlCondition(impl, s, ds.scope, ds.targetAlias); !w.empty())
        where = where.empty() ? w : where + " AND " + w;
    std::string head = quoteIdent(table.name) + " AS " + quoteIdent(ds.targetAlias);
    if (s.top) {
        // TOP (n): the first n rows by rowid, chosen once (the old rows captured for
        // triggers are the same; SQLite takes no LIMIT beside RETURNING)
        std::string sub = "SELECT " + quoteIdent(ds.targetAlias) + ".rowid FROM " + head + fromWhere(ds.from, where);
        sub += impl.limitSql(*s.top, s.topPercent, ds.scope, countOf(sub));
        std::string in = quoteIdent(ds.targetAlias) + ".rowid IN (" + sub + ")";
        where = where.empty() ? in : where + " AND " + in;
    }
    plan.main.sql = "UPDATE " + head + " SET " + set;
    if (!ds.from.empty()) plan.main.sql += " FROM " + ds.from;
    if (!where.empty()) plan.main.sql += " WHERE " + where;
    if (!colSets.empty()) {
        std::string st = "SELECT " + quoteIdent(ds.targetAlias) + ".rowid AS qm_r";
        plan.stageSet.assign(table.columns.size(), false);
        for (std::size_t i = 0; i < table.columns.size(); ++i) {
            plan.stageSet[i] = !finalSql[i].empty();
            st += ", " + (finalSql[i].empty() ? quoteIdent(ds.targetAlias) + "." + quoteIdent(table.columns[i].name)
                                              : finalSql[i]) +
                  " AS qm_v" + std::to_string(i);
        }
        plan.stage.sql = st + " FROM " + head + fromWhere(ds.from, where) + " GROUP BY " +
                         quoteIdent(ds.targetAlias) + ".rowid";
    }
    if (capture) {
        plan.main.sql += returningList(table);
        std::string cap = "SELECT DISTINCT ";
        for (const auto& c : table.columns) cap += quoteIdent(ds.targetAlias) + "." + quoteIdent(c.name) + ", ";
        plan.captureOld.sql = cap + quoteIdent(ds.targetAlias) + ".rowid FROM " + head + fromWhere(ds.from, where);
        plan.captureOld.params = plan.main.params;
    }
    if (!plan.stage.sql.empty()) plan.stage.params = plan.main.params;
    if (assignsVariables) {
        Impl vi(env_, plan.variables.params);
        variableAssignments(vi, s, target, head, baseIdx, plan.variables);
    }
    checkOptionOf(env_, target, plan);
    return plan;
}

Query Translator::output(const ast::Stmt& s, char action, const MergeOutput* merge) {
    if (merge && !merge->matchTable.empty()) {
        // the source's columns are joined in only when the list names them
        MergeOutput captured = *merge;
        captured.matchTable.clear();
        try {
            return output(s, action, &captured);
        } catch (const TranslateError&) {
        }
    }
    const char* mergeAction = merge ? merge->action : nullptr;
    Query q;
    Impl impl(env_, q.params);
    Scope scope;
    std::string from;
    auto add = [&](const char* name) {
        std::string sql;
        scope.sources.push_back(impl.namedSource({name}, {}, s.line, sql));
        if (from.empty()) {
            from = sql;
        } else {
            const std::string& a = scope.sources.front().sqlAlias;
            const std::string& b = scope.sources.back().sqlAlias;
            from += (mergeAction ? " LEFT JOIN " : " JOIN ") + sql + " ON " + quoteIdent(a) + ".qm_rowid = " +
                    quoteIdent(b) + ".qm_rowid";
        }
    };
    if (mergeAction && mergeAction[0] == 'D') {
        // a MERGE action's rows are on the side it wrote; the other side joins them
        add("deleted");
        add("inserted");
    } else {
        if (action != 'D' || mergeAction) add("inserted");
        if (action != 'I' || mergeAction) add("deleted");
    }
    if (mergeAction) from += mergeActionSource(impl, scope, mergeAction);
    if (merge && !merge->matchTable.empty()) from += mergeSourceJoin(impl, s, scope, *merge);
    std::string list;
    auto item = [&](const std::string& sql, const SqlType& type, bool nullable, const std::string& name) {
        if (!list.empty()) list += ", ";
        list += sql;
        ResultColumn c;
        c.name = name;
        c.type = type.id == TypeId::Unknown ? SqlType{TypeId::Int} : type;
        c.nullable = nullable;
        q.columns.push_back(std::move(c));
    };
    for (const auto& it : s.output) {
        if (it.star) {
            bool found = false;
            for (const Source& src : scope.sources) {
                if (!it.starQualifier.empty() && !lex::iequals(it.starQualifier.back(), src.exposed)) continue;
                found = true;
                for (const auto& c : src.cols)
                    item(quoteIdent(src.sqlAlias) + "." + quoteIdent(c.sqlName), c.type, c.nullable, c.name);
            }
            if (!found) {
                std::string full;
                for (const auto& p : it.starQualifier) full += (full.empty() ? "" : ".") + p;
                impl.error(4104, {full}, s.line);
            }
            continue;
        }
        Typed v = impl.expr(*it.expr, scope);
        std::string name = it.hasAlias ? it.alias
                           : it.expr->kind == ExprKind::Column ? it.expr->parts.back()
                                                               : std::string();
        item(v.sql, v.type, v.nullable, name);
    }
    q.sql = "SELECT " + list + " FROM " + from + " ORDER BY " + quoteIdent(scope.sources.front().sqlAlias) + ".rowid";
    q.returnsRows = true;
    return q;
}

// How many base tables a SELECT's FROM references: views, derived tables and common
// tables count the tables of their own FROM.
static int baseTablesInFrom(Translator::Impl& impl, const ast::Select& sel, int depth);
static int baseTablesInRef(Translator::Impl& impl, const ast::Select& sel, const ast::TableRef& r, int depth) {
    switch (r.kind) {
    case ast::TableRef::Join:
        return baseTablesInRef(impl, sel, *r.left, depth) + baseTablesInRef(impl, sel, *r.right, depth);
    case ast::TableRef::Derived:
        return r.select ? baseTablesInFrom(impl, *r.select, depth + 1) : 0;
    case ast::TableRef::Values:
    case ast::TableRef::Function:
    case ast::TableRef::Pivot:
    case ast::TableRef::Unpivot: return 0;
    case ast::TableRef::Named: break;
    }
    if (r.parts.size() == 1)
        for (const auto& c : sel.with)
            if (lex::iequals(c.name, r.parts.back()) && c.select) return baseTablesInFrom(impl, *c.select, depth + 1);
    catalog::Object* obj = impl.env.catalog->find(r.parts.back());
    if (obj && obj->kind == catalog::ObjectKind::View && depth < 32) {
        if (impl.env.resolveView) impl.env.resolveView(*obj);
        if (obj->module && obj->module->create().select)
            return baseTablesInFrom(impl, *obj->module->create().select, depth + 1);
    }
    return 1;
}
static int baseTablesInFrom(Translator::Impl& impl, const ast::Select& sel, int depth) {
    int n = 0;
    for (const auto& f : sel.from)
        if (f) n += baseTablesInRef(impl, sel, *f, depth);
    return n;
}

DmlPlan Translator::remove(const ast::Stmt& s, bool capture) {
    DmlPlan plan;
    plan.action = 'D';
    plan.capture = capture;
    Impl impl(env_, plan.main.params);
    Target target = changedTarget(impl, s, nullptr, nullptr);
    catalog::Object& table = *target.table;
    plan.table = &table;
    if (target.view) {
        // DELETE through a view needs exactly one base table in its FROM (through the
        // views and derived tables it is built on), whatever table its columns come from
        std::string base;
        for (const auto& vc : target.view->columns) {
            if (vc.baseTable.empty()) continue;
            if (base.empty()) base = vc.baseTable;
            else if (!lex::iequals(base, vc.baseTable)) impl.error(4405, {target.view->name}, s.line);
        }
        if (target.view->module && target.view->module->create().select &&
            baseTablesInFrom(impl, *target.view->module->create().select, 0) > 1)
            impl.error(4405, {target.view->name}, s.line);
    }
    DmlScope ds;
    buildDmlScope(impl, s, target, ds);
    std::string where = dmlCondition(impl, s, ds.scope, ds.targetAlias);
    std::string sql = "DELETE FROM " + quoteIdent(table.name);
    if (ds.from.empty() && !s.top) {
        sql += " AS " + quoteIdent(ds.targetAlias);
        if (!where.empty()) sql += " WHERE " + where;
    } else {
        // the rows by rowid (SQLite takes no LIMIT beside RETURNING)
        std::string sub = "SELECT " + quoteIdent(ds.targetAlias) + ".rowid FROM " + quoteIdent(table.name) + " AS " +
                          quoteIdent(ds.targetAlias) + (ds.from.empty() ? "" : ", " + ds.from);
        std::string cond = ds.rowidJoin;
        if (!where.empty()) cond = cond.empty() ? where : cond + " AND " + where;
        if (!cond.empty()) sub += " WHERE " + cond;
        if (s.top) sub += impl.limitSql(*s.top, s.topPercent, ds.scope, countOf(sub));
        sql += " WHERE rowid IN (" + sub + ")";
    }
    if (capture) sql += returningList(table);
    plan.main.sql = std::move(sql);
    return plan;
}

}  // namespace quillmere::engine::translate

namespace quillmere::engine::translate {

namespace {

// The target of an INSTEAD OF statement as a source with its own columns.
Source targetSource(Translator::Impl& impl, const ast::Stmt& s, const catalog::Object& target, std::string& fromSql) {
    Source src;
    src.exposed = s.target.back();
    src.table = target.name;
    src.object = const_cast<catalog::Object*>(&target);
    src.sqlAlias = impl.newAlias();
    if (target.kind == catalog::ObjectKind::View) {
        std::string vsql;
        impl.viewSql(*const_cast<catalog::Object*>(&target), vsql, src.cols, {});
        fromSql = "(" + vsql + ") AS " + quoteIdent(src.sqlAlias);
    } else {
        src.cols = tableColumns(target);
        fromSql = quoteIdent(target.name) + " AS " + quoteIdent(src.sqlAlias);
    }
    return src;
}

}  // namespace

std::string Translator::insteadInsert(const ast::Stmt& s, const catalog::Object& target, const std::string& into, Query& q) {
    Impl impl(env_, q.params);
    std::vector<int> position(target.columns.size(), -1);
    std::size_t listed = s.columns.size();
    if (s.columns.empty()) {
        for (std::size_t i = 0; i < target.columns.size(); ++i)
            if (target.columns[i].writable() && !target.columns[i].identity) position[i] = static_cast<int>(listed++);
    } else {
        for (std::size_t i = 0; i < s.columns.size(); ++i) {
            int c = target.columnIndex(s.columns[i]);
            if (c < 0) impl.error(207, {s.columns[i]}, s.line);
            if (!target.columns[c].writable()) impl.error(271, {s.columns[i]}, s.line);
            position[c] = static_cast<int>(i);
        }
    }
    std::string sql = "INSERT INTO temp." + quoteIdent(into) + " ";
    if (!s.values.empty()) {
        sql += "VALUES ";
        for (std::size_t r = 0; r < s.values.size(); ++r) {
            const auto& row = s.values[r];
            if (row.size() != listed) impl.error(s.columns.empty() ? 213 : (row.size() < listed ? 109 : 110), {}, s.line);
            sql += r ? ", (" : "(";
            for (std::size_t i = 0; i < target.columns.size(); ++i) {
                int p = position[i];
                if (p < 0 || row[p]->kind == ExprKind::Default) {
                    sql += "NULL, ";
                    continue;
                }
                Scope scope;
                Typed v = impl.expr(*row[p], scope);
                sql += impl.convertTo(v, target.columns[i].type, ConversionContext::Column, row[p]->line).sql + ", ";
            }
            sql += "NULL)";
        }
    } else if (s.select) {
        std::vector<OutCol> out;
        std::string sub = impl.selectSql(*s.select, nullptr, out);
        if (out.size() != listed) impl.error(s.columns.empty() ? 213 : (out.size() < listed ? 120 : 121), {}, s.line);
        sql += "SELECT ";
        for (std::size_t i = 0; i < target.columns.size(); ++i) {
            int p = position[i];
            if (p < 0) {
                sql += "NULL, ";
                continue;
            }
            Typed v;
            v.sql = "qm_src." + quoteIdent(out[p].sqlName);
            v.type = out[p].value.type;
            sql += impl.convertTo(v, target.columns[i].type, ConversionContext::Column, s.line).sql + ", ";
        }
        sql += "NULL FROM (" + sub + ") AS qm_src";
    } else {
        impl.error(102, {"EXEC"}, s.line);
    }
    return sql;
}

std::string Translator::insteadOld(const ast::Stmt& s, const catalog::Object& target, const std::string& into, Query& q) {
    Impl impl(env_, q.params);
    Scope scope;
    std::string from;
    Source src = targetSource(impl, s, target, from);
    std::string alias = src.sqlAlias;
    std::vector<std::string> cols;
    for (const auto& c : src.cols) cols.push_back(quoteIdent(alias) + "." + quoteIdent(c.sqlName));
    scope.sources.push_back(std::move(src));
    for (const auto& f : s.from) from += ", " + impl.fromSql(*f, scope);
    std::string sql = "INSERT INTO temp." + quoteIdent(into) + " SELECT ";
    for (const auto& c : cols) sql += c + ", ";
    sql += "NULL FROM " + from;
    if (!s.currentOf.empty() && target.kind != catalog::ObjectKind::Table) impl.error(16933, {}, s.line);
    if (std::string w = dmlCondition(impl, s, scope, alias); !w.empty()) sql += " WHERE " + w;
    return sql;
}

std::string Translator::insteadNew(const ast::Stmt& s, const catalog::Object& target, const std::string& into, Query& q) {
    Impl impl(env_, q.params);
    Scope scope;
    std::string from;
    Source src = targetSource(impl, s, target, from);
    std::string alias = src.sqlAlias;
    std::vector<SourceCol> srcCols = src.cols;
    scope.sources.push_back(std::move(src));
    for (const auto& f : s.from) from += ", " + impl.fromSql(*f, scope);
    std::vector<std::string> values;
    for (std::size_t i = 0; i < srcCols.size(); ++i) values.push_back(quoteIdent(alias) + "." + quoteIdent(srcCols[i].sqlName));
    for (const auto& set : s.sets) {
        if (!set.variable.empty()) impl.error(102, {set.variable}, s.line);
        int c = target.columnIndex(set.column.back());
        if (c < 0) impl.error(207, {set.column.back()}, s.line);
        Typed v = impl.expr(*set.value, scope);
        values[c] = impl.convertTo(v, target.columns[c].type, ConversionContext::Column, s.line).sql;
    }
    std::string sql = "INSERT INTO temp." + quoteIdent(into) + " SELECT ";
    for (const auto& v : values) sql += v + ", ";
    sql += "NULL FROM " + from;
    if (!s.currentOf.empty() && target.kind != catalog::ObjectKind::Table) impl.error(16933, {}, s.line);
    if (std::string w = dmlCondition(impl, s, scope, alias); !w.empty()) sql += " WHERE " + w;
    return sql;
}

void numberParamsInOrder(Query& q) {
    if (q.params.size() < 64 || !q.order.empty()) return;
    const std::string& in = q.sql;
    std::string out;
    out.reserve(in.size());
    std::vector<int> order;
    for (std::size_t i = 0; i < in.size();) {
        char c = in[i];
        if (c == '\'' || c == '"') {  // a string or a quoted name, doubled quotes inside
            std::size_t j = i + 1;
            while (j < in.size()) {
                if (in[j] == c) {
                    if (j + 1 < in.size() && in[j + 1] == c) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            j = std::min(in.size(), j + 1);
            out.append(in, i, j - i);
            i = j;
            continue;
        }
        if (c == '?') {
            std::size_t j = i + 1;
            long long n = 0;
            while (j < in.size() && in[j] >= '0' && in[j] <= '9' && n <= static_cast<long long>(q.params.size()))
                n = n * 10 + (in[j++] - '0');
            if (j == i + 1 || n < 1 || n > static_cast<long long>(q.params.size())) return;  // not ours: leave it
            order.push_back(static_cast<int>(n - 1));
            out += '?';
            i = j;
            continue;
        }
        out += c;
        ++i;
    }
    q.sql = std::move(out);
    q.order = std::move(order);
}

}  // namespace quillmere::engine::translate
