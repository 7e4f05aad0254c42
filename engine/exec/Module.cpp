// The one way a module body runs (see Module.h for the rule).
#include "engine/exec/Module.h"

#include "engine/parse/Parser.h"
#include "engine/types/DateTime.h"

namespace quillmere::engine::exec {

TextBatch::TextBatch(const std::string& sql) {
    lex::LexResult lx;
    lex::tokenize(sql, lx);
    Message error;
    if (!parse::parseBatch(sql, lx, tree, error)) throw RuntimeError{error};
    parse::decodeLiterals(sql, lx, literals);
}

ModuleRunner::ModuleRunner(Engine& engine, ModuleKind kind, Frame& frame, const catalog::Object* trigger,
                           ResultSink* bodySink)
    : e_(engine),
      kind_(kind),
      frame_(frame),
      nocount_(engine.nocount_),
      xactAbort_(engine.xactAbort_),
      dateFormat_(engine.dateFormat_),
      lockTimeoutMs_(engine.lockTimeoutMs_),
      rowcount_(engine.rowcount_) {
    if (kind_ == ModuleKind::Trigger) e_.triggerStack_.push_back(trigger);
    if (kind_ == ModuleKind::Function) {
        sink_ = e_.sink_;
        tryDepth_ = e_.tryDepth_;
        status_ = e_.status_;
        e_.tryDepth_ = 0;  // a TRY around the calling statement takes the statement's error, not the body's
        ++e_.udfDepth_;
    }
    if (bodySink) e_.sink_ = bodySink;
}

ModuleRunner::~ModuleRunner() { restore(); }

void ModuleRunner::restore() noexcept {
    if (restored_) return;
    restored_ = true;
    try {
        e_.dropTableVariables(frame_);
    } catch (...) {
    }
    e_.nocount_ = nocount_;
    e_.xactAbort_ = xactAbort_;
    if (e_.dateFormat_ != dateFormat_) {
        e_.dateFormat_ = dateFormat_;
        types::setDateOrder(dateFormat_);
    }
    if (e_.lockTimeoutMs_ != lockTimeoutMs_) {
        e_.lockTimeoutMs_ = lockTimeoutMs_;
        e_.applyLockTimeout();
    }
    switch (kind_) {
    case ModuleKind::Trigger:
        e_.triggerStack_.pop_back();
        e_.rowcount_ = rowcount_;
        break;
    case ModuleKind::Function:
        if (e_.udfDepth_ > 0) --e_.udfDepth_;
        e_.rowcount_ = rowcount_;
        e_.sink_ = sink_;
        e_.tryDepth_ = tryDepth_;
        e_.status_ = status_;
        break;
    case ModuleKind::Procedure:
    case ModuleKind::Dynamic:
        break;
    }
}

Flow ModuleRunner::run(const std::vector<ast::StmtPtr>& body) {
    Flow fl;
    try {
        fl = e_.runStatements(body, frame_);
    } catch (...) {
        restore();
        // a COMMIT or ROLLBACK in this trigger or one it fired: 3609, or on to the outermost trigger
        if (kind_ == ModuleKind::Trigger && e_.tranEndedInTrigger_) e_.afterTriggerBody();
        throw;
    }
    restore();
    if (kind_ == ModuleKind::Trigger && e_.tranEndedInTrigger_) e_.afterTriggerBody();
    if (kind_ == ModuleKind::Function) return fl;
    if (fl == Flow::Caught) {
        RuntimeError c{Message{}};
        c.caught = true;
        throw c;
    }
    if (fl == Flow::Abort && (kind_ == ModuleKind::Trigger || e_.abortEndsBatch_)) {
        RuntimeError e{Message{}, true};
        e.reported = true;
        throw e;
    }
    return fl == Flow::Abort ? Flow::Abort : Flow::Next;
}

void Engine::runTrigger(catalog::Object& trigger, catalog::Object& table, const std::string& ins,
                        const std::string& del, Frame& f, char action, const ast::Stmt* firing) {
    auto mod = moduleOf(trigger);
    translate::TriggerTables tt;
    tt.table = &table;
    tt.inserted = ins;
    tt.insertedSource = insertedSource(table, ins);
    tt.deleted = del;
    tt.action = action;
    tt.firing = firing;
    Frame tf;
    tf.literals = &mod->literals;
    tf.procedure = trigger.name;
    tf.nestLevel = f.nestLevel + 1;
    tf.trigger = &tt;
    tf.triggerObject = &trigger;
    ModuleRunner(*this, ModuleKind::Trigger, tf, &trigger).run(mod->create().body);
}

}  // namespace quillmere::engine::exec
