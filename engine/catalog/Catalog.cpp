#include "engine/catalog/Catalog.h"

#include "engine/Errors.h"
#include "engine/messages/Messages.h"
#include "engine/lex/Lexer.h"
#include "engine/parse/Parser.h"
#include "engine/translate/Translator.h"

#include <sqlite3.h>

#include <algorithm>

namespace quillmere::engine::catalog {

std::string foldName(std::string_view name) { return lex::lower(name); }

std::string checkName(const std::string& table, const ast::CheckDef& check, std::size_t index) {
    if (!check.name.empty()) return check.name;
    return "CK__" + table.substr(0, 8) + "__" + (check.column.empty() ? std::to_string(index + 1) : check.column.substr(0, 8));
}

int Object::columnIndex(std::string_view columnName) const {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (lex::iequals(columns[i].name, columnName)) return static_cast<int>(i);
    return -1;
}

namespace {

const char* kindName(const Object& o) {
    switch (o.kind) {
    case ObjectKind::Table: return "U";
    case ObjectKind::View: return "V";
    case ObjectKind::Procedure: return "P";
    case ObjectKind::Trigger: return "TR";
    case ObjectKind::Function: return o.inlineTable ? "IF" : o.multiStatementTable ? "TF" : "FN";
    }
    return "U";
}

}  // namespace

std::shared_ptr<Module> Catalog::parseModule(const std::string& text, Message& error) {
    auto m = std::make_shared<Module>();
    m->text = text;
    lex::LexResult lx;
    lex::tokenize(m->text, lx);
    if (!parse::parseBatch(m->text, lx, m->batch, error)) return nullptr;
    if (m->batch.statements.size() != 1) {
        error = qmError(102, {"GO"});
        return nullptr;
    }
    parse::decodeLiterals(m->text, lx, m->literals);
    return m;
}

std::unique_ptr<Object> Catalog::tableFromStatement(const ast::Stmt& s, std::string_view src) {
    auto o = std::make_unique<Object>();
    o->kind = ObjectKind::Table;
    o->name = s.target.back();
    o->definition = !s.definition.empty() ? s.definition : std::string(src.substr(s.textBegin, s.textEnd - s.textBegin));
    for (const auto& c : s.table.columns) {
        Column col;
        col.name = c.name;
        col.type = c.type;
        col.nullable = !c.notNull;
        col.defaultText = c.defaultText;
        col.computed = c.computedText;
        if (!col.computed.empty()) col.type = translate::computedColumnType(s.table, col.computed);
        col.identity = c.identity;
        col.seed = c.seed;
        col.increment = c.increment;
        if (c.identity) {
            o->hasIdentity = true;
            col.nullable = false;
        }
        o->columns.push_back(std::move(col));
    }
    o->primaryKey = s.table.primaryKey;
    o->primaryKeyName = s.table.primaryKeyName;
    for (const auto& k : o->primaryKey) {
        int i = o->columnIndex(k);
        if (i >= 0) o->columns[i].nullable = false;
    }
    o->uniques = s.table.uniques;
    for (const auto& c : s.table.columns)
        if (c.unique) o->uniques.push_back({c.name});
    for (std::size_t i = 0; i < s.table.checks.size(); ++i)
        o->checks.emplace_back(checkName(o->name, s.table.checks[i], i), s.table.checks[i].column);
    for (const auto& f : s.table.foreignKeys) {
        ForeignKey fk;
        fk.name = f.name;
        fk.columns = f.columns;
        fk.refTable = f.refTable;
        fk.refColumns = f.refColumns;
        fk.onDelete = f.onDelete;
        fk.onUpdate = f.onUpdate;
        o->foreignKeys.push_back(std::move(fk));
    }
    return o;
}

namespace {

constexpr const char* kStorageParts =
    "SELECT count(*) FROM sqlite_master WHERE name IN "
    "('qm_catalog', 'qm_catalog_version', 'qm_catalog_ins', 'qm_catalog_upd', 'qm_catalog_del')";

// Every INSERT, UPDATE and DELETE on qm_catalog moves the counter, whoever makes it.
constexpr const char* kCreateStorage =
    "CREATE TABLE IF NOT EXISTS qm_catalog(id INTEGER PRIMARY KEY, name TEXT NOT NULL COLLATE NOCASE UNIQUE, "
    "kind TEXT NOT NULL, parent TEXT, definition TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS qm_catalog_version(v INTEGER NOT NULL);"
    "INSERT INTO qm_catalog_version SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM qm_catalog_version);"
    "CREATE TRIGGER IF NOT EXISTS qm_catalog_ins AFTER INSERT ON qm_catalog "
    "BEGIN UPDATE qm_catalog_version SET v = v + 1; END;"
    "CREATE TRIGGER IF NOT EXISTS qm_catalog_upd AFTER UPDATE ON qm_catalog "
    "BEGIN UPDATE qm_catalog_version SET v = v + 1; END;"
    "CREATE TRIGGER IF NOT EXISTS qm_catalog_del AFTER DELETE ON qm_catalog "
    "BEGIN UPDATE qm_catalog_version SET v = v + 1; END;";

}  // namespace

bool Catalog::createStorage(sqlite3* db, std::string* error) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, kStorageParts, -1, &st, nullptr);
    bool complete = st && sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) == 5;
    sqlite3_finalize(st);
    if (complete && storedVersion(db) >= 0) return true;
    // all in one transaction: another program opening the same old file at once waits
    bool own = sqlite3_get_autocommit(db) != 0;
    char* err = nullptr;
    int rc = own ? sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, &err) : SQLITE_OK;
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, kCreateStorage, nullptr, nullptr, &err);
    if (own) sqlite3_exec(db, rc == SQLITE_OK ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK && error) *error = err ? err : sqlite3_errstr(rc);
    sqlite3_free(err);
    return rc == SQLITE_OK;
}

std::int64_t Catalog::storedVersion(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, kReadStoredVersion, -1, &st, nullptr);
    std::int64_t v = st && sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    return v;
}

void Catalog::followOwnChange(sqlite3* db) {
    std::int64_t now = storedVersion(db);
    if (loadedVersion_ >= 0 && now == loadedVersion_ + 1) loadedVersion_ = now;
}

bool Catalog::load(sqlite3* db, Message& error) {
    // temporary tables are the session's own: they survive a reload
    std::map<std::string, std::unique_ptr<Object>> temps;
    for (auto& [k, o] : objects_) {
        if (isTempName(o->name) || isTempName(o->parent)) temps[k] = std::move(o);
        else retired_.push_back(std::move(o));
    }
    objects_ = std::move(temps);
    ++version_;
    // the counter before the rows: a change committed in between makes the next check read again
    loadedVersion_ = storedVersion(db);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT id, name, kind, parent, definition FROM qm_catalog ORDER BY id", -1, &st,
                           nullptr) != SQLITE_OK) {
        error = qmError(4060, {""});
        sqlite3_finalize(st);
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        std::int64_t id = sqlite3_column_int64(st, 0);
        std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        std::string kind = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
        const unsigned char* parent = sqlite3_column_text(st, 3);
        std::string def = reinterpret_cast<const char*>(sqlite3_column_text(st, 4));
        std::unique_ptr<Object> o;
        if (kind == "U") {
            lex::LexResult lx;
            lex::tokenize(def, lx);
            ast::Batch b;
            Message m;
            if (!parse::parseBatch(def, lx, b, m) || b.statements.empty() ||
                b.statements.front()->kind != ast::StmtKind::CreateTable)
                continue;
            o = tableFromStatement(*b.statements.front(), def);
            o->definition = def;
        } else {
            o = std::make_unique<Object>();
            o->kind = kind == "V" ? ObjectKind::View : kind == "P" ? ObjectKind::Procedure
                      : kind == "FN" || kind == "IF" || kind == "TF" ? ObjectKind::Function
                                                       : ObjectKind::Trigger;
            o->name = name;
            o->definition = def;
            o->inlineTable = kind == "IF";
            o->multiStatementTable = kind == "TF";
            if (o->kind == ObjectKind::Trigger) {
                Message m;
                o->module = parseModule(def, m);
                if (!o->module) continue;
                const auto& c = o->module->create();
                o->onInsert = c.onInsert;
                o->onUpdate = c.onUpdate;
                o->onDelete = c.onDelete;
                o->insteadOf = c.insteadOf;
            }
        }
        o->id = id;
        o->name = name;
        if (parent) o->parent = reinterpret_cast<const char*>(parent);
        objects_[foldName(name)] = std::move(o);
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {  // busy or interrupted: the objects are not all there
        loadedVersion_ = -1;
        error = qmError(4060, {""});
        return false;
    }
    return true;
}

Object* Catalog::find(std::string_view name) {
    auto it = objects_.find(foldName(name));
    return it == objects_.end() ? nullptr : it->second.get();
}

std::vector<Object*> Catalog::all() {
    std::vector<Object*> r;
    for (auto& [k, v] : objects_) r.push_back(v.get());
    return r;
}

std::vector<Object*> Catalog::triggersOf(std::string_view table, char action, bool insteadOf) {
    std::vector<Object*> r;
    for (auto& [k, o] : objects_) {
        if (o->kind != ObjectKind::Trigger || !lex::iequals(o->parent, table) || o->insteadOf != insteadOf) continue;
        if ((action == 'I' && o->onInsert) || (action == 'U' && o->onUpdate) || (action == 'D' && o->onDelete))
            r.push_back(o.get());
    }
    std::sort(r.begin(), r.end(), [](Object* a, Object* b) { return a->id < b->id; });
    return r;
}

std::vector<std::pair<Object*, const ForeignKey*>> Catalog::referencing(std::string_view table) {
    std::vector<std::pair<Object*, const ForeignKey*>> r;
    for (auto& [k, o] : objects_) {
        if (o->kind != ObjectKind::Table) continue;
        for (const auto& fk : o->foreignKeys)
            if (lex::iequals(fk.refTable, table)) r.emplace_back(o.get(), &fk);
    }
    return r;
}

bool Catalog::add(sqlite3* db, std::unique_ptr<Object> object, Message& error, std::string_view key) {
    if (isTempName(object->name)) {
        object->id = nextTempId_--;
        objects_[foldName(key.empty() ? std::string_view(object->name) : key)] = std::move(object);
        ++version_;
        return true;
    }
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO qm_catalog(name, kind, parent, definition) VALUES(?,?,?,?)", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, object->name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, kindName(*object), -1, SQLITE_STATIC);
    if (object->parent.empty()) sqlite3_bind_null(st, 3);
    else sqlite3_bind_text(st, 3, object->parent.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 4, object->definition.c_str(), -1, SQLITE_TRANSIENT);
    int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
        int primary = rc & 0xff;
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) error = qmError(1222);
        else if (primary == SQLITE_CONSTRAINT) error = qmError(2714, {object->name});
        else error = sqliteError(sqlite3_errstr(rc));
        return false;
    }
    object->id = sqlite3_last_insert_rowid(db);
    objects_[foldName(object->name)] = std::move(object);
    ++version_;
    followOwnChange(db);
    for (auto& [k, o] : objects_) o->viewResolved = o->kind != ObjectKind::View ? o->viewResolved : false;
    return true;
}

std::unique_ptr<Object> Catalog::take(std::string_view name) {
    auto it = objects_.find(foldName(name));
    if (it == objects_.end()) return nullptr;
    std::unique_ptr<Object> o = std::move(it->second);
    objects_.erase(it);
    ++version_;
    return o;
}

void Catalog::put(std::string_view name, std::unique_ptr<Object> object) {
    objects_[foldName(name)] = std::move(object);
    ++version_;
}

bool Catalog::remove(sqlite3* db, std::string_view name, Message& error) {
    if (!isTempName(name)) {  // temporary objects are not stored
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "DELETE FROM qm_catalog WHERE name = ?", -1, &st, nullptr);
        std::string n(name);
        sqlite3_bind_text(st, 1, n.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_finalize(st);
    }
    auto it = objects_.find(foldName(name));
    if (it != objects_.end()) {
        // #temp tables and table variables come and go in loops: those go at once
        if (!isTempName(name)) retired_.push_back(std::move(it->second));
        objects_.erase(it);
    }
    ++version_;
    if (!isTempName(name)) followOwnChange(db);
    for (auto& [k, o] : objects_) o->viewResolved = o->kind != ObjectKind::View ? o->viewResolved : false;
    return true;
}

}  // namespace quillmere::engine::catalog
