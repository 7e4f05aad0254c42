// Internals of the translator shared by its source files.
#pragma once

#include "engine/translate/Translator.h"

#include <optional>
#include <set>
#include <tuple>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillmere::engine::translate {

// Gives the variables back the values they hold now when it goes out of scope,
// also when an error unwinds it.
template <class... T>
class Restore {
public:
    explicit Restore(T&... vars) : vars_(vars...), saved_(vars...) {}
    ~Restore() { vars_ = std::move(saved_); }
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;

private:
    std::tuple<T&...> vars_;
    std::tuple<T...> saved_;
};

struct Typed {
    std::string sql;
    SqlType type;
    bool isColumn = false;  // a column with its own collation
    bool collated = false;  // COLLATE given explicitly: its collation rules the comparison
    bool isNull = false;    // the NULL literal
    int param = -1;         // a bare parameter: index into params
    bool nullable = true;
    bool aggregate = false;
    std::string baseTable, baseColumn;
    int literal = -1;  // a literal written into the SQL: its slot
};

struct SourceCol {
    std::string name, sqlName;
    SqlType type;
    bool nullable = true;
    std::string baseTable, baseColumn;
};

struct Source {
    std::string exposed;  // alias, or the object name
    std::string table;    // object name (for schema.table.column)
    bool aliased = false;
    std::string sqlAlias;
    std::vector<SourceCol> cols;
    catalog::Object* object = nullptr;
    std::string keyTable;  // a view in a cursor's FROM: the base table whose rowid it carries (qm_rowid)
};

struct Scope {
    std::vector<Source> sources;
    Scope* outer = nullptr;
};

struct OutCol {
    std::string name;
    bool named = false;  // has a name (alias or column)
    Typed value;
    std::string sqlName;
};

struct Translator::Impl {
    Environment& env;
    std::vector<ParamRef>& params;
    const parse::Literals* literals;
    bool inlineLiterals = false;
    int aliasCounter = 0;
    // WITH tables in scope: name -> columns and SQL name
    struct Cte {
        std::string name, sqlName;
        std::vector<SourceCol> cols;
        std::string selfAlias;  // a recursive member's reference to the table itself
    };
    std::vector<Cte> ctes;
    // A recursive common table carries each row's recursion level in a hidden
    // column (qm_lvl) so that MAXRECURSION can stop it: the members of levelBody
    // add it to their select lists.
    const ast::Select* levelBody = nullptr;
    bool levelMember = false;
    std::size_t levelCte = 0;
    std::string levelMaxSql;
    // DML through a view: the base table whose rowid the view select must expose.
    std::string rowidFor;
    std::string rowidAlias;
    std::string rowidColumn = "rowid";  // "qm_rowid" when it comes through an inner view
    int rowidMatches = 0;
    // a cursor's select: its select list also gives the rowid of each table in its FROM
    const ast::Select* keySelect = nullptr;
    std::vector<std::string>* keyTables = nullptr;
    bool keyViews = false;  // the views of the FROM list being read carry their base table's rowid
    bool windowBase = false;
    // SELECT @s = @s + col: the assigned variables are read row by row (qm_var), and
    // the ORDER BY of accumulateOrder becomes a window so rows are computed in order.
    std::set<std::string> liveVars;
    const ast::Select* accumulateOrder = nullptr;
    // TOP ... WITH TIES: the select list of tiesFor also gives each row's rank by its
    // ORDER BY (qm_tie); the rows whose rank is within the count are kept.
    const ast::Select* tiesFor = nullptr;
    // Values bound to variable names while a query is translated: an inline function's
    // parameters (its body sees no other variable: closedBindings) and PIVOT's column values.
    struct Binding {
        std::string name;
        Typed value;
    };
    std::vector<Binding> bindings;
    bool closedBindings = false;
    int functionDepth = 0;  // inline functions being expanded, one inside another

    Impl(Environment& e, std::vector<ParamRef>& p) : env(e), params(p), literals(e.literals) {}

    [[noreturn]] void error(Message m, int line);
    [[noreturn]] void error(int number, std::initializer_list<std::string_view> args, int line);

    std::string newAlias() { return "q" + std::to_string(++aliasCounter); }
    int addParam(const ParamRef& p);
    std::unordered_map<std::string, int> paramIndex;  // parameter identity -> index in params
    std::size_t paramsIndexed = 0;
    std::string paramSql(int index) const { return "?" + std::to_string(index + 1); }

    Typed expr(const ast::Expr& e, Scope& scope);
    Typed literal(const ast::Expr& e);
    Typed column(const ast::Expr& e, Scope& scope);
    Typed call(const ast::Expr& e, Scope& scope);
    Typed updatedColumns(const ast::Expr& e);
    // the kinds of expression that take more than a few lines
    Typed variable(const ast::Expr& e);
    Typed globalVar(const ast::Expr& e);
    Typed collate(const ast::Expr& e, Scope& scope);
    Typed like(const ast::Expr& e, Scope& scope);
    Typed between(const ast::Expr& e, Scope& scope);
    Typed inList(const ast::Expr& e, Scope& scope);
    Typed inSelect(const ast::Expr& e, Scope& scope);
    std::string oneColumnSubquery(const ast::Expr& e, Scope& scope, std::vector<OutCol>& cols);
    Typed quantified(const ast::Expr& e, Scope& scope);
    Typed scalarSubquery(const ast::Expr& e, Scope& scope);
    Typed cast(const ast::Expr& e, Scope& scope);
    Typed caseExpr(const ast::Expr& e, Scope& scope);
    Typed compare(const std::string& op, Typed l, Typed r, int line);
    void meetAsNumbers(Typed& v, std::vector<Typed>& items, int line);
    struct FoldStep {
        bool foldable = false;
        char code = 0;          // the step's operator for tsql_fold
        std::string key;        // steps of one key fold together
        std::string left, right;  // the operands' SQL as the step uses them
    };
    Typed binaryStep(const std::string& op, Typed l, Typed r, int line, FoldStep* fold);
    Typed binaryChain(const ast::Expr& e, Scope& scope);
    Typed logicChain(const ast::Expr& e, Scope& scope);
    Typed convertTo(Typed t, const SqlType& to, ConversionContext ctx, int line, int style = -1);
    // An implicit conversion made only when the value is evaluated (a CASE branch, a COALESCE
    // argument): a literal is not converted while its parameters are bound.
    Typed convertWhenTaken(Typed t, const SqlType& to, int line);
    bool convertWhenEvaluated = false;
    bool needsConversion(const SqlType& from, const SqlType& to, ConversionContext ctx) const;
    std::string condition(const ast::Expr& e, Scope& scope);
    std::string subquerySql(const ast::Select& s, Scope& scope, std::vector<OutCol>* cols = nullptr);

    // SELECT
    std::string selectSql(const ast::Select& s, Scope* outer, std::vector<OutCol>& out);
    // FOR XML PATH: the rows of s (translated as without it) joined into one string
    std::string forXmlSql(const ast::Select& s, Scope* outer, std::vector<OutCol>& out);
    const ast::Select* xmlInner = nullptr;  // the select forXmlSql is translating as rows
    std::string withSql(const ast::Select& s, Scope* outer, std::vector<OutCol>& out);
    std::string commonTableSql(const ast::Select& s, const ast::CommonTable& c, Scope* outer);
    std::string topSql(const ast::Select& sel, Scope& sc, const std::string& core);
    std::string topCountSql(const ast::Expr& top, bool percent, Scope& sc, const std::string& count);
    std::string tieRankSql(const ast::Select& s, const std::vector<OutCol>& out, Scope& scope);
    std::string limitSql(const ast::Expr& top, bool percent, Scope& sc, const std::string& count);
    std::string orderBySql(const ast::Select& s, const std::vector<OutCol>& out, Scope& headScope);
    const OutCol* orderedColumn(const ast::Expr& e, const std::vector<OutCol>& out);
    std::string setChainSql(const ast::Select& s, Scope* outer, std::vector<OutCol>& out, const std::string& head,
                            std::vector<std::unique_ptr<Scope>>& keep, bool levelled);
    std::string compoundOrderSql(const ast::Select& s, const std::vector<OutCol>& out);
    std::string coreSql(const ast::Select& s, Scope* outer, std::vector<OutCol>& out, Scope*& scopeOut,
                        std::vector<std::unique_ptr<Scope>>& keep);
    std::string selectListSql(const ast::Select& s, Scope& scope, std::vector<OutCol>& out);
    std::vector<OutCol> starColumns(const ast::SelectItem& item, Scope& scope, int line);
    void checkGrouping(const ast::Select& s, Scope& scope, const std::vector<OutCol>& out);
    std::string filterSql(const ast::Select& s, Scope& scope, const std::vector<OutCol>& out);
    std::string fromSql(const ast::TableRef& r, Scope& scope);
    // Table value constructors, derived column lists and APPLY (TranslateApply.cpp)
    std::string valuesSql(const ast::TableRef& r, Scope* outer, std::vector<OutCol>& out);
    std::string applySql(const ast::TableRef& r, Scope& scope);
    // The source's columns from a derived table's select list and its alias (columns)
    std::vector<SourceCol> derivedColumns(const ast::TableRef& r, const std::vector<OutCol>& out);
    // A FROM item that is a query of its own (derived table, VALUES, table-valued function,
    // PIVOT, UNPIVOT) as a SELECT; outer: the scope its correlated references see
    std::string fromItemSql(const ast::TableRef& r, Scope* outer, std::vector<OutCol>& out);
    // The name a FROM item is known by
    static const std::string& exposedName(const ast::TableRef& r);
    // Table-valued functions (TranslateTableFunctions.cpp)
    std::string functionSql(const ast::TableRef& r, Scope* outer, std::vector<OutCol>& out);
    std::string functionBodySql(catalog::Object& fn, std::vector<Binding> args, std::vector<OutCol>& out);
    const ast::Stmt& tableFunction(const ast::TableRef& r, catalog::Object*& fn);
    std::vector<Binding> functionArguments(const ast::TableRef& r, Scope* outer, catalog::Object& fn);
    // A multi-statement function's call as qm_apply_rows(qm_tvf(...)), null when r calls no such function
    std::optional<std::string> functionRowsSql(const ast::TableRef& r, Scope* outer, std::vector<OutCol>& out);
    std::string pivotSql(const ast::TableRef& r, Scope* outer, std::vector<OutCol>& out);
    Typed pivotValue(const std::string& name, const SqlType& type, int line);
    std::string unpivotSql(const ast::TableRef& r, Scope* outer, std::vector<OutCol>& out);
    bool systemView(const std::vector<std::string>& parts, Source& src, std::string& sql);
    Source namedSource(const std::vector<std::string>& parts, const std::string& alias, int line, std::string& sql);
    void viewSql(catalog::Object& view, std::string& sql, std::vector<SourceCol>& cols, const std::string& rowidTable);

    // Query shapes the server refuses when it compiles them (QueryChecks.cpp).
    void checkColumnNames(const std::vector<std::string>& names, const std::string& owner, int line, bool view);
    void checkDerivedColumns(const std::vector<OutCol>& out, const std::string& owner, int line);
    void checkCommonTableColumns(const ast::CommonTable& c, const std::vector<OutCol>& head, int line);
    bool sameExpr(const ast::Expr& a, const ast::Expr& b, Scope& scope);
    // SELECT DISTINCT: an ORDER BY item not in the select list is 145.
    void checkDistinctOrder(const ast::Expr& e, const ast::Select& s, const std::vector<OutCol>& out, Scope& scope);
    // ORDER BY in a view, derived table, subquery or common table only with TOP or OFFSET (1033).
    void checkNestedOrder(const ast::Select& s);
    void checkDatabasePart(const std::vector<std::string>& parts, int line);
    // A view whose rows are groups (aggregates, DISTINCT, GROUP BY, HAVING, UNION) takes no changes (4403).
    void checkUngrouped(const ast::Select& s, const std::string& view, int line);

    std::string tableQualifier(const std::vector<std::string>& parts) const;
    static bool isCharType(const SqlType& t) { return t.isCharacter(); }
};

std::string sqlLiteral(const Value& v);
// " RETURNING <every column>, rowid" of a data change that captures its rows
std::string returningList(const catalog::Object& t);
// SQL of a column's value when a statement gives none (its DEFAULT, its IDENTITY, or NULL)
std::string defaultValueSql(const Environment& env, const catalog::Object& table, const catalog::Column& c, int line);
// MERGE ... OUTPUT: the source of $action for the rows of one action (" CROSS JOIN ...")
// WITH CHECK OPTION on view or a view under it: that view's rows with the rowid of
// baseTable as qm_rowid, which every row written through view must be one of; empty
// when no view checks.
std::string checkViewSql(Environment env, catalog::Object* view, const std::string& baseTable);
std::string mergeActionSource(Translator::Impl& impl, Scope& scope, const char* action);
// MERGE ... OUTPUT: the source's columns of the pair each row of part came from, as
// sources of scope; the join that reads them from the match table
std::string mergeSourceJoin(Translator::Impl& impl, const ast::Stmt& s, Scope& scope,
                            const Translator::MergeOutput& part);
// A table's columns as a source's, each its own base column.
std::vector<SourceCol> tableColumns(const catalog::Object& table);
SqlType higherOf(const SqlType& a, const SqlType& b);
// Whether values of the two number types are held alike (types/Decimal.h): integers,
// floats and numeric(p,0) up to 18 digits as plain numbers; other decimals scaled by
// their scale, up to 18 digits in an INTEGER, past that in a 16-byte BLOB. Numbers
// held otherwise meet through a conversion.
bool sameNumberForm(const SqlType& a, const SqlType& b);
// A value of type from taking the place of one of type to (a CASE branch, a member of
// UNION or VALUES) is converted: text and numbers, or numbers held differently.
bool heldDifferently(const SqlType& from, const SqlType& to);
std::string compoundSql(std::vector<std::string> members, std::vector<std::string> ops);
void outerColumnRefs(const ast::Expr& e, std::vector<const ast::Expr*>& out);
std::string typeText(const SqlType& t);

}  // namespace quillmere::engine::translate
