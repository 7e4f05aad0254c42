// Checks of a query's shape that the server makes when it compiles it: the
// names of a derived table's or view's columns, ORDER BY where it has no
// meaning, ORDER BY under DISTINCT, and the paging clauses.
#include "engine/Errors.h"
#include "engine/messages/Messages.h"
#include "engine/lex/Lexer.h"
#include "engine/translate/TranslateImpl.h"

#include <set>

namespace quillmere::engine::translate {

using ast::Expr;
using ast::ExprKind;

void Translator::Impl::checkColumnNames(const std::vector<std::string>& names, const std::string& owner, int line,
                                        bool view) {
    std::set<std::string> seen;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string number = std::to_string(i + 1);
        if (names[i].empty()) {
            if (view) error(4511, {number}, line);
            error(8155, {number, owner}, line);
        }
        if (!seen.insert(lex::lower(names[i])).second) {
            if (view) error(4506, {names[i], owner}, line);
            error(8156, {names[i], owner}, line);
        }
    }
}

void Translator::Impl::checkDerivedColumns(const std::vector<OutCol>& out, const std::string& owner, int line) {
    std::vector<std::string> names;
    names.reserve(out.size());
    for (const OutCol& o : out) names.push_back(o.named ? o.name : std::string());
    checkColumnNames(names, owner, line, false);
}

void Translator::Impl::checkCommonTableColumns(const ast::CommonTable& c, const std::vector<OutCol>& head, int line) {
    if (c.columns.empty()) {
        checkDerivedColumns(head, c.name, line);
        return;
    }
    checkColumnNames(c.columns, c.name, line, false);
}

// Whether two expressions are written alike: the same operators and functions over
// the same columns (however qualified), literals and variables.
bool Translator::Impl::sameExpr(const Expr& a, const Expr& b, Scope& scope) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
    case ExprKind::Column: return column(a, scope).sql == column(b, scope).sql;
    case ExprKind::Literal:
        return a.litKind == b.litKind && literals && literals->values[a.slot] == literals->values[b.slot] &&
               literals->types[a.slot] == literals->types[b.slot];
    case ExprKind::Variable:
    case ExprKind::GlobalVar: return a.op == b.op;
    case ExprKind::Subquery:
    case ExprKind::Exists:
    case ExprKind::InSelect:
    case ExprKind::Quantified: return false;
    default: break;
    }
    if (a.over || b.over || a.within || b.within || a.select || b.select) return false;
    if (!lex::iequals(a.op, b.op) || a.negated != b.negated || a.star != b.star || a.distinct != b.distinct ||
        a.hasOperand != b.hasOperand || a.hasElse != b.hasElse || a.isConvert != b.isConvert || !(a.type == b.type) ||
        a.args.size() != b.args.size())
        return false;
    for (std::size_t i = 0; i < a.args.size(); ++i)
        if (!sameExpr(*a.args[i], *b.args[i], scope)) return false;
    return true;
}

void Translator::Impl::checkDistinctOrder(const Expr& e, const ast::Select& s, const std::vector<OutCol>& out,
                                          Scope& scope) {
    if (e.kind == ExprKind::Column) {
        const std::string sql = column(e, scope).sql;
        for (const OutCol& o : out)
            if (o.value.sql == sql) return;
    }
    for (const auto& item : s.items)
        if (item.expr && sameExpr(e, *item.expr, scope)) return;
    error(145, {}, e.line);
}

// [db.]schema.name: the engine reads only the session's database (and tempdb for
// #tables); an object named in any other database is not found (208).
void Translator::Impl::checkDatabasePart(const std::vector<std::string>& parts, int line) {
    if (parts.size() < 3 || env.database.empty()) return;
    const std::string& db = parts[parts.size() - 3];
    if (db.empty() || lex::iequals(db, env.database)) return;
    if (lex::iequals(db, "tempdb") && !parts.back().empty() && parts.back()[0] == '#') return;
    std::string full;
    for (std::size_t i = 0; i < parts.size(); ++i) full += (i ? "." : "") + parts[i];
    error(208, {full}, line);
}

void Translator::Impl::checkNestedOrder(const ast::Select& s) {
    if (!s.orderBy.empty() && !s.top && !s.offset && !s.forXml) error(1033, {}, s.orderBy.front().expr->line);
}

}  // namespace quillmere::engine::translate
