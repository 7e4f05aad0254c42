// Checks the server makes while compiling a batch, before any of it runs: every
// variable is declared once, above its first use in the text (not in the order
// the statements happen to run); a function's body changes nothing outside it.
#include "engine/exec/Compile.h"

#include "engine/Errors.h"
#include "engine/exec/EngineErrors.h"

namespace quillmere::engine::exec {

namespace {

using namespace ast;

// A function's body may change only what is its own (variables, table variables,
// cursors) and sends nothing to the client: a statement with a side effect is 443
// naming it, a SELECT that returns rows 444.
class FunctionBodyCheck {
public:
    void statements(const std::vector<StmtPtr>& list) {
        for (const auto& s : list)
            if (s) statement(*s);
    }

    // The body of a scalar or multi-statement function ends with RETURN (455); a closing
    // IF ... ELSE whose branches both end with one is taken as one.
    static void endsWithReturn(const std::vector<StmtPtr>& body, int line) {
        const Stmt* last = lastOf(body);
        if (!last || !returns(*last)) fail(455, {}, last ? last->line : line);
    }

private:
    static const Stmt* lastOf(const std::vector<StmtPtr>& list) {
        const Stmt* last = nullptr;
        for (const auto& s : list)
            if (s && s->kind != StmtKind::Empty) last = s.get();
        return last;
    }
    static bool returns(const Stmt& s) {
        if (s.kind == StmtKind::Return) return true;
        if (s.kind == StmtKind::Block) return lastOf(s.body) && returns(*lastOf(s.body));
        return s.kind == StmtKind::If && s.thenStmt && s.elseStmt && returns(*s.thenStmt) && returns(*s.elseStmt);
    }

private:
    [[noreturn]] static void fail(int number, const std::string& what, int line) {
        Message m = what.empty() ? qmError(number) : qmError(number, {what});
        m.line = line;
        throw CompileError{m};
    }
    static bool tableVariable(const std::vector<std::string>& target) {
        return !target.empty() && !target.back().empty() && target.back()[0] == '@';
    }
    static const char* sideEffect(const Stmt& s) {
        switch (s.kind) {
        case StmtKind::Insert: return s.execSource ? "INSERT EXEC" : tableVariable(s.target) ? nullptr : "INSERT";
        case StmtKind::Update: return tableVariable(s.target) ? nullptr : "UPDATE";
        case StmtKind::Delete: return tableVariable(s.target) ? nullptr : "DELETE";
        case StmtKind::Merge: return tableVariable(s.target) ? nullptr : "MERGE";
        case StmtKind::Truncate: return "TRUNCATE TABLE";
        case StmtKind::Print: return "PRINT";
        case StmtKind::Raiserror: return "RAISERROR";
        case StmtKind::Throw: return "THROW";
        case StmtKind::ExecString: return "EXECUTE STRING";
        case StmtKind::BeginTran: return "BEGIN TRANSACTION";
        case StmtKind::Commit: return "COMMIT TRANSACTION";
        case StmtKind::Rollback: return "ROLLBACK TRANSACTION";
        case StmtKind::SaveTran: return "SAVE TRANSACTION";
        case StmtKind::TryCatch: return "BEGIN TRY";
        case StmtKind::SetOption: return "SET ON/OFF";
        case StmtKind::Waitfor: return "WAITFOR";
        default: return nullptr;
        }
    }
    void statement(const Stmt& s) {
        if (const char* op = sideEffect(s)) fail(443, op, s.line);
        // (a list that assigns only some of its items is 141, found where any batch's is)
        if (s.kind == StmtKind::Select && s.select && s.select->into.empty() && !s.select->items.empty() &&
            s.select->items.front().assignVar.empty())
            fail(444, {}, s.line);
        if (s.thenStmt) statement(*s.thenStmt);
        if (s.elseStmt) statement(*s.elseStmt);
        statements(s.body);
    }
};

class VariableCheck {
public:
    // inFunction: a function's body, where a built-in that changes state on each call is 443
    explicit VariableCheck(std::set<std::string>& declared, bool inFunction = false)
        : declared_(declared), inFunction_(inFunction) {}

    void statements(const std::vector<StmtPtr>& list) {
        for (const auto& s : list)
            if (s) statement(*s);
    }

private:
    std::set<std::string>& declared_;
    bool inFunction_;

    [[noreturn]] static void fail(int number, const std::string& name, int line) {
        Message m = qmError(number, {name});
        m.line = line;
        throw CompileError{m};
    }
    void use(const std::string& name, int line) {
        if (!name.empty() && name[0] == '@' && !declared_.count(name)) fail(137, name, line);
    }

    void statement(const Stmt& s) {
        switch (s.kind) {
        // a module's body is compiled when it is created, with its parameters declared
        case StmtKind::CreateProc: case StmtKind::CreateTrigger: case StmtKind::CreateFunction: {
            std::set<std::string> params;
            for (const auto& p : s.params) params.insert(p.name);
            if (!s.returnVar.empty()) params.insert(s.returnVar);  // RETURNS @t TABLE: the body's table
            VariableCheck check(params, s.kind == StmtKind::CreateFunction);
            check.statements(s.body);
            if (s.kind == StmtKind::CreateFunction) FunctionBodyCheck().statements(s.body);
            if (s.kind == StmtKind::CreateFunction && !s.select) FunctionBodyCheck::endsWithReturn(s.body, s.line);
            if (s.select) check.select(*s.select);  // an inline table-valued function's query
            return;
        }
        case StmtKind::CreateView:
            return;
        case StmtKind::Declare:
            for (const auto& d : s.decls) {
                if (d.init) expr(*d.init);
                if (!declared_.insert(d.name).second) fail(134, d.name, s.line);
            }
            return;
        case StmtKind::DeclareTable:
            if (!s.target.empty() && !declared_.insert(lex::lower(s.target.front())).second)
                fail(134, s.target.front(), s.line);
            return;
        default: break;
        }
        if (s.select) select(*s.select);
        for (const auto& row : s.values)
            for (const auto& e : row)
                if (e) expr(*e);
        if (s.execSource) statement(*s.execSource);
        for (const auto& set : s.sets) {
            if (set.value) expr(*set.value);
            use(set.variable, s.line);
        }
        for (const auto& f : s.from)
            if (f) table(*f);
        if (s.where) expr(*s.where);
        if (s.top) expr(*s.top);
        for (const auto& it : s.output)
            if (it.expr) expr(*it.expr);
        for (const auto& a : s.args)
            if (a.value) expr(*a.value);
        use(s.returnVar, s.line);
        if (s.expr) expr(*s.expr);
        if (s.merge) merge(*s.merge);
        if (s.thenStmt) statement(*s.thenStmt);
        if (s.elseStmt) statement(*s.elseStmt);
        statements(s.body);
        statements(s.catchBody);
    }

    void merge(const MergeSpec& m) {
        for (const auto& c : m.with)
            if (c.select) select(*c.select);
        if (m.source) table(*m.source);
        if (m.on) expr(*m.on);
        for (const auto& c : m.clauses) {
            if (c.condition) expr(*c.condition);
            for (const auto& set : c.sets)
                if (set.value) expr(*set.value);
            for (const auto& v : c.values)
                if (v) expr(*v);
        }
    }

public:
    void select(const Select& s) {
        for (const auto& c : s.with)
            if (c.select) select(*c.select);
        if (s.top) expr(*s.top);
        for (const auto& it : s.items) {
            if (it.expr) expr(*it.expr);
            if (!it.assignVar.empty()) use(it.assignVar, s.line);
        }
        for (const auto& f : s.from)
            if (f) table(*f);
        if (s.where) expr(*s.where);
        for (const auto& g : s.groupBy)
            if (g) expr(*g);
        if (s.having) expr(*s.having);
        for (const auto& o : s.orderBy)
            if (o.expr) expr(*o.expr);
        if (s.offset) expr(*s.offset);
        if (s.fetch) expr(*s.fetch);
        if (s.maxRecursion) expr(*s.maxRecursion);
        if (s.setNext) select(*s.setNext);
    }

private:
    void table(const TableRef& r) {
        if (r.select) select(*r.select);
        for (const auto& a : r.args)
            if (a) expr(*a);
        for (const auto& row : r.rows)
            for (const auto& e : row)
                if (e) expr(*e);
        if (r.left) table(*r.left);
        if (r.right) table(*r.right);
        if (r.on) expr(*r.on);
    }

    void expr(const Expr& e) {
        if (e.kind == ExprKind::Variable) use(e.op, e.line);
        if (inFunction_ && e.kind == ExprKind::Call && (e.op == "newid" || e.op == "rand" || e.op == "newsequentialid"))
            fail(443, e.op, e.line);
        for (const auto& a : e.args)
            if (a) expr(*a);
        if (e.select) select(*e.select);
        if (e.over) {
            for (const auto& p : e.over->partition)
                if (p) expr(*p);
            for (const auto& o : e.over->order)
                if (o.first) expr(*o.first);
        }
    }
};

}  // namespace

void checkBatch(const ast::Batch& batch, std::set<std::string> declared) {
    VariableCheck(declared).statements(batch.statements);
}

}  // namespace quillmere::engine::exec
