// Running a module body: a stored procedure, a trigger, a scalar function or a
// dynamic SQL batch (EXEC('...'), sp_executesql).
#pragma once

#include "engine/exec/Engine.h"

namespace quillmere::engine::exec {

enum class ModuleKind { Procedure, Dynamic, Trigger, Function };

// A batch text read while another runs (dynamic SQL, internal statements): its
// tree and its literals. A syntax error is thrown as a RuntimeError.
struct TextBatch {
    explicit TextBatch(const std::string& sql);
    ast::Batch tree;
    parse::Literals literals;
};

// Runs one module body in its own frame and puts back, when the body ends in any
// way, what SQL Server puts back when a module returns to its caller:
//   - the SET options the body changed (NOCOUNT, XACT_ABORT, DATEFORMAT, LOCK_TIMEOUT);
//   - the body's table variables (dropped);
//   - triggers and functions: @@ROWCOUNT (the caller sees the count of its own
//     statement; after EXEC of a procedure or dynamic SQL the body's last count stays);
//   - triggers: the stack of running triggers (TRIGGER_NESTLEVEL, recursion);
//   - functions: the result sink, the TRY depth and the batch status (a function's
//     error is the error of the statement that called it, not of the batch).
//
// The one rule for an error inside a module body:
//   1. an error a TRY block around the call takes goes to that CATCH block;
//   2. inside a trigger, at any depth, an error that stops a statement ends the batch
//      and undoes the statement that fired the trigger;
//   3. otherwise an error that ends its scope (an object or column unknown when the
//      statement is compiled: 208, 207, 209, 4104) ends only the module: the caller
//      goes on with its next statement, @@ERROR holding the error; at batch level
//      the batch is that scope and ends;
//   4. an error that ends the batch (conversion errors, 217, XACT_ABORT ON, ...) ends
//      every module around it and the batch;
//   5. a scalar function's error is the error of the statement that called it (the
//      statement's own rule applies).
// Engine::runStatement classifies each error (Engine::abortEndsBatch_); run() applies
// the rule when the body returns.
class ModuleRunner {
public:
    // body_sink: where the body's results and messages go (functions: a capture), else the caller's
    ModuleRunner(Engine& engine, ModuleKind kind, Frame& frame, const catalog::Object* trigger = nullptr,
                 ResultSink* bodySink = nullptr);
    ~ModuleRunner();
    ModuleRunner(const ModuleRunner&) = delete;
    ModuleRunner& operator=(const ModuleRunner&) = delete;

    // Runs the body. Returns Flow::Next when it ran to its end or RETURN, Flow::Abort
    // when an error ended it and the caller goes on (a scope abort; for a function, any
    // error: it was sent to the function's sink); throws a reported or caught
    // RuntimeError when the rule hands the error on to the caller.
    Flow run(const std::vector<ast::StmtPtr>& body);

private:
    void restore() noexcept;

    Engine& e_;
    ModuleKind kind_;
    Frame& frame_;
    bool restored_ = false;
    bool nocount_;
    bool xactAbort_;
    std::string dateFormat_;
    int lockTimeoutMs_;
    std::int64_t rowcount_;
    ResultSink* sink_ = nullptr;
    int tryDepth_ = 0;
    BatchStatus status_;
};

}  // namespace quillmere::engine::exec
