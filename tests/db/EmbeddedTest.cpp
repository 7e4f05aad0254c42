// What only the embedded engine does: T-SQL's PRINT, its login to a database file,
// and the base table and column of a view's columns, which make a view's rows
// editable through the record set (the ODBC driver reports the view itself).
#include "Backends.h"
#include "tests/support/Fixture.h"

#include <gtest/gtest.h>

namespace quillmere::db::test {
namespace {

using EmbeddedOnly = SchoolTest;

TEST_P(EmbeddedOnly, PrintOutputComesWithTheFirstOfSeveralResults) {
    Recordset rs;
    rs.open("print 'start'\nselect sno from student\nselect cno from score\nprint 'end'", cnn);
    ASSERT_TRUE(rs.isOpen());
    EXPECT_EQ(rs.fieldCount(), 1);
    EXPECT_EQ(rs.columnName(0), "sno");
    EXPECT_EQ(rs.recordCount(), 3);
    std::vector<std::string> prints;
    for (const auto& m : rs.infoMessages())
        if (m.kind == InfoMessage::Kind::Print) prints.push_back(m.text);
    EXPECT_EQ(prints, (std::vector<std::string>{"start", "end"}));
    rs.close();
}

TEST_P(EmbeddedOnly, UnknownDatabaseIsRefusedAtOpen) {
    Connection nowhere;
    nowhere.setConnectionString(testsupport::embeddedConnectionString("NoSuchDatabase"));
    try {
        nowhere.open();
        FAIL();
    } catch (const DbError& e) {
        EXPECT_EQ(e.number(), 4060);
    }
    EXPECT_FALSE(nowhere.isOpen());
}

TEST_P(EmbeddedOnly, AViewsColumnsNameTheirTable) {
    Recordset rs;
    rs.open("select * from VIEW_Scort where sno = '2001002'", cnn);
    ASSERT_EQ(rs.rowCount(), 2);
    EXPECT_EQ(rs.fieldInfo(2).baseTable, "score");
    EXPECT_EQ(rs.fieldInfo(2).baseColumn, "gmark");
}

TEST_P(EmbeddedOnly, GradesEditedThroughTheJoinViewGoToScore) {
    Recordset rs;
    openBatch(rs, "select * from  VIEW_CourseSelectionProgramInformation where sno = '2001001'");
    ASSERT_GT(rs.rowCount(), 0);
    ASSERT_EQ(rs.columnName(4), "gmark");
    std::string cno = rs.displayText(0, 2);
    rs.setCell(0, 4, "88");
    rs.updateBatch();
    EXPECT_EQ(grade(cnn, "2001001", cno), 88);

    // A student's name in that view has no student key beside it: refused, not guessed.
    rs.setCell(0, 1, "别名");
    try {
        rs.updateBatch();
        FAIL();
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Client);
        EXPECT_NE(e.text().find("student"), std::string::npos) << e.text();
    }
    EXPECT_TRUE(rs.hasPendingChanges());
}

INSTANTIATE_TEST_SUITE_P(Backend, EmbeddedOnly, ::testing::Values(&embeddedBackend()), backendName);

}  // namespace
}  // namespace quillmere::db::test
