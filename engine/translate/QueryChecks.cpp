// Checks of a query's shape that the server makes when it compiles it: the
// names of a derived table's or view's columns, ORDER BY where it has no
// meaning, ORDER BY under DISTINCT, and the paging clauses.
#include "engine/Errors.h"
#include "engine/exec/EngineErrors.h"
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

}  // namespace quillmere::engine::translate
