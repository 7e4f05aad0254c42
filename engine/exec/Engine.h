// The embedded engine's Session: runs T-SQL batches on a SQLite database file.
// Its state is kept by lifetime (exec/State.h): SessionState for the connection,
// BatchState for the batch running, ModuleStack for the modules running inside a
// statement, and a Frame per module body (exec/Module.h runs them).
#pragma once

#include "engine/exec/Plan.h"
#include "engine/exec/State.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_context;
struct sqlite3_value;

namespace quillmere::engine::exec {

struct AlterPlan;  // a table rebuilt by ALTER TABLE (exec/Alter.cpp)

class Engine final : public Session, private SessionState, private BatchState, private ModuleStack {
    friend class ModuleRunner;
    friend class StagedUpdate;

public:
    Engine(SessionOptions options);
    ~Engine() override;

    // ---- the Session interface (exec/Open.cpp, exec/Run.cpp) ----
    bool connect(const std::string& database, Message* error);
    BatchStatus execute(std::string_view batch, ResultSink& sink) override;
    BatchStatus execute(std::string_view batch, std::span<const Parameter> parameters, ResultSink& sink) override;
    std::unique_ptr<PreparedBatch> prepare(std::string_view batch) override;
    BatchStatus runPrepared(const ast::Batch& tree, const parse::Literals& literals,
                            std::span<const Parameter> parameters, ResultSink& sink, ReusedFrame* frame);
    std::string currentDatabase() const override { return database_; }
    std::vector<std::string> primaryKey(std::string_view table) const override;
    std::optional<std::vector<ResultColumn>> columns(std::string_view object) const override;
    void interrupt() noexcept override;
    static int progressCheck(void* engine);
    int cascadeLevel() const { return cascadeLevel_; }
    // for checks and error reports from outside: SQLite's connection, @@TRANCOUNT, the catalog
    sqlite3* connection() const { return db_; }
    int trancount() const { return trancount_; }
    catalog::Catalog& catalog() { return catalog_; }
    // a statement parameter's value in the frame (literal, variable or expression)
    Value paramValue(const translate::ParamRef& p, Frame& f, SqlType* type);
    // qm_udf(name, args...) / qm_tvf(name, args...): runs a user-defined scalar function, or
    // a multi-statement table-valued one (table), for SQLite
    void callFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool table);
    Value packedRows(const std::string& name, const ast::TableDef& def);
    // qm_var('@v'): a variable of the SELECT @v = ... in progress
    void readVariable(sqlite3_context* ctx, int argc, sqlite3_value** argv);
    // qm_lazy_row(capture): the rowid a one-row INSERT's `inserted` still reads in its table, or NULL
    void lazyRowOf(sqlite3_context* ctx, sqlite3_value* capture);

    // ---- running statements (exec/Run.cpp) ----
    Flow runStatements(const std::vector<ast::StmtPtr>& list, Frame& f);
    Flow runStatement(const ast::Stmt& s, Frame& f);
    Flow dispatch(const ast::Stmt& s, Frame& f);
    // Throws Cancelled once when the client asked to stop the batch.
    void checkInterrupt() {
        if (interrupted_.load(std::memory_order_relaxed) && !cancelRaised_) {
            cancelRaised_ = true;
            throw Cancelled{};
        }
    }

private:
    // ---- batches (exec/Run.cpp) ----
    BatchStatus executeOutermost(std::string_view batch, std::span<const Parameter> parameters, ResultSink& sink);
    // Runs a parsed batch (the outermost execute in progress); a prepared batch keeps its top frame.
    void runBatch(const ast::Batch& tree, const parse::Literals& literals, std::span<const Parameter> parameters,
                  ResultSink& sink, ReusedFrame* reused = nullptr);
    BatchStatus runPreparedOutermost(const ast::Batch& tree, const parse::Literals& literals,
                                     std::span<const Parameter> parameters, ResultSink& sink, ReusedFrame* frame);
    // The outermost batch starts or ends: interrupt() acts only in between.
    void setRunning(bool running);
    void endBatchCancelled(ResultSink& sink);
    template <class Body>
    BatchStatus guardBatch(ResultSink& sink, Body&& body);
    void resetAfterBatchError();
    void endBatchWithError(const Message& m, ResultSink& sink);
    // 207/209/4104 of the batch's queries on existing tables, before any of it runs
    void checkColumnNames(const ast::Batch& tree, Frame& top);
    void report(Message m, const ast::Stmt& s, const Frame& f);
    // Warning 8153 when an aggregate of the statement just run skipped a NULL.
    void warnIfNullsEliminated(const ast::Stmt& s, const Frame& f);
    void emitRowCount(std::int64_t n, const Frame& f);

    // ---- plans and values (exec/Run.cpp) ----
    Compiled& compile(const ast::Stmt& s, int variant, Frame& f, const std::function<void(Compiled&)>& build);
    // The ready plan of a statement part, nullptr when it must be (re)built.
    Compiled* cachedPlan(const ast::Stmt& s, int part, const Frame& f);
    // compile() without building a std::function when the plan is ready (the common case)
    template <class F>
    Compiled& plan(const ast::Stmt& s, int part, Frame& f, F&& build) {
        if (Compiled* c = cachedPlan(s, part, f)) return *c;
        return compile(s, part, f, std::function<void(Compiled&)>(std::forward<F>(build)));
    }
    translate::Environment environment(Frame& f);
    void prepare(Compiled& c);
    // borrow: text of variables is bound without a copy; the caller steps the statement
    // while no variable can change, and binds again before any later step.
    void bind(sqlite3_stmt* st, const std::vector<translate::ParamRef>& params, Frame& f, bool borrow = false);
    void bind(sqlite3_stmt* st, const translate::Query& q, Frame& f, bool borrow = false);
    void bindParam(sqlite3_stmt* st, int index, const translate::ParamRef& p, Frame& f, bool borrow);
    Value updatedColumns(const std::string& name, const Frame& f, SqlType* type);
    // the columns of its table the statement that fired a trigger sets, for UPDATE(column)
    std::vector<bool> columnsSet(const translate::TriggerTables& t);
    Value evaluate(const ast::Stmt& s, int part, const ast::Expr& e, Frame& f, const SqlType* target, SqlType* type);
    bool evaluateCondition(const ast::Stmt& s, int part, const ast::Expr& e, Frame& f);
    std::optional<bool> plainComparison(const ast::Expr& e, const Frame& f);
    void assign(Frame& f, const std::string& name, const Value& v, const SqlType& from, int line);
    // statement handlers (dispatch)
    Flow runDeclare(const ast::Stmt& s, Frame& f);
    Flow runSetVariable(const ast::Stmt& s, Frame& f);
    Flow runSetOption(const ast::Stmt& s, Frame& f);
    Flow runIf(const ast::Stmt& s, Frame& f);
    Flow runWhile(const ast::Stmt& s, Frame& f);
    Flow runPrint(const ast::Stmt& s, Frame& f);
    Flow runReturn(const ast::Stmt& s, Frame& f);
    Flow runRaiserror(const ast::Stmt& s, Frame& f);
    Flow runThrow(const ast::Stmt& s, Frame& f);
    Flow runTryCatch(const ast::Stmt& s, Frame& f);
    Flow runCursor(const ast::Stmt& s, Frame& f);
    void openCursor(Frame& f, Cursor& c);
    void fetchCursor(const ast::Stmt& s, Frame& f, Cursor& c);
    // WHERE CURRENT OF: checks the cursor s names (16916, 16917, 16929, 16930) and the
    // change s makes to table through it (16933, 16932), and makes the cursor's current
    // row of table the one s changes (cursorRowid_)
    void positionRow(const ast::Stmt& s, const catalog::Object& table, const Frame& f);
    // The key of a cursor in cursors_: its name; a cursor variable's, with its frame
    static std::string cursorKey(const std::string& name, const Frame& f);
    void waitFor(const ast::Stmt& s, Frame& f);  // WAITFOR DELAY / TIME; interrupt() ends it
    Flow runTransaction(const ast::Stmt& s, Frame& f);

    // ---- queries and data changes (exec/Query.cpp) ----
    [[noreturn]] void sqliteFailure(int rc, const char* action, const catalog::Object* table,
                                    const Compiled* plan = nullptr, Frame* frame = nullptr);
    Flow runSelect(const ast::Stmt& s, Frame& f);
    std::int64_t assignRows(sqlite3_stmt* st, const translate::Query& q, Frame& f, int line);
    Flow runDml(const ast::Stmt& s, Frame& f);
    void buildDmlPlan(const ast::Stmt& s, Frame& f, Compiled& c);
    void checkViewOption(const Compiled& c, const std::string& ins);
    Flow runInsertExec(const ast::Stmt& s, Frame& f);
    Flow runMerge(const ast::Stmt& s, Frame& f);  // Merge.cpp
    std::int64_t runMergeAction(const ast::Stmt& s, Frame& f, char action, catalog::Object& table,
                                const std::string& prefix, translate::Translator::MergeOutput& out);
    // MERGE ... OUTPUT in progress: the actions that ran, for runOutput(s, 'M', ...)
    const std::vector<translate::Translator::MergeOutput>* mergeOutputs_ = nullptr;
    // INSTEAD OF: true when a trigger took the statement's place
    bool runInsteadOf(const ast::Stmt& s, Frame& f);
    Flow runNested(const std::string& sql, Frame& f);  // internal T-SQL run in the current frame
    std::int64_t stagedUpdate(Compiled& c, catalog::Object& table, Frame& f, const std::string& ins, int rc,
                              const std::vector<std::pair<std::string, std::string>>& cascaded);
    std::vector<std::pair<std::string, std::string>> prepareCascades(const Compiled& c, Frame& f);
    void fireCascades(const Compiled& c, const std::vector<std::pair<std::string, std::string>>& names, Frame& f);
    Flow insertRows(const std::vector<std::string>& target, const std::vector<std::string>& targetColumns,
                    const std::vector<ResultColumn>& rowColumns, const std::vector<std::vector<Value>>& rows, Frame& f);
    void runOutput(const ast::Stmt& s, char action, catalog::Object& table, const std::string& ins,
                   const std::string& del, Frame& f);
    void fireTriggers(catalog::Object& table, char action, Frame& f, const std::string& ins, const std::string& del,
                      const ast::Stmt* firing = nullptr);
    // The capture table of kind ('I' inserted, 'D' deleted) at level for table's rows:
    // created when missing, emptied when it holds rows of an earlier statement (unless
    // replacingRowOne: the caller puts its one row at rowid 1 in place of the one there).
    CaptureSlot& captureSlot(char kind, int level, const catalog::Object& table, bool replacingRowOne = false);
    std::string captureTable(char kind, int level, const catalog::Object& table) {
        return captureSlot(kind, level, table).name;
    }
    // INSERT INTO the capture table VALUES (one ? for each of its width columns)
    sqlite3_stmt* captureFill(CaptureSlot& slot, int width);
    // Puts the row of table with rowid ?1 at rowid 1 of the capture table (replacing the row there)
    sqlite3_stmt* captureLastRow(CaptureSlot& slot, const catalog::Object& table);
    // ---- a one-row INSERT's `inserted` (exec/OneRowCapture.cpp) ----
    // The SQL triggers read `inserted` from: the capture table, or while the row is left
    // in its table (leaveRowInTable), that row; empty where `inserted` is the capture table.
    std::string insertedSource(const catalog::Object& table, const std::string& capture);
    void leaveRowInTable(const CaptureSlot& slot, const catalog::Object& table, int level, std::int64_t rowid);
    // Before a statement that could change a row left in its table: copied to its capture.
    void settleLazyRows(const ast::Stmt& s);
    void copyLazyRow(const std::string& capture);
    void resolveView(catalog::Object& view);
    void checkInlineFunction(catalog::Object& fn);
    std::string columnSql(const std::string& table, const ast::TableDef& def, const ast::ColumnDef& c);
    std::shared_ptr<catalog::Module> moduleOf(catalog::Object& o);

    // ---- modules (exec/Module.cpp, exec/Procs.cpp) ----
    // runs one trigger's body over the capture tables ins and del; firing: the statement that
    // fired it (null for rows a foreign key action changed), for UPDATE(column)
    void runTrigger(catalog::Object& trigger, catalog::Object& table, const std::string& ins, const std::string& del,
                    Frame& f, char action = 'I', const ast::Stmt* firing = nullptr);
    // after the trigger body ran: 3609 (or unwinding to the outermost trigger) when it ended the transaction
    void afterTriggerBody();
    void dropTableVariables(Frame& f);
    void dropIdleTables();  // table variables SQLite could not drop while a statement ran
    bool statementRunning() const;  // a SQLite statement of the connection is being stepped
    Flow runExec(const ast::Stmt& s, Frame& f);
    Flow runExecuteSql(const ast::Stmt& s, Frame& f);
    void checkTrancountAfterExecute(int before);
    Flow runHelpText(const ast::Stmt& s, Frame& f, const Value& name);

    // ---- definitions (exec/Ddl.cpp, exec/Alter.cpp) ----
    Flow runDdl(const ast::Stmt& s, Frame& f);
    Flow runAlterTable(const ast::Stmt& s, Frame& f);
    void rebuildTable(const ast::Stmt& s, const AlterPlan& plan, bool nested);
    void upgradeHeldDecimals();
    void addedColumnValues(const ast::Stmt& s, catalog::Object& t, Frame& f, std::string& copyCols,
                           std::string& selectCols);
    Flow runTruncate(const ast::Stmt& s, Frame& f);
    void createTable(const ast::Stmt& s);
    void dropObject(const ast::Stmt& s);
    void createModule(const ast::Stmt& s);
    void createIndex(const ast::Stmt& s);
    void dropIndex(const ast::Stmt& s);
    Flow runDeclareTable(const ast::Stmt& s, Frame& f);
    void declareTableVariable(const std::string& name, const ast::TableDef& def, Frame& f);
    std::unique_ptr<catalog::Object> tableVariableObject(const std::string& table, const ast::TableDef& def);
    std::string makeTableVariable(std::string table, const ast::TableDef& def);
    // apart: in kVariablesSchema, not in temp
    std::string tableVariableSql(const std::string& table, const ast::TableDef& def, bool apart);
    static std::string tableVariableSchema(const std::string& createSql);
    bool tempTableExists(const std::string& name);
    // namedAs: the table's final name, when it is made under another (a rebuild)
    std::string sqliteTableSql(const std::string& name, const ast::TableDef& def, bool temp,
                               const std::string& namedAs = {});
    // "; CREATE UNIQUE INDEX ..." over the rows of table with a NULL in columns (empty when none can be NULL)
    static std::string nullKeyIndexSql(const std::string& prefix, const std::string& table, const ast::TableDef& def,
                                       const std::vector<std::string>& columns);

    // ---- the connection and its transaction (exec/Open.cpp) ----
    Flow runDatabaseStatement(const ast::Stmt& s, Frame& f);
    void exec(const std::string& sql);  // internal SQL that must not fail
    bool execOk(const std::string& sql, std::string* error = nullptr);
    sqlite3_stmt* internal(const std::string& sql);
    void closeDatabase();
    // Rereads the catalog when another connection changed a definition (or a rollback
    // took one of this session's back); true when it did.
    bool reloadCatalogIfChanged();
    void savepoint(int depth);
    void releaseSavepoint(int depth);
    void rollbackSavepoint(int depth);
    // rolls back a statement savepoint that failed and gives its depth back
    void abandonSavepoint(int depth);
    // Runs body inside a new statement savepoint: released when body returns, rolled back
    // (its depth given back) when body throws.
    template <class Body>
    void underSavepoint(Body&& body) {
        const int depth = ++savepointDepth_;
        try {
            savepoint(depth);
            body();
            releaseSavepoint(depth);
        } catch (...) {
            abandonSavepoint(depth);
            throw;
        }
        --savepointDepth_;
    }
    // ROLLBACK inside a trigger: inserted and deleted keep their rows
    void keepTriggerRowsAcrossRollback();
    void applyLockTimeout();
    void beginImmediate();             // BEGIN IMMEDIATE: the write lock now, waiting as LOCK_TIMEOUT says
    void endTransaction(bool commit);  // COMMIT or ROLLBACK of SQLite's whole transaction

    std::string failureText_;  // SQLite's message for sqliteFailure when it is no longer sqlite3_errmsg
    std::string failureKey_;   // the duplicate key for sqliteFailure, when the caller found it
    int executing_ = 0;        // execute() nesting: a sink may run a batch while rows stream
    // Cancelling from another thread: interruptMutex_ guards db_ (against USE and
    // close) and running_ for interrupt(); interrupted_ is read by the interpreter.
    std::mutex interruptMutex_;
    bool running_ = false;
    std::atomic<bool> interrupted_{false};
    bool cancelRaised_ = false;  // Cancelled was thrown for this request: the unwinding runs freely
};

void registerUdf(sqlite3* db, Engine* engine);
std::filesystem::path findDatabaseFile(const std::filesystem::path& dir, const std::string& name);

}  // namespace quillmere::engine::exec
