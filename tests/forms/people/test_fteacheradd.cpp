// The teacher entry form: its design and Load, the checks of "添加" in their
// order, the insert with the "是否主任" choice, "显示全部", refused statements,
// the code panel, "返回", its menu entry and picture, and accessible names.
#include "forms/access/FMDIlogin.h"
#include "forms/access/MDIFormSMSystem.h"
#include "forms/common/Controls.h"
#include "forms/common/DataGrid.h"
#include "forms/common/ImageBox.h"
#include "forms/common/Listings.h"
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
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace quillmere;
using namespace quillmere::forms;
using quillmere::test::child;

// Qt Test cases that drive the teacher entry form through its widgets, found by object name, and
// then check the result in the widgets, in the recorded message boxes and in the database. Before
// each test, init opens a new form on a fresh database holding two departments and the teacher
// T01. After each test, cleanup unloads the form. The helper methods look widgets up on whatever
// form currently points to, so tests that reopen the form keep working. The four strings below are
// the exact message texts the refusal tests compare against.
static const QString kNoNumber = QStringLiteral("必须填写完学生的学号！");
static const QString kBadDate = QStringLiteral("出生时间应输入日期格式（yyyy-mm-dd）！");
static const QString kDuplicate = QStringLiteral("教师号重复，请重新输入！");
static const QString kNoDepartment = QStringLiteral("系部号不正确或不存在，请查正后输入！");

class FteacherADDTest : public QObject {
    Q_OBJECT

    TaskForm* form = nullptr;

    // Each lookup runs at call time on the current form, so after returnThenLoadAgain reassigns
    // form these helpers reach the new widgets.
    QLineEdit* box(const char* name) { return child<QLineEdit>(form, name); }
    QComboBox* combo(const char* name) { return child<QComboBox>(form, name); }
    QRadioButton* option(const char* name) { return child<QRadioButton>(form, name); }
    QPlainTextEdit* listing(const char* name) { return child<QPlainTextEdit>(form, name); }
    void click(const char* name) { test::clickButton(form, name); }
    // The model is fetched again on every call, so checks see whatever result the grid holds at
    // that moment.
    QAbstractItemModel* grid() { return form->DataGrid1->model(); }
    QString cell(int r, int c) { return grid()->index(r, c).data().toString(); }
    // The count comes back as text; init seeds one teacher, so "1" means no insert took place.
    QString teachers() { return test::scalar("select count(*) from teacher"); }

    // Types a whole teacher into the form.
    void fill(const QString& tno, const QString& name, const QString& sex, const QString& birthday,
              const QString& prof, const QString& dpno)
    {
        // All four boxes are cleared before typing so each typed value makes up the whole field,
        // including Text3, which opens holding 1980-3-3.
        for (const char* n : {"Text1", "Text2", "Text3", "Text4"})
            box(n)->clear();
        test::typeText(box("Text1"), tno);
        test::typeText(box("Text2"), name);
        // The combos get edit text rather than a chosen item, so an empty string leaves them
        // blank, and a value outside the list, such as "99", can still be entered.
        combo("ComboTsex")->setEditText(sex);
        test::typeText(box("Text3"), birthday);
        test::typeText(box("Text4"), prof);
        combo("Combo1")->setEditText(dpno);
    }

private slots:
    // The main MDI window is shown once for the whole run, and each form opens inside it.
    void initTestCase() { MDIFormSMSystem::instance()->show(); }

    // The seed rows explain later expectations: Combo1 lists exactly 01 and 02, the teacher count
    // starts at 1, and T01 is the number the duplicate checks collide with.
    void init()
    {
        test::openOnFreshDatabase(form, "FteacherADD",
                                  {"insert into dpartment values ('01', '计算机系', null)",
                                   "insert into dpartment values ('02', '数学系', null)",
                                   "insert into teacher values ('T01', '张明', '男', '1970-5-6', '教授', '01', '1')"});
    }
    // Unloading after every test makes the next init build a new instance, so no widget state
    // carries over.
    void cleanup() { test::unloadForm("FteacherADD"); }

    // The state right after Load: no result is open, the grid is empty, the answer is "否", and
    // both combos are blank.
    void designAndLoad()
    {
        QCOMPARE(form->windowTitle(), QString("教师信息添加"));
        QVERIFY(mdi::windowOf(form)->isMaximized());
        QVERIFY(!form->rsstate);
        QVERIFY(!form->rs.isOpen());
        QCOMPARE(grid()->rowCount(), 0);
        QVERIFY(!option("Option1")->isChecked());
        QVERIFY(option("Option2")->isChecked());
        QCOMPARE(box("Text3")->text(), QString("1980-3-3"));
        QCOMPARE(box("Text1")->maxLength(), 3);
        // Combo1 is filled from the department table at Load, but no item is preselected.
        QCOMPARE(test::comboItems(combo("Combo1")), QStringList({"01", "02"}));
        QCOMPARE(combo("Combo1")->currentText(), QString());
        QCOMPARE(combo("ComboTsex")->itemText(0), QString("男"));
        QCOMPARE(combo("ComboTsex")->itemText(1), QString("女"));
        QCOMPARE(combo("ComboTsex")->currentText(), QString());
        for (const char* n : {"Text6", "Text7", "Text8"})
            QVERIFY2(listing(n)->isHidden(), n);
        QVERIFY(child<QGroupBox>(form, "Frame2")->isVisible());

        test::checkTitle(form, "教师信息添加", 24, true, {600, 120, 8415, 855});
        const unsigned green = 0xC0FFC0;
        // Each entry gives a name, its parent frame (empty for the form itself), a caption, a
        // geometry and, only for the frames, buttons and options, the green background. Text6,
        // Text7 and Text8 share almost the same rectangle in Frame2, which is why codePanel
        // expects only one of them visible at a time.
        const QList<test::Placed> layout = {
            {"Frame1", "", "", {120, 960, 10095, 3495}, green},
            {"Label2", "Frame1", "教师号", {240, 360, 855, 495}},
            {"Text1", "Frame1", "", {1200, 240, 2775, 375}},
            {"Label3", "Frame1", "教师姓名", {4800, 360, 1335, 375}},
            {"Text2", "Frame1", "", {6240, 240, 2775, 375}},
            {"Label4", "Frame1", "性别", {360, 960, 735, 375}},
            {"ComboTsex", "Frame1", "", {1200, 840, 2775, 300}},
            {"Label5", "Frame1", "出生日期", {4800, 1080, 1335, 255}},
            {"Text3", "Frame1", "1980-3-3", {6240, 960, 2775, 375}},
            {"Label6", "Frame1", "职称", {360, 1680, 735, 375}},
            {"Text4", "Frame1", "", {1200, 1560, 2775, 375}},
            {"Label7", "Frame1", "系部号", {4920, 1800, 1095, 375}},
            {"Combo1", "Frame1", "", {6240, 1800, 2775, 300}},
            {"Label8", "Frame1", "是否主任", {360, 2160, 855, 375}},
            {"Option1", "Frame1", "", {1320, 2160, 495, 255}, green},
            {"Option2", "Frame1", "", {1920, 2160, 975, 255}, green},
            {"cmdADD", "Frame1", "添加", {600, 2760, 2295, 495}, green},
            {"cmdAllShow", "Frame1", "显示全部", {3360, 2760, 2295, 495}, green},
            {"cmdOut", "Frame1", "返回", {6240, 2760, 2295, 495}, green},
            {"DataGrid1", "", "", {120, 4560, 10095, 6375}},
            {"Frame3", "", "显示代码（对应按钮的后台代码）", {10200, 960, 4935, 2175}, green},
            {"Command3", "Frame3", "页面代码", {120, 480, 1455, 375}, green},
            {"Command4", "Frame3", "隐藏后台代码", {1920, 480, 1455, 375}, green},
            {"Command1", "Frame3", "增加", {120, 1560, 1455, 375}, green},
            {"Command2", "Frame3", "显示全部", {1920, 1560, 1455, 375}, green},
            {"Frame2", "", "", {10200, 3120, 4935, 7695}, green},
            {"Text6", "Frame2", "", {0, 120, 4935, 7455}},
            {"Text7", "Frame2", "", {0, 120, 4935, 7575}},
            {"Text8", "Frame2", "", {0, 120, 4935, 7575}},
        };
        QString why;
        QVERIFY2(test::layoutMatches(form, layout, why), qPrintable(why));
        QCOMPARE(option("Option1")->text(), QString("是"));
        QCOMPARE(option("Option2")->text(), QString("否"));
        // The mask drops the vertical bits, so only right alignment is compared.
        QCOMPARE(child<QLabel>(form, "Label2")->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        // This form's listings keep the default colours.
        QCOMPARE(listing("Text6")->palette().color(QPalette::Text), QApplication::palette().color(QPalette::Text));
    }

    // Each check in its order: the first that fails is the only message, and
    // nothing reaches the database.
    void addRefusals_data()
    {
        QTest::addColumn<QString>("tno");
        QTest::addColumn<QString>("birthday");
        QTest::addColumn<QString>("dpno");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("warning");
        QTest::addColumn<QString>("focus");
        // All three faults at once yield only the number message, which has no warning style and
        // moves no focus.
        QTest::newRow("no number, bad date and department") << "" << "x" << "99" << kNoNumber << false << "";
        QTest::newRow("thirteenth month") << "T05" << "1980-13-1" << "01" << kBadDate << true << "Text3";
        // 30 February fits the pattern but is refused, so the date itself is validated, not just
        // its shape.
        QTest::newRow("30 February") << "T05" << "1980-2-30" << "01" << kBadDate << true << "Text3";
        QTest::newRow("letters") << "T05" << "abc" << "01" << kBadDate << true << "Text3";
        QTest::newRow("empty date") << "T05" << "" << "01" << kBadDate << true << "Text3";
        // T01 already exists and 99 is no department, so the duplicate message shows that the
        // number is checked before the department.
        QTest::newRow("duplicate before a wrong department") << "T01" << "1980-3-3" << "99" << kDuplicate << true << "Text1";
        QTest::newRow("unknown department") << "T05" << "1980-3-3" << "99" << kNoDepartment << false << "";
        QTest::newRow("empty department") << "T05" << "1980-3-3" << "" << kNoDepartment << false << "";
        // A quote in the department value ends as the ordinary department message, not as a
        // database error.
        QTest::newRow("quote in the department") << "T05" << "1980-3-3" << "0'" << kNoDepartment << false << "";
    }
    void addRefusals()
    {
        QFETCH(QString, tno);
        QFETCH(QString, birthday);
        QFETCH(QString, dpno);
        QFETCH(QString, message);
        QFETCH(bool, warning);
        QFETCH(QString, focus);
        fill(tno, "李四", "女", birthday, "讲师", dpno);
        // Focus starts on Text2, so the focus check can show that a warning moved it to the field
        // at fault.
        box("Text2")->setFocus();
        ScriptedMessageBoxes boxes;
        click("cmdADD");
        // Exactly one box is expected, which proves the checks stop at the first failure.
        QCOMPARE(boxes.texts(), QStringList({message}));
        // Warning rows carry the title 警告 and a warning icon; the others show the application
        // title and no icon.
        QCOMPARE(boxes.last().title, warning ? QString("警告") : QString("Quillmere"));
        QCOMPARE(boxes.last().icon, warning ? MsgIcon::Warning : MsgIcon::None);
        QCOMPARE(boxes.last().buttons, int(vbOKOnly));
        if (!focus.isEmpty())
            QCOMPARE(form->focusWidget(), box(qPrintable(focus)));
        QCOMPARE(teachers(), QString("1"));
        QVERIFY(!form->rsstate);
        // The number box still holds what was typed, so a refusal clears nothing.
        QCOMPARE(box("Text1")->text(), tno);   // the form is as it was
    }

    void numberStopsAtThreeCharacters()
    {
        // maxLength of 3 drops keystrokes past the third character, so T0123 becomes T01.
        QTest::keyClicks(box("Text1"), "T0123");
        QCOMPARE(box("Text1")->text(), QString("T01"));
    }

    // The choice "是否主任" is stored in dpmaster as 1 or 0.
    void addStoresTheRowAndShowsIt_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("dpmaster");
        QTest::newRow("是") << "Option1" << "1";
        QTest::newRow("否") << "Option2" << "0";
    }
    void addStoresTheRowAndShowsIt()
    {
        QFETCH(QString, choice);
        QFETCH(QString, dpmaster);
        click("cmdAllShow");   // an open result is closed before the insert
        // The apostrophe in O'Neil must be stored intact, which the concatenated query below
        // checks.
        fill("T7", "O'Neil", "女", "1987-1-2", "讲师", "02");
        // The click lands at (4, 4), inside the small option button, so the real mouse path
        // selects the choice.
        QTest::mouseClick(option(qPrintable(choice)), Qt::LeftButton, {}, QPoint(4, 4));
        QVERIFY(option(qPrintable(choice))->isChecked());
        ScriptedMessageBoxes boxes;
        click("cmdADD");
        QCOMPARE(boxes.texts(), QStringList({"添加成功！"}));
        QCOMPARE(boxes.last().title, QString("Quillmere"));
        // Style 120 renders the date as yyyy-mm-dd, so the typed 1987-1-2 reads back as
        // 1987-01-02.
        QCOMPARE(test::scalar("select tname + '|' + tsex + '|' + convert(varchar(10), tbirthday, 120) + '|' + prof + '|' "
                              "+ dpno + '|' + dpmaster from teacher where tno = 'T7'"),
                 QString("O'Neil|女|1987-01-02|讲师|02|") + dpmaster);
        QVERIFY(form->rsstate);
        // After a successful insert the grid shows only the new row, found by its number.
        QCOMPARE(form->sql, QString("select * from teacher where tno='T7'"));
        QCOMPARE(grid()->rowCount(), 1);
        // The number cell is trimmed because the stored value may carry padding after "T7".
        QCOMPARE(cell(0, 0).trimmed(), QString("T7"));
        QCOMPARE(cell(0, 1), QString("O'Neil"));
        QCOMPARE(cell(0, 6), dpmaster);
        // Nothing is cleared, so a second "添加" finds the number taken.
        QCOMPARE(box("Text2")->text(), QString("O'Neil"));
        QCOMPARE(combo("Combo1")->currentText(), QString("02"));
        // A second press on the same contents is refused as a duplicate, and the count, the open
        // result and the single grid row stay unchanged.
        click("cmdADD");
        QCOMPARE(boxes.texts().last(), kDuplicate);
        QCOMPARE(teachers(), QString("2"));
        QVERIFY(form->rsstate);
        QCOMPARE(grid()->rowCount(), 1);
    }

    void emptyNameSexAndTitleAreStoredEmpty()
    {
        // The name, the sex and the title are left blank; the count with = '' shows they were
        // stored as empty strings rather than nulls.
        fill("T8", "", "", "1980-3-3", "", "01");
        ScriptedMessageBoxes boxes;
        click("cmdADD");
        QCOMPARE(boxes.texts(), QStringList({"添加成功！"}));
        QCOMPARE(test::scalar("select count(*) from teacher where tno='T8' and tname='' and tsex='' and prof=''"),
                 QString("1"));
    }

    void injectionIsStoredAsText()
    {
        // The name contains quotes and a delete statement; the count of 2 shows that no rows were
        // deleted, and the stored name begins with the literal text.
        fill("T9", "x','y'); delete from teacher; --", "男", "1980-3-3", "", "01");
        ScriptedMessageBoxes boxes;
        click("cmdADD");
        QCOMPARE(boxes.texts(), QStringList({"添加成功！"}));
        QCOMPARE(teachers(), QString("2"));
        QCOMPARE(test::scalar("select left(tname, 5) from teacher where tno='T9'"), QString("x','y"));
    }

    // A statement the server refuses: its number and text, the form stays
    // usable and rsstate says rs is closed.
    void refusedInsertIsReported()
    {
        click("cmdAllShow");
        QVERIFY(form->rsstate);
        // Forty-one characters overflow the title column, so the server refuses the insert with
        // error 8152, string truncation.
        fill("T5", "王五", "男", "1980-3-3", QString(41, QChar('x')), "01");   // prof holds 40
        ScriptedMessageBoxes boxes;
        click("cmdADD");
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().title, QString("数据库错误"));
        QVERIFY2(boxes.last().text.contains("8152"), qPrintable(boxes.last().text));
        // Even though a result was open before the insert, the failure leaves rs closed, rsstate
        // false and the grid empty.
        QVERIFY(!form->rsstate);
        QVERIFY(!form->rs.isOpen());
        QCOMPARE(grid()->rowCount(), 0);
        QCOMPARE(teachers(), QString("1"));
        // With a shorter title the same form inserts successfully, so the error left nothing
        // stuck.
        box("Text4")->setText("副教授");
        click("cmdADD");
        QCOMPARE(boxes.texts().last(), QString("添加成功！"));
        QVERIFY(form->rsstate);
        QCOMPARE(teachers(), QString("2"));
    }

    void showAllListsEveryTeacher()
    {
        // execute returns an empty string when every statement succeeds.
        QCOMPARE(test::execute({"insert into teacher values ('T02', '李四', '女', '1987-1-2', '讲师', '02', '0')"}), QString());
        box("Text2")->setText("kept");
        click("cmdAllShow");
        // The stored query keeps its trailing space, exactly as the handler builds it.
        QCOMPARE(form->sql, QString("select * from teacher "));
        QVERIFY(form->rsstate);
        QCOMPARE(grid()->rowCount(), 2);
        // The seven columns are the teacher table's, from tno through dpmaster.
        QCOMPARE(grid()->columnCount(), 7);
        QCOMPARE(box("Text2")->text(), QString("kept"));
        // Pressing the button again reruns the query rather than appending, so the count stays at
        // 2.
        click("cmdAllShow");
        QCOMPARE(grid()->rowCount(), 2);
    }

    void codePanel_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("shown");
        QTest::newRow("增加") << "Command1" << "Text6";
        QTest::newRow("显示全部") << "Command2" << "Text7";
        QTest::newRow("页面代码") << "Command3" << "Text8";
        QTest::newRow("隐藏后台代码") << "Command4" << "";
    }
    void codePanel()
    {
        QFETCH(QString, button);
        QFETCH(QString, shown);
        // Command3 first makes a listing visible, so each button's effect is seen as a change,
        // including Command4 hiding all three.
        click("Command3");   // something is showing before each button
        click(qPrintable(button));
        for (const char* n : {"Text6", "Text7", "Text8"})
            QCOMPARE(listing(n)->isVisible(), shown == n);
        // Only the listings are hidden; their frame stays shown.
        QVERIFY(child<QGroupBox>(form, "Frame2")->isVisible());
    }

    void listingsAreTheHandlersSource()
    {
        // Each listing must equal the source text that sourceListing returns for the handler it
        // names.
        QCOMPARE(listing("Text6")->toPlainText(), sourceListing("FteacherADD::cmdADD_Click"));
        QVERIFY(listing("Text6")->toPlainText().contains("insert into teacher(tno,tname,tsex,tbirthday,prof,dpno"));
        QCOMPARE(listing("Text7")->toPlainText(), sourceListing("FteacherADD::cmdAllShow_Click"));
        QVERIFY(listing("Text7")->toPlainText().contains("select * from teacher "));
        QVERIFY(listing("Text8")->toPlainText().startsWith("class FteacherADD"));
        // The page listing must declare the form's four members, including rs and rsstate, which
        // other tests inspect.
        for (const char* declared : {"QString sql", "db::Recordset rs", "bool rsstate", "bool dp"})
            QVERIFY2(listing("Text8")->toPlainText().contains(declared), declared);
        // The listing can be edited, not just viewed.
        QVERIFY(!listing("Text6")->isReadOnly());
    }

    void returnThenLoadAgain()
    {
        // The form is dirtied with an open result, typed fields, the choice "是" and a new
        // department, all of which must be gone after reopening.
        click("cmdAllShow");
        fill("T5", "x", "男", "1999-9-9", "", "01");
        QTest::mouseClick(option("Option1"), Qt::LeftButton, {}, QPoint(4, 4));
        QCOMPARE(test::execute({"insert into dpartment values ('03', '物理系', null)"}), QString());
        // 返回 removes the form from the MDI area but leaves the main window up.
        click("cmdOut");
        QVERIFY(!mdi::find("FteacherADD"));
        QVERIFY(MDIFormSMSystem::instance()->isVisible());
        // Pending events get a turn before the form is opened again by name.
        QApplication::processEvents();
        // form is reassigned, so the helpers and the later checks reach the reopened instance.
        form = qobject_cast<TaskForm*>(mdi::open("FteacherADD"));
        QVERIFY(form);
        QVERIFY(!form->rsstate);
        QCOMPARE(box("Text1")->text(), QString());
        QCOMPARE(box("Text3")->text(), QString("1980-3-3"));
        QVERIFY(option("Option2")->isChecked());
        // Three departments show that Load reread the table and picked up 03, added while the form
        // was open.
        QCOMPARE(combo("Combo1")->count(), 3);
    }

    void opensFromItsMenuEntryAndPicture()
    {
        // After the menu and picture check, the cmdADD lookup confirms that form still names a
        // live teacher form.
        test::checkOpensFromMenuAndPicture(form, "添加老师记录", 11);
        QVERIFY(child<QPushButton>(form, "cmdADD"));
    }

    void accessibleNames()
    {
        QString why;
        // Each input's accessible name must match the text of the label placed beside it.
        QVERIFY2(test::fieldsNamedByLabels(form,
                                           {{"Text1", "教师号"},
                                            {"Text2", "教师姓名"},
                                            {"ComboTsex", "性别"},
                                            {"Text3", "出生日期"},
                                            {"Text4", "职称"},
                                            {"Combo1", "系部号"}},
                                           why),
                 qPrintable(why));
        // cmdADD's accessible description is its object name.
        QCOMPARE(child<QWidget>(form, "cmdADD")->accessibleDescription(), QString("cmdADD"));
    }
};

// The macro supplies main for this test class; the moc include below compiles its Qt metadata.
QM_FORMS_TEST_MAIN(FteacherADDTest)
#include "test_fteacheradd.moc"
