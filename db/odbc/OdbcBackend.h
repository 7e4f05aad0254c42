// The backend over an ODBC driver (SQL Server through FreeTDS or Microsoft's
// driver; the tests use PostgreSQL's). Text crosses the driver as UTF-16.
#pragma once

#include "db/Backend.h"

#include <atomic>
#include <mutex>
#include <string>

namespace quillmere::db {

namespace odbc {
class Statement;
}

class OdbcBackend : public Backend {
public:
    // Connects with an ODBC connection string. Throws DbError with the driver's or
    // server's native number and text.
    explicit OdbcBackend(const std::string& odbcConnectionString);
    ~OdbcBackend() override;

    void query(const std::string& sql, QueryResult& result) override;
    std::int64_t write(const std::string& sql, std::vector<WriteParam>& params) override;
    std::vector<std::string> primaryKey(const std::string& table) override;
    void cancel() noexcept override;

    // The statement handle of the query or write in progress, for cancel().
    class Running;

private:
    void transaction(TransactionStep step) override;
    void queryOn(odbc::Statement& st, const std::string& sql, QueryResult& result);
    std::int64_t writeOn(odbc::Statement& st, const std::string& sql, std::vector<WriteParam>& params);

    void* env_ = nullptr;
    std::mutex runningMutex_;
    void* running_ = nullptr;           // SQLHSTMT being executed or read; guarded by runningMutex_
    std::atomic<bool> cancelled_{false};  // cancel() came while it ran: the reading of rows stops
    void* dbc_ = nullptr;
    bool sqlServer_ = false;  // the server is Microsoft SQL Server (its DBMS name)
};

// The one table a "select ... from <table> [where ...] [order by ...]" reads, as
// written in the statement; empty when it reads several tables, groups, or is no select.
std::string singleTableOf(std::string_view sql);

// UTF-8 <-> UTF-16 (unixODBC's SQLWCHAR).
std::u16string toUtf16(std::string_view s);
std::string toUtf8(std::u16string_view s);

}  // namespace quillmere::db
