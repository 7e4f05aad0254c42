// Record sets on both backends: the same cases on the embedded engine and over
// ODBC, on the school tables (tests/db/Backends.h).
#include "Backends.h"

#include <gtest/gtest.h>

namespace quillmere::db::test {
namespace {

using Recordsets = SchoolTest;

const char* const kScore = "select * from  score  order by sno, cno";

TEST_P(Recordsets, OpenReadsAllRowsWithTypedValuesAndNavigates) {
    Recordset rs;
    rs.open(kScore, cnn);
    ASSERT_TRUE(rs.isOpen());
    EXPECT_EQ(rs.recordCount(), 5);
    EXPECT_FALSE(rs.bof());
    EXPECT_FALSE(rs.eof());
    ASSERT_EQ(rs.fieldCount(), 3);
    EXPECT_EQ(rs.fieldIndex("SNO"), 0);
    EXPECT_EQ(rs.fieldIndex("GMARK"), 2);
    EXPECT_EQ(rs.fieldIndex("nope"), -1);
    EXPECT_EQ(rs.fieldInfo(0).baseTable, "score");
    EXPECT_EQ(rs.fieldInfo(2).baseTable, "score");
    EXPECT_EQ(rs.fieldInfo(2).baseColumn, "gmark");
    EXPECT_EQ(rs.fieldInfo(2).type.id, engine::TypeId::Numeric);
    EXPECT_EQ(rs.fieldText("sno"), "2001001");
    EXPECT_EQ(rs.field("Gmark").kind, engine::ValueKind::Integer);
    EXPECT_EQ(rs.field("gmark").integer, 75);
    int rows = 0;
    while (!rs.eof()) {
        ++rows;
        rs.moveNext();
    }
    EXPECT_EQ(rows, 5);
    EXPECT_THROW(rs.moveNext(), DbError);
    EXPECT_THROW(rs.field(0), DbError);
    rs.movePrevious();  // the last row: 2001003/3 with no grade
    EXPECT_EQ(rs.fieldText("sno"), "2001003");
    EXPECT_TRUE(rs.field(2).isNull());
    EXPECT_EQ(rs.fieldText(2), "");
    rs.movePrevious();
    rs.movePrevious();
    EXPECT_EQ(rs.fieldText(2), "90");
    rs.moveLast();
    EXPECT_EQ(rs.fieldText(0), "2001003");
    rs.moveFirst();
    rs.movePrevious();  // from the first row to BOF
    EXPECT_TRUE(rs.bof());
    EXPECT_FALSE(rs.eof());
    EXPECT_THROW(rs.movePrevious(), DbError);
    EXPECT_THROW(rs.fieldText(0), DbError);
    rs.close();
    EXPECT_FALSE(rs.isOpen());
    EXPECT_THROW(rs.close(), DbError);
    EXPECT_THROW(rs.eof(), DbError);

    rs.open("select sname, sbirthday from student where sno = '2001001'", cnn);
    EXPECT_EQ(rs.fieldText("SNAME"), "王小明");
    EXPECT_EQ(rs.fieldText(1), backend().midnightText);
    rs.close();
}

TEST_P(Recordsets, EmptyResultKeepsHeadingsAndStatementsWithoutRowsLeaveTheSetClosed) {
    Recordset rs;
    rs.open("select * from score where sno = 'none'", cnn);
    EXPECT_TRUE(rs.isOpen());
    EXPECT_TRUE(rs.bof() && rs.eof());
    EXPECT_EQ(rs.recordCount(), 0);
    EXPECT_EQ(rs.columnCount(), 3);
    EXPECT_EQ(rs.columnName(1), "cno");
    EXPECT_THROW(rs.open("select 1", cnn), DbError);  // already open
    rs.close();

    rs.open("update score set gmark = gmark + 1 where sno = '2001001'", cnn);
    EXPECT_FALSE(rs.isOpen());
    // Counts of the statements triggers run may come first, the statement's own last.
    ASSERT_FALSE(rs.infoMessages().empty());
    EXPECT_EQ(rs.infoMessages().back().kind, InfoMessage::Kind::RowsAffected);
    EXPECT_EQ(rs.infoMessages().back().rows, 2);
    EXPECT_EQ(grade(cnn, "2001001", "1"), 76);

    rs.open("update course set cname = 'x' where cno = 'none'; select sno from student; select cno, gmark from score",
            cnn);
    ASSERT_TRUE(rs.isOpen()) << "opens on the first result set";
    EXPECT_EQ(rs.fieldCount(), 1);
    EXPECT_EQ(rs.columnName(0), "sno");
    EXPECT_EQ(rs.recordCount(), 3);
    std::vector<std::int64_t> counts;
    for (const auto& m : rs.infoMessages()) counts.push_back(m.rows);
    EXPECT_EQ(counts, (std::vector<std::int64_t>{0, 3, 5}));
    rs.close();

    rs.open("delete from course where cno = 'none'", cnn);
    EXPECT_FALSE(rs.isOpen());
    ASSERT_EQ(rs.infoMessages().size(), 1u);
    EXPECT_EQ(rs.infoMessages()[0].rows, 0);
}

TEST_P(Recordsets, MisuseRaisesClientErrors) {
    Recordset rs;
    EXPECT_THROW(rs.close(), DbError);
    EXPECT_THROW(rs.eof(), DbError);
    EXPECT_THROW(rs.moveFirst(), DbError);
    EXPECT_THROW(rs.updateBatch(), DbError);
    rs.open("select * from student", cnn);
    EXPECT_THROW(rs.open("select * from student", cnn), DbError);
    EXPECT_THROW(rs.setLockType(LockType::BatchOptimistic), DbError);
    EXPECT_THROW(rs.field("nosuchcolumn"), DbError);
    EXPECT_THROW(rs.field(17), DbError);
    try {
        rs.setField(1, Value::fromText("x"));  // opened read-only (the default)
        FAIL();
    } catch (const DbError& e) {
        EXPECT_EQ(e.number(), 0);
        EXPECT_EQ(e.kind(), DbError::Kind::Client);
    }
    EXPECT_THROW(rs.deleteCurrent(), DbError);
    EXPECT_TRUE(rs.isOpen());
    rs.close();
    Connection closed;
    EXPECT_THROW(rs.open("select 1", closed), DbError);
    EXPECT_FALSE(rs.isOpen());
}

TEST_P(Recordsets, RefusedStatementThrowsTheServersErrorAndLeavesTheSetClosed) {
    Recordset rs;
    try {
        rs.open("select * from studnet", cnn);
        FAIL() << "no error";
    } catch (const DbError& e) {
        expectRefusal(e, backend().missingTable);
        EXPECT_NE(e.text().find("studnet"), std::string::npos) << e.text();
        EXPECT_EQ(e.text().find("[unixODBC]"), std::string::npos) << "driver prefixes go to source()";
    }
    EXPECT_FALSE(rs.isOpen());
    rs.open("select * from score", cnn);  // still usable
    EXPECT_EQ(rs.recordCount(), 5);
}

TEST_P(Recordsets, SetOutlivingItsConnectionRefusesToSave) {
    Recordset rs;
    rs.setLockType(LockType::BatchOptimistic);
    {
        Connection shortLived;
        connect(shortLived);
        rs.open(kScore, shortLived);
    }
    rs.setCell(0, 2, "12");  // the rows are still there to look at and edit
    EXPECT_THROW(rs.updateBatch(), DbError);
    EXPECT_TRUE(rs.hasPendingChanges());
    EXPECT_EQ(grade(cnn, "2001001", "1"), 75);
}

TEST_P(Recordsets, BatchSavesEditsAndDeletionsTogetherAndFiresTriggers) {
    Recordset rs;
    openBatch(rs, kScore);
    cnn.execute("INSERT INTO reexamination (spname, sno, cno) VALUES ('计算机应用', '2001001', '4')");
    ASSERT_EQ(number(cnn, "select count(*) from reexamination where sno = '2001001'"), 2);
    rs.setCell(0, 2, "80");  // 2001001/1: 75 -> 80
    // 2001001/2: 55 -> 61 removes the student's notices (the update trigger).
    EXPECT_EQ(rs.displayText(1, 2), "55");
    rs.setCell(1, 2, "61");
    // 2001002/3 (grade 40) deleted removes its notice (the delete trigger).
    rs.setCurrentRow(3);
    rs.deleteCurrent();
    EXPECT_EQ(rs.status(), RowStatus::Deleted);
    rs.moveNext();
    rs.setField(1, Value::fromText("4"));  // 2001003/3 -> 2001003/4, found by its key
    EXPECT_EQ(rs.rowCount(), 4);
    EXPECT_EQ(rs.rowStatus(0), RowStatus::Modified);
    EXPECT_EQ(rs.rowStatus(1), RowStatus::Modified);
    EXPECT_EQ(grade(cnn, "2001001", "1"), 75) << "nothing is sent before updateBatch";
    EXPECT_EQ(number(cnn, "select count(*) from reexamination"), 3) << "nothing is sent before updateBatch";
    rs.updateBatch();
    EXPECT_FALSE(rs.hasPendingChanges());
    EXPECT_EQ(grade(cnn, "2001001", "1"), 80);
    EXPECT_EQ(grade(cnn, "2001001", "2"), 61);
    EXPECT_EQ(grade(cnn, "2001002", "3"), -2);
    EXPECT_EQ(grade(cnn, "2001003", "3"), -2);
    EXPECT_EQ(grade(cnn, "2001003", "4"), -1);
    EXPECT_EQ(number(cnn, "select count(*) from reexamination"), 0);
    EXPECT_EQ(rs.displayText(0, 2), "80");
    EXPECT_EQ(rs.displayText(1, 2), "61");
    EXPECT_EQ(rs.rowStatus(0), RowStatus::Unchanged);
    EXPECT_EQ(rs.rowStatus(1), RowStatus::Unchanged);
    EXPECT_EQ(rs.recordCount(), 4);
    rs.cancelBatch();
    EXPECT_EQ(rs.recordCount(), 4) << "a saved deletion does not come back";
}

TEST_P(Recordsets, DeletionStaysPendingUntilSavedAndCancelPutsTheRowBack) {
    Recordset rs;
    openBatch(rs, kScore);
    const int r = 3;  // 2001002/3, failed, with a notice
    ASSERT_EQ(rs.displayText(r, 0), "2001002");
    rs.setCurrentRow(r);
    rs.deleteCurrent();
    EXPECT_EQ(rs.displayText(r, 0), "2001003") << "the deleted row left the grid";
    EXPECT_EQ(number(cnn, "select count(*) from reexamination where sno='2001002' and cno='3'"), 1);
    rs.cancelBatch();
    EXPECT_FALSE(rs.hasPendingChanges());
    EXPECT_EQ(rs.displayText(r, 1), "3") << "the row is back in its place";
    EXPECT_EQ(rs.recordCount(), 5);
    rs.setCurrentRow(r);
    rs.deleteCurrent();
    rs.updateBatch();
    EXPECT_EQ(number(cnn, "select count(*) from reexamination where sno='2001002' and cno='3'"), 0);
    EXPECT_EQ(grade(cnn, "2001002", "3"), -2);
}

TEST_P(Recordsets, NullsAreReadWrittenAndMatchedAsNull) {
    Recordset rs;
    openBatch(rs, kScore);
    ASSERT_TRUE(rs.value(4, 2).isNull());  // 2001003/3
    EXPECT_EQ(rs.displayText(4, 2), "");
    rs.setCell(4, 2, "66");  // its original is NULL: found with IS NULL
    rs.setCell(0, 2, "");    // an emptied number cell is NULL
    EXPECT_TRUE(rs.value(0, 2).isNull());
    rs.updateBatch();
    EXPECT_EQ(grade(cnn, "2001003", "3"), 66);
    EXPECT_EQ(grade(cnn, "2001001", "1"), -1);
    rs.setCell(0, 2, "70");  // the saved NULL is now the original
    rs.updateBatch();
    EXPECT_EQ(grade(cnn, "2001001", "1"), 70);
}

TEST_P(Recordsets, RowChangedOrDeletedByAnotherConnectionIsAConflictNotOverwritten) {
    Connection other;
    connect(other);
    Recordset rs;
    openBatch(rs, kScore);
    other.execute("update score set gmark = 80 where sno = '2001001' and cno = '1'");
    rs.setCell(0, 2, "99");  // 2001001/1, read as 75
    rs.setCell(2, 2, "95");  // 2001002/1, unchanged by the other
    try {
        rs.updateBatch();
        FAIL() << "no conflict";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isConflict());
        EXPECT_NE(e.text().find("2001001"), std::string::npos) << e.text();
        EXPECT_NE(e.text().find("其他用户"), std::string::npos) << e.text();
    }
    EXPECT_EQ(grade(cnn, "2001001", "1"), 80) << "the other user's value stays";
    EXPECT_EQ(grade(other, "2001002", "1"), 90) << "the batch is all or nothing";
    EXPECT_TRUE(rs.hasPendingChanges());
    EXPECT_EQ(rs.displayText(0, 2), "99");

    rs.cancelBatch();
    EXPECT_EQ(rs.displayText(0, 2), "75");
    // A row deleted by the other connection is a conflict too.
    other.execute("delete from score where sno = '2001002' and cno = '1'");
    rs.setCurrentRow(2);
    rs.deleteCurrent();
    EXPECT_THROW(rs.updateBatch(), DbError);
    EXPECT_TRUE(rs.hasPendingChanges());
    rs.cancelBatch();
    EXPECT_EQ(rs.recordCount(), 5);
    rs.close();
    rs.open(kScore, cnn);
    EXPECT_EQ(rs.recordCount(), 4);
}

// A batch whose second row the server refuses: nothing of it stays, it all stays
// pending, and once corrected the same batch goes through.
TEST_P(Recordsets, BatchRefusedOnItsSecondRowChangesNothing) {
    struct Case {
        const char* what;
        const char* cno;  // 2001001/2 moved to this course
        Refusal TestBackend::*refusal;
    } cases[] = {
        {"duplicate key", "1", &TestBackend::duplicateKey},
        {"no such course", "9", &TestBackend::stillReferenced},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recordset rs;
        openBatch(rs, kScore);
        const long long before = grade(cnn, "2001001", "1");
        rs.setCell(0, 2, std::to_string(before + 1));  // fine on its own
        rs.setCell(1, 1, c.cno);
        try {
            rs.updateBatch();
            FAIL() << "accepted";
        } catch (const DbError& e) {
            expectRefusal(e, backend().*c.refusal);
        }
        EXPECT_EQ(grade(cnn, "2001001", "1"), before) << "the first row was rolled back";
        EXPECT_TRUE(rs.hasPendingChanges());
        EXPECT_EQ(rs.rowStatus(0), RowStatus::Modified);
        EXPECT_EQ(rs.rowStatus(1), RowStatus::Modified);
        EXPECT_EQ(rs.displayText(0, 2), std::to_string(before + 1));
        rs.setCell(1, 1, "4");  // corrected
        rs.updateBatch();
        EXPECT_EQ(grade(cnn, "2001001", "1"), before + 1);
        EXPECT_EQ(grade(cnn, "2001001", "4"), 55);
        rs.close();
        cnn.execute("update score set cno = '2' where sno = '2001001' and cno = '4'");
    }
    // No transaction is left open: a plain statement is seen by another connection.
    cnn.execute("update score set gmark = 1 where sno = '2001003'");
    Connection other;
    connect(other);
    EXPECT_EQ(grade(other, "2001003", "3"), 1);
    EXPECT_EQ(grade(other, "2001001", "2"), 55);
}

TEST_P(Recordsets, RefusedDeletionTakesTheWholeBatchBack) {
    Recordset rs;
    openBatch(rs, "select * from student order by sno");
    ASSERT_EQ(rs.rowCount(), 3);
    const std::string firstName = rs.displayText(0, 1);
    rs.setCell(0, 1, "新名字");
    rs.setCurrentRow(1);  // 2001002 has grades: deleting the student is refused
    ASSERT_EQ(rs.displayText(1, 0), "2001002");
    rs.deleteCurrent();
    try {
        rs.updateBatch();
        FAIL() << "deletion of a referenced student accepted";
    } catch (const DbError& e) {
        expectRefusal(e, backend().stillReferenced);
    }
    EXPECT_EQ(number(cnn, "select count(*) from student where sname='新名字'"), 0);
    EXPECT_TRUE(rs.hasPendingChanges());
    rs.cancelBatch();
    EXPECT_EQ(rs.displayText(0, 1), firstName);
    EXPECT_EQ(rs.rowCount(), 3);
}

TEST_P(Recordsets, BadCellTextIsRefusedWithTheConversionMessage) {
    Recordset rs;
    openBatch(rs, kScore);
    try {
        rs.setCell(0, 2, "abc");
        FAIL();
    } catch (const DbError& e) {
        EXPECT_EQ(e.number(), 8114);
        EXPECT_EQ(e.text(), "从数据类型 varchar 转换为 numeric 时出错。");
    }
    EXPECT_FALSE(rs.hasPendingChanges());
    EXPECT_EQ(rs.displayText(0, 2), "75");
    rs.setCell(0, 2, "");  // an emptied number cell is NULL
    EXPECT_TRUE(rs.value(0, 2).isNull());
    EXPECT_EQ(rs.displayText(0, 2), "");
}

TEST_P(Recordsets, GridDeleteOfTheLastRemainingRow) {
    Recordset rs;
    rs.setLockType(LockType::BatchOptimistic);
    cnn.execute("delete from score where sno = '2001003'");
    rs.open("select * from student where sno = '2001003'", cnn);
    EXPECT_EQ(rs.currentRow(), 0);
    rs.deleteCurrent();
    EXPECT_FALSE(rs.eof());  // the deleted row stays current until the next move
    EXPECT_EQ(rs.status(), RowStatus::Deleted);
    EXPECT_EQ(rs.currentRow(), -1);
    rs.moveNext();
    EXPECT_TRUE(rs.eof());
    EXPECT_TRUE(rs.bof());
    rs.updateBatch();
    EXPECT_EQ(number(cnn, "select count(*) from student"), 2);
    EXPECT_EQ(rs.rowCount(), 0);
}

TEST_P(Recordsets, EditsThroughAViewReachTheTable) {
    Recordset rs;
    openBatch(rs, "select * from VIEW_Scort where sno = '2001002' order by cno");
    ASSERT_EQ(rs.rowCount(), 2);
    rs.setCell(0, 2, "91");
    rs.updateBatch();
    EXPECT_EQ(grade(cnn, "2001002", "1"), 91);
}

// reexamination has no primary key: a row is found by all its columns, and a
// change that would reach several identical rows is refused.
TEST_P(Recordsets, RowsOfATableWithoutKeyAreFoundByAllTheirColumns) {
    Recordset rs;
    openBatch(rs, "select * from reexamination order by sno, cno");
    ASSERT_EQ(rs.rowCount(), 2);
    rs.setCell(0, 2, "4");  // 2001001/2 -> 2001001/4
    rs.updateBatch();
    EXPECT_EQ(number(cnn, "select count(*) from reexamination where sno = '2001001' and cno = '4'"), 1);
    EXPECT_EQ(number(cnn, "select count(*) from reexamination"), 2);
    rs.close();

    cnn.execute("insert into reexamination select * from reexamination where sno = '2001002'");
    rs.open("select * from reexamination order by sno, cno", cnn);
    ASSERT_EQ(rs.rowCount(), 3);
    rs.setCell(0, 2, "1");   // fine on its own
    rs.setCell(1, 2, "4");   // one of two identical rows
    try {
        rs.updateBatch();
        FAIL() << "several rows changed as one";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Client);
        EXPECT_NE(e.text().find("不止一行"), std::string::npos) << e.text();
    }
    EXPECT_EQ(number(cnn, "select count(*) from reexamination where cno = '3'"), 2);
    EXPECT_EQ(number(cnn, "select count(*) from reexamination where cno = '1'"), 0) << "all or nothing";
    EXPECT_TRUE(rs.hasPendingChanges());
}

// Names with blanks and the backend's own closing quote are quoted, the quote
// doubled, in the statements a batch writes; a table written quoted or with its
// schema in the select is written to as such.
TEST_P(Recordsets, NamesNeedingQuotesAreQuotedInWhatABatchWrites) {
    const std::string oddName = std::string("a") + backend().closeQuote + "b";
    const std::string table = backend().quoted("odd marks"), key = backend().quoted("stu no"),
                      odd = backend().quoted(oddName);
    cnn.execute("create table " + table + " (" + key + " char(3) primary key, " + odd + " int)");
    for (int k = 1; k <= 4; ++k)
        cnn.execute("insert into " + table + " values ('" + std::to_string(k) + "', " + std::to_string(10 * k) + ")");
    for (const std::string& from : {table, backend().defaultSchema + "." + table}) {
        SCOPED_TRACE(from);
        Recordset rs;
        openBatch(rs, "select * from " + from + " order by " + key);
        EXPECT_EQ(rs.fieldInfo(1).baseColumn, oddName);
        rs.setCell(0, 1, "11");
        rs.setCurrentRow(1);
        rs.deleteCurrent();
        rs.updateBatch();
        EXPECT_EQ(number(cnn, "select " + odd + " from " + table + " where " + key + " = '" + rs.displayText(0, 0) + "'"), 11);
        EXPECT_EQ(rs.rowCount(), number(cnn, "select count(*) from " + table));
        rs.close();
    }
    EXPECT_EQ(number(cnn, "select count(*) from " + table), 2);
}

TEST_P(Recordsets, ImmediateLockTypesWriteEachEditAtOnce) {
    for (LockType lock : {LockType::Optimistic, LockType::Pessimistic}) {
        Recordset rs;
        rs.setLockType(lock);
        rs.open("select * from score where sno = '2001001' order by cno", cnn);
        const long long g = lock == LockType::Optimistic ? 66 : 67;
        rs.setField(2, Value::fromInteger(g));
        EXPECT_FALSE(rs.hasPendingChanges());
        EXPECT_EQ(grade(cnn, "2001001", "1"), g);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, Recordsets, ::testing::Values(&embeddedBackend(), &odbcBackend()), backendName);

}  // namespace
}  // namespace quillmere::db::test
