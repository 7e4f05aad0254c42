// The teacher search-and-modify form: its design and Load, the three searches
// and the modify area they fill, "修改" with its checks in their order and key
// changes, "删除", the digit filter of "是否主任", the batch frame, refused
// statements, "返回", its menu entry and picture, and accessible names.
#include "forms/access/FMDIlogin.h"
#include "forms/access/MDIFormSMSystem.h"
#include "forms/common/Controls.h"
#include "forms/common/DataGrid.h"
#include "forms/common/ImageBox.h"
#include "forms/common/Mdi.h"
#include "forms/common/MessageBox.h"
#include "forms/common/TaskForm.h"
#include "forms/common/Twips.h"
#include "tests/forms/support/FormChecks.h"
#include "tests/forms/support/FormTest.h"
#include "tests/forms/support/Grid.h"
#include "tests/forms/support/Layout.h"
#include "tests/forms/support/TypeText.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>

using namespace quillmere;
using namespace quillmere::forms;
using quillmere::test::child;

// Every message the form shows is matched by its exact text, so a change of wording in the form
// must be made here too for the comparisons to keep passing.
static const QString kFound = QStringLiteral("查询结果已显示在修改区域！！");
static const QString kNotFound = QStringLiteral("没有你所查的老师信息！！");
// The first check of "修改": it fails with this text whenever the number box is empty, before the
// date or the department is looked at.
static const QString kNoNumber = QStringLiteral("必须填写完学生的学号！");
// Shown with the warning icon and the title "警告", and focus then moves to Text7; modifyRefusals
// checks all three.
static const QString kBadDate = QStringLiteral("出生时间应输入日期格式（yyyy-mm-dd）！");
static const QString kNoDepartment = QStringLiteral("系部号不正确或不存在，请查正后输入！");
static const QString kNoRecord = QStringLiteral("没有记录存在！");
// Shown when the update touches no row, in place of "修改成功！".
static const QString kNoRowChanged = QStringLiteral("没有找到要修改的记录！");

// The boxes of the modify area, in the order of the columns of teacher.
static const char* const kArea[] = {"Text4", "Text5", "Text6", "Text7", "Text9", "Combo1", "Text10"};

// Each test gets a form that init has just opened on a freshly seeded database; the helpers below
// look widgets up again on every call, so they follow `form` when returnDropsPendingEdits points
// it at a reopened instance.
class FteacherLawsTest : public QObject {
    Q_OBJECT

    TaskForm* form = nullptr;

    // Finds the named line edit among the form's descendants; all the accessors below work the
    // same way through `child`.
    QLineEdit* box(const char* name) { return child<QLineEdit>(form, name); }
    QComboBox* dpno() { return child<QComboBox>(form, "Combo1"); }
    QCheckBox* check() { return child<QCheckBox>(form, "Check1"); }
    QLabel* lbold() { return child<QLabel>(form, "lbold"); }
    void click(const char* name) { test::clickButton(form, name); }
    // The model behind DataGrid1; it has zero rows until a search or "全部显示" fills it.
    QAbstractItemModel* grid() { return form->DataGrid1->model(); }
    // Trimmed so that trailing spaces in a stored value do not enter the comparisons; row() uses
    // rtrim for the same reason.
    QString cell(int r, int c) { return grid()->index(r, c).data().toString().trimmed(); }

    // The modify area's texts joined with "|".
    QString area()
    {
        // Combo1 is read through currentText because it is a combo box. After searching T02 the
        // result is "T02|李四|女|1987-01-02|讲师|01|0", and an empty area gives six bars, "||||||".
        QStringList texts;
        for (const char* n : kArea)
            texts << (QByteArray(n) == "Combo1" ? dpno()->currentText() : box(n)->text());
        return texts.join('|');
    }
    // Builds the same seven-field, bar-joined text from the database: NULLs become empty and the
    // date is converted with style 120 and cut to ten characters (yyyy-mm-dd), so the result
    // compares directly with area(). tno is pasted into the literal unchanged, so a caller passing
    // a quote must double it first, as keyChange does.
    QString row(const QString& tno)
    {
        return test::scalar("select rtrim(tno) + '|' + isnull(tname, '') + '|' + isnull(rtrim(tsex), '') + '|' "
                            "+ isnull(convert(varchar(10), tbirthday, 120), '') + '|' + isnull(prof, '') + '|' "
                            "+ isnull(dpno, '') + '|' + isnull(dpmaster, '') from teacher where tno = '"
                            + tno + "'");
    }
    // The scripted boxes last only for this call, so the search's own message is taken here. A
    // test that creates its boxes afterwards then sees only the messages of the step it is
    // testing.
    void searchNumber(const QString& tno)
    {
        ScriptedMessageBoxes boxes;
        box("Text1")->setText(tno);
        click("Command1");
    }
    // Clicks near the check box's top-left corner, where its indicator is. Ticking it enables
    // Text4, and the typing goes through keyClicks so that the box's length limit of 3 applies.
    void tickAndType(const QString& tno)
    {
        QTest::mouseClick(check(), Qt::LeftButton, {}, QPoint(4, 4));
        QVERIFY(check()->isChecked());
        QVERIFY(box("Text4")->isEnabled());
        box("Text4")->clear();
        QTest::keyClicks(box("Text4"), tno);
    }

private slots:
    // The MDI main window is shown once for all tests; each form opens inside it.
    void initTestCase() { MDIFormSMSystem::instance()->show(); }

    // Seed data: two departments and four teachers. T01 is referred to by course 1 (its delete is
    // refused and its number change reaches the course), T03 has NULL birthday, title and
    // dpmaster, and T4 is only two characters long.
    void init()
    {
        test::openOnFreshDatabase(form, "fteacherLaws",
                                  {"insert into dpartment values ('01', '计算机系', null)",
                                   "insert into dpartment values ('02', '数学系', null)",
                                   "insert into teacher values ('T01', '张明', '男', '1970-5-6', '教授', '01', '1')",
                                   "insert into teacher values ('T02', '李四', '女', '1987-1-2', '讲师', '01', '0')",
                                   "insert into teacher values ('T03', 'O''Neil', '男', null, null, '02', null)",
                                   "insert into teacher values ('T4', '王五', '男', '1990-12-31', '助教', '02', '0')",
                                   "insert into course values ('1', '数据库', 3, 'T01')"});
    }
    // Unloading after every test makes the next init open a new instance instead of reusing this
    // one.
    void cleanup() { test::unloadForm("fteacherLaws"); }

    void designAndLoad()
    {
        QCOMPARE(form->windowTitle(), QString("修改教师资料"));
        test::checkLoadedWithBatchEdits(form);
        QVERIFY(!check()->isChecked());
        QVERIFY(!box("Text4")->isEnabled());
        QVERIFY(lbold()->isHidden());
        // lbold sits directly on the form, not inside Frame4, and stays hidden; the tests below
        // show that it holds the number of the row the modify area stands for.
        QCOMPARE(lbold()->parentWidget(), static_cast<QWidget*>(form));
        // These limits are what stop the fourth character of a number and, in
        // dpmasterTakesOneDigit, the second digit.
        QCOMPARE(box("Text4")->maxLength(), 3);
        QCOMPARE(box("Text10")->maxLength(), 1);
        // Combo1 is filled from dpartment at load, so the seeded '01' and '02' are its only two
        // items, in that order.
        QCOMPARE(dpno()->count(), 2);
        QCOMPARE(dpno()->itemText(0), QString("01"));
        QCOMPARE(dpno()->itemText(1), QString("02"));
        QCOMPARE(area(), QString("||||||"));
        QCOMPARE(grid()->rowCount(), 0);

        // Rectangles here and below are in twips, and a child's rectangle is relative to the frame
        // named in its second field.
        test::checkTitle(form, "修改教师信息管理", 24, true, {3000, 360, 8295, 855});
        // A single colour value shared by every frame, every button and the grid.
        const unsigned green = 0xC0FFC0;
        const QList<test::Placed> layout = {
            {"Frame1", "", "", {2160, 1200, 10095, 1095}, green},
            {"Label2", "Frame1", "请输入你所要查询的老师教师号", {240, 600, 2655, 255}},
            {"Text1", "Frame1", "", {3000, 480, 3375, 375}},
            {"Command1", "Frame1", "查询", {6840, 480, 1815, 375}, green},
            {"Frame2", "", "", {2160, 2280, 10095, 1095}, green},
            {"Label3", "Frame2", "请输你所要查询的老师姓名", {480, 480, 2175, 375}},
            {"Text2", "Frame2", "", {3000, 480, 3375, 375}},
            {"Command2", "Frame2", "查询", {6840, 480, 1815, 375}, green},
            {"Frame3", "", "", {2160, 3360, 10095, 975}, green},
            // 60 twips wider than drawn, so that the caption is not cut off.
            {"Label4", "Frame3", "请输入你所要查询的老师所在的系部号", {960, 480, 1635, 375}},
            {"Text3", "Frame3", "", {3000, 360, 3255, 375}},
            {"Command3", "Frame3", "查询", {6840, 360, 1935, 375}, green},
            {"Frame4", "", "", {120, 4320, 10095, 3615}, green},
            {"Label5", "Frame4", "教师号", {240, 360, 855, 375}},
            {"Text4", "Frame4", "", {1200, 240, 2895, 375}},
            {"Check1", "Frame4", "", {4200, 360, 1215, 255}, green},
            {"Label6", "Frame4", "教师姓名", {5400, 360, 1335, 375}},
            {"Text5", "Frame4", "", {6840, 240, 2895, 375}},
            {"Label7", "Frame4", "性别", {480, 1080, 615, 375}},
            {"Text6", "Frame4", "", {1200, 960, 2895, 375}},
            {"Label8", "Frame4", "出生日期", {5640, 1080, 1095, 375}},
            {"Text7", "Frame4", "", {6840, 960, 2895, 375}},
            {"Label9", "Frame4", "职称", {240, 1800, 855, 255}},
            {"Text9", "Frame4", "", {1200, 1680, 2895, 375}},
            {"Label10", "Frame4", "系部号", {6120, 1800, 615, 375}},
            {"Combo1", "Frame4", "", {6840, 1800, 2895, 300}},
            {"Label11", "Frame4", "是否主任", {240, 2400, 975, 375}},
            {"Text10", "Frame4", "", {1200, 2280, 2895, 375}},
            {"Command4", "Frame4", "修改", {360, 3000, 1935, 375}, green},
            {"Command5", "Frame4", "删除", {3480, 3000, 1935, 375}, green},
            {"Command6", "Frame4", "返回", {7080, 3000, 1935, 375}, green},
            {"Frame5", "", "批量修改", {10200, 4320, 4815, 3615}, green},
            {"Command7", "Frame5", "批修改", {480, 480, 1455, 495}, green},
            {"Command8", "Frame5", "全部取消", {2640, 480, 1455, 495}, green},
            {"Command9", "Frame5", "删除", {480, 1200, 1455, 495}, green},
            {"Command10", "Frame5", "全部显示", {2640, 1200, 1455, 495}, green},
            {"lbold", "", "", {4440, 5040, 735, 375}},
            {"DataGrid1", "", "", {120, 8040, 14895, 2775}, green},
        };
        // Receives a description of the first mismatch, so that a failure names the control at
        // fault.
        QString why;
        QVERIFY2(test::layoutMatches(form, layout, why), qPrintable(why));
        QCOMPARE(check()->text(), QString("修改教师号"));
        // The mask keeps only the horizontal bits, so the label's vertical alignment does not
        // affect the result.
        QCOMPARE(child<QLabel>(form, "Label5")->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    }

    // Each search button pressed with its own input box left empty.
    void searchNeedsItsInput_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        QTest::newRow("number") << "Command1" << "请输入学生的学号";
        QTest::newRow("name") << "Command2" << "请输入学生的姓名";
        QTest::newRow("department") << "Command3" << "请输入学生的系部号";
    }
    // An empty input gives a single message with the title "Quillmere" and no icon, and no result
    // is opened, so rsstate stays false.
    void searchNeedsItsInput()
    {
        QFETCH(QString, button);
        QFETCH(QString, message);
        ScriptedMessageBoxes boxes;
        click(qPrintable(button));
        QCOMPARE(boxes.texts(), QStringList({message}));
        QCOMPARE(boxes.last().title, QString("Quillmere"));
        QCOMPARE(boxes.last().icon, MsgIcon::None);
        QVERIFY(!form->rsstate);
    }

    // Every search shows its rows and copies the first into the modify area,
    // a date as the date check accepts it, padding and NULLs as nothing.
    void searchFillsTheModifyArea_data()
    {
        // The rows cover a full number, a two-character number, a name that contains a quote and
        // has NULL columns, and a department with two teachers, where the first of them fills the
        // area.
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("shown");
        QTest::newRow("number") << "Text1" << "T02" << "Command1" << 1 << "T02|李四|女|1987-01-02|讲师|01|0";
        QTest::newRow("short number") << "Text1" << "T4" << "Command1" << 1 << "T4|王五|男|1990-12-31|助教|02|0";
        QTest::newRow("name with a quote, NULLs") << "Text2" << "O'Neil" << "Command2" << 1 << "T03|O'Neil|男|||02|";
        QTest::newRow("department: its first teacher") << "Text3" << "01" << "Command3" << 2
                                                       << "T01|张明|男|1970-05-06|教授|01|1";
    }
    // lbold takes the number from the first field of the area; the grid holds every matching row,
    // and its first row is the one copied.
    void searchFillsTheModifyArea()
    {
        QFETCH(QString, input);
        QFETCH(QString, text);
        QFETCH(QString, button);
        QFETCH(int, rows);
        QFETCH(QString, shown);
        box(qPrintable(input))->setText(text);
        ScriptedMessageBoxes boxes;
        click(qPrintable(button));
        QCOMPARE(boxes.texts(), QStringList({kFound}));
        QCOMPARE(boxes.last().title, QString("Quillmere"));
        QCOMPARE(area(), shown);
        QCOMPARE(lbold()->text(), shown.section('|', 0, 0));
        QVERIFY(lbold()->isHidden());
        QVERIFY(form->rsstate);
        QCOMPARE(grid()->rowCount(), rows);
        QCOMPARE(cell(0, 0), shown.section('|', 0, 0));
        // A search changes neither the check box nor the number box.
        QVERIFY(!check()->isChecked());
        QVERIFY(!box("Text4")->isEnabled());
    }

    // Searches that find nothing after a successful one: the area and lbold keep T02, and the grid
    // is emptied but keeps its seven columns. The third text, with its quotes, is matched as a
    // literal department number and so matches nothing.
    void searchWithoutResultKeepsTheArea()
    {
        searchNumber("T02");
        const QString before = area();
        for (auto [input, button, text] : {std::tuple{"Text1", "Command1", "T99"}, {"Text2", "Command2", "nobody"},
                                           {"Text3", "Command3", "0' or '1'='1"}}) {
            ScriptedMessageBoxes boxes;
            box(input)->setText(text);
            click(button);
            QCOMPARE(boxes.texts(), QStringList({kNotFound}));
            QCOMPARE(area(), before);
            QCOMPARE(lbold()->text(), QString("T02"));
            // rsstate stays true because an empty result is still an open result.
            QVERIFY(form->rsstate);
            QCOMPARE(grid()->rowCount(), 0);
            QCOMPARE(grid()->columnCount(), 7);
        }
    }

    // "修改" right after a search, nothing changed, goes through and stores
    // the row as it was.
    void modifyRightAfterASearch_data()
    {
        // T01 shows that rewriting a row that course refers to succeeds when the number is
        // unchanged.
        QTest::addColumn<QString>("tno");
        QTest::newRow("T02") << "T02";
        QTest::newRow("short number T4") << "T4";
        QTest::newRow("T01, referred to by a course") << "T01";
    }
    // Pressing "修改" with nothing edited must leave the stored row exactly as row() read it
    // beforehand.
    void modifyRightAfterASearch()
    {
        QFETCH(QString, tno);
        const QString stored = row(tno);
        searchNumber(tno);
        ScriptedMessageBoxes boxes;
        click("Command4");
        QCOMPARE(boxes.texts(), QStringList({"修改成功！"}));
        QCOMPARE(boxes.last().title, QString("Quillmere"));
        QCOMPARE(row(tno), stored);
        QVERIFY(form->rsstate);
        // After a successful modify the form queries again by the number, so sql holds that select
        // and the grid shows the single row.
        QCOMPARE(form->sql, QString("select * from teacher where tno='%1'").arg(tno));
        QCOMPARE(grid()->rowCount(), 1);
    }

    // The checks of "修改" in their order; the first that fails is the only
    // message and nothing is written.
    void modifyRefusals_data()
    {
        // The rows show the order of the checks. An empty number wins over a bad date and a bad
        // department, and an impossible date such as 30 February wins over a bad department. An
        // empty date, or one that carries a time of day, is refused; so is an empty or unknown
        // department.
        QTest::addColumn<QString>("tno");
        QTest::addColumn<QString>("birthday");
        QTest::addColumn<QString>("department");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("warning");
        QTest::newRow("no number, bad date and department") << "" << "x" << "99" << kNoNumber << false;
        QTest::newRow("30 February before a bad department") << "T02" << "1987-2-30" << "99" << kBadDate << true;
        QTest::newRow("empty date") << "T02" << "" << "01" << kBadDate << true;
        QTest::newRow("time of day") << "T02" << "1987-01-02 00:00:00.000" << "01" << kBadDate << true;
        QTest::newRow("unknown department") << "T02" << "1987-1-2" << "99" << kNoDepartment << false;
        QTest::newRow("empty department") << "T02" << "1987-1-2" << "" << kNoDepartment << false;
    }
    // Focus is put on Text5 before the click, so finding it on Text7 afterwards shows that the
    // form moved it. The edited name survives the refusal, and nothing is written.
    void modifyRefusals()
    {
        QFETCH(QString, tno);
        QFETCH(QString, birthday);
        QFETCH(QString, department);
        QFETCH(QString, message);
        QFETCH(bool, warning);
        const QString stored = row("T02");
        searchNumber("T02");
        // Only the empty-number row differs from T02; tickAndType with "" leaves Text4 empty.
        if (tno != "T02")
            tickAndType(tno);
        box("Text5")->setText("改名");
        box("Text7")->setText(birthday);
        dpno()->setEditText(department);
        box("Text5")->setFocus();
        ScriptedMessageBoxes boxes;
        click("Command4");
        QCOMPARE(boxes.texts(), QStringList({message}));
        QCOMPARE(boxes.last().icon, warning ? MsgIcon::Warning : MsgIcon::None);
        QCOMPARE(boxes.last().title, warning ? QString("警告") : QString("Quillmere"));
        if (message == kBadDate)
            QCOMPARE(form->focusWidget(), box("Text7"));
        QCOMPARE(row("T02"), stored);
        QCOMPARE(lbold()->text(), QString("T02"));
        QCOMPARE(box("Text5")->text(), QString("改名"));
        QVERIFY(form->rsstate);   // the search's result is still shown
        QCOMPARE(grid()->rowCount(), 1);
    }

    // Every column but dpmaster is written; dpmaster keeps its stored value.
    void modifyWritesTheColumnsButNotDpmaster()
    {
        searchNumber("T02");
        box("Text5")->setText("O'Hara");
        box("Text6")->setText("男");
        box("Text7")->setText("1988-12-31");
        box("Text9")->setText("副教授");
        // Index 1 is department '02', so the stored dpno changes from 01 to 02.
        dpno()->setCurrentIndex(1);
        box("Text10")->setText("1");
        ScriptedMessageBoxes boxes;
        click("Command4");
        QCOMPARE(boxes.texts(), QStringList({"修改成功！"}));
        QCOMPARE(row("T02"), QString("T02|O'Hara|男|1988-12-31|副教授|02|0"));
        QCOMPARE(grid()->rowCount(), 1);
        QCOMPARE(cell(0, 1), QString("O'Hara"));
        QCOMPARE(cell(0, 6), QString("0"));
    }

    // A changed number is stored, carried over to the courses that refer to
    // the teacher, and becomes the number the area stands for.
    void keyChange_data()
    {
        // The third row puts a quote into the new number to exercise quoting of the key on update.
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("unreferred") << "T02" << "T05";
        QTest::newRow("referred to by a course") << "T01" << "T06";
        QTest::newRow("quote in the new number") << "T02" << "T'5";
    }
    // The expected row is the new number followed by the rest of the old row: from T02 to T05 it
    // is "T05" + "|李四|女|1987-01-02|讲师|01|0".
    void keyChange()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        const QString stored = row(from);
        searchNumber(from);
        tickAndType(to);
        ScriptedMessageBoxes boxes;
        click("Command4");
        QCOMPARE(boxes.texts(), QStringList({"修改成功！"}));
        QCOMPARE(test::scalar("select count(*) from teacher where tno='" + from + "'"), QString("0"));
        // Doubled because both row() and scalar() paste the number inside a SQL literal.
        QString quoted = to;
        quoted.replace("'", "''");
        QCOMPARE(row(quoted), to + stored.mid(from.size()));
        QCOMPARE(lbold()->text(), to);
        // After success the check box is unticked and Text4 is disabled again, now showing the new
        // number.
        QVERIFY(!check()->isChecked());
        QVERIFY(!box("Text4")->isEnabled());
        QCOMPARE(box("Text4")->text(), to);
        QCOMPARE(grid()->rowCount(), 1);
        QCOMPARE(cell(0, 0), to);
        // Only T01 had a course, so exactly one course moves to the new number, and none is left
        // under the old one in any case.
        QCOMPARE(test::scalar("select count(*) from course where tno='" + quoted + "'"),
                 from == "T01" ? QString("1") : QString("0"));
        QCOMPARE(test::scalar("select count(*) from course where tno='" + from + "'"), QString("0"));
    }

    // A new number that is taken: the server's refusal; the area, the old
    // number and the check box stay as they were, and the form goes on.
    void keyChangeToATakenNumber()
    {
        // The server refuses the duplicate key with error 2627. Afterwards no result is open and
        // the grid is empty, while lbold, the check box and the typed number are kept, and both
        // rows are unchanged.
        searchNumber("T02");
        tickAndType("T01");
        ScriptedMessageBoxes boxes;
        click("Command4");
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().title, QString("数据库错误"));
        QVERIFY2(boxes.last().text.contains("2627"), qPrintable(boxes.last().text));
        QVERIFY(!form->rsstate);
        QVERIFY(!form->rs.isOpen());
        QCOMPARE(grid()->rowCount(), 0);
        QCOMPARE(lbold()->text(), QString("T02"));
        QVERIFY(check()->isChecked());
        QCOMPARE(box("Text4")->text(), QString("T01"));
        QCOMPARE(row("T02"), QString("T02|李四|女|1987-01-02|讲师|01|0"));
        QCOMPARE(row("T01"), QString("T01|张明|男|1970-05-06|教授|01|1"));
        // Unticking puts lbold's number back into Text4, and after that the same modify succeeds,
        // which shows that the form recovered from the error.
        QTest::mouseClick(check(), Qt::LeftButton, {}, QPoint(4, 4));
        QCOMPARE(box("Text4")->text(), QString("T02"));
        click("Command4");
        QCOMPARE(boxes.texts().last(), QString("修改成功！"));
        QVERIFY(form->rsstate);
    }

    // A modify that matches no row (the teacher was deleted meanwhile) warns
    // instead of announcing success and leaves the area, the old number and the
    // check box as they were.
    void modifyThatMatchesNoRowWarns()
    {
        // T02 is deleted behind the form's back; execute returns an empty string when its
        // statements succeed.
        searchNumber("T02");
        QCOMPARE(test::execute({"delete from teacher where tno='T02'"}), QString());
        tickAndType("T07");
        box("Text5")->setText("新名");
        ScriptedMessageBoxes boxes;
        click("Command4");
        QCOMPARE(boxes.texts(), QStringList({kNoRowChanged}));
        QCOMPARE(boxes.last().title, QString("警告"));
        QCOMPARE(boxes.last().icon, MsgIcon::Warning);
        QCOMPARE(boxes.last().buttons, int(vbOKOnly));
        QCOMPARE(lbold()->text(), QString("T02"));
        QVERIFY(check()->isChecked());
        QVERIFY(box("Text4")->isEnabled());
        // The area keeps the typed number and name, and the check confirms that no T07 row was
        // inserted as a side effect.
        QCOMPARE(area(), QString("T07|新名|女|1987-01-02|讲师|01|0"));
        QVERIFY(!form->rsstate);
        QCOMPARE(test::scalar("select count(*) from teacher where tno in ('T02', 'T07')"), QString("0"));
    }

    // Answering vbNo leaves both the row and the area untouched; the question uses Yes/No buttons,
    // no icon and the title "删除记录".
    void deleteAsksFirst()
    {
        searchNumber("T02");
        const QString before = area();
        ScriptedMessageBoxes boxes;
        boxes.answerNext(vbNo);
        click("Command5");
        QCOMPARE(boxes.texts(), QStringList({"要删除吗？"}));
        QCOMPARE(boxes.last().buttons, int(vbYesNo));
        QCOMPARE(boxes.last().title, QString("删除记录"));
        QCOMPARE(boxes.last().icon, MsgIcon::None);
        QCOMPARE(test::scalar("select count(*) from teacher where tno='T02'"), QString("1"));
        QCOMPARE(area(), before);
    }

    // The same number is ticked and typed again so that the check box's state is set when the
    // delete succeeds; it must be cleared afterwards.
    void deleteClearsTheArea()
    {
        searchNumber("T4");
        tickAndType("T4");
        ScriptedMessageBoxes boxes;
        boxes.answerNext(vbYes);
        click("Command5");
        QCOMPARE(boxes.texts(), QStringList({"要删除吗？", "删除成功！"}));
        QCOMPARE(test::scalar("select count(*) from teacher where tno='T4'"), QString("0"));
        QCOMPARE(test::scalar("select count(*) from teacher"), QString("3"));
        QCOMPARE(area(), QString("||||||"));
        QCOMPARE(lbold()->text(), QString());
        QVERIFY(!check()->isChecked());
        QVERIFY(!box("Text4")->isEnabled());
        // After the delete the form queries for an empty number, which gives an open result with
        // zero rows and seven columns.
        QVERIFY(form->rsstate);
        QCOMPARE(form->sql, QString("select * from teacher where tno=''"));
        QCOMPARE(grid()->rowCount(), 0);
        QCOMPARE(grid()->columnCount(), 7);
    }

    // A teacher that a course refers to cannot be deleted: the server says so,
    // the area stays, and the form goes on.
    void deleteRefusedByTheServer()
    {
        searchNumber("T01");
        const QString before = area();
        ScriptedMessageBoxes boxes;
        boxes.answerNext(vbYes);
        click("Command5");
        QCOMPARE(boxes.count(), 2);
        QCOMPARE(boxes.last().title, QString("数据库错误"));
        QVERIFY2(boxes.last().text.contains("547"), qPrintable(boxes.last().text));
        QCOMPARE(test::scalar("select count(*) from teacher where tno='T01'"), QString("1"));
        QCOMPARE(area(), before);
        QCOMPARE(lbold()->text(), QString("T01"));
        QVERIFY(!form->rsstate);
        QVERIFY(!form->rs.isOpen());
        click("Command10");
        QVERIFY(form->rsstate);
        QCOMPARE(grid()->rowCount(), 4);
    }

    // A letter is refused with a prompt and is not entered. Of "12" only the "1" is kept, because
    // the length limit of 1 drops the "2" without a message.
    void dpmasterTakesOneDigit()
    {
        ScriptedMessageBoxes boxes;
        QTest::keyClicks(box("Text10"), "a");
        QCOMPARE(boxes.texts(), QStringList({"请输入阿拉伯数字"}));
        QCOMPARE(boxes.last().title, QString("提示"));
        QCOMPARE(box("Text10")->text(), QString());
        QTest::keyClicks(box("Text10"), "12");
        QCOMPARE(box("Text10")->text(), QString("1"));
        QCOMPARE(boxes.count(), 1);   // the second digit is stopped by the length, silently
    }

    // With no result open, "批修改" and "全部取消" show nothing. "删除" still asks, but after a yes it
    // deletes nothing and shows nothing more.
    void batchButtonsWithoutAResult()
    {
        ScriptedMessageBoxes boxes;
        click("Command7");
        click("Command8");
        QCOMPARE(boxes.count(), 0);
        boxes.answerNext(vbYes);
        click("Command9");
        QCOMPARE(boxes.texts(), QStringList({"要删除吗？"}));
        QVERIFY(!form->rsstate);
        QCOMPARE(test::scalar("select count(*) from teacher"), QString("4"));
    }

    // On an empty result each batch button reports kNoRecord, and "删除" does so only after its
    // question has been answered.
    void batchButtonsOnAnEmptyResult()
    {
        searchNumber("T99");
        ScriptedMessageBoxes boxes;
        click("Command7");
        click("Command8");
        boxes.answerNext(vbYes);
        click("Command9");
        QCOMPARE(boxes.texts(), QStringList({kNoRecord, kNoRecord, "要删除吗？", kNoRecord}));
        QCOMPARE(boxes.shown().value(0).title, QString("Quillmere"));
    }

    // Grid edits stay pending until "批修改"; "全部取消" drops them; a search or
    // "全部显示" in between drops them silently. dpmaster is editable here.
    void batchSaveAndCancel()
    {
        ScriptedMessageBoxes boxes;
        click("Command10");
        QCOMPARE(form->sql, QString("select * from teacher "));
        QVERIFY(form->rsstate);
        QCOMPARE(grid()->rowCount(), 4);
        QVERIFY(test::editCell(form->DataGrid1, 1, 1, "赵六"));
        click("Command8");
        QCOMPARE(cell(1, 1), QString("李四"));
        click("Command7");
        QCOMPARE(row("T02"), QString("T02|李四|女|1987-01-02|讲师|01|0"));

        QVERIFY(test::editCell(form->DataGrid1, 1, 1, "赵六"));
        QVERIFY(test::editCell(form->DataGrid1, 3, 6, "1"));
        QCOMPARE(test::scalar("select tname from teacher where tno='T02'"), QString("李四"));
        click("Command7");
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(row("T02"), QString("T02|赵六|女|1987-01-02|讲师|01|0"));
        // Row 3 is T4 and column 6 is dpmaster, which the grid writes although "修改" never does.
        QCOMPARE(test::scalar("select dpmaster from teacher where tno='T4'"), QString("1"));

        // Each of the next two pending edits is dropped, once by a search and once by "全部显示",
        // before "批修改" could save it.
        QVERIFY(test::editCell(form->DataGrid1, 0, 1, "lost"));
        searchNumber("T01");
        click("Command7");
        QCOMPARE(test::scalar("select tname from teacher where tno='T01'"), QString("张明"));
        QVERIFY(test::editCell(form->DataGrid1, 0, 1, "lost"));
        click("Command10");
        click("Command7");
        QCOMPARE(test::scalar("select tname from teacher where tno='T01'"), QString("张明"));
    }

    // Row 1 is T02 in the seeded order. The first answer, no, keeps all four rows; then a pending
    // name edit on T4 is saved together with the confirmed delete.
    void batchDelete()
    {
        ScriptedMessageBoxes boxes;
        click("Command10");
        form->DataGrid1->setCurrentIndex(grid()->index(1, 0));
        boxes.answerNext(vbNo);
        click("Command9");
        QCOMPARE(grid()->rowCount(), 4);
        // The deletion goes with the edits still pending in other rows.
        form->DataGrid1->setCurrentIndex(grid()->index(3, 1));
        QVERIFY(test::editCell(form->DataGrid1, 3, 1, "钱七"));
        form->DataGrid1->setCurrentIndex(grid()->index(1, 0));
        boxes.answerNext(vbYes);
        click("Command9");
        QCOMPARE(boxes.texts(), QStringList({"要删除吗？", "要删除吗？"}));
        QCOMPARE(boxes.last().title, QString("删除记录"));
        QCOMPARE(grid()->rowCount(), 3);
        QCOMPARE(test::scalar("select count(*) from teacher where tno='T02'"), QString("0"));
        QCOMPARE(test::scalar("select tname from teacher where tno='T4'"), QString("钱七"));
    }

    // Unlike the single "删除", a refused batch delete leaves rsstate true, and the grid still
    // reloads all four rows.
    void batchDeleteRefusedByTheServer()
    {
        ScriptedMessageBoxes boxes;
        click("Command10");
        form->DataGrid1->setCurrentIndex(grid()->index(0, 0));   // T01, taught course 1
        boxes.answerNext(vbYes);
        click("Command9");
        QCOMPARE(boxes.count(), 2);
        QCOMPARE(boxes.last().title, QString("数据库错误"));
        QVERIFY2(boxes.last().text.contains("547"), qPrintable(boxes.last().text));
        QCOMPARE(test::scalar("select count(*) from teacher where tno='T01'"), QString("1"));
        QVERIFY(form->rsstate);
        click("Command10");
        QCOMPARE(grid()->rowCount(), 4);
    }

    // "返回" closes the form without saving the pending edit, and the main window stays visible.
    void returnDropsPendingEdits()
    {
        click("Command10");
        QVERIFY(test::editCell(form->DataGrid1, 1, 1, "lost"));
        click("Command6");
        QVERIFY(!mdi::find("fteacherLaws"));
        QVERIFY(MDIFormSMSystem::instance()->isVisible());
        QCOMPARE(test::scalar("select tname from teacher where tno='T02'"), QString("李四"));
        // Lets queued events run before the form is opened again.
        QApplication::processEvents();
        // `form` is pointed at the new instance so that the checks below and cleanup use it; it
        // starts with no result and an empty area.
        form = qobject_cast<TaskForm*>(mdi::open("fteacherLaws"));
        QVERIFY(form);
        QVERIFY(!form->rsstate);
        QCOMPARE(area(), QString("||||||"));
        QCOMPARE(grid()->rowCount(), 0);
    }

    void opensFromItsMenuEntryAndPicture()
    {
        test::checkOpensFromMenuAndPicture(form, "修改老师信息", 7);
        QVERIFY(child<QCheckBox>(form, "Check1"));
    }

    // Each input field takes the caption of its label as its accessible name. Check1 has no label,
    // and its description is its object name.
    void accessibleNames()
    {
        QString why;
        QVERIFY2(test::fieldsNamedByLabels(form,
                                           {{"Text1", "请输入你所要查询的老师教师号"},
                                            {"Text2", "请输你所要查询的老师姓名"},
                                            {"Text3", "请输入你所要查询的老师所在的系部号"},
                                            {"Text4", "教师号"},
                                            {"Text5", "教师姓名"},
                                            {"Text6", "性别"},
                                            {"Text7", "出生日期"},
                                            {"Text9", "职称"},
                                            {"Combo1", "系部号"},
                                            {"Text10", "是否主任"}},
                                           why),
                 qPrintable(why));
        QCOMPARE(check()->accessibleDescription(), QString("Check1"));
    }
};

QM_FORMS_TEST_MAIN(FteacherLawsTest)
#include "test_fteacherlaws.moc"
