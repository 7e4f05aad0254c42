#include "Backends.h"

#include "tests/support/Fixture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace quillmere::db::test {

namespace {

namespace fs = std::filesystem;

// The embedded engine: a database file made in a data directory of its own.
class EmbeddedBackend final : public TestBackend {
public:
    EmbeddedBackend()
    {
        missingTable = {208, {}, "对象名 'studnet' 无效。"};
        duplicateKey = {2627, {}};
        stillReferenced = {547, {}};
        cancelled = {3617, {}, "操作已被用户取消。"};
        midnightText = "1986-10-01 00:00:00.000";
    }
    const char* name() const override { return "Embedded"; }

    void create() override
    {
        char tmpl[] = "/tmp/quillmere-db-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        setenv("QUILLMERE_DATA_DIR", dir_.c_str(), 1);
        Connection admin;
        admin.setConnectionString(testsupport::embeddedConnectionString(""));
        admin.open();
        admin.execute("CREATE DATABASE School");
    }
    void destroy() override
    {
        std::error_code ec;
        fs::remove_all(dir_, ec);
        unsetenv("QUILLMERE_DATA_DIR");
    }
    std::string connectionString() const override { return testsupport::embeddedConnectionString("School"); }

    std::vector<std::string> schoolScript() const override
    {
        return testsupport::scriptBatches(testsupport::sourceFile("db/schema.sql"));
    }
    std::vector<std::string> thousandRows() const override
    {
        return {"declare @i int = 0; begin tran; while @i < 1000 begin insert into t values (@i); set @i = @i + 1 end; "
                "commit"};
    }

private:
    std::string dir_;
};

// The school tables as PostgreSQL has them: the T-SQL triggers of the shipped
// schema become one PL/pgSQL row trigger doing the same.
const char* const kPostgresSchool[] = {
    "CREATE TABLE dpartment (dpno char(2) PRIMARY KEY, dpname varchar(40), dpmemo varchar(100))",
    "CREATE TABLE speciality (spno char(5) PRIMARY KEY, spname char(20), "
    "dpno char(2) REFERENCES dpartment (dpno) ON UPDATE CASCADE)",
    "CREATE TABLE student (sno char(7) PRIMARY KEY, sname varchar(40), ssex char(2), sbirthday timestamp(3), "
    "spno char(5) REFERENCES speciality (spno), inyear char(4))",
    "CREATE TABLE course (cno char(1) PRIMARY KEY, cname varchar(40), ccredit int, tno char(3))",
    "CREATE TABLE score (sno char(7) NOT NULL REFERENCES student (sno) ON UPDATE CASCADE, "
    "cno char(1) NOT NULL REFERENCES course (cno) ON UPDATE CASCADE, gmark numeric(18,0), PRIMARY KEY (sno, cno))",
    "CREATE TABLE reexamination (spname char(20), sno char(7), cno char(1), redate timestamp(3))",
    "CREATE VIEW VIEW_Scort AS SELECT score.* FROM score",
    "CREATE FUNCTION score_notices() RETURNS trigger LANGUAGE plpgsql AS $$\n"
    "BEGIN\n"
    "  IF TG_OP = 'INSERT' AND NEW.gmark < 60 THEN\n"
    "    INSERT INTO reexamination SELECT sp.spname, NEW.sno, NEW.cno, '2007-03-20'\n"
    "      FROM student s LEFT JOIN speciality sp ON sp.spno = s.spno WHERE s.sno = NEW.sno;\n"
    "  ELSIF TG_OP = 'UPDATE' AND OLD.gmark < 60 AND NEW.gmark > 60 THEN\n"
    "    DELETE FROM reexamination WHERE sno = OLD.sno;\n"
    "  ELSIF TG_OP = 'DELETE' AND OLD.gmark < 60 THEN\n"
    "    DELETE FROM reexamination WHERE sno = OLD.sno AND cno = OLD.cno;\n"
    "  END IF;\n"
    "  RETURN NULL;\n"
    "END $$",
    "CREATE TRIGGER score_notices AFTER INSERT OR UPDATE OR DELETE ON score "
    "FOR EACH ROW EXECUTE FUNCTION score_notices()",
};

// ODBC on the PostgreSQL cluster: a fresh public schema in its one database.
class OdbcBackend final : public TestBackend {
public:
    OdbcBackend()
    {
        missingTable = {0, {"42P01"}};
        duplicateKey = {0, {"23505"}};
        stillReferenced = {0, {"23503"}};
        cancelled = {0, {"57014", "HY008"}};
        midnightText = "1986-10-01 00:00:00";
        openQuote = closeQuote = '"';
        defaultSchema = "public";
    }
    const char* name() const override { return "Odbc"; }

    void create() override
    {
        PostgresServer& pg = PostgresServer::instance();
        if (!pg.available())
            pg.start();
        ASSERT_TRUE(pg.available()) << pg.why();
        Connection admin;
        admin.setConnectionString(pg.connectionString());
        admin.open();
        admin.execute("DROP SCHEMA public CASCADE");
        admin.execute("CREATE SCHEMA public");
    }
    void destroy() override {}
    std::string connectionString() const override { return PostgresServer::instance().connectionString(); }

    std::vector<std::string> schoolScript() const override
    {
        return {std::begin(kPostgresSchool), std::end(kPostgresSchool)};
    }
    std::vector<std::string> thousandRows() const override
    {
        return {"insert into t select generate_series(0, 999)"};
    }
};

const char* const kSchoolRows[] = {
    "INSERT INTO dpartment (dpno, dpname) VALUES ('01', '计算机系')",
    "INSERT INTO speciality (spno, spname, dpno) VALUES ('01001', '计算机应用', '01')",
    "INSERT INTO course (cno, cname) VALUES ('1', '数据库原理')",
    "INSERT INTO course (cno, cname) VALUES ('2', '程序设计')",
    "INSERT INTO course (cno, cname) VALUES ('3', '大学英语')",
    "INSERT INTO course (cno, cname) VALUES ('4', '高等数学')",
    "INSERT INTO student VALUES ('2001001', '王小明', '男', '1986-10-01', '01001', '2001')",
    "INSERT INTO student VALUES ('2001002', '李红', '女', '1987-02-14', '01001', '2001')",
    "INSERT INTO student VALUES ('2001003', '张伟', '男', '1986-05-20', '01001', '2001')",
    "INSERT INTO score (sno, cno, gmark) VALUES ('2001001', '1', 75)",
    "INSERT INTO score (sno, cno, gmark) VALUES ('2001001', '2', 55)",
    "INSERT INTO score (sno, cno, gmark) VALUES ('2001002', '1', 90)",
    "INSERT INTO score (sno, cno, gmark) VALUES ('2001002', '3', 40)",
    "INSERT INTO score (sno, cno, gmark) VALUES ('2001003', '3', NULL)",
};

}  // namespace

TestBackend& embeddedBackend()
{
    static EmbeddedBackend backend;
    return backend;
}

TestBackend& odbcBackend()
{
    static OdbcBackend backend;
    return backend;
}

std::string TestBackend::quoted(const std::string& name) const
{
    std::string q(1, openQuote);
    for (char c : name) {
        q += c;
        if (c == closeQuote)
            q += c;
    }
    return q + closeQuote;
}

void expectRefusal(const DbError& e, const Refusal& r)
{
    EXPECT_EQ(e.kind(), DbError::Kind::Server) << e.text();
    if (r.number != 0) {
        EXPECT_EQ(e.number(), r.number) << e.text();
    }
    if (!r.sqlStates.empty()) {
        EXPECT_NE(std::find(r.sqlStates.begin(), r.sqlStates.end(), e.sqlState()), r.sqlStates.end())
            << e.sqlState() << " " << e.text();
    }
    if (!r.text.empty()) {
        EXPECT_EQ(e.text(), r.text);
    }
}

void BackendTest::SetUp()
{
    backend().create();
    if (HasFatalFailure())
        return;
    cnn.setConnectionString(backend().connectionString());
    cnn.setCursorLocation(CursorLocation::Client);
    cnn.open();
}

void BackendTest::TearDown()
{
    if (cnn.isOpen())
        cnn.close();
    backend().destroy();
}

void BackendTest::connect(Connection& other) const
{
    other.setConnectionString(backend().connectionString());
    other.open();
}

void BackendTest::run(const std::vector<std::string>& batches)
{
    for (const std::string& batch : batches)
        cnn.execute(batch);
}

void BackendTest::openBatch(Recordset& rs, const std::string& sql)
{
    rs.setLockType(LockType::BatchOptimistic);
    rs.open(sql, cnn);
}

long long BackendTest::number(Connection& c, const std::string& sql)
{
    Recordset rs;
    rs.open(sql, c);
    long long v = rs.eof() ? -2 : rs.field(0).isNull() ? -1 : rs.field(0).integer;
    rs.close();
    return v;
}

long long BackendTest::grade(Connection& c, const std::string& sno, const std::string& cno)
{
    return number(c, "select gmark from score where sno='" + sno + "' and cno='" + cno + "'");
}

void SchoolTest::SetUp()
{
    BackendTest::SetUp();
    if (HasFatalFailure())
        return;
    run(backend().schoolScript());
    run({std::begin(kSchoolRows), std::end(kSchoolRows)});
}

std::string backendName(const ::testing::TestParamInfo<TestBackend*>& info) { return info.param->name(); }

}  // namespace quillmere::db::test
