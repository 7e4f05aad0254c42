// Running batches: the plan cache, statement dispatch, variables and control flow.
#include "engine/Convert.h"
#include "engine/Errors.h"
#include "engine/exec/EngineErrors.h"
#include "engine/exec/Compile.h"
#include "engine/exec/Engine.h"
#include "engine/exec/Module.h"
#include "engine/parse/Parser.h"
#include "engine/types/DateTime.h"
#include "engine/types/ApplyRows.h"
#include "engine/types/SqliteFunctions.h"
#include "engine/types/Decimal.h"
#include "engine/types/SqliteValue.h"

#include <optional>
#include <sqlite3.h>

namespace quillmere::engine::exec {

using ast::StmtKind;

namespace {

constexpr std::size_t kPlanCacheLimit = 2000;
constexpr std::uint64_t kLoopLimit = 50'000'000;

Message noDatabase() {
    return internalError(InternalReason::NoDatabase);
}

}  // namespace

BatchStatus Engine::execute(std::string_view batch, ResultSink& sink) {
    return execute(batch, std::span<const Parameter>(), sink);
}

BatchStatus Engine::execute(std::string_view batch, std::span<const Parameter> parameters, ResultSink& sink) {
    if (executing_ > 0) {
        // run from inside a sink callback: the batch gets its own state, the outer one's comes back
        BatchState& state = *this;
        BatchState outer = std::move(state);
        state = BatchState{};
        ++executing_;
        BatchStatus r = executeOutermost(batch, parameters, sink);
        --executing_;
        state = std::move(outer);
        return r;
    }
    setRunning(true);
    ++executing_;
    BatchStatus r = executeOutermost(batch, parameters, sink);
    --executing_;
    setRunning(false);
    return r;
}

void Engine::runBatch(const ast::Batch& tree, const parse::Literals& literals, std::span<const Parameter> parameters,
                      ResultSink&, ReusedFrame* reused) {
    std::optional<Frame> fresh;
    if (!reused) fresh.emplace();
    Frame& top = reused ? reused->frame : *fresh;
    top.literals = &literals;
    top.returnValue = 0;
    types::setDateOrder(dateFormat_);  // this session's SET DATEFORMAT (sessions may share the thread)
    bool same = reused && reused->names.size() == parameters.size() && top.vars.size() == parameters.size();
    for (std::size_t i = 0; same && i < parameters.size(); ++i) same = reused->names[i] == parameters[i].name;
    if (same) {
        // the variables of the last run, in parameter order: only the values change
        for (std::size_t i = 0; i < parameters.size(); ++i) {
            reused->slots[i]->type = parameters[i].type;
            reused->slots[i]->value = types::heldAs(parameters[i].value, parameters[i].type);
        }
    } else {
        top.vars.clear();
        for (const auto& p : parameters) {
            std::string name = lex::lower(p.name);
            if (name.empty() || name[0] != '@') name = "@" + name;
            top.vars[name] = Variable{p.type, types::heldAs(p.value, p.type)};
        }
        if (reused) {
            reused->names.clear();
            reused->slots.clear();
            for (const auto& p : parameters) {
                std::string name = lex::lower(p.name);
                if (name.empty() || name[0] != '@') name = "@" + name;
                reused->names.push_back(p.name);
                reused->slots.push_back(&top.vars[name]);
            }
            if (top.vars.size() != parameters.size()) reused->names.clear();  // a name given twice
        }
    }
    // variables the batch declares do not outlive the run
    struct Trim {
        Frame& f;
        ReusedFrame* r;
        std::size_t n;
        ~Trim() {
            if (r && f.vars.size() != n) {
                f.vars.clear();
                r->names.clear();
                r->slots.clear();
            }
            if (r) f.tableVariables.clear();
        }
    } trim{top, reused, parameters.size()};
    {
        // the batch compiles as a whole: an undeclared or twice declared variable runs nothing
        std::string names;
        for (const auto& [name, v] : top.vars) names += name + "\n";
        if (tree.checkedWith != names) {
            std::set<std::string> declared;
            for (const auto& [name, v] : top.vars) declared.insert(name);
            try {
                checkBatch(tree, std::move(declared));
            } catch (const CompileError& e) {
                throw RuntimeError{e.message, true};
            }
            tree.checkedWith = names;
        }
        checkColumnNames(tree, top);
    }
    try {
        runStatements(tree.statements, top);
    } catch (...) {
        dropTableVariables(top);
        dropIdleTables();
        throw;
    }
    dropTableVariables(top);
    dropIdleTables();
    // cursors refer to the batch's tree: they end with it
    cursors_.clear();
    caught_.clear();
    tryDepth_ = 0;
}

namespace {

// A batch parsed once; its statements keep their prepared SQLite plans between runs.
class Prepared final : public PreparedBatch {
public:
    Prepared(Engine& engine, std::string_view text) : engine_(engine), text_(text) {
        lex::LexResult lexed;
        lex::tokenize(text_, lexed);
        parse::decodeLiterals(text_, lexed, literals_);
        Message error;
        if (!parse::parseBatch(text_, lexed, tree_, error)) parsed_ = false;
    }
    BatchStatus execute(std::span<const Parameter> parameters, ResultSink& sink) override {
        // A syntax error, or a batch started from inside another one's sink, takes the ordinary way.
        if (!parsed_) return engine_.execute(text_, parameters, sink);
        return engine_.runPrepared(tree_, literals_, parameters, sink, &frame_);
    }

private:
    ReusedFrame frame_;
    Engine& engine_;
    std::string text_;
    parse::Literals literals_;
    ast::Batch tree_;
    bool parsed_ = true;
};

}  // namespace

std::unique_ptr<PreparedBatch> Engine::prepare(std::string_view batch) {
    return std::make_unique<Prepared>(*this, batch);
}

BatchStatus Engine::runPrepared(const ast::Batch& tree, const parse::Literals& literals,
                                std::span<const Parameter> parameters, ResultSink& sink, ReusedFrame* frame) {
    if (executing_ > 0) {
        // from inside a sink callback: not worth the saved state; run it as a nested batch
        ResultSink* savedSink = sink_;
        BatchStatus savedStatus = status_;
        auto savedCursors = std::move(cursors_);
        auto savedCaught = std::move(caught_);
        int savedTry = tryDepth_;
        std::uint64_t savedLoops = loops_;
        ++executing_;
        BatchStatus r = runPreparedOutermost(tree, literals, parameters, sink, frame);
        --executing_;
        sink_ = savedSink;
        status_ = savedStatus;
        cursors_ = std::move(savedCursors);
        caught_ = std::move(savedCaught);
        tryDepth_ = savedTry;
        loops_ = savedLoops;
        return r;
    }
    setRunning(true);
    ++executing_;
    BatchStatus r = runPreparedOutermost(tree, literals, parameters, sink, frame);
    --executing_;
    setRunning(false);
    return r;
}

// Runs the outermost batch: an error escaping it ends the batch and is reported once.
template <class Body>
BatchStatus Engine::guardBatch(ResultSink& sink, Body&& body) {
    sink_ = &sink;
    status_ = BatchStatus{};
    loops_ = 0;
    try {
        // definitions changed by other connections take effect from the next batch
        if (executing_ == 1) {
            catalog_.releaseRetired();
            reloadCatalogIfChanged();
        }
        body();
    } catch (const Cancelled&) {
        endBatchCancelled(sink);
    } catch (const RuntimeError& e) {
        if (e.reported) {
            resetAfterBatchError();
        } else {
            Message m = e.message;
            m.server = options_.serverName;
            endBatchWithError(m, sink);
        }
    } catch (const std::bad_alloc&) {
        // a result too large for memory: the server's answer, and the session goes on
        endBatchWithError(qmError(701), sink);
    } catch (const TransactionEndedInTrigger&) {
        tranEndedInTrigger_ = false;
        endBatchWithError(qmError(3609), sink);
    } catch (const std::exception& e) {
        endBatchWithError(internalError(e.what()), sink);
    }
    sink_ = nullptr;
    return status_;
}

BatchStatus Engine::runPreparedOutermost(const ast::Batch& tree, const parse::Literals& literals,
                                         std::span<const Parameter> parameters, ResultSink& sink, ReusedFrame* frame) {
    return guardBatch(sink, [&] { runBatch(tree, literals, parameters, sink, frame); });
}

BatchStatus Engine::executeOutermost(std::string_view batch, std::span<const Parameter> parameters, ResultSink& sink) {
    return guardBatch(sink, [&] {
        lex::tokenize(batch, lexed_);
        std::shared_ptr<ast::Batch> tree;
        // the batch's literals (reused storage: the session runs one batch at a time)
        parse::Literals& literals = literals_;
        parse::decodeLiterals(batch, lexed_, literals);
        auto it = planCache_.find(lexed_.shape);
        if (it != planCache_.end()) {
            const CachedBatch& cb = it->second;
            bool same = true;
            for (std::size_t i = 0; i < cb.batch->structuralSlots.size(); ++i) {
                int slot = cb.batch->structuralSlots[i];
                if (slot >= static_cast<int>(literals.values.size()) || !(literals.values[slot] == cb.structural[i])) {
                    same = false;
                    break;
                }
            }
            if (same) tree = cb.batch;
        }
        if (!tree) {
            tree = std::make_shared<ast::Batch>();
            Message error;
            if (!parse::parseBatch(batch, lexed_, *tree, error)) {
                error.server = options_.serverName;
                status_.ok = false;
                status_.firstErrorNumber = error.number;
                lastError_ = error.number;
                sink.message(error);
                return;
            }
            if (tree->cacheable && batch.size() < 100000) {
                if (planCache_.size() >= kPlanCacheLimit) planCache_.clear();
                CachedBatch cb;
                cb.batch = tree;
                for (int slot : tree->structuralSlots) cb.structural.push_back(literals.values[slot]);
                planCache_[lexed_.shape] = std::move(cb);
            }
        }
        runBatch(*tree, literals, parameters, sink);
    });
}

void Engine::report(Message m, const ast::Stmt& s, const Frame& f) {
    if (m.line < s.line) m.line = s.line;
    if (m.procedure.empty()) m.procedure = f.procedure;
    m.server = options_.serverName;
    if (m.isError()) {
        if (status_.ok) status_.firstErrorNumber = m.number;
        status_.ok = false;
        lastError_ = m.number;
        ++errorReports_;
    }
    if (sink_) sink_->message(m);
}

void Engine::emitRowCount(std::int64_t n, const Frame& f) {
    if (sink_) sink_->rowsAffected(n, !nocount_, f.nestLevel);
}

void Engine::setRunning(bool running) {
    std::lock_guard lock(interruptMutex_);
    running_ = running;
    interrupted_.store(false, std::memory_order_relaxed);
    cancelRaised_ = false;
}

void Engine::interrupt() noexcept {
    std::lock_guard lock(interruptMutex_);
    if (!running_) return;
    interrupted_.store(true, std::memory_order_relaxed);
    if (db_) sqlite3_interrupt(db_);
}

// SQLite's progress handler: a statement started just after sqlite3_interrupt()
// (which only reaches statements already running) stops here.
int Engine::progressCheck(void* engine) {
    auto* e = static_cast<Engine*>(engine);
    return e->interrupted_.load(std::memory_order_relaxed) && !e->cancelRaised_ ? 1 : 0;
}

// The client cancelled the batch: the interrupted statement has been undone on the
// way out. A transaction the batch opened stays open, as after an attention on the
// server, unless XACT_ABORT is ON or SQLite undid it together with the statement.
void Engine::endBatchCancelled(ResultSink& sink) {
    if (trancount_ > 0 && db_) {
        if (xactAbort_ && !sqlite3_get_autocommit(db_)) execOk("ROLLBACK");
        if (sqlite3_get_autocommit(db_)) trancount_ = 0;
    }
    Message m = makeError(3617);
    m.server = options_.serverName;
    lastError_ = m.number;
    endBatchWithError(m, sink);
    // a batch run from inside a sink hands the request on to the batch around it
    if (executing_ > 1) cancelRaised_ = false;
}

void Engine::resetAfterBatchError() {
    cursors_.clear();
    caught_.clear();
    tryDepth_ = 0;
}

// An error that ends the whole batch: reported once, and the batch's status tells it.
void Engine::endBatchWithError(const Message& m, ResultSink& sink) {
    resetAfterBatchError();
    status_.ok = false;
    if (!status_.firstErrorNumber) status_.firstErrorNumber = m.number;
    sink.message(m);
}

Flow Engine::runStatements(const std::vector<ast::StmtPtr>& list, Frame& f) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        Flow fl = runStatement(*list[i], f);
        if (fl == Flow::Goto) {
            // a label of this list: on from there; else the enclosing list looks
            std::size_t at = 0;
            while (at < list.size() && !(list[at]->kind == ast::StmtKind::Label && list[at]->name == gotoLabel_)) ++at;
            if (at == list.size()) return fl;
            if (++loops_ > kLoopLimit)
                throw RuntimeError{internalError(InternalReason::GotoLimit, {std::to_string(kLoopLimit)}), true};
            i = at;
            continue;
        }
        if (fl != Flow::Next) return fl;
    }
    return Flow::Next;
}

Flow Engine::runStatement(const ast::Stmt& s, Frame& f) {
    checkInterrupt();
    bool aborts = false;
    bool endsBatch = false;  // the error ends the batch, not only its scope (see exec/Module.h)
    try {
        // @@ERROR keeps the previous statement's error while this one runs (IF @@ERROR <> 0);
        // it is cleared when a simple statement ends without an error of its own.
        std::uint64_t reportsBefore = errorReports_;
        Flow fl = dispatch(s, f);
        bool compound = s.kind == ast::StmtKind::If || s.kind == ast::StmtKind::While ||
                        s.kind == ast::StmtKind::Block || s.kind == ast::StmtKind::TryCatch;
        if (!compound && errorReports_ == reportsBefore) lastError_ = 0;
        return fl;
    } catch (const RuntimeError& e) {
        if (!e.caught) rowcount_ = 0;
        if (e.caught) return Flow::Caught;
        if (tryDepth_ > 0 && !e.reported && e.message.isError()) {
            Message m = e.message;
            if (m.line < s.line) m.line = s.line;
            if (m.procedure.empty()) m.procedure = f.procedure;
            caught_.push_back(m);
            lastError_ = m.number;
            return Flow::Caught;
        }
        if (!e.reported) {
            for (const Message& b : e.before) report(b, s, f);
            report(e.message, s, f);
            if (e.terminated) report(statementTerminated(), s, f);
        }
        aborts = e.abortBatch || e.reported || errorScope(e.message.number) == ErrorScope::Batch;
        endsBatch = aborts;
    } catch (const translate::TranslateError& e) {
        rowcount_ = 0;
        if (tryDepth_ > 0) {
            Message m = e.message;
            if (m.procedure.empty()) m.procedure = f.procedure;
            caught_.push_back(m);
            lastError_ = m.number;
            return Flow::Caught;
        }
        report(e.message, s, f);
        int n = e.message.number;
        // an unknown object or column ends the scope (a module, or the batch at its level)
        endsBatch = errorScope(n) == ErrorScope::Batch;
        aborts = endsBatch || n == 208 || n == 207 || n == 4104 || n == 209;
    }
    // Inside a trigger every error ends the batch, as on the server.
    if (f.triggerObject) aborts = true;
    if (!triggerStack_.empty()) endsBatch = true;
    if (xactAbort_ && lastError_ != 0) {
        // SET XACT_ABORT ON: the whole transaction is undone and the batch ends
        if (trancount_ > 0 && savepointDepth_ == 0) {
            trancount_ = 0;
            endTransaction(false);
        }
        aborts = endsBatch = true;
    }
    if (aborts) abortEndsBatch_ = endsBatch;
    return aborts ? Flow::Abort : Flow::Next;
}

translate::Environment Engine::environment(Frame& f) {
    translate::Environment env;
    env.catalog = &catalog_;
    env.literals = f.literals;
    env.trigger = f.trigger;
    env.database = database_;
    env.variableType = [&f](const std::string& name) -> const SqlType* {
        auto it = f.vars.find(name);
        return it == f.vars.end() ? nullptr : &it->second.type;
    };
    env.resolveView = [this](catalog::Object& v) { resolveView(v); };
    env.identityInsert = &identityInsert_;
    return env;
}

static int variantOf(int part, const Frame& f) { return part * 64 + (f.trigger ? f.nestLevel : 0); }

Compiled* Engine::cachedPlan(const ast::Stmt& s, int part, const Frame& f) {
    int variant = variantOf(part, f);
    for (auto& [v, p] : s.plans) {
        if (v != variant) continue;
        auto* c = static_cast<Compiled*>(p.get());
        if (!c->busy && c->catalogVersion == catalog_.version()) return c;
    }
    return nullptr;
}

Compiled& Engine::compile(const ast::Stmt& s, int part, Frame& f, const std::function<void(Compiled&)>& build) {
    int variant = variantOf(part, f);
    for (auto& [v, p] : s.plans) {
        if (v != variant) continue;
        auto* c = static_cast<Compiled*>(p.get());
        if (c->busy) continue;  // the statement runs inside itself (recursion): use another copy
        if (c->catalogVersion == catalog_.version()) return *c;
        auto fresh = std::make_shared<Compiled>();
        fresh->catalogVersion = catalog_.version();
        build(*fresh);
        prepare(*fresh);
        p = fresh;
        return *fresh;
    }
    auto fresh = std::make_shared<Compiled>();
    fresh->catalogVersion = catalog_.version();
    try {
        build(*fresh);
    } catch (const translate::TranslateError& e) {
        // Another program may have created the object since the catalog was read.
        int n = e.message.number;
        if ((n == 208 || n == 2812 || n == 195) && reloadCatalogIfChanged()) {
            fresh = std::make_shared<Compiled>();
            fresh->catalogVersion = catalog_.version();
            build(*fresh);
        } else {
            throw;
        }
    }
    prepare(*fresh);
    s.plans.emplace_back(variant, fresh);
    return *fresh;
}

void Engine::prepare(Compiled& c) {
    translate::Query& main = c.isDml ? c.dml.main : c.query;
    translate::numberParamsInOrder(main);
    if (c.isDml) translate::numberParamsInOrder(c.dml.captureOld);
    const std::string& sql = main.sql;
    if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &c.stmt,
                           nullptr) != SQLITE_OK) {
        std::string err = sqlite3_errmsg(db_);
        const int code = sqlite3_errcode(db_);
        sqlite3_finalize(c.stmt);
        c.stmt = nullptr;
        if (code == SQLITE_INTERRUPT) sqliteFailure(code, "", nullptr);
        if (auto m = decodeSqliteError(err)) throw RuntimeError{*m};
        if (err.find("no such table") != std::string::npos) {
            reloadCatalogIfChanged();
            throw RuntimeError{qmError(208, {err.substr(err.find(':') + 2)}), true};
        }
        // SQLite's limits (191, 8623, 701) and an aggregate where none may stand (147) end the
        // batch; anything else is the engine's own fault
        throw RuntimeError{sqliteError(err, sql), true};
    }
    if (c.isDml && !c.dml.variables.sql.empty()) {
        translate::numberParamsInOrder(c.dml.variables);
        const std::string& vars = c.dml.variables.sql;
        if (sqlite3_prepare_v3(db_, vars.c_str(), static_cast<int>(vars.size()), SQLITE_PREPARE_PERSISTENT,
                               &c.variables, nullptr) != SQLITE_OK) {
            std::string err = sqlite3_errmsg(db_);
            throw RuntimeError{sqliteError(err, vars)};
        }
    }
    if (c.isDml && !c.dml.captureOld.sql.empty()) {
        const std::string& cap = c.dml.captureOld.sql;
        if (sqlite3_prepare_v3(db_, cap.c_str(), static_cast<int>(cap.size()), SQLITE_PREPARE_PERSISTENT, &c.capture,
                               nullptr) != SQLITE_OK) {
            std::string err = sqlite3_errmsg(db_);
            throw RuntimeError{sqliteError(err, cap)};
        }
    }
}

Value Engine::paramValue(const translate::ParamRef& p, Frame& f, SqlType* type) {
    switch (p.kind) {
    case translate::ParamKind::Literal:
        if (type) *type = f.literals->types[p.slot];
        return f.literals->values[p.slot];
    case translate::ParamKind::Variable: {
        auto it = f.vars.find(p.name);
        if (it == f.vars.end()) {
            Message m = qmError(137, {p.name});
            m.line = p.line;
            throw RuntimeError{m};
        }
        if (type) *type = it->second.type;
        return it->second.value;
    }
    case translate::ParamKind::GlobalVar: {
        if (type) *type = SqlType{TypeId::Int};
        const std::string& n = p.name;
        if (n == "@@rowcount") return Value::fromInteger(rowcount_);
        if (n == "@@error") return Value::fromInteger(lastError_);
        // a trigger runs inside its statement's transaction: at least 1 there
        if (n == "@@trancount") return Value::fromInteger(triggerStack_.empty() ? trancount_ : std::max(trancount_, 1));
        if (n == "@@nestlevel") return Value::fromInteger(f.nestLevel);
        if (n == "@@spid") return Value::fromInteger(51);
        if (n == "@@datefirst") return Value::fromInteger(7);
        if (n == "@@fetch_status") return Value::fromInteger(fetchStatus_);
        if (n == "cursor_rowid") {
            if (type) *type = SqlType{TypeId::BigInt};
            return Value::fromInteger(cursorRowid_);
        }
        if (n == "xact_state") return Value::fromInteger(trancount_ > 0 ? 1 : 0);
        if (n == "trigger_nestlevel") return Value::fromInteger(static_cast<std::int64_t>(triggerStack_.size()));
        if (n.rfind("update(", 0) == 0 || n == "columns_updated") return updatedColumns(n, f, type);
        if (n.rfind("error_", 0) == 0) {
            if (caught_.empty()) return Value::null();
            const Message& m = caught_.back();
            if (n == "error_number") return Value::fromInteger(m.number);
            if (n == "error_severity") return Value::fromInteger(m.severity);
            if (n == "error_state") return Value::fromInteger(m.state);
            if (n == "error_line") return Value::fromInteger(m.line);
            if (type) *type = SqlType{TypeId::NVarChar, 4000};
            if (n == "error_procedure") return m.procedure.empty() ? Value::null() : Value::fromText(m.procedure);
            return Value::fromText(m.text);
        }
        if (n == "@@identity") {
            if (type) *type = SqlType{TypeId::Numeric, 0, 38, 0};
            return functions_.hasIdentity ? Value::fromInteger(functions_.lastIdentity) : Value::null();
        }
        if (type) *type = SqlType{TypeId::NVarChar, 128};
        if (n == "@@version") return Value::fromText("Microsoft SQL Server (Quillmere embedded T-SQL engine on SQLite)");
        if (n == "@@servername" || n == "@@servicename") return Value::fromText(options_.serverName);
        if (n == "@@language") return Value::fromText("简体中文");
        return Value::null();
    }
    }
    return Value::null();
}

// UPDATE(column) (named "update(<column index>)") and COLUMNS_UPDATED() inside a trigger:
// the columns its firing statement set, one bit each from the first column's low bit up.
Value Engine::updatedColumns(const std::string& name, const Frame& f, SqlType* type) {
    std::vector<bool> set;
    if (f.trigger && f.trigger->table) set = columnsSet(*f.trigger);
    if (name == "columns_updated") {
        if (type) *type = SqlType{TypeId::VarBinary, 8000};
        std::string mask((set.size() + 7) / 8, '\0');
        for (std::size_t i = 0; i < set.size(); ++i)
            if (set[i]) mask[i / 8] = static_cast<char>(mask[i / 8] | (1 << (i % 8)));
        return Value::fromBlob(std::move(mask));
    }
    if (type) *type = SqlType{TypeId::Bit};
    std::size_t i = std::stoul(name.substr(7));
    return Value::fromInteger(i < set.size() && set[i] ? 1 : 0);
}

void Engine::bind(sqlite3_stmt* st, const translate::Query& q, Frame& f, bool borrow) {
    if (q.order.empty()) {
        bind(st, q.params, f, borrow);
        return;
    }
    int count = sqlite3_bind_parameter_count(st);
    for (std::size_t k = 0; k < q.order.size() && static_cast<int>(k) < count; ++k)
        bindParam(st, static_cast<int>(k) + 1, q.params[q.order[k]], f, borrow);
}

void Engine::bind(sqlite3_stmt* st, const std::vector<translate::ParamRef>& params, Frame& f, bool borrow) {
    int count = sqlite3_bind_parameter_count(st);
    for (std::size_t i = 0; i < params.size(); ++i) {
        int index = static_cast<int>(i) + 1;
        if (index > count) break;
        bindParam(st, index, params[i], f, borrow);
    }
}

// A parameter's value in the type its place in the statement wants; a failed
// conversion ends the statement (8152 with "语句已终止。").
static Value convertedParam(const Value& v, const SqlType& from, const translate::ParamRef& p) {
    auto r = convertValue(v, from, p.to, p.context);
    if (auto* m = std::get_if<Message>(&r)) {
        Message msg = *m;
        msg.line = p.line;
        RuntimeError e{msg};
        e.terminated = msg.number == 8152;
        throw e;
    }
    return std::move(std::get<Value>(r));
}

// Converted literals kept per batch or module text; a long batch converts the rest anew.
constexpr std::size_t kConvertedLiteralsKept = 32;

void Engine::bindParam(sqlite3_stmt* st, int index, const translate::ParamRef& p, Frame& f, bool borrow) {
    if (!p.convert && p.kind == translate::ParamKind::Literal) {
        types::bindValue(st, index, f.literals->values[p.slot], false);
        return;
    }
    if (p.kind == translate::ParamKind::Variable) {
        // a variable's value is bound where it is, without a copy
        auto it = f.vars.find(p.name);
        if (it != f.vars.end()) {
            const Variable& var = it->second;
            if (!p.convert) {
                types::bindValue(st, index, var.value, !borrow);
                return;
            }
            types::bindValue(st, index, convertedParam(var.value, var.type, p), true);
            return;
        }
    }
    if (p.kind == translate::ParamKind::Literal) {
        // the same literal in the same place converts the same way every time
        const parse::Literals& lit = *f.literals;
        if (const Value* done = lit.findConverted(p.slot, p.to, p.context, dateFormat_)) {
            types::bindValue(st, index, *done, false);
            return;
        }
        Value v = convertedParam(lit.values[p.slot], lit.types[p.slot], p);
        // kept values are bound in place: the list never grows past its first reservation
        if (lit.converted.capacity() == 0) lit.converted.reserve(kConvertedLiteralsKept);
        if (lit.converted.size() < kConvertedLiteralsKept) {
            lit.converted.push_back({p.slot, p.to, p.context, dateFormat_, std::move(v)});
            types::bindValue(st, index, lit.converted.back().value, false);
        } else {
            types::bindValue(st, index, v, true);
        }
        return;
    }
    SqlType from;
    Value v = paramValue(p, f, &from);
    if (p.convert) types::bindValue(st, index, convertedParam(v, from, p), true);
    else types::bindValue(st, index, v, true);
}

void Engine::assign(Frame& f, const std::string& name, const Value& v, const SqlType& from, int line) {
    auto it = f.vars.find(name);
    if (it == f.vars.end()) {
        Message m = qmError(137, {name});
        m.line = line;
        throw RuntimeError{m};
    }
    auto r = convertValue(v, from, it->second.type, ConversionContext::Variable);
    if (auto* m = std::get_if<Message>(&r)) {
        Message msg = *m;
        msg.line = line;
        throw RuntimeError{msg};
    }
    it->second.value = std::move(std::get<Value>(r));
}

Value Engine::evaluate(const ast::Stmt& s, int part, const ast::Expr& e, Frame& f, const SqlType* target,
                       SqlType* type) {
    // Plain values need no SQL.
    Value v;
    SqlType t;
    bool direct = true;
    if (e.kind == ast::ExprKind::Literal && e.slot >= 0) {
        v = f.literals->values[e.slot];
        t = f.literals->types[e.slot];
    } else if (e.kind == ast::ExprKind::Null) {
        v = Value::null();
    } else if (e.kind == ast::ExprKind::Variable) {
        translate::ParamRef p;
        p.kind = translate::ParamKind::Variable;
        p.name = e.op;
        p.line = e.line;
        v = paramValue(p, f, &t);
    } else {
        direct = false;
    }
    if (direct) {
        if (target) {
            auto r = convertValue(v, t, *target, ConversionContext::Variable);
            if (auto* m = std::get_if<Message>(&r)) {
                Message msg = *m;
                msg.line = e.line;
                throw RuntimeError{msg};
            }
            v = std::get<Value>(r);
            t = *target;
        }
        if (type) *type = t;
        return v;
    }
    Compiled& c = plan(s, part, f, [&](Compiled& c) {
        translate::Translator tr(environment(f));
        c.query = tr.scalar(e, false, target);
    });
    BusyGuard busy(c);
    bind(c.stmt, c.query, f);
    int rc = sqlite3_step(c.stmt);
    if (rc == SQLITE_ROW) v = types::columnValue(c.stmt, 0);
    if (rc == SQLITE_ROW) rc = sqlite3_step(c.stmt);
    sqlite3_reset(c.stmt);
    if (rc != SQLITE_DONE) sqliteFailure(rc, "", nullptr);
    if (type) *type = target ? *target : c.query.columns[0].type;
    return v;
}

namespace {

// A variable or a literal that holds a number (an integer or a float, of a number
// type), or NULL; nullptr for anything else.
const Value* plainNumber(const ast::Expr& e, const Frame& f) {
    const Value* v = nullptr;
    const SqlType* t = nullptr;
    if (e.kind == ast::ExprKind::Variable) {
        auto it = f.vars.find(e.op);
        if (it == f.vars.end()) return nullptr;
        v = &it->second.value;
        t = &it->second.type;
    } else if (e.kind == ast::ExprKind::Literal && f.literals && e.slot >= 0 &&
               e.slot < static_cast<int>(f.literals->values.size())) {
        v = &f.literals->values[e.slot];
        t = &f.literals->types[e.slot];
    } else {
        return nullptr;
    }
    // a decimal held scaled compares through SQL, which brings both sides to one scale
    if (!t->isNumber() || types::heldScaled(*t)) return nullptr;
    if (v->kind != ValueKind::Integer && v->kind != ValueKind::Real && v->kind != ValueKind::Null) return nullptr;
    return v;
}

// Two numbers compared as SQLite compares them (an integer with a float exactly).
int compareNumbers(const Value& a, const Value& b) {
    if (a.kind == ValueKind::Integer && b.kind == ValueKind::Integer)
        return a.integer < b.integer ? -1 : a.integer > b.integer ? 1 : 0;
    long double x = a.kind == ValueKind::Integer ? static_cast<long double>(a.integer) : a.real;
    long double y = b.kind == ValueKind::Integer ? static_cast<long double>(b.integer) : b.real;
    return x < y ? -1 : x > y ? 1 : 0;
}

}  // namespace

// A comparison of two numbers held by variables or literals is what the translated
// "(?1 < ?2)" would compute: no SQL needed. Empty when the condition is anything else.
std::optional<bool> Engine::plainComparison(const ast::Expr& e, const Frame& f) {
    if (e.kind != ast::ExprKind::Compare || e.args.size() != 2 || !e.args[0] || !e.args[1]) return std::nullopt;
    const Value* a = plainNumber(*e.args[0], f);
    const Value* b = a ? plainNumber(*e.args[1], f) : nullptr;
    if (!b) return std::nullopt;
    if (a->kind == ValueKind::Null || b->kind == ValueKind::Null) return false;  // unknown
    int c = compareNumbers(*a, *b);
    const std::string& op = e.op;
    if (op == "=") return c == 0;
    if (op == "<>" || op == "!=") return c != 0;
    if (op == "<") return c < 0;
    if (op == ">") return c > 0;
    if (op == "<=") return c <= 0;
    if (op == ">=") return c >= 0;
    return std::nullopt;
}

bool Engine::evaluateCondition(const ast::Stmt& s, int part, const ast::Expr& e, Frame& f) {
    if (auto direct = plainComparison(e, f)) return *direct;
    Compiled& c = plan(s, part, f, [&](Compiled& c) {
        translate::Translator tr(environment(f));
        c.query = tr.scalar(e, true);
    });
    BusyGuard busy(c);
    bind(c.stmt, c.query, f);
    int rc = sqlite3_step(c.stmt);
    bool result = rc == SQLITE_ROW && sqlite3_column_int(c.stmt, 0) != 0;
    if (rc == SQLITE_ROW) rc = sqlite3_step(c.stmt);
    sqlite3_reset(c.stmt);
    if (rc != SQLITE_DONE) sqliteFailure(rc, "", nullptr);
    return result;
}

// Statements that run without a database (before CREATE DATABASE or USE).
static bool runsWithoutDatabase(StmtKind k) {
    switch (k) {
    case StmtKind::CreateDatabase: case StmtKind::DropDatabase: case StmtKind::Use: case StmtKind::Print:
    case StmtKind::Declare: case StmtKind::SetVar: case StmtKind::SetOption: case StmtKind::Block: case StmtKind::If:
        return true;
    default:
        return false;
    }
}

// Each kind of statement to the handler in the file that owns it.
Flow Engine::dispatch(const ast::Stmt& s, Frame& f) {
    if (!db_ && !runsWithoutDatabase(s.kind)) throw RuntimeError{noDatabase(), true};
    if (!lazyRows_.empty()) settleLazyRows(s);
    switch (s.kind) {
    case StmtKind::Select: return runSelect(s, f);
    case StmtKind::Insert: case StmtKind::Update: case StmtKind::Delete: return runDml(s, f);
    case StmtKind::Merge: return runMerge(s, f);
    case StmtKind::Truncate: return runTruncate(s, f);
    case StmtKind::Declare: return runDeclare(s, f);
    case StmtKind::SetVar: return runSetVariable(s, f);
    case StmtKind::SetOption: return runSetOption(s, f);
    case StmtKind::If: return runIf(s, f);
    case StmtKind::While: return runWhile(s, f);
    case StmtKind::Block: return runStatements(s.body, f);
    case StmtKind::Goto:
        gotoLabel_ = s.name;
        return Flow::Goto;
    case StmtKind::Label: case StmtKind::Empty: return Flow::Next;
    case StmtKind::Break: return Flow::Break;
    case StmtKind::Continue: return Flow::Continue;
    case StmtKind::Print: return runPrint(s, f);
    case StmtKind::Waitfor: waitFor(s, f); return Flow::Next;
    case StmtKind::Return: return runReturn(s, f);
    case StmtKind::BeginTran: case StmtKind::Commit: case StmtKind::Rollback: case StmtKind::SaveTran:
        return runTransaction(s, f);
    case StmtKind::CreateDatabase: case StmtKind::DropDatabase: case StmtKind::Use: return runDatabaseStatement(s, f);
    case StmtKind::Exec: case StmtKind::ExecString: return runExec(s, f);
    case StmtKind::Raiserror: return runRaiserror(s, f);
    case StmtKind::Throw: return runThrow(s, f);
    case StmtKind::TryCatch: return runTryCatch(s, f);
    case StmtKind::DeclareTable: return runDeclareTable(s, f);
    case StmtKind::AlterTable: return runAlterTable(s, f);
    case StmtKind::DeclareCursor: case StmtKind::OpenCursor: case StmtKind::FetchCursor: case StmtKind::CloseCursor:
    case StmtKind::DeallocateCursor:
        return runCursor(s, f);
    default: return runDdl(s, f);
    }
}

Flow Engine::runDeclare(const ast::Stmt& s, Frame& f) {
    // a cursor variable declared again has no cursor (also where a frame before this
    // one at the same place left one)
    for (const auto& v : s.names) cursors_.erase(cursorKey(v.front(), f));
    for (std::size_t i = 0; i < s.decls.size(); ++i) {
        const auto& d = s.decls[i];
        // declared once in the text (checked before the batch or module ran): run again
        // in a loop it keeps its value unless it has an initial one
        auto [it, fresh] = f.vars.try_emplace(d.name, Variable{d.type, Value::null()});
        if (!fresh) it->second.type = d.type;
        if (d.init) {
            SqlType t;
            Value v = evaluate(s, static_cast<int>(i) + 1, *d.init, f, &d.type, &t);
            f.vars[d.name].value = std::move(v);
        }
    }
    return Flow::Next;
}

Flow Engine::runSetVariable(const ast::Stmt& s, Frame& f) {
    const auto& set = s.sets.front();
    auto it = f.vars.find(set.variable);
    if (it == f.vars.end()) throw RuntimeError{qmError(137, {set.variable})};
    SqlType target = it->second.type;
    SqlType t;
    Value v = evaluate(s, 1, *set.value, f, &target, &t);
    f.vars[set.variable].value = std::move(v);
    return Flow::Next;
}

Flow Engine::runSetOption(const ast::Stmt& s, Frame& f) {
    if (s.name == "lock_timeout" && s.expr) {
        SqlType t;
        SqlType target{TypeId::Int};
        Value v = evaluate(s, 1, *s.expr, f, &target, &t);
        lockTimeoutMs_ = v.kind == ValueKind::Integer && v.integer >= 0 ? static_cast<int>(v.integer) : -1;
        applyLockTimeout();
    }
    if (s.name == "dateformat" && s.expr) {
        // a word (dmy) or a variable holding one
        std::string order;
        if (s.expr->kind == ast::ExprKind::Column && s.expr->parts.size() == 1) {
            order = lex::lower(s.expr->parts[0]);
        } else {
            SqlType t;
            Value v = evaluate(s, 1, *s.expr, f, nullptr, &t);
            if (v.kind == ValueKind::Text) order = lex::lower(v.bytes);
        }
        static const char* orders[] = {"mdy", "dmy", "ymd", "ydm", "myd", "dym"};
        if (std::find(std::begin(orders), std::end(orders), order) == std::end(orders))
            throw RuntimeError{qmError(2741, {order})};
        dateFormat_ = order;
        types::setDateOrder(dateFormat_);
    }
    if (s.name == "nocount") nocount_ = s.on;
    if (s.name == "xact_abort") xactAbort_ = s.on;
    if (s.name == "identity_insert") {
        catalog::Object* t = s.target.empty() ? nullptr : catalog_.find(s.target.back());
        if (!t || t->kind != catalog::ObjectKind::Table || !t->hasIdentity) {
            throw RuntimeError{qmError(8106, {s.target.empty() ? std::string() : s.target.back()})};
        }
        if (s.on) identityInsert_.insert(lex::lower(t->name));
        else identityInsert_.erase(lex::lower(t->name));
        catalog_.bump();  // plans made under the other setting are stale
    }
    return Flow::Next;
}

Flow Engine::runIf(const ast::Stmt& s, Frame& f) {
    bool c = evaluateCondition(s, 1, *s.expr, f);
    if (c) return runStatement(*s.thenStmt, f);
    if (s.elseStmt) return runStatement(*s.elseStmt, f);
    return Flow::Next;
}

Flow Engine::runWhile(const ast::Stmt& s, Frame& f) {
    while (evaluateCondition(s, 1, *s.expr, f)) {
        checkInterrupt();
        if (++loops_ > kLoopLimit) {
            throw RuntimeError{internalError(InternalReason::WhileLimit, {std::to_string(kLoopLimit)}), true};
        }
        Flow fl = runStatement(*s.thenStmt, f);
        if (fl == Flow::Break) break;
        if (fl == Flow::Continue) continue;
        if (fl != Flow::Next) return fl;
    }
    return Flow::Next;
}

Flow Engine::runPrint(const ast::Stmt& s, Frame& f) {
    SqlType t;
    Value v = evaluate(s, 1, *s.expr, f, nullptr, &t);
    Message m;
    m.number = 0;
    m.severity = 0;
    m.state = 1;
    m.line = s.line;
    // text as it is; any other type (dates too, which are held as text) as its
    // conversion to varchar shows it: a datetime in style 0, "Mar  2 2007  1:05PM"
    if (v.kind == ValueKind::Text && (t.isCharacter() || t.id == TypeId::Unknown)) {
        m.text = v.bytes;
    } else if (!v.isNull()) {
        auto r = convertValue(v, t, SqlType{TypeId::VarChar, 8000}, ConversionContext::Cast);
        if (auto* x = std::get_if<Value>(&r)) m.text = x->bytes;
    }
    report(m, s, f);
    return Flow::Next;
}

Flow Engine::runReturn(const ast::Stmt& s, Frame& f) {
    if (f.isFunction) {
        SqlType t;
        if (s.expr) f.returnScalar = evaluate(s, 1, *s.expr, f, f.returnType, &t);
        return Flow::Return;
    }
    if (s.expr) {
        SqlType t;
        SqlType intType{TypeId::Int};
        Value v = evaluate(s, 1, *s.expr, f, &intType, &t);
        f.returnValue = v.kind == ValueKind::Integer ? v.integer : 0;
    }
    return Flow::Return;
}

Flow Engine::runRaiserror(const ast::Stmt& s, Frame& f) {
    SqlType t;
    Value msg = evaluate(s, 1, *s.args.at(0).value, f, nullptr, &t);
    int severity = 16, state = 1;
    if (s.args.size() > 1) {
        Value sv = evaluate(s, 2, *s.args[1].value, f, nullptr, &t);
        if (sv.kind == ValueKind::Integer) severity = static_cast<int>(sv.integer);
    }
    if (s.args.size() > 2) {
        Value st = evaluate(s, 3, *s.args[2].value, f, nullptr, &t);
        if (st.kind == ValueKind::Integer) state = static_cast<int>(st.integer);
    }
    Message m;
    m.number = msg.kind == ValueKind::Integer ? static_cast<int>(msg.integer) : 50000;
    m.severity = std::max(0, std::min(25, severity));
    m.state = state;
    m.line = s.line;
    std::string text = msg.kind == ValueKind::Text ? msg.bytes : qmError(m.number).text;
    // substitute %s / %d with the further arguments
    std::string out;
    std::size_t argi = 3;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == 's' || text[i + 1] == 'd')) {
            if (argi < s.args.size()) {
                Value a = evaluate(s, static_cast<int>(argi) + 1, *s.args[argi].value, f, nullptr, &t);
                if (a.kind == ValueKind::Text) out += a.bytes;
                else if (a.kind == ValueKind::Integer) out += std::to_string(a.integer);
                else if (a.kind == ValueKind::Real) out += std::to_string(a.real);
                else out += "(null)";
                ++argi;
            }
            ++i;
            continue;
        }
        out.push_back(text[i]);
    }
    m.text = out;
    if (m.severity > 10) throw RuntimeError{m};
    report(m, s, f);
    return Flow::Next;
}

Flow Engine::runThrow(const ast::Stmt& s, Frame& f) {
    if (s.args.empty()) {
        if (caught_.empty()) {
            throw RuntimeError{qmError(10704)};
        }
        throw RuntimeError{caught_.back()};
    }
    SqlType t;
    Value num = evaluate(s, 1, *s.args[0].value, f, nullptr, &t);
    Value msg = evaluate(s, 2, *s.args[1].value, f, nullptr, &t);
    Value st = evaluate(s, 3, *s.args[2].value, f, nullptr, &t);
    Message m;
    m.number = num.kind == ValueKind::Integer ? static_cast<int>(num.integer) : 50000;
    m.severity = 16;
    m.state = st.kind == ValueKind::Integer ? static_cast<int>(st.integer) : 1;
    m.text = msg.kind == ValueKind::Text ? msg.bytes : std::string();
    m.line = s.line;
    throw RuntimeError{m, true};
}

Flow Engine::runTransaction(const ast::Stmt& s, Frame& f) {
    switch (s.kind) {
    case StmtKind::BeginTran:
        // a statement's own transaction (a trigger's BEGIN TRAN) becomes the user's
        if (trancount_ == 0 && sqlite3_get_autocommit(db_)) {
            try {
                beginImmediate();
            } catch (RuntimeError& e) {
                e.abortBatch = true;  // the rest of the batch counts on the transaction
                throw;
            }
        }
        ++trancount_;
        return Flow::Next;
    case StmtKind::Commit:
        if (trancount_ == 0 && !triggerStack_.empty()) {  // the statement's own transaction
            endTransaction(true);
            tranEndedInTrigger_ = true;
            return Flow::Next;
        }
        if (trancount_ == 0) throw RuntimeError{qmError(3902)};
        if (--trancount_ == 0) {
            endTransaction(true);
            if (!triggerStack_.empty()) tranEndedInTrigger_ = true;
        }
        return Flow::Next;
    case StmtKind::Rollback:
        if (!s.name.empty() && trancount_ > 0) {
            // ROLLBACK TRAN savepoint_name
            std::string err;
            if (execOk("ROLLBACK TO " + translate::quoteIdent("qm_user_" + lex::lower(s.name)), &err)) return Flow::Next;
        }
        if (trancount_ == 0 && triggerStack_.empty()) throw RuntimeError{qmError(3903)};
        // everything since the outermost BEGIN TRAN, the running statements included
        trancount_ = 0;
        endTransaction(false);
        if (!triggerStack_.empty()) tranEndedInTrigger_ = true;  // the trigger goes on; 3609 at its end
        return Flow::Next;
    case StmtKind::SaveTran:
        if (trancount_ == 0) {
            throw RuntimeError{qmError(628)};
        }
        exec("SAVEPOINT " + translate::quoteIdent("qm_user_" + lex::lower(s.name)));
        return Flow::Next;
    default:
        return Flow::Next;
    }
}

}  // namespace quillmere::engine::exec

namespace quillmere::engine::exec {

Flow Engine::runTryCatch(const ast::Stmt& s, Frame& f) {
    ++tryDepth_;
    Flow fl;
    try {
        fl = runStatements(s.body, f);
    } catch (...) {
        --tryDepth_;
        throw;
    }
    --tryDepth_;
    if (fl != Flow::Caught) return fl;
    // the failed statement's changes are already undone; the CATCH block runs
    Flow c = runStatements(s.catchBody, f);
    caught_.pop_back();
    return c;
}

std::string Engine::cursorKey(const std::string& name, const Frame& f) {
    if (name.empty() || name[0] != '@') return name;
    return name + "#" + std::to_string(reinterpret_cast<std::uintptr_t>(&f));
}

// A cursor s names that does not exist: 16916, or 16950 for a variable without one.
static RuntimeError noCursor(const std::string& name, int line) {
    Message m = qmError(!name.empty() && name[0] == '@' ? 16950 : 16916, {name});
    m.line = line;
    return RuntimeError{m};
}

void Engine::positionRow(const ast::Stmt& s, const catalog::Object& table, const Frame& f) {
    auto fail = [&](int number, std::initializer_list<std::string_view> args = {}) {
        Message m = qmError(number, args);
        m.line = s.line;
        throw RuntimeError{m};
    };
    auto it = cursors_.find(cursorKey(s.currentOf, f));
    if (it == cursors_.end()) throw noCursor(s.currentOf, s.line);
    Cursor& c = it->second;
    if (!c.open) fail(16917);
    if (c.declaration->readOnly || c.keyTables.empty()) fail(16929);
    // position: the current row + 1; 0 and past the last row stand on none
    if (c.position == 0 || c.position > c.rows.size() || c.deleted[c.position - 1]) fail(16930);
    std::size_t k = 0;
    while (k < c.keyTables.size() && !lex::iequals(c.keyTables[k], table.name)) ++k;
    if (k == c.keyTables.size()) fail(16933);
    if (s.kind == ast::StmtKind::Update && !c.declaration->updateOf.empty()) {
        for (const auto& set : s.sets) {
            if (set.column.empty()) continue;
            bool listed = false;
            for (const auto& name : c.declaration->updateOf) listed = listed || lex::iequals(name, set.column.back());
            if (!listed) fail(16932);
        }
    }
    std::int64_t rowid = c.keys[(c.position - 1) * c.keyTables.size() + k];
    bool exists = false;
    if (rowid != Cursor::kNoRow) {
        // the row may have gone since the cursor read it
        sqlite3_stmt* st = internal("SELECT 1 FROM " + translate::quoteIdent(table.name) + " WHERE rowid = ?1");
        if (st) {
            sqlite3_bind_int64(st, 1, rowid);
            exists = sqlite3_step(st) == SQLITE_ROW;
            sqlite3_reset(st);
        }
    }
    if (!exists) fail(16930);
    cursorRowid_ = rowid;
}

// OPEN: the rows are read into the cursor when it opens (a STATIC cursor), with the rowid
// of each table a positioned change may reach.
void Engine::openCursor(Frame& f, Cursor& c) {
    if (c.open) {
        throw RuntimeError{qmError(16905)};
    }
    // the rows are read when the cursor opens (a STATIC cursor)
    Compiled& q = compile(*c.declaration, 0, f, [&](Compiled& x) {
        translate::Translator tr(environment(f));
        x.query = c.declaration->readOnly ? tr.select(*c.declaration->select)
                                          : tr.cursorSelect(*c.declaration->select);
    });
    BusyGuard busy(q);
    bind(q.stmt, q.query, f);
    c.rows.clear();
    c.keys.clear();
    c.deleted.clear();
    c.columns = q.query.columns;
    c.keyTables = q.query.keyTables;
    int rc;
    int n = static_cast<int>(q.query.columns.size());
    const int k = static_cast<int>(c.keyTables.size());
    // the rows are kept in memory: past a budget the cursor is refused as the server
    // refuses a query without memory (701), before the process runs out of it
    constexpr std::uint64_t kCursorBytes = 256ull << 20;
    std::uint64_t bytes = 0;
    while ((rc = sqlite3_step(q.stmt)) == SQLITE_ROW) {
        std::vector<Value> row;
        row.reserve(static_cast<std::size_t>(n));
        bytes += sizeof(row) + static_cast<std::uint64_t>(n) * sizeof(Value);
        for (int i = 0; i < n; ++i) {
            row.push_back(types::columnValue(q.stmt, i));
            bytes += row.back().bytes.capacity();
        }
        c.rows.push_back(std::move(row));
        for (int i = n; i < n + k; ++i)
            c.keys.push_back(sqlite3_column_type(q.stmt, i) == SQLITE_NULL ? Cursor::kNoRow
                                                                          : sqlite3_column_int64(q.stmt, i));
        bytes += static_cast<std::uint64_t>(k) * sizeof(std::int64_t);
        if (bytes > kCursorBytes) {
            sqlite3_reset(q.stmt);
            c.rows.clear();
            c.keys.clear();
            c.rows.shrink_to_fit();
            throw RuntimeError{qmError(701), true};
        }
    }
    sqlite3_reset(q.stmt);
    if (rc != SQLITE_DONE) sqliteFailure(rc, "", nullptr);
    c.deleted.assign(c.rows.size(), false);
    c.position = 0;
    c.open = true;
}

// FETCH: moves the cursor and shows the row, or gives it to the INTO variables.
void Engine::fetchCursor(const ast::Stmt& s, Frame& f, Cursor& c) {
    // position: the current row + 1 (0 before the first row, size + 1 after the last)
    const auto count = static_cast<std::int64_t>(c.rows.size());
    const auto current = static_cast<std::int64_t>(c.position) - 1;
    std::int64_t target = current + 1;
    if (s.op != "next") {
        if (!c.declaration->on) {
            std::string kind = s.op;
            for (char& ch : kind) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            throw RuntimeError{qmError(16911, {kind})};
        }
        std::int64_t k = 0;
        if (s.op == "absolute" || s.op == "relative") {
            SqlType t;
            Value v = evaluate(s, 1, *s.expr, f, nullptr, &t);
            k = v.kind == ValueKind::Integer ? v.integer : v.kind == ValueKind::Real ? static_cast<std::int64_t>(v.real) : 0;
        }
        if (s.op == "prior") target = current - 1;
        else if (s.op == "first") target = 0;
        else if (s.op == "last") target = count - 1;
        else if (s.op == "absolute") target = k > 0 ? k - 1 : k < 0 ? count + k : -1;
        else target = current + k;
    }
    if (target < 0 || target >= count) {
        c.position = target < 0 ? 0 : static_cast<std::size_t>(count) + 1;
        fetchStatus_ = -1;
        return;
    }
    c.position = static_cast<std::size_t>(target) + 1;
    const auto& row = c.rows[static_cast<std::size_t>(target)];
    if (c.deleted[static_cast<std::size_t>(target)]) {
        // a row deleted through the cursor is missing
        fetchStatus_ = -2;
        return;
    }
    fetchStatus_ = 0;
    if (s.sets.empty()) {
        sink_->beginResultSet(c.columns);
        struct Row final : RowView {
            const std::vector<Value>* r;
            int size() const override { return static_cast<int>(r->size()); }
            ValueView cell(int i) const override { return (*r)[i].view(); }
        } rv;
        rv.r = &row;
        sink_->row(rv);
        sink_->endResultSet();
        emitRowCount(1, f);
        return;
    }
    if (s.sets.size() != row.size()) {
        fetchStatus_ = -1;
        throw RuntimeError{qmError(16924)};
    }
    for (std::size_t i = 0; i < row.size(); ++i) assign(f, s.sets[i].variable, row[i], c.columns[i].type, s.line);
    return;
}

Flow Engine::runCursor(const ast::Stmt& s, Frame& f) {
    auto missing = [&]() { return noCursor(s.name, s.line); };
    const std::string key = cursorKey(s.name, f);
    switch (s.kind) {
    case StmtKind::DeclareCursor: {
        // SET @v = CURSOR gives the variable a new cursor in place of the one it had
        if (cursors_.count(key) && s.name[0] != '@') {
            throw RuntimeError{qmError(16915, {s.name})};
        }
        Cursor c;
        c.declaration = &s;
        cursors_[key] = std::move(c);
        return Flow::Next;
    }
    case StmtKind::OpenCursor: {
        auto it = cursors_.find(key);
        if (it == cursors_.end()) throw missing();
        Cursor& c = it->second;
        openCursor(f, c);
        return Flow::Next;
    }
    case StmtKind::FetchCursor: {
        auto it = cursors_.find(key);
        if (it == cursors_.end()) throw missing();
        Cursor& c = it->second;
        if (!c.open) {
            throw RuntimeError{qmError(16917)};
        }
        fetchCursor(s, f, c);
        return Flow::Next;
    }
    case StmtKind::CloseCursor: {
        auto it = cursors_.find(key);
        if (it == cursors_.end()) throw missing();
        it->second.open = false;
        it->second.rows.clear();
        it->second.keys.clear();
        it->second.deleted.clear();
        return Flow::Next;
    }
    default: {
        auto it = cursors_.find(key);
        if (it == cursors_.end()) throw missing();
        cursors_.erase(it);
        return Flow::Next;
    }
    }
}

}  // namespace quillmere::engine::exec

namespace quillmere::engine::exec {

namespace {

class FunctionSink final : public ResultSink {
public:
    std::optional<Message> error;
    void beginResultSet(const std::vector<ResultColumn>&) override {}
    void row(const RowView&) override {}
    void endResultSet() override {}
    void rowsAffected(std::int64_t, bool, int) override {}
    void message(const Message& m) override {
        if (m.isError() && !error) error = m;
    }
};

void udfThunk(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    static_cast<Engine*>(sqlite3_user_data(ctx))->callFunction(ctx, argc, argv, false);
}

void tvfThunk(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    static_cast<Engine*>(sqlite3_user_data(ctx))->callFunction(ctx, argc, argv, true);
}

void cascadeLevelThunk(sqlite3_context* ctx, int, sqlite3_value**) {
    sqlite3_result_int(ctx, static_cast<Engine*>(sqlite3_user_data(ctx))->cascadeLevel());
}

void varThunk(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    static_cast<Engine*>(sqlite3_user_data(ctx))->readVariable(ctx, argc, argv);
}

void lazyRowThunk(sqlite3_context* ctx, int, sqlite3_value** argv) {
    static_cast<Engine*>(sqlite3_user_data(ctx))->lazyRowOf(ctx, argv[0]);
}

}  // namespace

void registerUdf(sqlite3* db, Engine* engine) {
    sqlite3_create_function_v2(db, "qm_udf", -1, SQLITE_UTF8, engine, udfThunk, nullptr, nullptr, nullptr);
    // a table-valued call whose arguments are constants runs once per statement
    // (SQLite computes a deterministic function of constants once), not once per row of the
    // tables it is joined with; under APPLY its arguments change with the left row
    sqlite3_create_function_v2(db, "qm_tvf", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, engine, tvfThunk, nullptr,
                               nullptr, nullptr);
    // not deterministic: read again for every row
    sqlite3_create_function_v2(db, "qm_var", 1, SQLITE_UTF8, engine, varThunk, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "qm_cascade_level", 0, SQLITE_UTF8, engine, cascadeLevelThunk, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(db, "qm_lazy_row", 1, SQLITE_UTF8, engine, lazyRowThunk, nullptr, nullptr, nullptr);
}

void Engine::readVariable(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc < 1 || !assignFrame_) {
        sqlite3_result_null(ctx);
        return;
    }
    const unsigned char* n = sqlite3_value_text(argv[0]);
    auto it = assignFrame_->vars.find(n ? reinterpret_cast<const char*>(n) : "");
    if (it == assignFrame_->vars.end()) {
        sqlite3_result_null(ctx);
        return;
    }
    types::resultValue(ctx, it->second.value);
}

// qm_udf(name, args...) and qm_tvf(name, args...): a user function's body, run by the
// engine from inside the SQLite statement that calls it. A scalar function gives its
// RETURN value; one that returns a table variable gives that table's rows, packed as
// qm_apply_pack packs them (qm_apply_rows reads them back). An error inside the body is
// the error of the calling statement.
void Engine::callFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool table) {
    if (argc < 1) return;
    const unsigned char* n = sqlite3_value_text(argv[0]);
    std::string name = n ? reinterpret_cast<const char*>(n) : "";
    catalog::Object* fn = catalog_.find(name);
    if (!fn || fn->kind != catalog::ObjectKind::Function || fn->multiStatementTable != table) {
        raiseSqliteError(ctx, qmError(208, {name}));
        return;
    }
    if (udfDepth_ >= 32) {
        raiseSqliteError(ctx, qmError(217));
        return;
    }
    FunctionSink capture;
    Value result;
    bool cancelled = false;
    Frame returned;  // holds the return table until its rows are read
    try {
        auto mod = moduleOf(*fn);
        const ast::Stmt& c = mod->create();
        Frame ff;
        ff.literals = &mod->literals;
        ff.procedure = fn->name;
        ff.nestLevel = udfDepth_ + 1;
        ff.isFunction = true;
        ff.returnType = table ? nullptr : &c.decls.front().type;
        for (std::size_t i = 0; i < c.params.size() && static_cast<int>(i) + 1 < argc; ++i)
            ff.vars[c.params[i].name] = Variable{c.params[i].type, types::valueOf(argv[i + 1])};
        if (table) declareTableVariable(c.returnVar, c.table, returned);
        ModuleRunner(*this, ModuleKind::Function, ff, nullptr, &capture).run(c.body);
        if (!table) result = ff.returnScalar;
        else if (!capture.error) result = packedRows(c.returnVar, c.table);
    } catch (const Cancelled&) {
        cancelled = true;
    } catch (const RuntimeError& e) {
        if (!capture.error) capture.error = e.message;
    } catch (const translate::TranslateError& e) {
        if (!capture.error) capture.error = e.message;
    } catch (const std::exception& e) {
        if (!capture.error) capture.error = internalError(e.what());
    }
    try {
        dropTableVariables(returned);
    } catch (...) {
    }
    if (cancelled) {
        // the statement calling the function stops with SQLITE_INTERRUPT: Cancelled again
        sqlite3_result_error_code(ctx, SQLITE_INTERRUPT);
        return;
    }
    if (capture.error) {
        raiseSqliteError(ctx, *capture.error);
        return;
    }
    types::resultValue(ctx, result);
}

// The rows of a table variable in one blob, as qm_apply_pack packs them.
Value Engine::packedRows(const std::string& name, const ast::TableDef& def) {
    const catalog::Object* t = catalog_.find(name);
    if (!t) throw RuntimeError{qmError(1087, {name})};
    std::string columns;
    for (const auto& c : def.columns) columns += (columns.empty() ? "" : ", ") + translate::quoteIdent(c.name);
    auto made = tableVariableSql_.find(t->name);
    const std::string schema = made != tableVariableSql_.end() ? tableVariableSchema(made->second) : "temp";
    std::string sql = "SELECT " + columns + " FROM " + schema + "." + translate::quoteIdent(t->name);
    sqlite3_stmt* q = nullptr;
    Value v = Value::fromBlob({});
    int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &q, nullptr);
    if (rc == SQLITE_OK) rc = types::packRows(q, v.bytes);
    if (rc != SQLITE_DONE) {
        std::string err = sqlite3_errmsg(db_);
        sqlite3_finalize(q);
        throw RuntimeError{sqliteError(err, sql)};
    }
    sqlite3_finalize(q);
    return v;
}

}  // namespace quillmere::engine::exec

namespace quillmere::engine::exec {

void Engine::dropTableVariables(Frame& f) {
    // SQLite drops no table while another statement runs (a function's body runs inside
    // the query that calls it; a failed DROP there can undo that statement): the table is
    // emptied and kept for the next declaration of its name, and goes when the batch ends
    const bool running = !f.tableVariables.empty() && statementRunning();
    for (auto name = f.tableVariables.rbegin(); name != f.tableVariables.rend(); ++name) {
        const catalog::Object* obj = catalog_.find(*name);
        const std::string sqlName = obj ? obj->name : *name;
        auto made = tableVariableSql_.find(sqlName);
        const std::string table = (made != tableVariableSql_.end() ? tableVariableSchema(made->second) : "temp") + "." +
                                  translate::quoteIdent(sqlName);
        if (running && made != tableVariableSql_.end() && execOk("DELETE FROM " + table))
            idleTables_[sqlName] = made->second;
        else
            execOk("DROP TABLE IF EXISTS " + table);
        if (made != tableVariableSql_.end()) tableVariableSql_.erase(made);
        Message m;
        catalog_.remove(db_, *name, m);
        functions_.identities.erase(sqlName);
    }
    f.tableVariables.clear();
    // the caller's table variables of the same names come back
    for (auto hidden = f.hiddenTables.rbegin(); hidden != f.hiddenTables.rend(); ++hidden)
        catalog_.put(hidden->first, std::move(hidden->second));
    f.hiddenTables.clear();
}

bool Engine::statementRunning() const {
    for (sqlite3_stmt* st = sqlite3_next_stmt(db_, nullptr); st; st = sqlite3_next_stmt(db_, st))
        if (sqlite3_stmt_busy(st)) return true;
    return false;
}

void Engine::dropIdleTables() {
    if (idleTables_.empty() || statementRunning()) return;
    for (auto it = idleTables_.begin(); it != idleTables_.end();) {
        if (execOk("DROP TABLE IF EXISTS " + tableVariableSchema(it->second) + "." + translate::quoteIdent(it->first)))
            it = idleTables_.erase(it);
        else ++it;
    }
}

}  // namespace quillmere::engine::exec
