// The set-up scripts of the project (db/schema.sql, db/sample-data.sql) run on
// the engine and give the contract's behaviour.
#include "Harness.h"

namespace qmtest {
namespace {

// Fixture that builds the full school database from the project's own scripts before each test, on
// top of the engine that EngineTest sets up.
class SchemaScript : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        std::string schema = quillmere::testsupport::sourceFile("db/schema.sql");
        std::string data = quillmere::testsupport::sourceFile("db/sample-data.sql");
        // An empty string means a script could not be read, so the test is skipped rather than run
        // on a half-built database.
        if (schema.empty() || data.empty()) GTEST_SKIP() << "db/schema.sql or db/sample-data.sql missing";
        // The schema runs first because the sample data fills the tables and views it creates.
        script(schema);
        script(data);
    }
};

TEST_F(SchemaScript, SampleDatabaseAnswersTheForms) {
    auto avg = ok("exec No_s_avg_sea");
    ASSERT_EQ(avg.sets.size(), 1u);
    EXPECT_GE(avg.sets[0].rows.size(), 60u);
    // The average column must keep the numeric(38,6) type that the procedure's result gives it.
    EXPECT_EQ(avg.sets[0].columns[1].type.name(), "numeric(38,6)");
    auto students = ok("select * from student");
    EXPECT_GE(students.sets[0].rows.size(), 60u);
    EXPECT_EQ(students.sets[0].columns[0].name, "sno");
    EXPECT_EQ(session->primaryKey("score"), (std::vector<std::string>{"sno", "cno"}));
    auto view = ok("select * from  VIEW_CourseSelectionProgramInformation");
    EXPECT_GE(view.sets[0].rows.size(), 300u);
    auto text = ok("sp_helptext 'insertUpdateDelete'");
    ASSERT_EQ(text.sets.size(), 1u);
    // sp_helptext returns the trigger's source one line per row, and each row keeps its CRLF
    // ending.
    EXPECT_EQ(text.sets[0].rows.size(), 10u);
    EXPECT_EQ(text.sets[0].rows[0][0].bytes, "CREATE TRIGGER insertUpdateDelete ON [dbo].[score] \r\n");
}

TEST_F(SchemaScript, NewFailingGradeThroughTheViewAddsANotice) {
    // Picks a student with no grade in course 1, so the insert through the view adds a fresh score
    // instead of colliding with score's key (sno, cno).
    std::string sno = scalar("select top 1 sno from student where sno not in (select sno from score where cno = '1') order by sno");
    ASSERT_NE(sno, "<no row>");
    std::string before = scalar("select count(*) from reexamination where sno = '" + sno + "'");
    // A mark of 59 is failing, so the test expects the score trigger to add exactly one
    // reexamination row, with the fixed retest date checked below.
    ok("Insert Into VIEW_CourseSelectionProgramInformation(sno,cno,gmark) values('" + sno + "','1','59')");
    std::string after = scalar("select count(*) from reexamination where sno = '" + sno + "'");
    EXPECT_EQ(std::stoi(after), std::stoi(before) + 1);
    EXPECT_EQ(scalar("select redate from reexamination where sno = '" + sno + "' and cno = '1'"), "2007-03-20 00:00:00.000");
}

}  // namespace
}  // namespace qmtest
