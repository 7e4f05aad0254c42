// Translates T-SQL queries and data changes into SQLite SQL, typing every
// expression the SQL Server way on the way: + is concatenation or addition by
// the operands' types, quoted literals are converted into the type they meet,
// text comparisons use the TSQL_CI collation, and result columns carry their
// declared type and, when they come straight from a table, its name.
#pragma once

#include "engine/Convert.h"
#include "engine/Message.h"
#include "engine/Session.h"
#include "engine/catalog/Catalog.h"
#include "engine/parse/Ast.h"
#include "engine/parse/Literals.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace quillmere::engine::translate {

enum class ParamKind : std::uint8_t { Literal, Variable, GlobalVar };

// One ?N of a translated statement: where its value comes from at run time and
// the conversion to apply before binding it.
struct ParamRef {
    ParamKind kind = ParamKind::Literal;
    int slot = -1;     // Literal
    std::string name;  // Variable / GlobalVar (lower case)
    bool convert = false;
    SqlType from, to;
    ConversionContext context = ConversionContext::Implicit;
    int line = 1;
};

struct Query {
    std::string sql;
    std::vector<ParamRef> params;           // params[i] binds ?(i+1)
    std::vector<int> order;                 // after numberParamsInOrder: the k-th "?" binds params[order[k]]
    std::vector<ResultColumn> columns;      // SELECT: result columns
    std::vector<std::string> assignVars;    // SELECT @v = ...: variable of each column
    // a cursor's query: the base tables whose rowids follow the columns, one each
    std::vector<std::string> keyTables;
    bool returnsRows = false;
};

// Errors found while translating (unknown names, conversions of constants ...).
struct TranslateError {
    Message message;
};

struct TriggerTables {
    catalog::Object* table = nullptr;  // the table whose trigger runs
    std::string inserted, deleted;     // SQLite names of the pseudo-tables
    // when not empty: the SQL `inserted` is read from instead of its table (a derived
    // table over it and the row a one-row INSERT left in its own table)
    std::string insertedSource;
    // the statement that fired the trigger, for UPDATE(column); null: rows a foreign
    // key action changed
    const ast::Stmt* firing = nullptr;
    char action = 'I';
};

struct Environment {
    catalog::Catalog* catalog = nullptr;
    const parse::Literals* literals = nullptr;
    std::function<const SqlType*(const std::string&)> variableType;  // nullptr: not declared
    const TriggerTables* trigger = nullptr;
    std::string database;
    // Makes sure a view's columns are known (resolving its definition).
    std::function<void(catalog::Object&)> resolveView;
    // tables under SET IDENTITY_INSERT ... ON (lower-case names)
    const std::set<std::string>* identityInsert = nullptr;
};

// What a data change needs beside its statement.
struct DmlPlan {
    char action = 'I';                 // 'I', 'U', 'D'
    catalog::Object* table = nullptr;  // base table changed
    Query main;                        // with RETURNING of every column and the rowid when capture (but oneRow)
    Query captureOld;                  // UPDATE with capture: old rows (columns..., rowid)
    // UPDATE ... SET @v = expr: the variables' values over the rows to change, read
    // before the change (assignVars set), empty when the SET list assigns none
    Query variables;
    // UPDATE: every row to change with its final values, for when SQLite's row-by-row
    // key check refuses an update whose keys are unique only at its end: columns
    // qm_r (the rowid), then qm_v<i> for each column i of table; stageSet marks the SET columns
    Query stage;
    std::vector<bool> stageSet;
    bool capture = false;
    // INSERT of one row (VALUES with one row, DEFAULT VALUES) with capture: main has no
    // RETURNING, the row is read back by its rowid once inserted
    bool oneRow = false;
    // INSERT ... VALUES with one row: the value source of each column of table, -1 when computed
    std::vector<int> valueParam;
    // through a view WITH CHECK OPTION: the view's rows with the base rowid as qm_rowid
    std::string checkView;
};

// What MERGE runs: match fills the match table (qm_t: the target's rowid or NULL,
// qm_k: the index of the WHEN clause that applies, s0 ...: the source row), then each
// action present runs over it; an absent action has no main.sql.
struct MergePlan {
    catalog::Object* table = nullptr;
    Query match;                       // columns: one per source column
    DmlPlan update, remove, insert;
};

class Translator {
public:
    explicit Translator(const Environment& env) : env_(env) {}

    Query select(const ast::Select& s);
    // The query of a cursor. When a change can go through it (one select over tables,
    // without DISTINCT, grouping or aggregates) each row also carries the rowid of
    // every table of its FROM list (Query::keyTables); otherwise none.
    Query cursorSelect(const ast::Select& s);
    // SELECT <expr>: one column, for IF conditions, SET, PRINT, RETURN ...
    Query scalar(const ast::Expr& e, bool asCondition, const SqlType* target = nullptr);
    DmlPlan insert(const ast::Stmt& s, bool capture);
    // The value a column takes when a row gives none (its DEFAULT, converted to its type) as
    // self-contained SQL; NULL when it has no default.
    std::string columnDefaultSql(const catalog::Object& table, const catalog::Column& c);
    DmlPlan update(const ast::Stmt& s, bool capture);
    DmlPlan remove(const ast::Stmt& s, bool capture);
    // INSTEAD OF triggers: SQL that puts the rows the statement would insert into
    // the table named into (columns of target in order, then NULL for the rowid)
    std::string insteadInsert(const ast::Stmt& s, const catalog::Object& target, const std::string& into, Query& q);
    // ... and the old rows (DELETE, UPDATE) and new rows (UPDATE) of the target
    std::string insteadOld(const ast::Stmt& s, const catalog::Object& target, const std::string& into, Query& q);
    std::string insteadNew(const ast::Stmt& s, const catalog::Object& target, const std::string& into, Query& q);
    // One action of a MERGE for its OUTPUT: the rows it captured, and the pairs of the
    // match table it acted on (clauses: the indexes of its WHEN clauses, comma-separated)
    struct MergeOutput {
        const char* action;  // "INSERT", "UPDATE", "DELETE"
        TriggerTables tables;
        std::string matchTable, clauses;
    };
    // The OUTPUT list of a data change over the rows it captured (env.trigger names
    // them): inserted for INSERT, deleted for DELETE, both side by side for UPDATE.
    // MERGE: merge names the action whose rows these are ($action); inserted and deleted
    // are both in scope, either may have no row, and so are the source's columns.
    Query output(const ast::Stmt& s, char action, const MergeOutput* merge = nullptr);
    // MERGE ... OUTPUT: the rows of every action that ran, in one result ($action, inserted, deleted)
    Query mergeOutput(const ast::Stmt& s, const std::vector<MergeOutput>& parts);
    // MERGE: the rows it acts on go to the temporary table matchPrefix_<number of source
    // columns>, then each action (UPDATE, DELETE, INSERT) runs as one statement over them.
    MergePlan merge(const ast::Stmt& s, const std::string& matchPrefix, bool capture);
    // Column list of a view's definition (types and base columns), for the catalog;
    // view names the view in the errors about its column names.
    std::vector<catalog::Column> viewColumns(const ast::Select& s, const std::vector<std::string>& names,
                                             const std::string& view = {});
    // An inline table-valued function's query checked as the server checks it when the
    // function is created (its objects and columns known, every column named).
    void checkInlineFunction(catalog::Object& fn);
    // SQL of a CHECK condition over the columns of def, unqualified, literals inlined.
    std::string checkSql(const ast::TableDef& def, const std::string& text);
    // ... and of a computed column's expression, with the type it gives the column
    // (1759 naming table when it uses another computed column)
    std::string computedSql(const ast::TableDef& def, const std::string& text, SqlType& type,
                            const std::string& table = {});
    // SQL of a constant expression with literals inlined (column defaults).
    std::string inlineExpr(const ast::Expr& e, SqlType& type);

    struct Impl;

private:
    Environment env_;
    // an expression over the columns of def (computedToo: the computed ones as well)
    struct Typed overColumns(const ast::TableDef& def, const std::string& text, bool computedToo);
};

// The type of a computed column of def (its expression's), int when it cannot be typed.
SqlType computedColumnType(const ast::TableDef& def, const std::string& text);

// Quotes an identifier for SQLite.
std::string quoteIdent(std::string_view name);

// SQLite looks each numbered parameter ?N up in a list while it reads a statement,
// which costs time in the square of their number: a query with many parameters has
// them rewritten as plain "?" in order of appearance, with q.order saying which
// parameter each one binds. Leaves a query with few parameters as it is.
void numberParamsInOrder(Query& q);
// The SQLite column declaration for a SQL Server type: affinity and collation.
std::string sqliteColumnType(const SqlType& t);

}  // namespace quillmere::engine::translate
