// FROM items that are queries made from others: table-valued functions (an inline one's
// query as a derived table, its parameters bound to the call's arguments; a
// multi-statement one's rows from its body, run by the engine),
// PIVOT (grouped CASE aggregates) and UNPIVOT (one row per listed column, NULLs dropped).
#include "engine/lex/Lexer.h"
#include "engine/translate/TranslateImpl.h"

namespace quillmere::engine::translate {

namespace {

using ast::Expr;
using ast::ExprKind;
using ast::ExprPtr;

ExprPtr makeExpr(ExprKind kind, int line) {
    auto e = std::make_unique<Expr>();
    e->kind = kind;
    e->line = line;
    return e;
}

ExprPtr columnRef(std::vector<std::string> parts, int line) {
    auto e = makeExpr(ExprKind::Column, line);
    e->parts = std::move(parts);
    return e;
}

std::string joinName(const std::vector<std::string>& parts) {
    std::string r;
    for (std::size_t i = 0; i < parts.size(); ++i) r += (i ? "." : "") + parts[i];
    return r;
}

// Name of the value a PIVOT column compares with: no variable can be written so.
constexpr const char* kPivotValue = "@qm pivot value";

}  // namespace

// The table-valued function a FROM item calls, its definition parsed.
const ast::Stmt& Translator::Impl::tableFunction(const ast::TableRef& r, catalog::Object*& fn) {
    checkDatabasePart(r.parts, r.line);
    fn = env.catalog->find(r.parts.back());
    if (!fn || fn->kind != catalog::ObjectKind::Function || !(fn->inlineTable || fn->multiStatementTable)) {
        // a table or view given arguments, a scalar function or no object at all
        if (fn && (fn->kind == catalog::ObjectKind::Table || fn->kind == catalog::ObjectKind::View))
            error(215, {fn->name}, r.line);
        error(208, {joinName(r.parts)}, r.line);
    }
    if (!fn->module) {
        Message m;
        fn->module = catalog::Catalog::parseModule(fn->definition, m);
        if (!fn->module) error(m, r.line);
    }
    return fn->module->create();
}

// The arguments of dbo.f(arguments), translated where the call stands (outer: the
// scopes they may refer to; under APPLY the sources on its left) and converted to
// the parameters' types; DEFAULT takes the parameter's default (or NULL).
std::vector<Translator::Impl::Binding> Translator::Impl::functionArguments(const ast::TableRef& r, Scope* outer,
                                                                            catalog::Object& fn) {
    const ast::Stmt& create = fn.module->create();
    if (r.args.size() > create.params.size()) error(8144, {fn.name}, r.line);
    if (r.args.size() < create.params.size()) error(313, {fn.name}, r.line);
    Scope argScope;
    argScope.outer = outer;
    std::vector<Binding> args;
    for (std::size_t i = 0; i < create.params.size(); ++i) {
        const ast::ParamDef& p = create.params[i];
        const Expr& a = *r.args[i];
        Typed v;
        if (a.kind != ExprKind::Default) {
            v = convertTo(expr(a, argScope), p.type, ConversionContext::Argument, a.line);
        } else if (p.defaultValue) {
            Restore restore(literals, inlineLiterals);
            literals = &fn.module->literals;
            inlineLiterals = true;
            v = convertTo(expr(*p.defaultValue, argScope), p.type, ConversionContext::Argument, a.line);
        } else {
            v.sql = "NULL";
            v.isNull = true;
        }
        if (v.isNull) v.type = p.type;
        args.push_back({p.name, std::move(v)});
    }
    return args;
}

// dbo.f(arguments) in FROM. An inline function's query is translated with each
// parameter standing for its argument's SQL, so the function is a derived table made
// for this call; a multi-statement function's rows come from its body, run by the engine.
std::string Translator::Impl::functionSql(const ast::TableRef& r, Scope* outer, std::vector<OutCol>& out) {
    if (auto rows = functionRowsSql(r, outer, out)) {
        std::string items;
        for (const OutCol& o : out) items += (items.empty() ? "" : ", ") + o.sqlName + " AS " + o.sqlName;
        return "SELECT " + items + " FROM " + *rows;
    }
    catalog::Object* fn = nullptr;
    tableFunction(r, fn);
    return functionBodySql(*fn, functionArguments(r, outer, *fn), out);
}

// A multi-statement function (RETURNS @t TABLE): qm_tvf(name, arguments...) runs its
// body and gives the rows of @t packed as qm_apply_pack packs them, and qm_apply_rows
// gives them back as c0, c1 ..., typed as the return table declares them. Under APPLY
// the arguments may refer to the left row, as those of any SQLite table-valued function.
std::optional<std::string> Translator::Impl::functionRowsSql(const ast::TableRef& r, Scope* outer,
                                                             std::vector<OutCol>& out) {
    if (r.kind != ast::TableRef::Function) return std::nullopt;
    catalog::Object* fn = nullptr;
    const ast::Stmt& create = tableFunction(r, fn);
    if (!fn->multiStatementTable) return std::nullopt;
    std::string call = "qm_tvf(" + sqlLiteral(Value::fromText(fn->name));
    for (const Binding& b : functionArguments(r, outer, *fn)) call += "," + b.value.sql;
    out.clear();
    for (const ast::ColumnDef& c : create.table.columns) {
        OutCol o;
        o.name = c.name;
        o.named = true;
        o.sqlName = "c" + std::to_string(out.size());
        o.value.sql = o.sqlName;
        o.value.type = c.type;
        o.value.nullable = !c.notNull && !c.primaryKey && !c.identity;
        out.push_back(std::move(o));
    }
    return "qm_apply_rows(" + call + "))";
}

// The function's query with its parameters bound: its own literals are written into
// the SQL (as a view's are), and it sees neither the caller's variables nor its common tables.
std::string Translator::Impl::functionBodySql(catalog::Object& fn, std::vector<Binding> args, std::vector<OutCol>& out) {
    if (functionDepth >= 32) error(217, {}, 1);
    Restore restore(literals, inlineLiterals, bindings, closedBindings, liveVars, ctes, rowidFor, functionDepth);
    literals = &fn.module->literals;
    inlineLiterals = true;
    bindings = std::move(args);
    closedBindings = true;
    liveVars.clear();
    ctes.clear();
    rowidFor.clear();
    ++functionDepth;
    const ast::Select& body = *fn.module->create().select;
    checkNestedOrder(body);
    return selectSql(body, nullptr, out);
}

// A value of PIVOT's IN list, written as a name, in the type of the pivot column
// (the server converts it when it compiles the query: 8114 when it cannot).
Typed Translator::Impl::pivotValue(const std::string& name, const SqlType& type, int line) {
    SqlType text{TypeId::NVarChar, static_cast<int>(std::max<std::size_t>(name.size(), 1))};
    Typed v;
    v.sql = sqlLiteral(Value::fromText(name));
    v.type = text;
    v.nullable = false;
    if (type.isCharacter() || type.id == TypeId::Unknown) return v;
    // as an argument is converted: a text that is no number is 8114, not 245
    auto converted = convertValue(Value::fromText(name), text, type, ConversionContext::Argument);
    if (auto* m = std::get_if<Message>(&converted)) error(*m, line);
    v.sql = sqlLiteral(std::get<Value>(converted));
    v.type = type;
    return v;
}

// source PIVOT (agg(v) FOR p IN ([x], [y])) AS t: for each value, agg(CASE WHEN p = 'x'
// THEN v END) over the rows grouped by the source's other columns, which come first.
std::string Translator::Impl::pivotSql(const ast::TableRef& r, Scope* outer, std::vector<OutCol>& out) {
    Scope sc;
    sc.outer = outer;
    std::string from = fromSql(*r.left, sc);
    const Expr& agg = *r.on;
    const std::string& valueName = agg.args[0]->parts.back();
    const std::string& pivotName = r.parts.back();
    const SqlType pivotType = column(*columnRef(r.parts, r.line), sc).type;  // 207 / 209: not one column of the source
    std::string items, groups;
    out.clear();
    for (const Source& src : sc.sources) {
        for (const SourceCol& c : src.cols) {
            if (lex::iequals(c.name, valueName) || lex::iequals(c.name, pivotName)) continue;
            std::string sql = quoteIdent(src.sqlAlias) + "." + quoteIdent(c.sqlName);
            groups += (groups.empty() ? "" : ", ") + sql;
            OutCol o;
            o.name = c.name;
            o.named = true;
            o.sqlName = "c" + std::to_string(out.size());
            o.value = Typed{sql, c.type, !c.baseTable.empty(), false, false, -1, c.nullable, false, c.baseTable, c.baseColumn};
            out.push_back(std::move(o));
        }
    }
    Restore restore(bindings);
    for (const std::string& value : r.columns) {
        bindings.push_back({kPivotValue, pivotValue(value, pivotType, r.line)});
        auto cond = makeExpr(ExprKind::Compare, r.line);
        cond->op = "=";
        cond->args.push_back(columnRef(r.parts, r.line));
        cond->args.push_back(makeExpr(ExprKind::Variable, r.line));
        cond->args.back()->op = kPivotValue;
        auto pick = makeExpr(ExprKind::Case, r.line);
        pick->args.push_back(std::move(cond));
        pick->args.push_back(columnRef(agg.args[0]->parts, r.line));
        auto call = makeExpr(ExprKind::Call, agg.line);
        call->op = agg.op;
        call->distinct = agg.distinct;
        call->args.push_back(std::move(pick));
        OutCol o;
        o.name = value;
        o.named = true;
        o.sqlName = "c" + std::to_string(out.size());
        o.value = expr(*call, sc);
        bindings.pop_back();
        out.push_back(std::move(o));
    }
    for (const OutCol& o : out) items += (items.empty() ? "" : ", ") + o.value.sql + " AS " + o.sqlName;
    return "SELECT " + items + " FROM " + from + (groups.empty() ? "" : " GROUP BY " + groups);
}

// source UNPIVOT (v FOR n IN (a, b)) AS t: the source's other columns, then n (the
// column's name) and v (its value), one row for each listed column whose value is not NULL.
std::string Translator::Impl::unpivotSql(const ast::TableRef& r, Scope* outer, std::vector<OutCol>& out) {
    Scope sc;
    sc.outer = outer;
    std::string from = fromSql(*r.left, sc);
    std::vector<Typed> values;
    for (const std::string& name : r.columns) {
        values.push_back(column(*columnRef({name}, r.line), sc));
        if (!(values.back().type == values.front().type)) error(8167, {name}, r.line);
    }
    out.clear();
    auto listed = [&](const std::string& name) {
        for (const std::string& c : r.columns)
            if (lex::iequals(c, name)) return true;
        return false;
    };
    for (const Source& src : sc.sources) {
        for (const SourceCol& c : src.cols) {
            if (listed(c.name)) continue;
            OutCol o;
            o.name = c.name;
            o.named = true;
            o.value = Typed{quoteIdent(src.sqlAlias) + "." + quoteIdent(c.sqlName), c.type, !c.baseTable.empty(),
                            false, false, -1, c.nullable, false, c.baseTable, c.baseColumn};
            out.push_back(std::move(o));
        }
    }
    std::string which = newAlias();
    std::string names = "CASE " + quoteIdent(which) + ".column1", picks = names, keys;
    for (std::size_t i = 0; i < r.columns.size(); ++i) {
        std::string k = std::to_string(i + 1);
        names += " WHEN " + k + " THEN " + sqlLiteral(Value::fromText(r.columns[i]));
        picks += " WHEN " + k + " THEN " + values[i].sql;
        keys += (i ? ", (" : "(") + k + ")";
    }
    OutCol n, v;
    n.name = r.parts[1];
    n.value.sql = names + " END";
    n.value.type = SqlType{TypeId::NVarChar, 128};
    v.name = r.parts[0];
    v.value.sql = picks + " END";
    v.value.type = values.front().type;
    n.value.nullable = v.value.nullable = false;
    n.named = v.named = true;
    out.push_back(std::move(n));
    out.push_back(std::move(v));
    std::string items;
    for (std::size_t k = 0; k < out.size(); ++k) {
        out[k].sqlName = "c" + std::to_string(k);
        items += (k ? ", " : "") + out[k].value.sql + " AS " + out[k].sqlName;
    }
    // the listed columns vary fastest, in the order of the list
    std::string rows = "SELECT " + items + " FROM " + from + " CROSS JOIN (VALUES " + keys + ") AS " + quoteIdent(which);
    return "SELECT * FROM (" + rows + ") WHERE " + out.back().sqlName + " IS NOT NULL";
}

}  // namespace quillmere::engine::translate

namespace quillmere::engine::translate {

void Translator::checkInlineFunction(catalog::Object& fn) {
    std::vector<ParamRef> params;
    Impl impl(env_, params);
    std::vector<Impl::Binding> args;
    for (const ast::ParamDef& p : fn.module->create().params) {
        Typed v;
        v.sql = "NULL";
        v.type = p.type;
        args.push_back({p.name, std::move(v)});
    }
    std::vector<OutCol> out;
    impl.functionBodySql(fn, std::move(args), out);
    std::vector<std::string> names;
    for (const OutCol& o : out) names.push_back(o.named ? o.name : std::string());
    impl.checkColumnNames(names, fn.name, fn.module->create().line, true);
}

}  // namespace quillmere::engine::translate
