// The two backends a record set runs on, as test databases: the embedded engine on
// a file in a temporary data directory, and ODBC on the throwaway PostgreSQL
// cluster. A suite parameterised over both runs each case on each; a suite for one
// backend only instantiates with that one.
#pragma once

#include "PostgresServer.h"
#include "db/Connection.h"
#include "db/Recordset.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace quillmere::db::test {

// How a backend tells a kind of refusal: the server's own number (the embedded
// engine gives SQL Server's) and/or the SQLSTATE (PostgreSQL's driver gives no
// useful native number), and the exact text where the backend's is fixed. An empty
// part is not checked.
struct Refusal {
    int number = 0;
    std::vector<std::string> sqlStates = {};
    std::string text = {};
};

class TestBackend {
public:
    virtual ~TestBackend() = default;
    virtual const char* name() const = 0;

    // A fresh, empty database to connect to (fails the test when the backend is
    // unavailable), and its removal.
    virtual void create() = 0;
    virtual void destroy() = 0;
    virtual std::string connectionString() const = 0;

    // The school tables (dpartment, speciality, student, course, score, reexamination),
    // the view VIEW_Scort and score's triggers that keep make-up notices: a grade
    // under 60 inserted adds a notice, a student's failed grade raised above 60 removes
    // the student's notices, a failed grade deleted removes its notice.
    virtual std::vector<std::string> schoolScript() const = 0;
    // Statements that fill the table t (x int) with the numbers 0..999.
    virtual std::vector<std::string> thousandRows() const = 0;

    // What differs in what the backends report.
    Refusal missingTable;  // "select * from studnet"
    Refusal duplicateKey, stillReferenced, cancelled;
    std::string midnightText;  // 1986-10-01 as a datetime cell shows it

    // A name quoted in the backend's SQL: [a]]b] on the embedded engine, "a""b" on PostgreSQL.
    std::string quoted(const std::string& name) const;
    char openQuote = '[', closeQuote = ']';
    std::string defaultSchema = "dbo";
};

TestBackend& embeddedBackend();
TestBackend& odbcBackend();

inline std::ostream& operator<<(std::ostream& os, const TestBackend* b) { return os << b->name(); }

// Checks that e is the refusal r.
void expectRefusal(const DbError& e, const Refusal& r);

// A test on one backend with cnn open on a fresh database (client-side cursors).
class BackendTest : public ::testing::TestWithParam<TestBackend*> {
protected:
    void SetUp() override;
    void TearDown() override;

    TestBackend& backend() const { return *GetParam(); }
    // Another connection to the same database, opened.
    void connect(Connection& other) const;
    void run(const std::vector<std::string>& batches);
    // Opens rs on cnn for edits kept until updateBatch().
    void openBatch(Recordset& rs, const std::string& sql);

    // A single number from a fresh record set; -1 for NULL, -2 for no row.
    static long long number(Connection& c, const std::string& sql);
    static long long grade(Connection& c, const std::string& sno, const std::string& cno);

    Connection cnn;
};

// The school tables with a few rows, the same on both backends:
//   student 2001001 王小明, 2001002 李红, 2001003 张伟 (speciality 01001 计算机应用)
//   course 1..4
//   score, in key order: 2001001/1 75, 2001001/2 55, 2001002/1 90, 2001002/3 40,
//                        2001003/3 NULL
//   reexamination: the notices the insert trigger made for 2001001/2 and 2001002/3
class SchoolTest : public BackendTest {
protected:
    void SetUp() override;
};

// Names the instances by backend: Embedded, Odbc.
std::string backendName(const ::testing::TestParamInfo<TestBackend*>& info);

}  // namespace quillmere::db::test
