// What only the ODBC backend does: logging in to a server, refused or unreachable.
#include "PostgresServer.h"
#include "db/Connection.h"

#include <gtest/gtest.h>

#include <chrono>

namespace quillmere::db {
namespace {

using test::PostgresServer;

TEST(OdbcLogin, RefusedLoginAndUnreachableServer) {
    PostgresServer& pg = PostgresServer::instance();
    if (!pg.available()) pg.start();
    ASSERT_TRUE(pg.available()) << pg.why();
    Connection cnn;
    cnn.setConnectionString(pg.connectionString("wrong"));
    try {
        cnn.open();
        FAIL() << "login accepted";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Server);
        EXPECT_FALSE(e.text().empty());
        EXPECT_NE(e.text().find("quill"), std::string::npos) << e.text();
    }
    EXPECT_FALSE(cnn.isOpen());
    cnn.setConnectionString(pg.connectionString());
    cnn.open();  // corrected, the same object connects
    EXPECT_TRUE(cnn.isOpen());
    EXPECT_THROW(cnn.open(), DbError);

    Connection nowhere;
    nowhere.setConnectionString(PostgresServer::connectionStringAt(test::freeLoopbackPort(), "x"));
    auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(nowhere.open(), DbError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_FALSE(nowhere.isOpen());
}

}  // namespace
}  // namespace quillmere::db
