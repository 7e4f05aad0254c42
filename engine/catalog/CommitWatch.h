// Whether anyone may have committed to a database file since the last look, for
// next to nothing: no transaction, no system call.
#pragma once

#include <array>
#include <cstdint>

struct sqlite3;

namespace quillmere::engine::catalog {

// In WAL mode every commit (and every restart of the log) rewrites the header of the
// WAL index, the first bytes of the shared "-shm" memory that all connections and all
// SQLite versions on the file read. A header equal to the one seen at the last look
// means nothing was committed since; anything else (another header, no WAL, no shared
// memory) answers "maybe" and the caller looks the slow way.
class CommitWatch {
public:
    // Reads the header; true when it differs from the one markSeen() kept, or cannot be read.
    bool maybeChanged(sqlite3* db);
    // The header read by the last maybeChanged() is the state the caller has now caught up with.
    void markSeen();
    // This connection commits: called just before its COMMIT, while it holds the write
    // lock (no other connection can commit until it is done), and just after.
    // When the header was still the one seen and the commit is the only one since
    // (the header's change counter moved by exactly one), the new header is taken as
    // seen: this connection's own commit tells it nothing it does not know.
    void beforeOwnCommit(sqlite3* db);
    void afterOwnCommit(sqlite3* db);
    // Another file, or none.
    void reset() { *this = CommitWatch(); }

private:
    // both copies of the header (SQLite writes the second, then the first)
    using Header = std::array<std::uint32_t, 24>;
    Header seen_{}, read_{}, beforeCommit_{};
    bool haveSeen_ = false, haveRead_ = false;
    bool ownCommitOnly_ = false;  // the header before the commit was the one seen
    enum class Mode { Unknown, Wal, Other } mode_ = Mode::Unknown;
    bool readHeader(sqlite3* db, Header& out);
};

}  // namespace quillmere::engine::catalog
