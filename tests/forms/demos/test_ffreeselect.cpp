// The free query form: the table buttons, the run with its messages, statements
// without a result set, several result sets, refused and cancelled statements,
// clearing, returning, opening from the menu and the picture menu.
#include "forms/access/MDIFormSMSystem.h"
#include "forms/common/Cancellable.h"
#include "forms/common/DataGrid.h"
#include "forms/common/Mdi.h"
#include "forms/common/MessageBox.h"
#include "forms/common/TaskForm.h"
#include "tests/forms/support/FormChecks.h"
#include "tests/forms/support/FormTest.h"
#include "tests/forms/support/TypeText.h"

#include <QAbstractItemModel>
#include <QGroupBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace quillmere;
using namespace quillmere::forms;

namespace {

// One department, one speciality, two students, one teacher, two courses with credits 4 and 3, and
// one score row. Each test starts on a fresh database holding only these rows. The credit sum of 4
// + 3 = 7 is what the cancel test expects to find unchanged.
const QStringList kFixture = {
    "insert into dpartment values ('01','计算机系',null)",
    "insert into speciality values ('01001','计算机应用','01')",
    "insert into student values ('2001001','王小明','男','1986-10-1','01001','2001')",
    "insert into student values ('2001002','李红','女','1987-2-14','01001','2001')",
    "insert into teacher (tno,tname,dpno) values ('001','张老师','01')",
    "insert into course values ('1','数据库',4,'001')",
    "insert into course values ('2','C语言',3,'001')",
    "insert into score values ('2001001','1',75)",
};

}  // namespace

// init opens FfreeSelect on a fresh database and cleanup unloads it, so no form state or data rows
// carry from one test or data row to the next.
class FfreeSelectTest : public QObject {
    Q_OBJECT

    TaskForm* form = nullptr;

    QPlainTextEdit* box() { return test::child<QPlainTextEdit>(form, "Text1"); }
    QPushButton* button(const char* name) { return test::child<QPushButton>(form, name); }
    // The model may be null before any result has been bound, which is why gridRows and headings
    // check it before use.
    QAbstractItemModel* grid() { return test::child<DataGrid>(form, "DataGrid1")->model(); }
    int gridRows() { return grid() ? grid()->rowCount() : 0; }
    QStringList headings()
    {
        QStringList h;
        // grid() is re-read in the loop condition, so a null model yields an empty list rather
        // than a dereference.
        for (int c = 0; grid() && c < grid()->columnCount(); ++c)
            h << grid()->headerData(c, Qt::Horizontal).toString();
        return h;
    }
    // Types the statement (replacing the box's text) and presses "执行查询".
    void run(const QString& statement)
    {
        box()->clear();
        // Each newline is typed as a Return key press, not as a character. So "a\nb" becomes "a",
        // Return, "b", as a user would enter it.
        const QStringList lines = statement.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(box(), Qt::Key_Return);
            test::typeText(box(), lines[i]);
        }
        // Checking the box before pressing the button makes a mistyped key fail here, not as a
        // puzzling server reply further on.
        QCOMPARE(box()->toPlainText(), statement);
        // Command1 is "执行查询"; every run goes through the same click a user makes.
        test::clickButton(form, "Command1");
    }

private slots:
    void init()
    {
        // The main MDI window is shown before the child opens, so the child's maximized state can
        // be checked.
        MDIFormSMSystem::instance()->show();
        test::openOnFreshDatabase(form, "FfreeSelect", kFixture);
    }
    void cleanup()
    {
        test::unloadForm("FfreeSelect");
        form = nullptr;
    }

    void loadShowsTheDesign()
    {
        QCOMPARE(form->windowTitle(), QString("自由查询"));
        // The shared check takes the title label's caption, font size, boldness and geometry.
        test::checkTitle(form, "自由SQL语句查询", 24, true, {3240, 120, 8775, 615});
        // The form opens maximized inside the MDI area.
        QVERIFY(mdi::windowOf(form)->isMaximized());
        // On load there is no result set yet: the flag is off and rs is closed.
        QVERIFY(!form->rsstate);
        QVERIFY(!form->rs.isOpen());
        QVERIFY(box()->toPlainText().isEmpty());
        QCOMPARE(gridRows(), 0);
        QCOMPARE(box()->lineWrapMode(), QPlainTextEdit::NoWrap);
        // All table buttons and both Frame3 buttons share this colour; "返回" uses a slightly
        // different green.
        const QColor table = QColor(0xC0, 0xFF, 0xA0);
        test::checkButtons(form, {
            {"course", "Frame1", "课程表", {480, 360, 1335, 375}, table},
            {"student", "Frame1", "学生表", {480, 960, 1335, 375}, table},
            {"speciality", "Frame1", "专业表", {480, 1440, 1335, 375}, table},
            {"score", "Frame1", "选课表", {480, 1920, 1335, 375}, table},
            {"dpartment", "Frame1", "系部表", {480, 2400, 1335, 375}, table},
            {"teacher", "Frame1", "教师表", {480, 2880, 1335, 375}, table},
            {"reexamination", "Frame1", "补考通知单表", {480, 3360, 1335, 375}, table},
            {"userSystem", "Frame1", "用户表", {480, 3840, 1335, 375}, table},
            {"Command1", "Frame3", "执行查询", {1680, 240, 2295, 495}, table},
            {"Command2", "Frame3", "清空", {4320, 240, 1935, 495}, table},
            {"Command3", "FfreeSelect", "返回", {9000, 5760, 2055, 495}, QColor(0xC0, 0xFF, 0xC0)},
        });
        // "返回" lies in front of Frame3, not hidden by it
        QWidget* frame3 = test::child<QGroupBox>(form, "Frame3");
        // Qt paints later siblings above earlier ones, so "返回" must come after Frame3 among the
        // form's children to stay visible where they overlap.
        QVERIFY(form->children().indexOf(button("Command3")) > form->children().indexOf(frame3));
        // assistive technology: every control by its name, the statement box by the caption above it
        for (const char* name : {"course", "userSystem", "Command1", "Command3", "Text1", "DataGrid1", "Frame2"})
            QCOMPARE(test::child<QWidget>(form, name)->accessibleDescription(), QString(name));
        QCOMPARE(box()->accessibleName(), QString("自由SQL语句查询"));
    }

    // In every row the caret is moved to the start before pressing, yet the names land at the end.
    // The buttons therefore append to the text, and pressing one twice adds no separator.
    void tableButtonsAppendTheirNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("pressed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty box") << "" << QStringList{"course"} << "course";
        QTest::newRow("twice, nothing between") << "" << QStringList{"course", "course"} << "coursecourse";
        QTest::newRow("after typed text") << "select * from " << QStringList{"student"} << "select * from student";
        QTest::newRow("all eight in order") << ""
                                            << QStringList{"course", "student", "speciality", "score", "dpartment",
                                                           "teacher", "reexamination", "userSystem"}
                                            << "coursestudentspecialityscoredpartmentteacherreexaminationuserSystem";
    }
    void tableButtonsAppendTheirNames()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, pressed);
        QFETCH(QString, expected);
        QTest::keyClicks(box(), typed);
        // the caret is not where the name goes
        QTextCursor start = box()->textCursor();
        // Moving the caret to the start is what makes the append behaviour observable.
        start.movePosition(QTextCursor::Start);
        box()->setTextCursor(start);
        for (const QString& name : pressed)
            test::clickButton(form, name.toUtf8().constData());
        QCOMPARE(box()->toPlainText(), expected);
    }

    // An empty box is refused by the form itself with a prompt. A box of only blanks counts as not
    // empty and goes to the server, which answers with exactly one message that differs from the
    // prompt. No result set is opened in either case.
    void emptyBoxIsRefusedButBlanksGoOn()
    {
        // Collects the message boxes shown while it lives, so the test can read their texts,
        // titles and icons.
        ScriptedMessageBoxes boxes;
        test::clickButton(form, "Command1");
        QCOMPARE(boxes.texts(), QStringList{"请输入你要查询的SQL语句"});
        QCOMPARE(boxes.last().title, QString("Quillmere"));
        QCOMPARE(boxes.last().icon, MsgIcon::None);
        QVERIFY(!form->rsstate);
        boxes.clear();
        run("   ");
        QCOMPARE(boxes.count(), 1);
        QVERIFY(boxes.last().text != QString("请输入你要查询的SQL语句"));
        QVERIFY(!form->rsstate);
    }

    // Only the first result set is bound: "select cno … ; select * from student" shows one row
    // with heading cno. A PRINT before the rows yields no result set of its own. The doubled quote
    // reaches the server as typed, and no student matches it.
    void queryShowsItsRowsOrTheHeadings_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QStringList>("columns");
        const QStringList student = {"sno", "sname", "ssex", "sbirthday", "spno", "inyear"};
        QTest::newRow("rows") << "select * from student" << "查询结果已显示在修改区域！！" << 2 << student;
        // With no rows, the headings are still bound and the "not found" message is shown instead.
        QTest::newRow("no row") << "select * from student where sno='nobody'" << "你所查询的信息不存在！！" << 0
                                << student;
        QTest::newRow("several result sets: the first")
            << "select cno from course where cno='1'\nselect * from student" << "查询结果已显示在修改区域！！" << 1
            << QStringList{"cno"};
        QTest::newRow("PRINT before the rows")
            << "print '开始'\nselect sname from student" << "查询结果已显示在修改区域！！" << 2 << QStringList{"sname"};
        QTest::newRow("a quote typed is sent as typed")
            << "select sname from student where sname = 'O''Brien'" << "你所查询的信息不存在！！" << 0
            << QStringList{"sname"};
    }
    void queryShowsItsRowsOrTheHeadings()
    {
        QFETCH(QString, statement);
        QFETCH(QString, message);
        QFETCH(int, rows);
        QFETCH(QStringList, columns);
        ScriptedMessageBoxes boxes;
        // the grid is bound after the message, as the message is answered
        int rowsWhileAsked = -1;
        // The hook records the grid's row count while the box is up. The value 0 shows that
        // binding happens only after the message is answered.
        boxes.onShow([&](const MessageRecord&) { rowsWhileAsked = gridRows(); });
        run(statement);
        QCOMPARE(boxes.texts(), QStringList{message});
        QCOMPARE(boxes.last().title, QString("Quillmere"));
        QCOMPARE(rowsWhileAsked, 0);
        QVERIFY(form->rsstate);
        // sql holds the statement exactly as typed, newlines included.
        QCOMPARE(form->sql, statement);
        QCOMPARE(gridRows(), rows);
        QCOMPARE(headings(), columns);
    }

    void secondQueryReplacesTheFirst()
    {
        ScriptedMessageBoxes boxes;
        // The first query binds the two student rows.
        run("select * from student");
        QCOMPARE(gridRows(), 2);
        run("select cname from course");
        QCOMPARE(headings(), QStringList{"cname"});
        // Row 1 of the course list is the second course of the fixture.
        QCOMPARE(grid()->data(grid()->index(1, 0)).toString(), QString("C语言"));
        QVERIFY(form->rsstate);
        // After the replacement the set is open again and the flag is still on.
        QVERIFY(form->rs.isOpen());
    }

    // report is the single message text. Counts are shown as "(n 行受影响)" lines joined by newlines,
    // and PRINT text appears in order. With nocount on, the generic completion message is shown
    // instead. check and value confirm the effect: credits 4 and 3 both set to 5 sum to 10, and
    // both set to 1 sum to 2.
    void statementWithoutResultReportsWhatTheServerDid_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("value");
        QTest::newRow("insert") << "insert into dpartment values ('02','数学系',null)" << "(1 行受影响)"
                                << "select count(*) from dpartment" << "2";
        QTest::newRow("update of no row") << "update student set sname='x' where sno='none'" << "(0 行受影响)"
                                          << "select count(*) from student where sname='x'" << "0";
        // the delete trigger's own count comes before the statement's
        QTest::newRow("delete of two rows")
            << "delete from score\ndelete from student" << "(0 行受影响)\n(1 行受影响)\n(2 行受影响)"
            << "select count(*) from student" << "0";
        QTest::newRow("PRINT and a count") << "print 'hello'\nupdate course set ccredit = 5"
                                           << "hello\n(2 行受影响)" << "select sum(ccredit) from course" << "10";
        QTest::newRow("nothing reported") << "set nocount on\nupdate course set ccredit = 1\nset nocount off"
                                          << "命令已成功完成。" << "select sum(ccredit) from course" << "2";
    }
    void statementWithoutResultReportsWhatTheServerDid()
    {
        QFETCH(QString, statement);
        QFETCH(QString, report);
        QFETCH(QString, check);
        QFETCH(QString, value);
        ScriptedMessageBoxes boxes;
        run("select * from student");   // a result first: the run closes it
        QVERIFY(form->rsstate);
        boxes.clear();
        run(statement);
        QCOMPARE(boxes.texts(), QStringList{report});
        QCOMPARE(boxes.last().title, QString("Quillmere"));
        // A statement without a result leaves no open set: the flag is off, rs is closed and the
        // grid is empty.
        QVERIFY(!form->rsstate);
        QVERIFY(!form->rs.isOpen());
        QCOMPARE(gridRows(), 0);
        // test::scalar reads the database directly, independent of the form's set.
        QCOMPARE(test::scalar(check), value);
    }

    void refusedStatementShowsTheServersErrorAndTheFormGoesOn_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("error");
        // Server errors are shown as "错误 N：" followed by the server's text.
        QTest::newRow("unknown table") << "select * from studnet" << "错误 208：对象名 'studnet' 无效。";
        QTest::newRow("syntax") << "select * form student" << "错误 102：“form”附近有语法错误。";
        QTest::newRow("duplicate key")
            << "insert into course values ('1','重复',1,'001')"
            << "错误 2627：违反了 PRIMARY KEY 约束 'PK_course'。不能在对象 'dbo.course' 中插入重复键。重复键值为 (1)。";
    }
    void refusedStatementShowsTheServersErrorAndTheFormGoesOn()
    {
        QFETCH(QString, statement);
        QFETCH(QString, error);
        ScriptedMessageBoxes boxes;
        run("select * from student");
        boxes.clear();
        run(statement);
        QCOMPARE(boxes.texts(), QStringList{error});
        // The title and warning icon mark server errors, unlike the form's own plain "Quillmere"
        // messages.
        QCOMPARE(boxes.last().title, QString("数据库错误"));
        QCOMPARE(boxes.last().icon, MsgIcon::Warning);
        QVERIFY(!form->rsstate);
        QVERIFY(!form->rs.isOpen());
        // The course count is still 2, so the refused duplicate insert left nothing behind.
        QCOMPARE(test::scalar("select count(*) from course"), QString("2"));
        boxes.clear();
        // A normal query after the refusal works as usual.
        run("select * from course");
        QCOMPARE(boxes.texts(), QStringList{"查询结果已显示在修改区域！！"});
        QVERIFY(form->rsstate);
        QCOMPARE(gridRows(), 2);
    }

    // A statement that never ends: after about a second the box shows, "取消"
    // stops it, the server's error is shown, nothing is left half-done, and the
    // form works on.
    void runawayStatementIsCancelled_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::newRow("WHILE loop") << "declare @i int\nwhile 1=1 set @i = 1";
        // 26 student aliases at 2 rows each and 8 course aliases at 2 rows each give 2^26 × 2^8 =
        // 2^34, about 17 billion combined rows, to count.
        const QString huge =
            "select count(*) from student a, student b, student c, student d, student e, student f, student g, "
            "student h, student i, student j, student k, student l, student m, student n, student o, student p, "
            "student q, student r, student s, student t, student u, student v, student w, student x, student y, "
            "student z, course c1, course c2, course c3, course c4, course c5, course c6, course c7, course c8";
        QTest::newRow("huge cross join") << huge;
        // Embedding the count makes the long-running statement a write, so the test can check that
        // its partial change is rolled back.
        QTest::newRow("write that runs long") << "update course set ccredit = ccredit + (" + huge + ")";
    }
    void runawayStatementIsCancelled()
    {
        QFETCH(QString, statement);
        ScriptedMessageBoxes boxes;
        // Collects the busy box's shows, cancel presses and closes, and can press its cancel
        // button on a schedule.
        ScriptedBusyBoxes busy;
        run("select * from student");
        QVERIFY(form->rsstate);
        boxes.clear();
        // Scripts a press of the busy box's cancel button, with a delay of 100.
        busy.pressCancelAfter(100);
        bool formBlocked = false;
        // formBlocked becomes true only if no message box appeared before the busy box. That shows
        // the busy box comes up while the statement is still running.
        busy.onShow([&] { formBlocked = boxes.count() == 0; });
        run(statement);
        // Exactly one busy box is shown, cancelled once and closed once.
        QCOMPARE(busy.shown(), 1);
        QCOMPARE(busy.cancels(), 1);
        QCOMPARE(busy.closed(), 1);
        QVERIFY(formBlocked);
        QCOMPARE(boxes.texts(), QStringList{"错误 3617：操作已被用户取消。"});
        QCOMPARE(boxes.last().title, QString("数据库错误"));
        QVERIFY(!form->rsstate);
        QVERIFY(!form->rs.isOpen());
        QCOMPARE(gridRows(), 0);
        // the statement's half-done change is undone; the connection answers
        QCOMPARE(test::scalar("select sum(ccredit) from course"), QString("7"));
        // A @@trancount of 0 means the cancel left no transaction open on the connection.
        QCOMPARE(test::scalar("select @@trancount"), QString("0"));
        boxes.clear();
        run("select * from course");
        QCOMPARE(boxes.texts(), QStringList{"查询结果已显示在修改区域！！"});
        QVERIFY(form->rsstate);
        QCOMPARE(gridRows(), 2);
    }

    void quickStatementShowsNoBox()
    {
        ScriptedMessageBoxes boxes;
        ScriptedBusyBoxes busy;
        // With a zero delay, any busy box would be cancelled at once. Getting no box and the
        // normal message shows that a quick statement never brings one up.
        busy.pressCancelAfter(0);
        run("select * from student");
        QCOMPARE(busy.shown(), 0);
        QCOMPARE(boxes.texts(), QStringList{"查询结果已显示在修改区域！！"});
    }

    // "清空" (Command2) empties only the statement box. The grid, the open set and the flag stay,
    // and no message is added.
    void clearEmptiesOnlyTheBox()
    {
        ScriptedMessageBoxes boxes;
        run("select * from student");
        test::clickButton(form, "Command2");
        QVERIFY(box()->toPlainText().isEmpty());
        QCOMPARE(gridRows(), 2);
        QVERIFY(form->rsstate);
        QCOMPARE(boxes.count(), 1);
    }

    void returnUnloadsTheForm_data()
    {
        QTest::addColumn<bool>("afterRun");
        QTest::newRow("before any run") << false;
        QTest::newRow("after a run") << true;
    }
    // After "返回" the form is gone and the main window remains. The only message is the one from
    // the run, if there was a run. Reopening starts from a fresh load.
    void returnUnloadsTheForm()
    {
        QFETCH(bool, afterRun);
        ScriptedMessageBoxes boxes;
        if (afterRun)
            run("select * from student");
        test::clickButton(form, "Command3");
        QVERIFY(!mdi::find("FfreeSelect"));
        QVERIFY(MDIFormSMSystem::instance()->isVisible());
        QCOMPARE(boxes.count(), afterRun ? 1 : 0);
        form = qobject_cast<TaskForm*>(mdi::open("FfreeSelect"));   // a fresh Load
        QVERIFY(!form->rsstate);
        QVERIFY(box()->toPlainText().isEmpty());
    }

    // The shared check opens the form from its menu entry and from its picture on the main window.
    void opensFromItsMenuEntryAndItsPicture() { test::checkOpensFromMenuAndPicture(form, "自由查询", 4); }
};

QM_FORMS_TEST_MAIN(FfreeSelectTest)
#include "test_ffreeselect.moc"
