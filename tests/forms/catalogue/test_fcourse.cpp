// The course form: its layout, the digits-only credit, the add with its
// teacher and duplicate checks, the grid's batch save, cancel and delete with
// their messages, refusals by the server, and how it is opened and left.
#include "forms/access/FMDIlogin.h"
#include "forms/access/MDIFormSMSystem.h"
#include "forms/common/DataGrid.h"
#include "forms/common/ImageBox.h"
#include "forms/common/Mdi.h"
#include "forms/common/MessageBox.h"
#include "forms/common/TaskForm.h"
#include "tests/forms/support/FormChecks.h"
#include "tests/forms/support/FormTest.h"
#include "tests/forms/support/Grid.h"
#include "tests/forms/support/Layout.h"
#include "tests/forms/support/TypeText.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

using namespace quillmere;
using namespace quillmere::forms;

// QtTest suite for the course form. init rebuilds a small database and reopens the form before
// each test, and cleanup unloads it afterwards.
class FcourseTest : public QObject {
    Q_OBJECT

    MDIFormSMSystem* main = nullptr;
    // Set by init through openOnFreshDatabase.
    TaskForm* form = nullptr;

    QLineEdit* box(const char* name) { return test::child<QLineEdit>(form, name); }
    QComboBox* combo() { return test::child<QComboBox>(form, "Combo1"); }
    DataGrid* grid() { return form->DataGrid1; }
    void click(const char* name) { test::clickButton(form, name); }
    // Clears the box and then types key by key, so the form's key handling checks each character
    // just as it would for a user.
    void type(QLineEdit* e, const QString& text)
    {
        e->clear();
        test::typeText(e, text);
    }
    void fill(const QString& cno, const QString& cname, const QString& credit, const QString& tno)
    {
        type(box("Text1"), cno);
        type(box("Text2"), cname);
        type(box("Text3"), credit);
        // The teacher number is typed into the combo's line edit rather than picked from the list,
        // so unknown numbers and quoted text can be tried.
        type(combo()->lineEdit(), tno);
    }
    static QString courses() { return test::scalar("select count(*) from course"); }

private slots:
    // The main window comes from its singleton and is shown once for the whole run.
    void initTestCase()
    {
        main = MDIFormSMSystem::instance();
        main->show();
    }

    void init()
    {
        // One department, teachers 001 and 002, courses 1 and 2, and one student with a grade in
        // course 1. That grade is what makes the server refuse to delete course 1 later.
        test::openOnFreshDatabase(form, "Fcourse", {"insert into dpartment values ('01', '计算机系', null)",
             "insert into teacher (tno,tname,tsex,tbirthday,prof,dpno) values ('001', '李明', '男', '1970-1-1', '教授', '01')",
             "insert into teacher (tno,tname,tsex,tbirthday,prof,dpno) values ('002', '王芳', '女', '1975-5-5', '讲师', '01')",
             "insert into course values ('1', '数据库', 3, '001')",
             "insert into course values ('2', '操作系统', 4, '002')",
             "insert into student values ('0401001', '张三', '男', '1986-10-1', null, '2004')",
             "insert into score values ('0401001', '1', 80)"});
    }
    // Both forms are unloaded after each test, so the next test starts with neither open.
    void cleanup() { test::unloadForm({"Fcourse", "FMDIlogin"}); }

    void layoutAsStored()
    {
        // Each entry gives a control's name, the frame that holds it (empty for the form itself),
        // its caption, its rectangle in twips and, where given, its colour.
        const QList<test::Placed> table = {
            {"Label1", "", "课程表信息管理", {4200, 360, 6615, 615}},
            {"Frame1", "", "", {2760, 1320, 10095, 2895}, 0xC0FFA0},
            {"Label2", "Frame1", "课程号", {840, 480, 735, 495}},
            {"Text1", "Frame1", "", {1680, 360, 1455, 375}},
            {"Label6", "Frame1", "1位长度", {3240, 480, 855, 255}},
            {"Label3", "Frame1", "课程名称", {5160, 480, 855, 255}},
            {"Text2", "Frame1", "", {6240, 360, 2415, 375}},
            {"Label7", "Frame1", "20位长度", {8760, 480, 855, 375}},
            {"Label4", "Frame1", "学分", {960, 1440, 615, 255}},
            {"Text3", "Frame1", "", {1680, 1320, 1455, 375}},
            {"Label8", "Frame1", "请输入数字", {3240, 1440, 1095, 255}},
            {"Label5", "Frame1", "教师号", {5280, 1440, 735, 375}},
            {"Combo1", "Frame1", "", {6240, 1320, 2415, 300}},
            {"Command1", "Frame1", "添加", {1200, 2040, 2055, 495}, 0xC0FFA0},
            {"Command2", "Frame1", "全显示", {3720, 2040, 2055, 495}, 0xC0FFA0},
            {"Command3", "Frame1", "返回", {6720, 2040, 2055, 495}, 0xC0FFC0},
            {"Frame2", "", "", {2760, 4200, 10095, 855}, 0xC0FFA0},
            {"cmdUpdata", "Frame2", "修改", {1560, 240, 1695, 495}, 0xC0FFA0},
            {"cmdDelete", "Frame2", "删除", {4080, 240, 1695, 495}, 0xC0FFA0},
            {"cmdCancel", "Frame2", "取消修改", {6840, 240, 1695, 495}, 0xC0FFA0},
            {"DataGrid1", "", "", {2760, 5160, 10095, 5895}},
        };
        QString why;
        QVERIFY2(test::layoutMatches(form, table, why), qPrintable(why));
        QCOMPARE(form->windowTitle(), QString("课程表"));
        auto* title = test::child<QLabel>(form, "Label1");
        QVERIFY(!title->font().bold());
        QCOMPARE(title->font().pointSizeF(), 24.0);
        QCOMPARE(title->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QCOMPARE(grid()->palette().color(QPalette::Base), QColor(255, 255, 255));
        // The course number takes one character and the name twenty, matching the length labels
        // beside them.
        QCOMPARE(box("Text1")->maxLength(), 1);
        QCOMPARE(box("Text2")->maxLength(), 20);
        // The credit box keeps QLineEdit's default limit.
        QCOMPARE(box("Text3")->maxLength(), QLineEdit().maxLength());   // no limit of its own
        QVERIFY(combo()->isEditable());
        QVERIFY2(test::fieldsNamedByLabels(
                     form, {{"Text1", "课程号"}, {"Text2", "课程名称"}, {"Text3", "学分"}, {"Combo1", "教师号"}}, why),
                 qPrintable(why));
        // The form opens maximized inside its MDI subwindow.
        QVERIFY(mdi::windowOf(form)->isMaximized());
    }

    void loadListsTheTeachers()
    {
        test::checkLoadedWithBatchEdits(form);
        // The teacher list is filled from the teacher table, 001 then 002, and nothing is selected
        // at first.
        QCOMPARE(test::comboItems(combo()), QStringList({"001", "002"}));
        QCOMPARE(combo()->currentText(), QString());
    }

    // Each typed character that is not 0 to 9 is dropped and raises one message, so the refusal
    // count equals the number of rejected characters. For example, "-2.5" keeps "25" and refuses
    // the minus and the point: two messages.
    void creditTakesDigitsOnly_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<int>("refusals");
        QTest::newRow("digits") << "1234567890" << "1234567890" << 0;
        QTest::newRow("a letter") << "3a5" << "35" << 1;
        QTest::newRow("minus and point") << "-2.5" << "25" << 2;
        // A full-width digit and a Chinese numeral are not 0 to 9, so each is refused once.
        QTest::newRow("full-width digit") << QString(QChar(0xFF11)) << "" << 1;
        QTest::newRow("Chinese") << "三" << "" << 1;
    }
    void creditTakesDigitsOnly()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(int, refusals);
        ScriptedMessageBoxes boxes;
        type(box("Text3"), typed);
        QCOMPARE(box("Text3")->text(), kept);
        QCOMPARE(boxes.count(), refusals);
        // Every refusal uses the same text and title, an OK button only, and no icon.
        for (const MessageRecord& m : boxes.shown()) {
            QCOMPARE(m.text, QString("请输入阿拉伯数字"));
            QCOMPARE(m.title, QString("提示"));
            QCOMPARE(m.buttons, int(vbOKOnly));
            QCOMPARE(m.icon, MsgIcon::None);
        }
    }

    void creditKeysThatEditOrEnter()
    {
        ScriptedMessageBoxes boxes;
        type(box("Text3"), "42");
        // Backspace edits the text and raises no message.
        QTest::keyClick(box("Text3"), Qt::Key_Backspace);
        QCOMPARE(box("Text3")->text(), QString("4"));
        QCOMPARE(boxes.count(), 0);
        // Return is not a digit, so it is refused like any other such key, and the text stays "4".
        QTest::keyClick(box("Text3"), Qt::Key_Return);
        QCOMPARE(boxes.texts(), QStringList({"请输入阿拉伯数字"}));
        QCOMPARE(box("Text3")->text(), QString("4"));
    }

    void courseNumberTakesOneCharacter()
    {
        // The length limit of one cuts the second keystroke.
        type(box("Text1"), "12");
        QCOMPARE(box("Text1")->text(), QString("1"));
    }

    void addShowsTheNewRow_data()
    {
        QTest::addColumn<QString>("credit");
        QTest::addColumn<QString>("stored");
        QTest::newRow("with a credit") << "2" << "2";
        // An empty credit is stored as 0.
        QTest::newRow("empty credit") << "" << "0";
    }
    void addShowsTheNewRow()
    {
        QFETCH(QString, credit);
        QFETCH(QString, stored);
        ScriptedMessageBoxes boxes;
        fill("3", "编译原理", credit, "002");
        click("Command1");
        QCOMPARE(boxes.texts(), QStringList({"添加成功！"}));
        QCOMPARE(boxes.last().title, QString("Quillmere"));
        QCOMPARE(boxes.last().icon, MsgIcon::None);
        QCOMPARE(test::scalar("select cname from course where cno='3'"), QString("编译原理"));
        QCOMPARE(test::scalar("select ccredit from course where cno='3'"), stored);
        QCOMPARE(test::scalar("select tno from course where cno='3'"), QString("002"));
        QVERIFY(form->rsstate);
        // After an add the form reselects only the new course, which becomes the single grid row.
        QCOMPARE(form->sql, QString("select * from  course where cno='3'"));
        // gridRows joins each row's cells with '|'.
        QCOMPARE(test::gridRows(grid()), QStringList({"3|编译原理|" + stored + "|002"}));
        QCOMPARE(box("Text1")->text(), QString("3"));   // the boxes keep their text
        QCOMPARE(box("Text3")->text(), credit);
    }

    // Each check in its order: the empty boxes, then the teacher, then the
    // duplicate; a refused add inserts nothing.
    void addRefusals_data()
    {
        QTest::addColumn<QString>("cno");
        QTest::addColumn<QString>("cname");
        QTest::addColumn<QString>("tno");
        QTest::addColumn<QString>("message");
        const QString empty = "必须填写课程号与课程名！";
        const QString teacher = "教师号不正确或不存在，请查正后输入！";
        const QString duplicate = "主键复！请重新输入！！！";
        QTest::newRow("no number") << "" << "编译原理" << "001" << empty;
        QTest::newRow("no name") << "3" << "" << "001" << empty;
        QTest::newRow("nothing, not even a teacher") << "" << "" << "" << empty;
        QTest::newRow("no teacher") << "3" << "编译原理" << "" << teacher;
        QTest::newRow("unknown teacher") << "3" << "编译原理" << "009" << teacher;
        // The teacher check comes before the duplicate check, so an unknown teacher with the taken
        // number 1 still gets the teacher message.
        QTest::newRow("unknown teacher before a taken number") << "1" << "编译原理" << "009" << teacher;
        QTest::newRow("quote in the teacher") << "3" << "编译原理" << "0'1" << teacher;
        // Quote-bearing text is compared as a plain teacher number, so neither of these texts
        // matches a teacher.
        QTest::newRow("a condition typed as teacher") << "3" << "编译原理" << "x' or '1'='1" << teacher;
        // Course number 2 already exists, so only the duplicate check refuses this row.
        QTest::newRow("taken number") << "2" << "编译原理" << "001" << duplicate;
    }
    void addRefusals()
    {
        QFETCH(QString, cno);
        QFETCH(QString, cname);
        QFETCH(QString, tno);
        QFETCH(QString, message);
        ScriptedMessageBoxes boxes;
        // Opens the full list first, so the test can check that a refused add leaves that result
        // shown.
        click("Command2");
        // The credit is a valid 3, so only the field under test can cause the refusal.
        fill(cno, cname, "3", tno);
        click("Command1");
        QCOMPARE(boxes.texts(), QStringList({message}));
        QCOMPARE(boxes.last().buttons, int(vbOKOnly));
        QCOMPARE(boxes.last().icon, MsgIcon::None);
        QCOMPARE(boxes.last().title, QString("Quillmere"));
        QCOMPARE(courses(), QString("2"));
        QVERIFY(form->rsstate);   // the result shown before stays
        QCOMPARE(grid()->model()->rowCount(), 2);
    }

    void quotesAreStoredAsTyped()
    {
        ScriptedMessageBoxes boxes;
        // The course number is a lone quote, the name holds quotes and a comment marker, and the
        // credit is empty, so it is stored as 0.
        fill("'", "C'语言','0','001'); --", "", "001");
        click("Command1");
        QCOMPARE(boxes.texts(), QStringList({"添加成功！"}));
        // In SQL, '''' is a literal holding one quote character.
        QCOMPARE(test::scalar("select cname from course where cno=''''"), QString("C'语言','0','001'); --"));
        QCOMPARE(test::gridRows(grid()), QStringList({"'|C'语言','0','001'); --|0|001"}));
        // Adding the same course again must be caught by the duplicate check, which has to match
        // the quote number.
        click("Command1");   // the duplicate check finds the quote
        QCOMPARE(boxes.texts().last(), QString("主键复！请重新输入！！！"));
    }

    // A credit too large for the column: the server's refusal is shown,
    // nothing is added, and the form goes on.
    void refusedInsertIsReported()
    {
        ScriptedMessageBoxes boxes;
        click("Command2");
        // This credit is too large for the column, and the server reports it as error 248.
        fill("3", "编译原理", "99999999999", "001");
        click("Command1");
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().title, QString("数据库错误"));
        QCOMPARE(boxes.last().icon, MsgIcon::Warning);
        QVERIFY2(boxes.last().text.startsWith("错误 248："), qPrintable(boxes.last().text));
        QCOMPARE(courses(), QString("2"));
        // Unlike the form's own refusals, a refusal from the server closes the result, so rsstate
        // is false, rs is closed and the grid is empty.
        QVERIFY(!form->rsstate);
        QVERIFY(!form->rs.isOpen());
        QCOMPARE(grid()->model()->rowCount(), 0);
        // Only the credit is corrected, and the same add then succeeds and reopens a result.
        type(box("Text3"), "5");
        click("Command1");
        QCOMPARE(boxes.texts().last(), QString("添加成功！"));
        QVERIFY(form->rsstate);
        QCOMPARE(courses(), QString("3"));
    }

    void showAllListsEveryCourse()
    {
        click("Command2");
        // The exact full-list query, with its doubled and trailing spaces.
        QCOMPARE(form->sql, QString("select * from  course "));
        QVERIFY(form->rsstate);
        QCOMPARE(test::gridHeadings(grid()), QStringList({"cno", "cname", "ccredit", "tno"}));
        QCOMPARE(test::gridRows(grid()), QStringList({"1|数据库|3|001", "2|操作系统|4|002"}));
        // Grid cells can be edited in place, and those edits go into the pending batch.
        QVERIFY(grid()->model()->flags(grid()->model()->index(0, 1)) & Qt::ItemIsEditable);
    }

    void editsAreSavedOrDropped()
    {
        ScriptedMessageBoxes boxes;
        click("Command2");
        QVERIFY(test::editCell(grid(), 1, 2, "5"));
        // Cancel drops the pending credit edit, so row 1 shows the stored 4 again.
        click("cmdCancel");
        QCOMPARE(test::gridRows(grid()).value(1), QString("2|操作系统|4|002"));
        // After the cancel a save has nothing to send, so the stored credit stays 4.
        click("cmdUpdata");
        QCOMPARE(test::scalar("select ccredit from course where cno='2'"), QString("4"));
        QVERIFY(test::editCell(grid(), 1, 2, "5"));
        // Two cells of one row go out in the same save.
        QVERIFY(test::editCell(grid(), 1, 3, "001"));
        click("cmdUpdata");
        QCOMPARE(test::scalar("select ccredit from course where cno='2'"), QString("5"));
        QCOMPARE(test::scalar("select tno from course where cno='2'"), QString("001"));
        QVERIFY(test::editCell(grid(), 0, 1, "数据库原理"));
        // Show all requeries the table, which drops the pending name edit of course 1.
        click("Command2");
        QCOMPARE(test::gridRows(grid()).value(0), QString("1|数据库|3|001"));
        QCOMPARE(boxes.count(), 0);   // no message follows a save or a cancel
    }

    void deleteSendsTheOtherRowsEditsAndSaysSo()
    {
        ScriptedMessageBoxes boxes;
        click("Command2");
        // The name edit in course 1's row stays pending while a different row is deleted.
        QVERIFY(test::editCell(grid(), 0, 1, "数据库原理"));
        // chooseRow makes the row with course number 2 current and returns its index, here 1.
        QCOMPARE(test::chooseRow(grid(), "2"), 1);
        boxes.answerNext(vbYes);
        click("cmdDelete");
        // The question, then the success message after the Yes.
        QCOMPARE(boxes.texts(), QStringList({"要删除吗？", "要删除成功"}));
        QCOMPARE(boxes.shown().value(0).title, QString("删除记录"));
        QCOMPARE(boxes.shown().value(0).buttons, int(vbYesNo));
        QCOMPARE(boxes.last().title, QString("Quillmere"));
        QCOMPARE(test::gridRows(grid()), QStringList({"1|数据库原理|3|001"}));
        QCOMPARE(courses(), QString("1"));
        // The pending name edit of the other row was sent together with the delete.
        QCOMPARE(test::scalar("select cname from course where cno='1'"), QString("数据库原理"));
        QVERIFY(!form->rs.hasPendingChanges());
    }

    // The edit buttons without a result, on an empty result, and a No: the
    // cancel never speaks, the delete announces success after any Yes that
    // found no empty result.
    void editButtonsWithNothingToChange_data()
    {
        QTest::addColumn<QString>("result");   // "", "empty" or "all"
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("messages");
        const QStringList none;
        const QString noRecord = "没有记录存在！";
        const QString ask = "要删除吗？";
        QTest::newRow("save, no result") << "" << "cmdUpdata" << 0 << none;
        QTest::newRow("cancel, no result") << "" << "cmdCancel" << 0 << none;
        QTest::newRow("delete Yes, no result") << "" << "cmdDelete" << int(vbYes) << QStringList({ask, "要删除成功"});
        QTest::newRow("delete No, no result") << "" << "cmdDelete" << int(vbNo) << QStringList({ask});
        QTest::newRow("save, empty result") << "empty" << "cmdUpdata" << 0 << QStringList({noRecord});
        QTest::newRow("cancel, empty result") << "empty" << "cmdCancel" << 0 << none;
        QTest::newRow("delete Yes, empty result") << "empty" << "cmdDelete" << int(vbYes) << QStringList({ask, noRecord});
        QTest::newRow("delete No, every row shown") << "all" << "cmdDelete" << int(vbNo) << QStringList({ask});
    }
    void editButtonsWithNothingToChange()
    {
        QFETCH(QString, result);
        QFETCH(QString, button);
        QFETCH(int, answer);
        QFETCH(QStringList, messages);
        // "all" opens the full list, "empty" runs through the form a query that matches no course,
        // and "" leaves no result open.
        if (result == "all")
            click("Command2");
        else if (result == "empty")
            QVERIFY(form->runSql("select * from  course where cno='9'"));
        ScriptedMessageBoxes boxes;
        // An answer of 0 marks buttons that ask nothing, so no reply is scripted.
        if (answer)
            boxes.answerNext(answer);
        click(qPrintable(button));
        QCOMPARE(boxes.texts(), messages);
        QCOMPARE(courses(), QString("2"));
        // rsstate is true only when the test opened a result, and none of these buttons changes
        // that.
        QCOMPARE(form->rsstate, !result.isEmpty());
    }

    // A save the server refuses is reported with its number; the edit stays
    // pending and can be corrected and saved.
    void refusedSaveKeepsTheEdit_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("bad");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("good");
        QTest::newRow("taken number") << 0 << "1" << "错误 2627：" << "7";
        QTest::newRow("unknown teacher") << 3 << "009" << "错误 547：" << "001";
    }
    void refusedSaveKeepsTheEdit()
    {
        QFETCH(int, column);
        QFETCH(QString, bad);
        QFETCH(QString, error);
        QFETCH(QString, good);
        ScriptedMessageBoxes boxes;
        click("Command2");
        QVERIFY(test::editCell(grid(), 0, 2, "6"));   // sent together with the bad cell
        QVERIFY(test::editCell(grid(), 1, column, bad));
        // The whole batch is refused, so neither edit reaches the table.
        click("cmdUpdata");
        QCOMPARE(boxes.count(), 1);
        QVERIFY2(boxes.last().text.startsWith(error), qPrintable(boxes.last().text));
        QCOMPARE(boxes.last().title, QString("数据库错误"));
        QVERIFY(form->rsstate);
        QVERIFY(form->rs.hasPendingChanges());
        // The bad value is still shown and pending, so it can be corrected in place.
        QCOMPARE(grid()->model()->index(1, column).data().toString().trimmed(), bad);
        // Course 1's credit is still 3, so its edit was held back with the refused one.
        QCOMPARE(test::scalar("select ccredit from course where cno='1'"), QString("3"));
        // Only the bad cell is corrected, and the next save sends both edits with no message.
        QVERIFY(test::editCell(grid(), 1, column, good));
        click("cmdUpdata");
        QCOMPARE(boxes.count(), 1);
        QVERIFY(!form->rs.hasPendingChanges());
        QCOMPARE(test::scalar("select ccredit from course where cno='1'"), QString("6"));
        // The good value is counted on the server. Teacher 001 now teaches courses 1 and 2, giving
        // 2, while the new course number 7 occurs once.
        QCOMPARE(test::scalar(QString("select count(*) from course where %1='%2'")
                                  .arg(QStringList({"cno", "cname", "ccredit", "tno"})[column], good)),
                 column == 3 ? QString("2") : QString("1"));
    }

    // A course with grades cannot be deleted: the server says so, no success
    // is announced, and the course stays.
    void refusedDeleteIsReported()
    {
        // Course 1 has a grade in score, so the server refuses to delete it with error 547.
        ScriptedMessageBoxes boxes;
        click("Command2");
        QCOMPARE(test::chooseRow(grid(), "1"), 0);
        boxes.answerNext(vbYes);
        click("cmdDelete");
        // Two boxes: the question, then the server's error, with no success message after it.
        QCOMPARE(boxes.count(), 2);
        QVERIFY2(boxes.last().text.startsWith("错误 547："), qPrintable(boxes.last().text));
        QCOMPARE(boxes.last().title, QString("数据库错误"));
        QVERIFY(!boxes.texts().contains("要删除成功"));
        QCOMPARE(test::scalar("select count(*) from course where cno='1'"), QString("1"));
        QVERIFY(form->rsstate);
        // After the cancel both rows show again and nothing is pending.
        click("cmdCancel");
        QCOMPARE(grid()->model()->rowCount(), 2);
        QVERIFY(!form->rs.hasPendingChanges());
    }

    // Passes the show-all button and the return button, Command2 and Command3 in the layout above.
    void returnClosesAndUnloads() { test::checkReturnUnloads(form, "Command2", "Command3"); }

    // The form is reached from the 课程管理 menu entry and from picture 3.
    void opensFromItsMenuEntryAndPicture() { test::checkOpensFromMenuAndPicture(form, "课程管理", 3, "课程管理"); }
};

QM_FORMS_TEST_MAIN(FcourseTest)
#include "test_fcourse.moc"
