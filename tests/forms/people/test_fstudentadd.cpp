// Student entry: its checks in their order, the insert and the row shown
// after it, the list of all students, the year box's digit filter, refused
// statements, the code panel, the return and the ways the form opens.
#include "forms/access/MDIFormSMSystem.h"
#include "forms/common/DataGrid.h"
#include "forms/common/Listings.h"
#include "forms/common/Mdi.h"
#include "forms/common/MessageBox.h"
#include "forms/common/TaskForm.h"
#include "tests/forms/people/StudentFixture.h"
#include "tests/forms/support/FormChecks.h"
#include "tests/forms/support/FormTest.h"
#include "tests/forms/support/Grid.h"
#include "tests/forms/support/Layout.h"
#include "tests/forms/support/TypeText.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace quillmere;
using namespace quillmere::forms;
using quillmere::test::clickButton;

// Each slot runs against an FStudentADD form that init opens on a fresh database seeded with
// studentFixture, and cleanup unloads it. So no slot sees rows or widget state left by another,
// and each data row of a data-driven slot starts clean as well.
class FStudentADDTest : public QObject {
    Q_OBJECT

    MDIFormSMSystem* main = nullptr;
    // Set by openOnFreshDatabase in init before every slot. The helpers below dereference it, so
    // they are only usable from inside a slot.
    TaskForm* form = nullptr;

    // Looks a child control up by its object name through test::control, converting the UTF-8
    // name. The default type is QLineEdit, so other controls need the type given, as in
    // field<QGroupBox>("Frame2").
    template <class T = QLineEdit>
    T* field(const char* name) { return test::control<T>(form, QString::fromUtf8(name)); }
    QComboBox* combo(const char* name) { return field<QComboBox>(name); }
    // Takes the grid from the form's DataGrid1 member rather than by a name lookup.
    DataGrid* grid() { return form->DataGrid1; }
    // The same helper types into line edits and combo boxes alike; the slots use it for Combossex
    // and Combo1 as well as the text boxes.
    void type(const char* name, const QString& text) { test::typeInto(form, name, text); }
    // test::scalar returns text, so counts are compared with strings such as "3".
    QString studentCount() { return test::scalar("select count(*) from student"); }

private slots:
    // Runs once before all slots and keeps the main window in main.
    void initTestCase() { test::showActiveMainWindow(main); }

    // Runs before each slot and each data row, so every check starts from the three fixture
    // students and the two specialities.
    void init() { test::openOnFreshDatabase(form, "FStudentADD", test::studentFixture()); }
    void cleanup() { test::unloadForm("FStudentADD"); }

    // A freshly loaded form has run only the speciality query. Nothing is shown yet: rsstate is
    // false, rs is closed and the grid is empty.
    void loadsWithItsStoredTextsAndTheSpecialityList()
    {
        QVERIFY(!form->rsstate);
        QVERIFY(!form->rs.isOpen());
        QCOMPARE(form->windowTitle(), QString("学生信息添加"));
        QCOMPARE(form->sql, QString("select spno from speciality "));
        // The list is filled from that query in table order, with no current selection, so an add
        // must pick or type a speciality.
        QCOMPARE(test::comboItems(combo("Combo1")), QStringList({"01001", "01002"}));
        QCOMPARE(combo("Combo1")->currentText(), QString());
        QCOMPARE(combo("Combossex")->itemText(0), QString("男"));
        QCOMPARE(combo("Combossex")->itemText(1), QString("女"));
        QCOMPARE(combo("Combossex")->currentText(), QString());
        QCOMPARE(field("Textsno")->text(), QString());
        QCOMPARE(field("Textsno")->maxLength(), 7);
        QCOMPARE(field("Textsname")->maxLength(), 20);
        // Birthday and year start with preset texts, while the number and name boxes start empty.
        QCOMPARE(field("Textsbirthday")->text(), QString("1986-10-1"));
        QCOMPARE(field("Textinyear")->text(), QString("2005"));
        QCOMPARE(field("Textinyear")->maxLength(), 4);
        // The code frame is visible from the start, but none of its three listings is until a code
        // button is pressed.
        QVERIFY(field<QGroupBox>("Frame2")->isVisible());
        for (const char* listing : {"Text1", "Text2", "Text3"})
            QVERIFY(!field<QPlainTextEdit>(listing)->isVisible());
        QCOMPARE(grid()->model()->rowCount(), 0);
    }

    void layoutAsDesigned()
    {
        test::checkTitle(form, "学生信息添加", 26.25, false, {840, 120, 9255, 735});
        // The value expected as the background of the coloured controls. The same value is
        // compared as Text3's base colour in listingsAreTheHandlersSource.
        const unsigned green = 0xC0FFC0;
        // Each entry gives a control name, its containing frame ("" for the form itself), its
        // caption and four placement numbers, with an optional colour. Combo1 is placed on the
        // form, not in Frame1 like the other inputs. Text1 and Text2 share one placement, so the
        // listings are stacked and only one is shown at a time.
        const QList<test::Placed> layout = {
            {"Frame1", "", "", {120, 960, 9975, 3855}, green},
            {"Label2", "Frame1", "学号", {0, 600, 1335, 255}},
            {"Textsno", "Frame1", "", {1440, 480, 2535, 375}},
            {"Label3", "Frame1", "姓名", {5160, 600, 1095, 375}},
            {"Textsname", "Frame1", "", {6480, 480, 2535, 375}},
            {"Label4", "Frame1", "性别", {720, 1440, 615, 255}},
            {"Combossex", "Frame1", "", {1440, 1357, 2535, 300}},
            {"Label5", "Frame1", "出生年月", {5520, 1440, 855, 615}},
            {"Textsbirthday", "Frame1", "1986-10-1", {6480, 1320, 2535, 375}},
            {"Label6", "Frame1", "专业号", {480, 2160, 855, 255}},
            {"Combo1", "", "", {1560, 3120, 2535, 300}},
            {"Label7", "Frame1", "入学年份 ", {5040, 2040, 1215, 375}},
            {"Textinyear", "Frame1", "2005", {6480, 2040, 2535, 375}},
            {"Command1", "Frame1", "添加", {1440, 3120, 2055, 375}, green},
            {"Command2", "Frame1", "全显示", {4320, 3120, 2055, 375}, green},
            {"Command3", "Frame1", "返回", {7440, 3120, 1935, 375}, green},
            {"DataGrid1", "", "", {120, 4920, 9975, 5655}, green},
            {"Frame3", "", "后台代码显示区", {10200, 1080, 5055, 2295}, green},
            {"Command4", "Frame3", "页面代码公共变量", {120, 240, 2055, 375}, green},
            {"Command5", "Frame3", "增加", {120, 840, 2055, 375}, green},
            {"Command6", "Frame3", "显示", {120, 1440, 2055, 375}, green},
            {"Command7", "Frame3", "隐藏代码", {2520, 240, 375, 1575}, green},
            {"Frame2", "", "", {10200, 3360, 5055, 7215}, green},
            {"Text1", "Frame2", "", {0, 120, 4935, 6975}},
            {"Text2", "Frame2", "", {0, 120, 4935, 6975}},
            {"Text3", "Frame2", "", {0, 120, 4335, 6975}, green},
        };
        // Filled by layoutMatches with the first mismatch, so a failure names the control at
        // fault.
        QString why;
        QVERIFY2(test::layoutMatches(form, layout, why), qPrintable(why));
        QCOMPARE(field<QLabel>("Label2")->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        // The speciality list lies in front of the frame it overlaps.
        QWidget* atCombo = form->childAt(combo("Combo1")->geometry().center());
        // childAt may return an inner child of the combo box rather than the box itself, so either
        // counts. Any other widget there would mean the frame is drawn over the list.
        QVERIFY(atCombo == combo("Combo1") || combo("Combo1")->isAncestorOf(atCombo));
    }

    void fieldsAreNamedByTheirLabels()
    {
        // Pairs of control name and label text. Label7's caption carries a trailing space that
        // this pair leaves out.
        const QList<QPair<const char*, const char*>> fields = {
            {"Textsno", "学号"}, {"Textsname", "姓名"}, {"Combossex", "性别"}, {"Textsbirthday", "出生年月"},
            {"Combo1", "专业号"}, {"Textinyear", "入学年份"},
        };
        QString why;
        QVERIFY2(test::fieldsNamedByLabels(form, fields, why), qPrintable(why));
        // Command1's accessible description is its own object name.
        QCOMPARE(field<QPushButton>("Command1")->accessibleDescription(), QString("Command1"));
    }

    // The checks of "添加", each refusing before the next runs; nothing is written.
    void addRefuses_data()
    {
        // Each row gives the typed inputs, the one message expected, whether it comes as a
        // warning, and the control that must then hold focus ("" where focus is not checked).
        QTest::addColumn<QString>("sno");
        QTest::addColumn<QString>("sname");
        QTest::addColumn<QString>("birthday");
        QTest::addColumn<QString>("spno");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("warning");
        QTest::addColumn<QString>("focus");
        const QString need = "必须填写完学生的学号和姓名！";
        const QString date = "出生时间应输入日期格式（yyyy-mm-dd）！";
        const QString noSpeciality = "没有此专业，请查正后再输入！！！！";
        // The number-and-name check comes first. In the third row a bad date is also present, but
        // only the missing-name message appears.
        QTest::newRow("both empty") << "" << "" << "1986-10-1" << "01001" << need << false << "";
        QTest::newRow("number empty") << "" << "王五" << "1986-10-1" << "01001" << need << false << "";
        QTest::newRow("name empty, bad date too") << "0409001" << "" << "1986-13-1" << "01001" << need << false << "";
        // A thirteenth month, a 30 February, letters and an empty birthday all fail the date
        // check. Each gives a warning and moves focus to the birthday box.
        QTest::newRow("thirteenth month") << "0409001" << "王五" << "1986-13-1" << "01001" << date << true << "Textsbirthday";
        QTest::newRow("30 February") << "0409001" << "王五" << "1986-2-30" << "01001" << date << true << "Textsbirthday";
        QTest::newRow("letters") << "0409001" << "王五" << "abc" << "01001" << date << true << "Textsbirthday";
        QTest::newRow("empty birthday") << "0409001" << "王五" << "" << "01001" << date << true << "Textsbirthday";
        // The speciality check runs before the duplicate-number check. In the next row, 0401001
        // already exists, yet the speciality message is the one reported.
        QTest::newRow("unknown speciality") << "0409001" << "王五" << "1986-10-1" << "09999" << noSpeciality << false << "";
        QTest::newRow("unknown speciality, duplicate number")
            << "0401001" << "王五" << "1986-10-1" << "09999" << noSpeciality << false << "";
        QTest::newRow("empty speciality") << "0409001" << "王五" << "1986-10-1" << "" << noSpeciality << false << "";
        // The quoted text is looked up as one speciality number that does not exist. It gets the
        // ordinary no-speciality message, and no row is matched.
        QTest::newRow("quote in speciality") << "0409001" << "王五" << "1986-10-1" << "0' or '1'='1" << noSpeciality
                                             << false << "";
        // Only with every earlier check passed does a taken number get reported, as a warning that
        // puts focus back on the number box.
        QTest::newRow("duplicate number") << "0401002" << "王五" << "1986-10-1" << "01002" << "学号重复，请重新输入！"
                                          << true << "Textsno";
    }
    void addRefuses()
    {
        QFETCH(QString, sno);
        QFETCH(QString, sname);
        QFETCH(QString, birthday);
        QFETCH(QString, spno);
        QFETCH(QString, message);
        QFETCH(bool, warning);
        QFETCH(QString, focus);
        clickButton(form, "Command2");   // a result on show, which a refusal leaves alone
        QCOMPARE(grid()->model()->rowCount(), 3);
        type("Textsno", sno);
        type("Textsname", sname);
        type("Textsbirthday", birthday);
        type("Combo1", spno);
        // Focus is put on the button first, so the later focus check shows that the form itself
        // moved focus to the offending box.
        field<QPushButton>("Command1")->setFocus();
        // Created after the show-all click, so it records only the boxes raised by the add.
        ScriptedMessageBoxes boxes;
        clickButton(form, "Command1");
        // Exactly one box: the first failing check stops the add, and no later check runs.
        QCOMPARE(boxes.texts(), QStringList({message}));
        // Non-warning messages carry the application title and no icon.
        QCOMPARE(boxes.last().title, warning ? QString("警告") : QString("Quillmere"));
        QCOMPARE(boxes.last().icon, warning ? MsgIcon::Warning : MsgIcon::None);
        QCOMPARE(boxes.last().buttons, int(vbOKOnly));
        if (!focus.isEmpty())
            QVERIFY2(field<QWidget>(qPrintable(focus))->hasFocus(), qPrintable(focus));
        // Nothing was written, and the result opened by 全显示 stays open with its three rows.
        QCOMPARE(studentCount(), QString("3"));
        QVERIFY(form->rsstate);
        QCOMPARE(grid()->model()->rowCount(), 3);
        QCOMPARE(field("Textsno")->text(), sno);   // the fields stay for correcting
        QCOMPARE(field("Textsname")->text(), sname);
    }

    void addInsertsTheRowAndShowsIt()
    {
        ScriptedMessageBoxes boxes;
        // Reading the row back through convert style 120 cut to char(10) gives yyyy-mm-dd. So the
        // typed 1987-1-2 is expected back as 1987-01-02.
        clickButton(form, "Command2");   // the earlier result is closed first
        type("Textsno", "0409001");
        type("Textsname", "王五");
        type("Combossex", "男");
        type("Textsbirthday", "1987-1-2");
        type("Combo1", "01002");
        type("Textinyear", "2007");
        clickButton(form, "Command1");
        QCOMPARE(boxes.texts(), QStringList({"添加成功！"}));
        QCOMPARE(boxes.last().title, QString("Quillmere"));
        QCOMPARE(test::scalar("select sname + '/' + rtrim(ssex) + '/' + convert(char(10), sbirthday, 120) + '/' + spno"
                              " + '/' + inyear from student where sno = '0409001'"),
                 QString("王五/男/1987-01-02/01002/2007"));
        // After a successful insert the form reopens rs on the new row alone, selected by its
        // number.
        QCOMPARE(form->sql, QString("select * from student where sno='0409001'"));
        QVERIFY(form->rsstate);
        QCOMPARE(test::gridHeadings(grid()), QStringList({"sno", "sname", "ssex", "sbirthday", "spno", "inyear"}));
        QCOMPARE(test::gridColumn(grid(), 0), QStringList({"0409001"}));
        // Only number and name are cleared. Sex, birthday, speciality and year stay in their boxes
        // for the next entry.
        QCOMPARE(field("Textsno")->text(), QString());
        QCOMPARE(field("Textsname")->text(), QString());
        QCOMPARE(combo("Combossex")->currentText(), QString("男"));
        QCOMPARE(field("Textsbirthday")->text(), QString("1987-1-2"));
        QCOMPARE(combo("Combo1")->currentText(), QString("01002"));
        QCOMPARE(field("Textinyear")->text(), QString("2007"));
        // The next entry needs only a number and a name.
        type("Textsno", "0409002");
        type("Textsname", "赵六");
        clickButton(form, "Command1");
        QCOMPARE(boxes.texts().last(), QString("添加成功！"));
        QCOMPARE(test::gridColumn(grid(), 0), QStringList({"0409002"}));
        // The second add kept the speciality 01002 left in the combo box from the first.
        QCOMPARE(test::scalar("select spno from student where sno = '0409002'"), QString("01002"));
    }

    // Empty sex and year go in as empty texts; quotes are stored as typed.
    void addStoresTypedTextsAsTheyAre()
    {
        ScriptedMessageBoxes boxes;
        // The number and the name contain single quotes, and the name also contains a closing
        // parenthesis and a comment marker. All must be stored as typed.
        type("Textsno", "0409'01");
        type("Textsname", "O'Neil');--");
        type("Combo1", "01001");
        type("Textinyear", "");
        clickButton(form, "Command1");
        QCOMPARE(boxes.texts(), QStringList({"添加成功！"}));
        // To match the stored 0409'01, the lookup doubles the quote. Sex and year were never
        // typed, so rtrim returns empty strings and the result ends in three bars,
        // "O'Neil');--|||".
        QCOMPARE(test::scalar("select sname + '|' + rtrim(ssex) + '|' + rtrim(inyear) + '|' from student"
                              " where sno = '0409''01'"),
                 QString("O'Neil');--|||"));
        QCOMPARE(test::gridColumn(grid(), 1), QStringList({"O'Neil');--"}));
        // One new row joins the fixture's three.
        QCOMPARE(studentCount(), QString("4"));
    }

    // A refused insert shows the server's number and text; the form goes on.
    void refusedInsertLeavesTheFormUsable()
    {
        ScriptedMessageBoxes boxes;
        clickButton(form, "Command2");
        type("Textsno", "0409001");
        type("Textsname", "王五");
        // The sex value is longer than its column, so the server refuses the insert that the
        // form's own checks let through.
        type("Combossex", "男性别");   // longer than the column
        type("Combo1", "01001");
        clickButton(form, "Command1");
        // One box only: the server's refusal, with no success message after it.
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().title, QString("数据库错误"));
        // The server's error number must appear in the message text.
        QVERIFY2(boxes.last().text.contains("8152"), qPrintable(boxes.last().text));
        // Unlike a refused check, which keeps the show-all result (see addRefuses), a server
        // refusal leaves rs closed and the grid empty.
        QVERIFY(!form->rsstate);
        QVERIFY(!form->rs.isOpen());
        QCOMPARE(grid()->model()->rowCount(), 0);
        QCOMPARE(studentCount(), QString("3"));
        QCOMPARE(field("Textsno")->text(), QString("0409001"));
        // After the sex is corrected, the same fields add the row, and rs is open again.
        type("Combossex", "女");
        clickButton(form, "Command1");
        QCOMPARE(boxes.texts().last(), QString("添加成功！"));
        QVERIFY(form->rsstate);
        QCOMPARE(test::gridColumn(grid(), 0), QStringList({"0409001"}));
    }

    void showAllListsEveryStudentAndClearsNumberAndName()
    {
        ScriptedMessageBoxes boxes;
        // Both boxes are filled here to show that 全显示 clears them.
        type("Textsno", "0401001");
        type("Textsname", "张三");
        // The second click comes while a result is already open. It must reopen the same query and
        // show the same three rows.
        for (int i = 0; i < 2; ++i) {
            clickButton(form, "Command2");
            QVERIFY(form->rsstate);
            QCOMPARE(form->sql, QString("select * from student "));
            QCOMPARE(test::gridColumn(grid(), 0), QStringList({"0401001", "0401002", "0401003"}));
        }
        // Only number and name are cleared; the birthday keeps its text.
        QCOMPARE(field("Textsno")->text(), QString());
        QCOMPARE(field("Textsname")->text(), QString());
        QCOMPARE(field("Textsbirthday")->text(), QString("1986-10-1"));
        QCOMPARE(boxes.count(), 0);
        // Grid cells are not editable on this form.
        QVERIFY(!(grid()->model()->flags(grid()->model()->index(0, 1)) & Qt::ItemIsEditable));
    }

    void yearBoxTakesDigitsOnly()
    {
        ScriptedMessageBoxes boxes;
        QLineEdit* year = field("Textinyear");
        // Cleared first, because the preset "2005" already fills the four-character limit.
        year->clear();
        // The digits 2, 0, 0 and 7 are kept. Each of the three non-digits, 'a', '-' and '.', is
        // dropped with its own message box.
        QTest::keyClicks(year, "2a0-0.7");
        QCOMPARE(year->text(), QString("2007"));
        QCOMPARE(boxes.texts(), QStringList(3, "请输入阿拉伯数字"));
        QCOMPARE(boxes.last().title, QString("提示"));
        QCOMPARE(boxes.last().icon, MsgIcon::None);
        QTest::keyClick(year, '8');   // a fifth digit: the length limit, no message
        QCOMPARE(year->text(), QString("2007"));
        // Backspace is not filtered and raises no message, so the count stays at three.
        QTest::keyClick(year, Qt::Key_Backspace);
        QCOMPARE(year->text(), QString("200"));
        QCOMPARE(boxes.count(), 3);
    }

    void codePanel_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("shown");   // the listing shown, "" for the frame hidden
        // Each code button maps to one listing: Command4 to the declarations in Text3, Command5 to
        // the add handler in Text1, and Command6 to the show-all handler in Text2.
        QTest::newRow("页面代码公共变量") << "Command4" << "Text3";
        QTest::newRow("增加") << "Command5" << "Text1";
        QTest::newRow("显示") << "Command6" << "Text2";
    }
    void codePanel()
    {
        QFETCH(QString, button);
        QFETCH(QString, shown);
        auto* panel = field<QGroupBox>("Frame2");
        // The click must show the frame and exactly the listing for this button.
        clickButton(form, qPrintable(button));
        QVERIFY(panel->isVisible());
        for (const char* listing : {"Text1", "Text2", "Text3"})
            QCOMPARE(field<QPlainTextEdit>(listing)->isVisible(), shown == listing);
        // "隐藏代码" hides the frame and leaves the listings as they were.
        clickButton(form, "Command7");
        QVERIFY(!panel->isVisible());
        // With the frame hidden, isVisible is false for every child. isHidden checks the listing's
        // own flag, which the hide button must leave unset.
        QVERIFY(!field<QPlainTextEdit>(qPrintable(shown))->isHidden());
        // Pressing the same code button again brings back both the frame and the same listing.
        clickButton(form, qPrintable(button));
        QVERIFY(panel->isVisible());
        QVERIFY(field<QPlainTextEdit>(qPrintable(shown))->isVisible());
    }

    void listingsAreTheHandlersSource()
    {
        // Each listing must equal sourceListing for its handler, and must contain that handler's
        // SQL text.
        QCOMPARE(field<QPlainTextEdit>("Text1")->toPlainText(), sourceListing("FStudentADD::Command1_Click"));
        QVERIFY(field<QPlainTextEdit>("Text1")->toPlainText().contains("insert into student values('"));
        QCOMPARE(field<QPlainTextEdit>("Text2")->toPlainText(), sourceListing("FStudentADD::Command2_Click"));
        QVERIFY(field<QPlainTextEdit>("Text2")->toPlainText().contains("select * from student "));
        const QString declarations = field<QPlainTextEdit>("Text3")->toPlainText();
        // The declarations listing starts with the class head, names the shared sql, rs and
        // rsstate members and a control, and ends with the load handler's source.
        QVERIFY(declarations.startsWith("class FStudentADD : public forms::TaskForm {"));
        for (const char* declared : {"QString sql", "db::Recordset rs", "bool rsstate", "QLineEdit* Textsno;"})
            QVERIFY2(declarations.contains(declared), declared);
        QVERIFY(declarations.endsWith(sourceListing("FStudentADD::Form_Load")));
        // The listings can be edited and are drawn in blue text.
        QVERIFY(!field<QPlainTextEdit>("Text1")->isReadOnly());
        QCOMPARE(field<QPlainTextEdit>("Text1")->palette().color(QPalette::Text), QColor(0, 0, 255));
        QCOMPARE(field<QPlainTextEdit>("Text3")->palette().color(QPalette::Base), QColor(0xC0, 0xFF, 0xC0));
    }

    void returnGoesBackToTheMainWindow()
    {
        // Given the show-all button, the return button, and a check that the birthday box holds
        // its preset.
        test::checkReturnUnloads(form, "Command2", "Command3",
                                 [this] { QCOMPARE(field("Textsbirthday")->text(), QString("1986-10-1")); });
    }

    // The menu entry caption and the number are passed as they stand.
    void opensFromItsMenuEntryAndPicture() { test::checkOpensFromMenuAndPicture(form, "添加学生记录", 8); }
};

// The moc include that follows is needed because a Q_OBJECT class is defined in this .cpp file.
QM_FORMS_TEST_MAIN(FStudentADDTest)
#include "test_fstudentadd.moc"
