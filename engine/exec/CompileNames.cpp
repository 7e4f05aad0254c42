// The server compiles a batch as a whole before any of it runs: a query on tables
// that exist, naming a column they do not have (207), a column two of them have
// (209) or a qualifier that names none of them (4104), refuses the whole batch.
// Names of tables that do not exist yet are resolved when their statement runs
// (deferred name resolution), and so are statements on tables the batch itself
// creates, alters or drops: such statements are left to run time here.
#include "engine/exec/Engine.h"

#include "engine/exec/Compile.h"

#include <algorithm>

namespace quillmere::engine::exec {

namespace {

using namespace ast;

// The tables each statement reads or changes, and what the batch defines.
class NameWalk {
public:
    std::set<std::string> defined;  // lower-case names of tables the batch creates, alters or drops
    std::vector<const Stmt*> queries;  // statements to compile, in the batch's order
    std::vector<const Stmt*> conditions;  // IF / WHILE, whose condition is compiled
    std::unordered_map<std::string, SqlType> variables;  // declared in the batch
    bool stop = false;  // USE: what follows is compiled against another database

    void statements(const std::vector<StmtPtr>& list) {
        for (const auto& s : list)
            if (s && !stop) statement(*s);
    }

    // Whether every table the statement names is known now and left alone by the batch.
    bool resolvable(const Stmt& s, catalog::Catalog& catalog) {
        tables_.clear();
        ctes_.clear();
        if (!s.target.empty()) tables_.push_back(s.target.back());
        for (const auto& f : s.from)
            if (f) table(*f);
        if (s.select) select(*s.select);
        for (const auto& row : s.values)
            for (const auto& e : row)
                if (e) expr(*e);
        for (const auto& set : s.sets)
            if (set.value) expr(*set.value);
        if (s.where) expr(*s.where);
        if (s.top) expr(*s.top);
        for (const auto& it : s.output)
            if (it.expr) expr(*it.expr);
        if (s.expr) expr(*s.expr);
        for (const auto& name : tables_) {
            std::string key = lex::lower(name);
            if (ctes_.count(key)) continue;
            if (catalog::isTempName(name) || defined.count(key) || !catalog.find(name)) return false;
        }
        return true;
    }

private:
    std::vector<std::string> tables_;
    std::set<std::string> ctes_;

    void define(const std::vector<std::string>& parts) {
        if (!parts.empty()) defined.insert(lex::lower(parts.back()));
    }

    void statement(const Stmt& s) {
        switch (s.kind) {
        case StmtKind::Select:
            if (s.select && !s.select->into.empty()) {
                define(s.select->into);
                return;
            }
            queries.push_back(&s);
            return;
        case StmtKind::Insert:
            if (!s.execSource) queries.push_back(&s);
            return;
        case StmtKind::Update: case StmtKind::Delete:
            queries.push_back(&s);
            return;
        case StmtKind::CreateTable: case StmtKind::AlterTable: case StmtKind::CreateView: case StmtKind::Truncate:
            define(s.target);
            return;
        case StmtKind::DropTable: case StmtKind::DropView: case StmtKind::DropFunction:
            for (const auto& n : s.names) define(n);
            define(s.target);
            return;
        case StmtKind::Use:
            stop = true;
            return;
        case StmtKind::Declare:
            for (const auto& d : s.decls)
                if (!d.isTable) variables[d.name] = d.type;
            return;
        case StmtKind::If: case StmtKind::While:
            if (s.expr) conditions.push_back(&s);
            break;
        default:
            break;
        }
        if (s.thenStmt) statement(*s.thenStmt);
        if (s.elseStmt) statement(*s.elseStmt);
        if (s.kind == StmtKind::Block || s.kind == StmtKind::TryCatch) {
            statements(s.body);
            statements(s.catchBody);
        }
    }

    void select(const Select& s) {
        for (const auto& c : s.with) {
            ctes_.insert(lex::lower(c.name));
            if (c.select) select(*c.select);
        }
        // tables are named in FROM and in subqueries of the select list, WHERE and HAVING
        for (const auto& f : s.from)
            if (f) table(*f);
        for (const auto& it : s.items)
            if (it.expr) expr(*it.expr);
        for (const Expr* e : {s.where.get(), s.having.get()})
            if (e) expr(*e);
        if (s.setNext) select(*s.setNext);
    }

    void table(const TableRef& r) {
        if ((r.kind == TableRef::Named || r.kind == TableRef::Function) && !r.parts.empty())
            tables_.push_back(r.parts.back());
        if (r.select) select(*r.select);
        for (const auto& a : r.args)
            if (a) expr(*a);
        if (r.left) table(*r.left);
        if (r.right) table(*r.right);
        if (r.on) expr(*r.on);
    }

    void expr(const Expr& e) {
        for (const auto& a : e.args)
            if (a) expr(*a);
        if (e.select) select(*e.select);
    }
};

bool isNameError(int number) { return number == 207 || number == 209 || number == 4104; }

}  // namespace

void Engine::checkColumnNames(const ast::Batch& tree, Frame& top) {
    // one statement on its own reports its error when it runs, before anything else does
    if (tree.statements.size() == 1 && tree.statements.front()) {
        auto k = tree.statements.front()->kind;
        if (k == StmtKind::Select || k == StmtKind::Insert || k == StmtKind::Update || k == StmtKind::Delete) return;
    }
    if (tree.namesCheckedAt == catalog_.version()) return;
    NameWalk walk;
    walk.statements(tree.statements);
    if (!walk.queries.empty() || !walk.conditions.empty()) {
        translate::Environment env = environment(top);
        env.variableType = [&](const std::string& name) -> const SqlType* {
            if (auto it = top.vars.find(name); it != top.vars.end()) return &it->second.type;
            auto it = walk.variables.find(name);
            return it == walk.variables.end() ? nullptr : &it->second;
        };
        auto compile = [&](const Stmt& s, auto&& translate) {
            if (!walk.resolvable(s, catalog_)) return;
            try {
                translate::Translator tr(env);
                translate(tr);
            } catch (const translate::TranslateError& e) {
                if (isNameError(e.message.number)) throw RuntimeError{e.message, true};
            } catch (const RuntimeError& e) {
                if (isNameError(e.message.number)) throw RuntimeError{e.message, true};
            } catch (const std::exception&) {
                // anything else is the statement's own business when it runs
            }
        };
        // in the order of the text: the first such error is the one reported
        std::vector<const Stmt*> all(walk.queries);
        all.insert(all.end(), walk.conditions.begin(), walk.conditions.end());
        std::stable_sort(all.begin(), all.end(), [](const Stmt* a, const Stmt* b) { return a->textBegin < b->textBegin; });
        for (const Stmt* s : all) {
            switch (s->kind) {
            case StmtKind::Select: compile(*s, [&](translate::Translator& tr) { tr.select(*s->select); }); break;
            case StmtKind::Insert: compile(*s, [&](translate::Translator& tr) { tr.insert(*s, false); }); break;
            case StmtKind::Update: compile(*s, [&](translate::Translator& tr) { tr.update(*s, false); }); break;
            case StmtKind::Delete: compile(*s, [&](translate::Translator& tr) { tr.remove(*s, false); }); break;
            default: compile(*s, [&](translate::Translator& tr) { tr.scalar(*s->expr, true); }); break;
            }
        }
    }
    tree.namesCheckedAt = catalog_.version();
}

}  // namespace quillmere::engine::exec
