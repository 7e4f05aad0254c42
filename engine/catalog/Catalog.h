// The engine's catalog: every table, view, procedure and trigger of a database
// with its CREATE text, kept in the table qm_catalog inside the database file
// and mirrored in memory. Names are matched without regard to case.
#pragma once

#include "engine/Message.h"
#include "engine/SqlType.h"
#include "engine/parse/Ast.h"
#include "engine/parse/Literals.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace quillmere::engine::catalog {

enum class ObjectKind { Table, View, Procedure, Trigger, Function };

struct Column {
    std::string name;
    SqlType type;
    bool nullable = true;
    std::string defaultText;  // T-SQL text of the DEFAULT expression, empty when none
    std::string computed;     // a computed column's T-SQL expression (its type is the expression's)
    bool identity = false;
    std::int64_t seed = 1, increment = 1;
    std::string baseTable, baseColumn;  // views: where the column comes from
    bool writable() const { return computed.empty(); }
};

struct ForeignKey {
    std::string name;
    std::vector<std::string> columns;
    std::string refTable;
    std::vector<std::string> refColumns;
    std::string onDelete, onUpdate;
};

// A parsed module (view, procedure or trigger), shared by everyone running it.
struct Module {
    std::string text;
    ast::Batch batch;  // one CREATE statement
    parse::Literals literals;
    const ast::Stmt& create() const { return *batch.statements.front(); }
};

struct Object {
    ObjectKind kind = ObjectKind::Table;
    std::string name;        // as created
    std::int64_t id = 0;
    std::string definition;  // CREATE text as written
    std::string parent;      // trigger: its table

    // tables (views fill columns when resolved)
    std::vector<Column> columns;
    std::vector<std::string> primaryKey;
    std::string primaryKeyName;
    std::vector<std::vector<std::string>> uniques;
    std::vector<ForeignKey> foreignKeys;
    std::vector<std::pair<std::string, std::string>> checks;  // constraint name, column (or empty)
    bool hasIdentity = false;

    // functions: an inline table-valued one (RETURNS TABLE ... RETURN query), or a
    // multi-statement one (RETURNS @t TABLE (...) ... BEGIN ... END)
    bool inlineTable = false;
    bool multiStatementTable = false;

    // triggers
    bool onInsert = false, onUpdate = false, onDelete = false, insteadOf = false;

    std::shared_ptr<Module> module;  // parsed on first use
    bool viewResolved = false;       // views: columns computed

    int columnIndex(std::string_view columnName) const;
};

class Catalog {
public:
    // Creates the catalog table when missing and reads every object.
    bool load(sqlite3* db, Message& error);

    Object* find(std::string_view name);
    // AFTER (or INSTEAD OF) triggers of a table or view, for one action ('I', 'U', 'D').
    std::vector<Object*> triggersOf(std::string_view table, char action, bool insteadOf = false);
    // Foreign keys of other tables that refer to table.
    std::vector<std::pair<Object*, const ForeignKey*>> referencing(std::string_view table);

    // Records a new object (its SQLite side already made by the caller).
    // Temporary tables (#name) live only in memory, for the session; key: the name
    // a temporary object is found by, when it is not its own (a table variable
    // whose SQLite table is named apart, see take()).
    bool add(sqlite3* db, std::unique_ptr<Object> object, Message& error, std::string_view key = {});
    // A temporary object taken out of the catalog, alive, while another of its name
    // hides it (a table variable of a module under one of its caller's), and put back.
    std::unique_ptr<Object> take(std::string_view name);
    void put(std::string_view name, std::unique_ptr<Object> object);
    bool remove(sqlite3* db, std::string_view name, Message& error);

    // Changes whenever the objects in memory change (plans made under another value are stale).
    std::uint64_t version() const { return version_; }
    // Whether any INSTEAD OF trigger exists (statements skip the look-up when none does).
    bool anyInsteadOf() const {
        for (const auto& [k, o] : objects_)
            if (o->kind == ObjectKind::Trigger && o->insteadOf) return true;
        return false;
    }
    void bump() { ++version_; }

    std::vector<Object*> all();

    // Objects dropped or reread (not #temp ones) stay alive until the batch that did it
    // has ended: its running statements, procedures and triggers may still point at them.
    void releaseRetired() { retired_.clear(); }

    // The stored catalog's change counter (table qm_catalog_version): every write to
    // qm_catalog, by any connection, moves it in the same transaction (SQLite
    // triggers), so a rollback takes the change back too.
    static constexpr const char* kReadStoredVersion = "SELECT v FROM qm_catalog_version";
    // Makes qm_catalog, the counter and its triggers where missing (new files and
    // files written before the counter existed). Writes nothing when all are there.
    static bool createStorage(sqlite3* db, std::string* error);
    // The counter as stored now (-1 when the file has none).
    static std::int64_t storedVersion(sqlite3* db);
    // The counter value the objects in memory were read at (-1: unknown).
    std::int64_t loadedVersion() const { return loadedVersion_; }

    // Builds a table object from its CREATE TABLE statement.
    static std::unique_ptr<Object> tableFromStatement(const ast::Stmt& create, std::string_view src);
    // Parses a module's text (views, procedures, triggers).
    static std::shared_ptr<Module> parseModule(const std::string& text, Message& error);

private:
    std::map<std::string, std::unique_ptr<Object>> objects_;  // key: lower-case name
    std::uint64_t version_ = 1;
    std::vector<std::unique_ptr<Object>> retired_;
    std::int64_t loadedVersion_ = -1;
    std::int64_t nextTempId_ = -1;
    // After this connection wrote to qm_catalog: the memory stays the file's as long
    // as the counter moved by exactly one (no other connection's change came in between).
    void followOwnChange(sqlite3* db);
};

std::string foldName(std::string_view name);
// #temporary tables and @table variables
inline bool isTempName(std::string_view name) { return !name.empty() && (name[0] == '#' || name[0] == '@'); }
// The name of a CHECK constraint: as declared, else one made from the table and column.
std::string checkName(const std::string& table, const ast::CheckDef& check, std::size_t index);

}  // namespace quillmere::engine::catalog
