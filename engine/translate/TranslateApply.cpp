// FROM items beside tables and derived tables: table value constructors
// ((VALUES ...) AS v (a, b)), a derived table's column list, and CROSS/OUTER APPLY.
// Table-valued functions, PIVOT and UNPIVOT are in TranslateTableFunctions.cpp.
#include "engine/types/ApplyRows.h"
#include "engine/lex/Lexer.h"
#include "engine/translate/TranslateImpl.h"

namespace quillmere::engine::translate {

const std::string& Translator::Impl::exposedName(const ast::TableRef& r) {
    return r.kind == ast::TableRef::Function && r.alias.empty() ? r.parts.back() : r.alias;
}

std::string Translator::Impl::fromItemSql(const ast::TableRef& r, Scope* outer, std::vector<OutCol>& out) {
    switch (r.kind) {
    case ast::TableRef::Values: return valuesSql(r, outer, out);
    case ast::TableRef::Function: return functionSql(r, outer, out);
    case ast::TableRef::Pivot: return pivotSql(r, outer, out);
    case ast::TableRef::Unpivot: return unpivotSql(r, outer, out);
    default: return selectSql(*r.select, outer, out);
    }
}

std::vector<SourceCol> Translator::Impl::derivedColumns(const ast::TableRef& r, const std::vector<OutCol>& out) {
    // (a, b, ...) after the alias of a derived table, VALUES or a function; PIVOT's list names its values
    static const std::vector<std::string> none;
    const bool renames = r.kind == ast::TableRef::Derived || r.kind == ast::TableRef::Values ||
                         r.kind == ast::TableRef::Function;
    const auto& names = renames ? r.columns : none;
    const std::string& owner = exposedName(r);
    if (!names.empty() && names.size() != out.size())
        error(names.size() < out.size() ? 8158 : 8159, {owner}, r.line);
    if (names.empty()) checkDerivedColumns(out, owner, r.line);
    else checkColumnNames(names, owner, r.line, false);
    std::vector<SourceCol> cols;
    cols.reserve(out.size());
    for (std::size_t k = 0; k < out.size(); ++k) {
        const OutCol& o = out[k];
        SourceCol c;
        c.name = names.empty() ? o.name : names[k];
        c.sqlName = o.sqlName;
        c.type = o.value.type;
        c.nullable = o.value.nullable;
        c.baseTable = o.value.baseTable;
        c.baseColumn = o.value.baseColumn;
        cols.push_back(std::move(c));
    }
    return cols;
}

// The rows of a table value constructor as a SELECT over SQLite's VALUES. Each
// column takes the type of highest precedence among its values; a value of the
// other family (text among numbers or dates, a number among texts) is converted.
std::string Translator::Impl::valuesSql(const ast::TableRef& r, Scope* outer, std::vector<OutCol>& out) {
    const std::size_t width = r.rows.front().size();
    for (const auto& row : r.rows)
        if (row.size() != width) error(10709, {}, r.line);
    Scope scope;
    scope.outer = outer;
    std::vector<std::vector<Typed>> cells(r.rows.size());
    std::vector<SqlType> types(width);
    std::vector<bool> nullable(width, false);
    for (std::size_t i = 0; i < r.rows.size(); ++i) {
        cells[i].reserve(width);
        for (std::size_t k = 0; k < width; ++k) {
            Typed t = expr(*r.rows[i][k], scope);
            if (!t.isNull) types[k] = higherOf(types[k], t.type);
            nullable[k] = nullable[k] || t.isNull || t.nullable;
            cells[i].push_back(std::move(t));
        }
    }
    std::string rows;
    for (std::size_t i = 0; i < r.rows.size(); ++i) {
        rows += i ? ", (" : "(";
        for (std::size_t k = 0; k < width; ++k) {
            if (types[k].id == TypeId::Unknown) types[k] = SqlType{TypeId::Int};
            Typed& t = cells[i][k];
            if (!t.isNull && heldDifferently(t.type, types[k]))
                t = convertTo(t, types[k], ConversionContext::Implicit, r.rows[i][k]->line);
            rows += (k ? ", " : "") + (t.isNull ? std::string("NULL") : t.sql);
        }
        rows += ")";
    }
    std::string items;
    out.clear();
    for (std::size_t k = 0; k < width; ++k) {
        OutCol o;
        o.name = k < r.columns.size() ? r.columns[k] : std::string();
        o.named = k < r.columns.size();
        o.sqlName = "c" + std::to_string(k);
        o.value.type = types[k];
        o.value.nullable = nullable[k];
        o.value.sql = "column" + std::to_string(k + 1);
        items += (k ? ", " : "") + o.value.sql + " AS " + o.sqlName;
        out.push_back(std::move(o));
    }
    // named through a common table: SQLite does not resolve columnN of a VALUES whose
    // rows refer to an outer query
    std::string name = "qm_values_" + std::to_string(++aliasCounter);
    std::string names;
    for (std::size_t k = 0; k < width; ++k) names += (k ? ", " : "") + std::string("column") + std::to_string(k + 1);
    return "WITH " + name + "(" + names + ") AS (VALUES " + rows + ") SELECT " + items + " FROM " + name;
}

// CROSS APPLY / OUTER APPLY: SQLite has no lateral join. The applied query is
// translated with the sources on its left in scope (their columns are outer
// references, as in a correlated subquery); a scalar subquery packs its rows
// (qm_apply_pack) and the table-valued function qm_apply_rows, whose argument may
// refer to the tables on its left, gives them back for each left row. So the
// query runs whole per left row: TOP, ORDER BY, GROUP BY and aggregates inside it
// keep their meaning. OUTER APPLY is a LEFT JOIN on the unpacked rows.
std::string Translator::Impl::applySql(const ast::TableRef& r, Scope& scope) {
    const bool outerApply = r.joinType == "outer apply";
    std::string left = fromSql(*r.left, scope);
    const ast::TableRef& right = *r.right;
    if (right.kind == ast::TableRef::Named || right.kind == ast::TableRef::Join) {
        // nothing to correlate: a join of every row with every row
        std::string sql = fromSql(right, scope);
        return left + (outerApply ? " LEFT JOIN " + sql + " ON 1" : " CROSS JOIN " + sql);
    }
    std::vector<OutCol> out;
    std::string rows;
    if (auto called = functionRowsSql(right, &scope, out)) {
        rows = *called;  // a multi-statement function's rows come packed already
    } else {
        std::string sub = fromItemSql(right, &scope, out);
        if (out.size() > static_cast<std::size_t>(types::kApplyColumns))
            error(40517, {outerApply ? "OUTER APPLY" : "CROSS APPLY"}, right.line);
        std::string packed;
        for (std::size_t k = 0; k < out.size(); ++k)
            packed += (k ? ", " : "") + std::string("qm_ap.") + quoteIdent(out[k].sqlName);
        rows = "qm_apply_rows((SELECT qm_apply_pack(" + packed + ") FROM (" + sub + ") AS qm_ap))";
    }
    Source src;
    src.exposed = exposedName(right);
    src.table = src.exposed;
    src.aliased = !right.alias.empty();
    src.sqlAlias = newAlias();
    src.cols = derivedColumns(right, out);
    for (std::size_t k = 0; k < out.size(); ++k) src.cols[k].sqlName = "c" + std::to_string(k);
    rows += " AS " + quoteIdent(src.sqlAlias);
    scope.sources.push_back(std::move(src));
    return left + (outerApply ? " LEFT JOIN " + rows + " ON 1" : " CROSS JOIN " + rows);
}

}  // namespace quillmere::engine::translate
