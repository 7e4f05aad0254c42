// A one-row INSERT's `inserted`. Copying the new row into the capture table costs a
// write per INSERT; instead the row is left where it is and the trigger reads `inserted`
// from a derived table over the capture table and that row, until a statement that
// could change the row runs: then the row is copied, and the capture table is read.
#include "engine/exec/Engine.h"
#include "engine/translate/Translator.h"

#include <sqlite3.h>

namespace quillmere::engine::exec {

using translate::quoteIdent;

std::string Engine::insertedSource(const catalog::Object& table, const std::string& capture) {
    if (table.kind != catalog::ObjectKind::Table) return {};
    std::string columns;
    for (const auto& c : table.columns) columns += quoteIdent(c.name) + ", ";
    std::string row = "qm_lazy_row('" + capture + "')";
    return "(SELECT * FROM temp." + quoteIdent(capture) + " WHERE " + row + " IS NULL UNION ALL SELECT " + columns +
           "rowid FROM " + quoteIdent(table.name) + " WHERE rowid = " + row + ")";
}

void Engine::leaveRowInTable(const CaptureSlot& slot, const catalog::Object& table, int level, std::int64_t rowid) {
    lazyRows_[slot.name] = LazyRow{rowid, &table, level};
    singleRowCaptures_.insert(slot.name);  // the capture table holds one row at most
}

void Engine::copyLazyRow(const std::string& capture) {
    auto it = lazyRows_.find(capture);
    if (it == lazyRows_.end()) return;
    LazyRow row = it->second;
    lazyRows_.erase(it);
    // (made again if a rollback took it, emptied if it holds rows of an earlier statement)
    CaptureSlot& slot = captureSlot('I', row.level, *row.table, true);
    sqlite3_stmt* copy = captureLastRow(slot, *row.table);
    int rc = SQLITE_ERROR;
    if (copy) {
        sqlite3_bind_int64(copy, 1, row.rowid);
        rc = sqlite3_step(copy);
        sqlite3_reset(copy);
    }
    if (rc != SQLITE_DONE) sqliteFailure(rc, "", nullptr);
    singleRowCaptures_.insert(slot.name);
}

void Engine::settleLazyRows(const ast::Stmt& s) {
    using ast::StmtKind;
    switch (s.kind) {
    // statements that change no row themselves (those they run are settled one by one)
    case StmtKind::Select: case StmtKind::Declare: case StmtKind::SetVar: case StmtKind::SetOption:
    case StmtKind::If: case StmtKind::While: case StmtKind::Block: case StmtKind::Break: case StmtKind::Continue:
    case StmtKind::Print: case StmtKind::Return: case StmtKind::Raiserror: case StmtKind::Throw:
    case StmtKind::TryCatch: case StmtKind::Exec: case StmtKind::ExecString: case StmtKind::DeclareTable:
    case StmtKind::DeclareCursor: case StmtKind::OpenCursor: case StmtKind::FetchCursor: case StmtKind::CloseCursor:
    case StmtKind::DeallocateCursor: case StmtKind::Goto: case StmtKind::Label: case StmtKind::Empty:
    case StmtKind::Waitfor: case StmtKind::BeginTran: case StmtKind::SaveTran: case StmtKind::Commit:
        return;
    case StmtKind::Insert: case StmtKind::Update: case StmtKind::Delete: {
        // a change of another table that no reference's action reaches from, with no
        // OUTPUT INTO, leaves the rows alone (its triggers' statements come here themselves)
        const catalog::Object* target = s.target.empty() ? nullptr : catalog_.find(s.target.back());
        bool elsewhere = target && target->kind == catalog::ObjectKind::Table && s.output.empty();
        if (elsewhere)
            for (const auto& [child, fk] : catalog_.referencing(target->name))
                if (fk->onDelete != "no action" || fk->onUpdate != "no action") elsewhere = false;
        if (elsewhere) {
            std::vector<std::string> reached;
            for (const auto& [capture, row] : lazyRows_)
                if (row.table->id == target->id) reached.push_back(capture);
            for (const auto& capture : reached) copyLazyRow(capture);
            return;
        }
        break;
    }
    default: break;  // anything else (MERGE, DDL, ROLLBACK …): every row is copied first
    }
    while (!lazyRows_.empty()) copyLazyRow(lazyRows_.begin()->first);
}

void Engine::lazyRowOf(sqlite3_context* ctx, sqlite3_value* capture) {
    const unsigned char* name = lazyRows_.empty() ? nullptr : sqlite3_value_text(capture);
    auto it = name ? lazyRows_.find(reinterpret_cast<const char*>(name)) : lazyRows_.end();
    if (it == lazyRows_.end()) sqlite3_result_null(ctx);
    else sqlite3_result_int64(ctx, it->second.rowid);
}

}  // namespace quillmere::engine::exec
