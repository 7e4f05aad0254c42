// Prepared SQLite statements kept on the statement tree, and parsed batches kept by shape.
#pragma once

#include "engine/catalog/Catalog.h"
#include "engine/parse/Ast.h"
#include "engine/translate/Translator.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

struct sqlite3_stmt;

namespace quillmere::engine::exec {

// A prepared SQLite statement with the translation it came from.
struct Compiled {
    std::uint64_t catalogVersion = 0;
    translate::Query query;
    translate::DmlPlan dml;
    bool isDml = false;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_stmt* capture = nullptr;
    sqlite3_stmt* variables = nullptr;  // UPDATE ... SET @v = ...: the variables' rows
    std::vector<catalog::Object*> triggers;
    // tables the statement's foreign key actions change ('D' for a cascaded delete,
    // 'U' for a cascaded update, SET NULL or SET DEFAULT) that have AFTER triggers for it
    std::vector<std::pair<catalog::Object*, char>> cascades;
    bool busy = false;  // being stepped: a nested use (recursion) gets its own copy
    ~Compiled();
};

// Marks a plan as in use while its statement runs.
struct BusyGuard {
    Compiled& c;
    explicit BusyGuard(Compiled& x) : c(x) { c.busy = true; }
    ~BusyGuard() { c.busy = false; }
};

struct CachedBatch {
    std::shared_ptr<ast::Batch> batch;
    std::vector<Value> structural;  // literal values the tree depends on
};

}  // namespace quillmere::engine::exec
