// The interpreter's state, by how long it lives: the session (connection, SET
// options, transaction, caches), the batch (results, TRY blocks, cursors, loops),
// the modules running inside a statement, and each module's frame (variables,
// parameters, inserted/deleted, nesting level).
#pragma once

#include "engine/Errors.h"
#include "engine/Session.h"
#include "engine/catalog/Catalog.h"
#include "engine/catalog/CommitWatch.h"
#include "engine/exec/Plan.h"
#include "engine/exec/SqlFunctions.h"
#include "engine/lex/Lexer.h"
#include "engine/parse/Ast.h"
#include "engine/parse/Literals.h"
#include "engine/translate/Translator.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace quillmere::engine::exec {

struct Variable {
    SqlType type;
    Value value;
};

// The in-memory database attached to each connection for the table variables declared
// while a statement runs (SQLite aborts an UPDATE ... FROM during which the temp schema changes).
constexpr const char* kVariablesSchema = "qm_vars";

// The largest text or binary value, and statement text, SQLite is given (bytes).
constexpr int kMaxValueBytes = 128 * 1024 * 1024;

// A module frame: what a batch, procedure, trigger or function body runs in.
struct Frame {
    std::unordered_map<std::string, Variable> vars;
    const parse::Literals* literals = nullptr;
    std::string procedure;  // empty at batch level
    int nestLevel = 0;
    const translate::TriggerTables* trigger = nullptr;
    const catalog::Object* triggerObject = nullptr;
    std::int64_t returnValue = 0;
    // user-defined function: its RETURN value, in its declared type
    bool isFunction = false;
    const SqlType* returnType = nullptr;
    Value returnScalar;
    std::vector<std::string> tableVariables;  // dropped when the frame ends
    // the caller's table variables this frame's hide (same name), put back when it ends
    std::vector<std::pair<std::string, std::unique_ptr<catalog::Object>>> hiddenTables;
};

// The top frame of a prepared batch, kept between runs with the same parameter names.
struct ReusedFrame {
    Frame frame;
    std::vector<std::string> names;  // the parameter names of the last run, as given
    std::vector<Variable*> slots;    // their variables in frame.vars
};

// Caught: an error inside BEGIN TRY, on its way to the CATCH block.
enum class Flow { Next, Break, Continue, Return, Abort, Caught, Goto };  // Goto: to Engine::gotoLabel_

// An error that ends the current statement (or the batch, when abortBatch).
struct RuntimeError {
    Message message;
    bool abortBatch = false;
    bool terminated = false;  // add "语句已终止。"
    bool reported = false;    // already sent (an error inside a trigger)
    bool caught = false;      // taken by an enclosing TRY block
    std::vector<Message> before = {};  // errors sent ahead of message (1767 before 1750)
};

// A key or constraint the statement cannot create: its cause, then 1750.
inline RuntimeError constraintError(Message cause) {
    RuntimeError e{makeError(1750)};
    e.before.push_back(std::move(cause));
    return e;
}

// A COMMIT or ROLLBACK inside a trigger ended the transaction: the trigger runs to
// its end, then the triggers around it stop and the statement that fired the
// outermost one ends the batch with 3609.
struct TransactionEndedInTrigger {};

struct Cursor {
    const ast::Stmt* declaration = nullptr;
    std::vector<ResultColumn> columns;
    std::vector<std::vector<Value>> rows;
    // A cursor a change can go through: the tables of its query, and for each row the
    // rowid of its row in each of them (keyTables.size() per row; kNoRow where an
    // outer join gave none). Empty keyTables: a read-only cursor.
    static constexpr std::int64_t kNoRow = INT64_MIN;
    std::vector<std::string> keyTables;
    std::vector<std::int64_t> keys;
    std::vector<bool> deleted;  // rows deleted through the cursor (WHERE CURRENT OF)
    std::size_t position = 0;
    bool open = false;
};

// Thrown when the client cancelled the batch (Session::interrupt). Not a
// std::exception and not a RuntimeError: no statement-level handler and no TRY
// block takes it; the savepoint guards undo their statements on the way out and
// the outermost batch reports error 3617.
struct Cancelled {};

// What lives as long as the connection. @@ROWCOUNT, @@ERROR and @@FETCH_STATUS are
// the session's on the server too: a batch reads what the last one left.
struct SessionState {
    SessionOptions options_;
    std::string database_;
    sqlite3* db_ = nullptr;
    catalog::Catalog catalog_;
    FunctionState functions_;
    catalog::CommitWatch commits_;   // skips the catalog check while nobody committed
    std::int64_t dataVersion_ = -1;  // PRAGMA data_version at the last check
    bool catalogRecheck_ = false;    // read the stored counter at the next check

    // SET options (a module puts back what its body changed: exec/Module.h)
    bool nocount_ = false;
    bool xactAbort_ = false;  // SET XACT_ABORT ON: an error rolls the transaction back and ends the batch
    std::string dateFormat_;  // SET DATEFORMAT; empty: the server's default
    int lockTimeoutMs_ = -1;  // SET LOCK_TIMEOUT; -1: wait up to options_.busyTimeoutMs
    std::set<std::string> identityInsert_;

    // the transaction. SQLite's transaction is open exactly while trancount_ > 0 or a
    // statement's savepoint began it: beganAt_ is that savepoint's depth (0: none). A
    // statement run outside a transaction begins one (BEGIN IMMEDIATE) and commits it
    // at its end, unless a BEGIN TRAN inside it (a trigger's) keeps it open. Such a
    // statement outside any trigger needs no SQLite savepoint (beganBare_): undoing it
    // is undoing the transaction.
    int trancount_ = 0;
    int beganAt_ = 0;
    bool beganBare_ = false;
    int savepointDepth_ = 0;
    bool tranEndedInTrigger_ = false;

    std::int64_t rowcount_ = 0;
    int lastError_ = 0;
    std::uint64_t errorReports_ = 0;  // errors reported so far (a statement raised one when it moved)
    int fetchStatus_ = -1;

    // caches: parsed batches by shape, internal statements, capture tables of triggers
    std::unordered_map<std::string, CachedBatch> planCache_;
    std::unordered_map<std::string, sqlite3_stmt*> internalStmts_;
    std::set<std::string> captureTables_;
    struct CaptureShape {
        std::uint64_t version = 0;
        std::string columns, suffix;
    };
    std::unordered_map<std::int64_t, CaptureShape> captureShapes_;  // table id -> its capture columns
    // a capture table by (table id, level, 'I' or 'D'): its name at the catalog version it was
    // named at, and the kept statements that clear and fill it (owned by internalStmts_)
    struct CaptureSlot {
        std::uint64_t version = 0;
        std::string name;
        sqlite3_stmt* clear = nullptr;
        sqlite3_stmt* fill = nullptr;
        sqlite3_stmt* fillLast = nullptr;  // the row of the table inserted last (last_insert_rowid())
    };
    std::map<std::tuple<std::int64_t, int, char>, CaptureSlot> captureSlots_;
    std::set<std::string> dirtyCaptures_;  // capture tables holding rows of an earlier statement
    // capture tables whose only row (rowid 1) a one-row INSERT put there: the next one-row
    // INSERT replaces it instead of clearing the table first (a dirty mark takes precedence)
    std::set<std::string> singleRowCaptures_;
    // One-row INSERTs whose `inserted` still reads the new row in its own table, by capture
    // table name: the row, until it is copied there (exec/OneRowCapture.cpp)
    struct LazyRow {
        std::int64_t rowid = 0;
        const catalog::Object* table = nullptr;  // alive while its statement runs
        int level = 0;
    };
    std::map<std::string, LazyRow> lazyRows_;
    std::uint64_t insteadOfCheckedAt_ = 0;  // catalog version when anyInsteadOf_ was computed
    bool anyInsteadOf_ = false;
    int insertExecCounter_ = 0;
    // table variables: the SQL each was made with, and those SQLite could not drop
    // while a statement ran, emptied, with that SQL (exec/Run.cpp, dropTableVariables)
    std::unordered_map<std::string, std::string> tableVariableSql_;
    std::map<std::string, std::string> idleTables_;
};

// What lives as long as one batch. A batch run from inside a result sink (a nested
// execute) gets its own and the outer one's comes back when it ends.
struct BatchState {
    ResultSink* sink_ = nullptr;
    BatchStatus status_;
    lex::LexResult lexed_;
    parse::Literals literals_;
    std::unordered_map<std::string, Cursor> cursors_;  // cursors end with their batch
    std::int64_t cursorRowid_ = 0;  // WHERE CURRENT OF: the rowid the running statement changes
    int tryDepth_ = 0;
    std::vector<Message> caught_;  // errors being handled by CATCH blocks
    std::uint64_t loops_ = 0;
    std::string gotoLabel_;  // the label a GOTO looks for while Flow::Goto goes up
    // the last Flow::Abort ends the batch (true) or only the module it happened in
    bool abortEndsBatch_ = true;
};

// The modules running inside the current statement.
struct ModuleStack {
    std::vector<const catalog::Object*> triggerStack_;
    int udfDepth_ = 0;
    // SELECT @v = ... in progress: qm_var('@v') reads its variables as they are now
    Frame* assignFrame_ = nullptr;
    // while a statement with cascaded triggers runs: its level, for the temporary SQLite
    // triggers that copy the rows its foreign key actions change (qm_cascade_level())
    int cascadeLevel_ = -1;
};

}  // namespace quillmere::engine::exec
