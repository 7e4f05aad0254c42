// Opening database files, switching between them, and the session's SQLite helpers.
#include "engine/Convert.h"
#include "engine/Errors.h"
#include "engine/exec/EngineErrors.h"
#include "engine/exec/Engine.h"
#include "engine/types/SqliteValue.h"
#include "engine/lex/Lexer.h"

#include <sqlite3.h>

#include <cstdlib>
#include <system_error>

namespace quillmere::engine {

std::unique_ptr<Session> Session::open(const SessionOptions& options, Message* error) {
    auto e = std::make_unique<exec::Engine>(options);
    if (!options.database.empty()) {
        Message m;
        if (!e->connect(options.database, &m)) {
            if (error) *error = m;
            return nullptr;
        }
    }
    return e;
}

std::filesystem::path Session::defaultDataDirectory() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) return std::filesystem::path(xdg) / "quillmere";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".local" / "share" / "quillmere";
}

namespace exec {

Compiled::~Compiled() {
    if (stmt) sqlite3_finalize(stmt);
    if (capture) sqlite3_finalize(capture);
    if (variables) sqlite3_finalize(variables);
}

std::filesystem::path findDatabaseFile(const std::filesystem::path& dir, const std::string& name) {
    std::error_code ec;
    if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name == "." ||
        name == "..")
        return {};
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        std::string file = entry.path().filename().string();
        if (file.size() == name.size() + 3 && lex::iequals(file.substr(file.size() - 3), ".db") &&
            lex::iequals(file.substr(0, name.size()), name))
            return entry.path();
    }
    return {};
}

Engine::Engine(SessionOptions options) {
    options_ = std::move(options);
    if (options_.dataDirectory.empty()) options_.dataDirectory = Session::defaultDataDirectory();
}

Engine::~Engine() { closeDatabase(); }

void Engine::closeDatabase() {
    planCache_.clear();
    catalog_ = catalog::Catalog();
    commits_.reset();
    dataVersion_ = -1;
    catalogRecheck_ = false;
    for (auto& [k, st] : internalStmts_) sqlite3_finalize(st);
    internalStmts_.clear();
    captureSlots_.clear();
    captureTables_.clear();
    dirtyCaptures_.clear();
    singleRowCaptures_.clear();
    lazyRows_.clear();
    if (db_) {
        std::lock_guard lock(interruptMutex_);
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    database_.clear();
    trancount_ = 0;
    beganAt_ = 0;
}

bool Engine::connect(const std::string& database, Message* error) {
    auto path = findDatabaseFile(options_.dataDirectory, database);
    if (path.empty()) {
        if (error) *error = qmError(4060, {database});
        return false;
    }
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        if (db) sqlite3_close_v2(db);
        if (error) *error = qmError(4060, {database});
        return false;
    }
    closeDatabase();
    {
        std::lock_guard lock(interruptMutex_);
        db_ = db;
    }
    applyLockTimeout();
    sqlite3_progress_handler(db_, 1000, &Engine::progressCheck, this);
    sqlite3_extended_result_codes(db_, 1);
    // No value grows past this (error 701): a loop or recursion that doubles a string
    // stops long before the process runs out of memory.
    sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, kMaxValueBytes);
    registerSqliteExtensions(db_);
    registerEngineFunctions(db_, &functions_);
    registerUdf(db_, this);
    execOk("PRAGMA journal_mode=WAL");
    execOk("PRAGMA synchronous=NORMAL");
    execOk("PRAGMA foreign_keys=ON");
    execOk("PRAGMA temp_store=MEMORY");
    execOk(std::string("ATTACH DATABASE ':memory:' AS ") + kVariablesSchema);
    // a file from before the change counter gets it here; one that cannot (read-only)
    // is still read, and then reread whenever another connection commits
    catalog::Catalog::createStorage(db_, nullptr);
    Message m;
    if (!catalog_.load(db_, m)) {
        closeDatabase();
        if (error) *error = qmError(4060, {database});
        return false;
    }
    upgradeHeldDecimals();
    reloadCatalogIfChanged();  // notes the file's data version
    std::string name = path.filename().string();
    database_ = name.substr(0, name.size() - 3);
    return true;
}

sqlite3_stmt* Engine::internal(const std::string& sql) {
    auto it = internalStmts_.find(sql);
    if (it != internalStmts_.end()) return it->second;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return nullptr;
    }
    internalStmts_[sql] = st;
    return st;
}

bool Engine::execOk(const std::string& sql, std::string* error) {
    char* err = nullptr;
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK && error) *error = err ? err : sqlite3_errstr(rc);
    sqlite3_free(err);
    return rc == SQLITE_OK;
}

void Engine::exec(const std::string& sql) {
    char* err = nullptr;
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
    sqlite3_free(err);
    if (rc != SQLITE_OK) sqliteFailure(rc, "", nullptr);
}

void Engine::applyLockTimeout() {
    if (db_) sqlite3_busy_timeout(db_, lockTimeoutMs_ < 0 ? options_.busyTimeoutMs : lockTimeoutMs_);
}

void Engine::beginImmediate() {
    sqlite3_stmt* st = internal("BEGIN IMMEDIATE");
    int rc = st ? sqlite3_step(st) : SQLITE_ERROR;
    if (st) sqlite3_reset(st);
    if (rc != SQLITE_DONE) sqliteFailure(rc, "", nullptr);
}

void Engine::endTransaction(bool commit) {
    beganAt_ = 0;
    // Temporary tables made inside the transaction go with a rollback, which may also give
    // the capture tables rows of earlier statements back: they are cleared before their
    // next use. A commit leaves them as they are (a table with rows is marked when filled).
    auto rolledBack = [this] {
        dirtyCaptures_.insert(captureTables_.begin(), captureTables_.end());
        dirtyCaptures_.insert(singleRowCaptures_.begin(), singleRowCaptures_.end());
        singleRowCaptures_.clear();
        captureTables_.clear();
        lazyRows_.clear();  // the rows themselves are gone
    };
    if (!commit) rolledBack();
    if (sqlite3_get_autocommit(db_)) return;
    if (commit) {
        sqlite3_stmt* st = internal("COMMIT");
        commits_.beforeOwnCommit(db_);
        int rc = st ? sqlite3_step(st) : SQLITE_ERROR;
        if (st) sqlite3_reset(st);
        if (rc == SQLITE_DONE) {
            commits_.afterOwnCommit(db_);
            return;
        }
        execOk("ROLLBACK");
        rolledBack();
        sqliteFailure(rc, "", nullptr);
    }
    if (!triggerStack_.empty()) {
        keepTriggerRowsAcrossRollback();
        return;
    }
    execOk("ROLLBACK");
    catalogRecheck_ = true;  // definitions made in the transaction are gone
    reloadCatalogIfChanged();
}

void Engine::keepTriggerRowsAcrossRollback() {
    // The rows of the triggers' pseudo-tables (temporary tables, part of the
    // transaction) are read before the rollback and put back after it.
    struct Kept {
        std::string name, columns;
        std::vector<std::vector<Value>> rows;
    };
    std::vector<Kept> kept;
    sqlite3_stmt* list = nullptr;
    sqlite3_prepare_v2(db_,
                       "SELECT name, sql FROM sqlite_temp_master WHERE type = 'table' AND "
                       "(name LIKE 'qm\\_ins\\_%' ESCAPE '\\' OR name LIKE 'qm\\_del\\_%' ESCAPE '\\')",
                       -1, &list, nullptr);
    while (list && sqlite3_step(list) == SQLITE_ROW) {
        Kept k;
        k.name = reinterpret_cast<const char*>(sqlite3_column_text(list, 0));
        std::string sql = reinterpret_cast<const char*>(sqlite3_column_text(list, 1));
        auto open = sql.find('(');
        if (open == std::string::npos) continue;
        k.columns = sql.substr(open);
        kept.push_back(std::move(k));
    }
    sqlite3_finalize(list);
    for (auto& k : kept) {
        if (dirtyCaptures_.count(k.name) && !captureTables_.count(k.name)) continue;  // rows of an earlier statement
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, ("SELECT * FROM temp." + translate::quoteIdent(k.name)).c_str(), -1, &st, nullptr);
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            std::vector<Value> row;
            for (int i = 0; i < sqlite3_column_count(st); ++i) row.push_back(types::columnValue(st, i));
            k.rows.push_back(std::move(row));
        }
        sqlite3_finalize(st);
    }
    execOk("ROLLBACK");
    captureTables_.clear();
    lazyRows_.clear();
    for (const auto& k : kept) {
        std::string table = "temp." + translate::quoteIdent(k.name);
        execOk("CREATE TEMP TABLE IF NOT EXISTS " + translate::quoteIdent(k.name) + " " + k.columns);
        execOk("DELETE FROM " + table);
        captureTables_.insert(k.name);
        dirtyCaptures_.insert(k.name);
        if (k.rows.empty()) continue;
        std::string marks;
        for (std::size_t i = 0; i < k.rows.front().size(); ++i) marks += i ? ",?" : "?";
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(db_, ("INSERT INTO " + table + " VALUES (" + marks + ")").c_str(), -1, &ins, nullptr);
        for (const auto& row : k.rows) {
            for (std::size_t i = 0; i < row.size(); ++i) {
                types::bindValue(ins, static_cast<int>(i) + 1, row[i]);
            }
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
    }
    catalogRecheck_ = true;
    reloadCatalogIfChanged();
}

void Engine::savepoint(int depth) {
    if (sqlite3_get_autocommit(db_)) {
        beginImmediate();
        beganAt_ = depth;
        // Inside a trigger the transaction may end and begin again around the statement
        // (the trigger's rows outlive a rollback): there the statement keeps its savepoint.
        beganBare_ = triggerStack_.empty();
        if (beganBare_) return;
    }
    sqlite3_stmt* st = internal("SAVEPOINT qm_s" + std::to_string(depth));
    int rc = st ? sqlite3_step(st) : SQLITE_ERROR;
    if (st) sqlite3_reset(st);
    if (rc != SQLITE_DONE) sqliteFailure(rc, "", nullptr);
}

void Engine::releaseSavepoint(int depth) {
    if (sqlite3_get_autocommit(db_)) {  // a COMMIT or ROLLBACK inside ended the transaction
        if (beganAt_ >= depth) beganAt_ = 0;
        return;
    }
    if (beganAt_ == depth && beganBare_) {
        beganAt_ = 0;
        if (trancount_ == 0) endTransaction(true);
        return;
    }
    sqlite3_stmt* st = internal("RELEASE qm_s" + std::to_string(depth));
    int rc = st ? sqlite3_step(st) : SQLITE_ERROR;
    if (st) sqlite3_reset(st);
    if (rc != SQLITE_DONE) {
        rollbackSavepoint(depth);
        sqliteFailure(rc, "", nullptr);
    }
    if (beganAt_ == depth) {
        beganAt_ = 0;
        // a BEGIN TRAN inside the statement keeps the transaction open
        if (trancount_ == 0) endTransaction(true);
    }
}

void Engine::abandonSavepoint(int depth) {
    rollbackSavepoint(depth);
    if (savepointDepth_ >= depth) savepointDepth_ = depth - 1;
}

void Engine::rollbackSavepoint(int depth) {
    // Temporary tables made inside the savepoint go with it.
    // (they may keep rows of earlier statements: clear them before next use)
    dirtyCaptures_.insert(captureTables_.begin(), captureTables_.end());
    dirtyCaptures_.insert(singleRowCaptures_.begin(), singleRowCaptures_.end());
    singleRowCaptures_.clear();
    captureTables_.clear();
    catalogRecheck_ = true;  // a definition made inside (by a trigger) may be gone
    if (sqlite3_get_autocommit(db_)) {
        if (beganAt_ >= depth) beganAt_ = 0;
        return;
    }
    if (beganAt_ == depth && beganBare_) {
        beganAt_ = 0;
        if (trancount_ == 0) {
            endTransaction(false);
            return;
        }
        // A BEGIN TRAN inside the statement keeps a transaction open; the statement's
        // changes are all the transaction holds.
        execOk("ROLLBACK");
        try {
            beginImmediate();
        } catch (const RuntimeError&) {
            trancount_ = 0;  // another connection took the file meanwhile: no transaction
        }
        return;
    }
    std::string n = "qm_s" + std::to_string(depth);
    sqlite3_stmt* a = internal("ROLLBACK TO " + n);
    if (a) {
        sqlite3_step(a);
        sqlite3_reset(a);
    }
    sqlite3_stmt* b = internal("RELEASE " + n);
    if (b) {
        sqlite3_step(b);
        sqlite3_reset(b);
    }
    if (beganAt_ == depth) {
        beganAt_ = 0;
        if (trancount_ == 0) endTransaction(false);
    }
}

namespace {

// Steps one of the session's kept statements that gives one integer; false when it gave none
// (busy, interrupted).
bool readInteger(sqlite3_stmt* st, std::int64_t& value) {
    if (!st) return false;
    bool ok = sqlite3_step(st) == SQLITE_ROW;
    if (ok) value = sqlite3_column_int64(st, 0);
    sqlite3_reset(st);
    return ok;
}

}  // namespace

// Runs before every batch, so it must cost next to nothing when nothing changed:
// while the WAL index header stays as it was, nobody committed anything. Else PRAGMA
// data_version tells whether another connection committed (this session's own
// definitions are in memory already, except those a rollback took back:
// catalogRecheck_), and then the stored change counter whether a definition changed.
bool Engine::reloadCatalogIfChanged() {
    if (!db_) return false;
    if (!commits_.maybeChanged(db_) && !catalogRecheck_) return false;
    std::int64_t dataVersion = 0;
    if (!readInteger(internal("PRAGMA data_version"), dataVersion)) return false;
    if (dataVersion == dataVersion_ && !catalogRecheck_) {
        commits_.markSeen();
        return false;
    }
    sqlite3_stmt* counter = internal(catalog::Catalog::kReadStoredVersion);  // none in a file that cannot have it
    std::int64_t stored = -1;
    if (counter && !readInteger(counter, stored)) return false;  // look again next time
    commits_.markSeen();
    dataVersion_ = dataVersion;
    catalogRecheck_ = false;
    if (counter && stored == catalog_.loadedVersion()) return false;
    Message m;
    planCache_.clear();
    if (!catalog_.load(db_, m)) catalogRecheck_ = true;  // read only in part: again next time
    return true;
}

std::vector<std::string> Engine::primaryKey(std::string_view table) const {
    auto* self = const_cast<Engine*>(this);
    if (!executing_) self->reloadCatalogIfChanged();
    catalog::Object* o = self->catalog_.find(table);
    if (!o) {
        self->reloadCatalogIfChanged();
        o = self->catalog_.find(table);
    }
    if (!o) return {};
    if (o->kind == catalog::ObjectKind::View) {
        try {
            self->resolveView(*o);
        } catch (...) {
            return {};
        }
        std::string base;
        for (const auto& c : o->columns) {
            if (c.baseTable.empty()) continue;
            if (base.empty()) base = c.baseTable;
            else if (!lex::iequals(base, c.baseTable)) return {};
        }
        catalog::Object* t = self->catalog_.find(base);
        if (!t) return {};
        std::vector<std::string> key;
        for (const auto& k : t->primaryKey) {
            bool found = false;
            for (const auto& c : o->columns)
                if (lex::iequals(c.baseColumn, k)) {
                    key.push_back(c.name);
                    found = true;
                    break;
                }
            if (!found) return {};
        }
        return key;
    }
    if (o->kind != catalog::ObjectKind::Table) return {};
    std::vector<std::string> key;
    for (const auto& k : o->primaryKey) {
        int i = o->columnIndex(k);
        key.push_back(i >= 0 ? o->columns[i].name : k);
    }
    return key;
}

std::optional<std::vector<ResultColumn>> Engine::columns(std::string_view object) const {
    auto* self = const_cast<Engine*>(this);
    if (!executing_) self->reloadCatalogIfChanged();
    catalog::Object* o = self->catalog_.find(object);
    if (!o) {
        self->reloadCatalogIfChanged();
        o = self->catalog_.find(object);
    }
    if (!o || (o->kind != catalog::ObjectKind::Table && o->kind != catalog::ObjectKind::View)) return std::nullopt;
    if (o->kind == catalog::ObjectKind::View) {
        try {
            self->resolveView(*o);
        } catch (...) {
            return std::nullopt;
        }
    }
    std::vector<ResultColumn> r;
    for (const auto& c : o->columns) {
        ResultColumn rc;
        rc.name = c.name;
        rc.type = c.type;
        rc.nullable = c.nullable;
        rc.baseTable = o->kind == catalog::ObjectKind::Table ? o->name : c.baseTable;
        rc.baseColumn = o->kind == catalog::ObjectKind::Table ? c.name : c.baseColumn;
        r.push_back(std::move(rc));
    }
    return r;
}

Flow Engine::runDatabaseStatement(const ast::Stmt& s, Frame& f) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (s.kind == ast::StmtKind::Use) {
        std::string previous = database_;
        Message m;
        if (findDatabaseFile(options_.dataDirectory, s.name).empty()) throw RuntimeError{qmError(911, {s.name}), true};
        // USE of the database already in use only says so again
        bool same = lex::iequals(previous, s.name) && db_;
        if (!same && !connect(s.name, &m)) throw RuntimeError{m, true};
        report(qmError(5701, {database_}), s, f);
        return Flow::Next;
    }
    if (s.kind == ast::StmtKind::CreateDatabase) {
        fs::create_directories(options_.dataDirectory, ec);
        if (!findDatabaseFile(options_.dataDirectory, s.name).empty()) throw RuntimeError{qmError(1801, {s.name})};
        if (s.name.find('/') != std::string::npos || s.name.find('\\') != std::string::npos || s.name.empty())
            throw RuntimeError{qmError(102, {s.name})};
        fs::path p = options_.dataDirectory / (s.name + ".db");
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(p.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
            rc = catalog::Catalog::createStorage(db, nullptr) ? SQLITE_OK : SQLITE_ERROR;
        }
        if (db) sqlite3_close_v2(db);
        if (rc != SQLITE_OK) throw RuntimeError{internalError(InternalReason::CreateFile, {p.string()})};
        return Flow::Next;
    }
    // DROP DATABASE
    for (const auto& n : s.names) {
        const std::string& name = n.back();
        fs::path p = findDatabaseFile(options_.dataDirectory, name);
        if (p.empty()) throw RuntimeError{qmError(3701, {"数据库", name})};
        if (lex::iequals(name, database_)) {
            throw RuntimeError{qmError(3702, {name})};
        }
        fs::remove(p, ec);
        fs::remove(fs::path(p.string() + "-wal"), ec);
        fs::remove(fs::path(p.string() + "-shm"), ec);
    }
    return Flow::Next;
}

}  // namespace exec
}  // namespace quillmere::engine
