#include "engine/catalog/CommitWatch.h"

#include <sqlite3.h>

namespace quillmere::engine::catalog {

namespace {

// The WAL index is mapped in pages of this size (fixed by the file format).
constexpr int kWalIndexPage = 32768;
// The header is 12 words, kept twice; its third word counts the commits (every
// commit adds one, a restart of the log keeps it).
constexpr std::size_t kHeaderWords = 12;
constexpr std::size_t kChangeCounter = 2;

bool inWalMode(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA main.journal_mode", -1, &st, nullptr);
    bool wal = st && sqlite3_step(st) == SQLITE_ROW &&
               sqlite3_strnicmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal", 4) == 0;
    sqlite3_finalize(st);
    return wal;
}

}  // namespace

bool CommitWatch::readHeader(sqlite3* db, Header& out) {
    // Outside WAL mode there is no shared index; mapping it would create one.
    if (mode_ == Mode::Unknown) mode_ = inWalMode(db) ? Mode::Wal : Mode::Other;
    if (mode_ != Mode::Wal) return false;
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods || file->pMethods->iVersion < 2 || !file->pMethods->xShmMap)
        return false;
    volatile void* region = nullptr;
    // an existing mapping of the first page; nothing is created or grown
    if (file->pMethods->xShmMap(file, 0, kWalIndexPage, 0, &region) != SQLITE_OK || !region) return false;
    const volatile std::uint32_t* words = static_cast<const volatile std::uint32_t*>(region);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = words[i];
    return true;
}

bool CommitWatch::maybeChanged(sqlite3* db) {
    haveRead_ = readHeader(db, read_);
    return !haveRead_ || !haveSeen_ || read_ != seen_;
}

void CommitWatch::beforeOwnCommit(sqlite3* db) {
    // only a write transaction keeps the others from committing until this one is done
    ownCommitOnly_ = haveSeen_ && sqlite3_txn_state(db, "main") == SQLITE_TXN_WRITE && readHeader(db, beforeCommit_) &&
                     beforeCommit_ == seen_;
}

void CommitWatch::afterOwnCommit(sqlite3* db) {
    if (!ownCommitOnly_) return;
    ownCommitOnly_ = false;
    Header after{};
    if (!readHeader(db, after)) return;
    for (std::size_t i = 0; i < kHeaderWords; ++i)
        if (after[i] != after[i + kHeaderWords]) return;  // being written: look the slow way
    if (after[kChangeCounter] != beforeCommit_[kChangeCounter] + 1) return;  // someone committed too
    seen_ = after;
}

void CommitWatch::markSeen() {
    seen_ = read_;
    haveSeen_ = haveRead_;
}

}  // namespace quillmere::engine::catalog
