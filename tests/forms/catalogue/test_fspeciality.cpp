// The speciality form: its layout, the add with its department and duplicate
// checks, the grid's batch save, cancel and delete, refusals by the server,
// and how it is opened and left.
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

// Each slot starts from init(), which reopens the form on a refilled database, so every test sees
// the same two departments, three specialities and one student, whatever the slot before it added
// or deleted.
class FspecialityTest : public QObject {
    Q_OBJECT

    MDIFormSMSystem* main = nullptr;
    // The form under test: init() sets it before each slot, and slots that close and reopen the
    // form point it at the new one.
    TaskForm* form = nullptr;

    QLineEdit* box(const char* name) { return test::child<QLineEdit>(form, name); }
    QComboBox* combo() { return test::child<QComboBox>(form, "Combo1"); }
    DataGrid* grid() { return form->DataGrid1; }
    void click(const char* name) { test::clickButton(form, name); }
    // Clears first, so the box holds only the new text and nothing left by an earlier step.
    void type(QLineEdit* e, const QString& text)
    {
        e->clear();
        test::typeText(e, text);
    }
    // The department goes through the combo's line edit, so any text reaches the add, listed or
    // not; this is how the refusal rows pass unknown, empty or quoted department numbers.
    void fill(const QString& spno, const QString& spname, const QString& dpno)
    {
        type(box("Text1"), spno);
        type(box("Text2"), spname);
        type(combo()->lineEdit(), dpno);
    }
    // The count comes back as text, so the slots compare it with strings; the fixture leaves it at
    // "3".
    static QString specialities() { return test::scalar("select count(*) from speciality"); }

private slots:
    // Shows the main window once, before the first slot; the forms open inside its MDI area.
    void initTestCase()
    {
        main = MDIFormSMSystem::instance();
        main->show();
    }

    void init()
    {
        // QtTest calls init() before every slot, so each test sees exactly these six rows.
        // Speciality 01001 is named by student 0401001, which refusedDeleteIsReported relies on;
        // 01003, 01009 and 02002 are free for adds and edits.
        test::openOnFreshDatabase(form, "Fspeciality", {"insert into dpartment values ('01', '计算机系', null)",
                                "insert into dpartment values ('02', '数学系', null)",
                                "insert into speciality values ('01001', '计算机科学与技术', '01')",
                                "insert into speciality values ('01002', '软件工程', '01')",
                                "insert into speciality values ('02001', '数学', '02')",
                                "insert into student values ('0401001', '张三', '男', '1986-10-1', '01001', '2004')"});
    }
    // Runs after every slot, so the next init() opens a new form rather than finding the old one.
    void cleanup() { test::unloadForm({"Fspeciality", "FMDIlogin"}); }

    void layoutAsStored()
    {
        // Each entry gives the control's name, the frame it sits in, its caption, its rectangle
        // and, for frames and buttons, a back colour.
        const QList<test::Placed> table = {
            {"Label1", "", "专业表信息", {3240, 240, 6495, 615}},
            {"Frame1", "", "", {2280, 960, 9015, 3375}, 0xC0FFC0},
            {"Label2", "Frame1", "专业号", {1080, 600, 615, 375}},
            {"Text1", "Frame1", "", {1800, 480, 1935, 375}},
            {"Label3", "Frame1", "专业名", {5400, 600, 615, 375}},
            {"Text2", "Frame1", "", {6240, 480, 1935, 375}},
            {"Label4", "Frame1", "系部号", {1080, 1560, 615, 375}},
            {"Combo1", "Frame1", "", {1920, 1440, 1575, 300}},
            {"cmdADD", "Frame1", "添加", {1200, 2400, 1695, 375}, 0xC0FFC0},
            {"cmdAllShow", "Frame1", "全显示", {3360, 2400, 1935, 375}, 0xC0FFC0},
            {"cmdBack", "Frame1", "返回", {5880, 2400, 1935, 375}, 0xC0FFC0},
            {"Frame2", "", "", {2280, 4440, 9015, 975}, 0xC0FFC0},
            {"cmdUpdata", "Frame2", "修改", {720, 360, 1575, 375}, 0xC0FFC0},
            {"cmdDelete", "Frame2", "删除", {3480, 360, 1575, 375}, 0xC0FFC0},
            {"cmdCancel", "Frame2", "取消全部", {6360, 360, 1575, 375}, 0xC0FFC0},
            {"DataGrid1", "", "", {2280, 5520, 9015, 4815}},
        };
        QString why;
        QVERIFY2(test::layoutMatches(form, table, why), qPrintable(why));
        QCOMPARE(form->windowTitle(), QString("专业表信息"));
        auto* title = test::child<QLabel>(form, "Label1");
        QVERIFY(title->font().bold());
        QCOMPARE(title->font().pointSizeF(), 24.0);
        QCOMPARE(title->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        // Five characters fit a number such as 01003; the twenty-character limit is what lets
        // refusedInsertIsReported put a name the column refuses into the box.
        QCOMPARE(box("Text1")->maxLength(), 5);
        QCOMPARE(box("Text2")->maxLength(), 20);
        // Editable, so a department can be typed as well as picked from the list.
        QVERIFY(combo()->isEditable());
        QVERIFY2(test::fieldsNamedByLabels(form, {{"Text1", "专业号"}, {"Text2", "专业名"}, {"Combo1", "系部号"}}, why),
                 qPrintable(why));
        QVERIFY(mdi::windowOf(form)->isMaximized());
    }

    void loadListsTheDepartments()
    {
        test::checkLoadedWithBatchEdits(form);
        // One entry for each department in the fixture; withoutDepartmentsEveryAddIsRefused checks
        // the case with none.
        QCOMPARE(test::comboItems(combo()), QStringList({"01", "02"}));
        // Nothing is preselected, so an add with no typed department meets the department check.
        QCOMPARE(combo()->currentText(), QString());
    }

    void addShowsTheNewRow()
    {
        // Records each message box shown while it lives, with its text, title, icon and buttons,
        // and answers the questions it is scripted to answer.
        ScriptedMessageBoxes boxes;
        fill("01003", "网络工程", "01");
        click("cmdADD");
        QCOMPARE(boxes.texts(), QStringList({"添加成功！"}));
        QCOMPARE(boxes.last().title, QString("Quillmere"));
        QCOMPARE(boxes.last().icon, MsgIcon::None);
        QCOMPARE(test::scalar("select spname from speciality where spno='01003'").trimmed(), QString("网络工程"));
        QCOMPARE(test::scalar("select dpno from speciality where spno='01003'"), QString("01"));
        QVERIFY(form->rsstate);
        // The statement is compared exactly, double space included; it selects by the added
        // number, so the grid shows just the new row.
        QCOMPARE(form->sql, QString("select * from  speciality where spno='01003'"));
        QCOMPARE(test::gridRows(grid()), QStringList({"01003|网络工程|01"}));
        QCOMPARE(box("Text1")->text(), QString("01003"));   // the boxes keep their text
        QCOMPARE(box("Text2")->text(), QString("网络工程"));
        // A department picked from the list works as well as a typed one.
        combo()->setCurrentIndex(1);
        // Only the number is retyped; the name box still holds the previous name, and index 1 is
        // department 02 by the list order checked in loadListsTheDepartments.
        type(box("Text1"), "02002");
        click("cmdADD");
        QCOMPARE(test::scalar("select dpno from speciality where spno='02002'"), QString("02"));
    }

    // Each check in its order: the empty boxes, then the department, then the
    // duplicate; a refused add inserts nothing.
    void addRefusals_data()
    {
        QTest::addColumn<QString>("spno");
        QTest::addColumn<QString>("spname");
        QTest::addColumn<QString>("dpno");
        QTest::addColumn<QString>("message");
        const QString empty = "必须填写专业名与专业号！";
        const QString department = "系部号不正确或不存在，请查正后输入！";
        const QString duplicate = "数据重复！请重新输入";
        QTest::newRow("no number") << "" << "网络工程" << "01" << empty;
        QTest::newRow("no name") << "01003" << "" << "01" << empty;
        // Empty number and name win over an empty department, because the empty check comes first.
        QTest::newRow("nothing, not even a department") << "" << "" << "" << empty;
        QTest::newRow("no department") << "01003" << "网络工程" << "" << department;
        QTest::newRow("unknown department") << "01003" << "网络工程" << "09" << department;
        // 01001 is taken, yet the department message is shown, so the duplicate check is not
        // reached.
        QTest::newRow("unknown department before a taken number") << "01001" << "网络工程" << "09" << department;
        // A quote or an OR condition typed as department matches no department and is refused like
        // any unknown number; it does not widen the lookup.
        QTest::newRow("quote in the department") << "01003" << "网络工程" << "0'" << department;
        QTest::newRow("a condition typed as department") << "01003" << "网络工程" << "x' or '1'='1" << department;
        QTest::newRow("taken number") << "01001" << "网络工程" << "02" << duplicate;
        // The trailing blank does not make 01001 a new number: it is still refused as taken.
        QTest::newRow("taken number with trailing blank") << "01001 " << "网络工程" << "01" << duplicate;
    }
    void addRefusals()
    {
        QFETCH(QString, spno);
        QFETCH(QString, spname);
        QFETCH(QString, dpno);
        QFETCH(QString, message);
        ScriptedMessageBoxes boxes;
        // A result is shown first, so the slot can check that a refused add leaves it and its
        // three rows in place.
        click("cmdAllShow");
        fill(spno, spname, dpno);
        click("cmdADD");
        QCOMPARE(boxes.texts(), QStringList({message}));
        // Refusals by the form's own checks have only an OK button and no icon, unlike the server
        // errors below, which use the warning icon.
        QCOMPARE(boxes.last().buttons, int(vbOKOnly));
        QCOMPARE(boxes.last().icon, MsgIcon::None);
        QCOMPARE(boxes.last().title, QString("Quillmere"));
        // Still the fixture's three specialities: nothing was inserted.
        QCOMPARE(specialities(), QString("3"));
        QVERIFY(form->rsstate);   // the result shown before stays
        QCOMPARE(grid()->model()->rowCount(), 3);
    }

    void withoutDepartmentsEveryAddIsRefused()
    {
        // Rows go children first, students then specialities then departments, since the fixture's
        // students name specialities and its specialities name departments; an empty string means
        // all three statements ran.
        QCOMPARE(test::execute({"delete from student", "delete from speciality", "delete from dpartment"}), QString());
        // The form is closed and reopened so that its department list is filled again, this time
        // from the empty table.
        cleanup();
        form = qobject_cast<TaskForm*>(mdi::open("Fspeciality"));
        QCOMPARE(combo()->count(), 0);
        ScriptedMessageBoxes boxes;
        // Without departments even 01, listed before, fails the department check.
        fill("01001", "计算机", "01");
        click("cmdADD");
        QCOMPARE(boxes.texts(), QStringList({"系部号不正确或不存在，请查正后输入！"}));
    }

    // Typed quotes are stored as typed and never change the statement.
    void quotesAreStoredAsTyped()
    {
        ScriptedMessageBoxes boxes;
        // The number keeps its quote within the five-character box; the name is longer than twenty
        // characters, so the box keeps only the first twenty, hence left(20) below.
        fill("0'1", "x','y','01'); delete from dpartment; --", "01");
        click("cmdADD");
        QCOMPARE(boxes.texts(), QStringList({"添加成功！"}));
        // The lookup doubles the quote, as SQL writes a quote inside a literal.
        QCOMPARE(test::scalar("select spname from speciality where spno='0''1'").trimmed(),
                 QString("x','y','01'); delete from dpartment; --").left(20));
        // Both departments remain: the text after the quote was stored, not run.
        QCOMPARE(test::scalar("select count(*) from dpartment"), QString("2"));
        // The form's select on the quoted number finds the new row.
        QCOMPARE(grid()->model()->rowCount(), 1);
        click("cmdADD");   // the duplicate check finds the quoted number
        QCOMPARE(boxes.texts().last(), QString("数据重复！请重新输入"));
    }

    // A name of twenty Chinese characters fits the box but not the column: the
    // server's refusal is shown, nothing is added, and the form goes on.
    void refusedInsertIsReported()
    {
        ScriptedMessageBoxes boxes;
        click("cmdAllShow");
        // Twenty copies of one character: exactly the box's limit, so the whole name reaches the
        // server.
        fill("01003", QString(20, QChar(0x7F51)), "01");
        QCOMPARE(box("Text2")->text().size(), 20);
        click("cmdADD");
        // One box only: the server's refusal, with no success message after it.
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().title, QString("数据库错误"));
        QCOMPARE(boxes.last().icon, MsgIcon::Warning);
        QVERIFY2(boxes.last().text.startsWith("错误 8152："), qPrintable(boxes.last().text));
        QCOMPARE(specialities(), QString("3"));
        // Unlike a refusal by the form's checks, a refused insert closes the shown result and
        // empties the grid.
        QVERIFY(!form->rsstate);
        QVERIFY(!form->rs.isOpen());
        QCOMPARE(grid()->model()->rowCount(), 0);
        // A shorter name under the same number is then added normally, and the count goes from 3
        // to 4.
        type(box("Text2"), "网络工程");
        click("cmdADD");
        QCOMPARE(boxes.texts().last(), QString("添加成功！"));
        QVERIFY(form->rsstate);
        QCOMPARE(specialities(), QString("4"));
    }

    void showAllListsEverySpeciality()
    {
        click("cmdAllShow");
        // Compared exactly, trailing blank included.
        QCOMPARE(form->sql, QString("select * from speciality "));
        QVERIFY(form->rsstate);
        // The headings are the table's column names.
        QCOMPARE(test::gridHeadings(grid()), QStringList({"spno", "spname", "dpno"}));
        QCOMPARE(test::gridRows(grid()),
                 QStringList({"01001|计算机科学与技术|01", "01002|软件工程|01", "02001|数学|02"}));
        // Cells are editable, which the edit, save and delete slots rely on.
        QVERIFY(grid()->model()->flags(grid()->model()->index(0, 1)) & Qt::ItemIsEditable);
    }

    // Edits stay pending until saved: cancel drops them, save sends them, a
    // new result forgets them.
    void editsAreSavedOrDropped()
    {
        ScriptedMessageBoxes boxes;
        click("cmdAllShow");
        // Row 1 is 01002; the edit stays in the grid, and the table still holds the old name.
        QVERIFY(test::editCell(grid(), 1, 1, "软件"));
        QCOMPARE(test::scalar("select spname from speciality where spno='01002'").trimmed(), QString("软件工程"));
        // Cancel restores the shown name, and the save after it has nothing to send.
        click("cmdCancel");
        QCOMPARE(test::gridRows(grid()).value(1), QString("01002|软件工程|01"));
        click("cmdUpdata");
        QCOMPARE(test::scalar("select spname from speciality where spno='01002'").trimmed(), QString("软件工程"));
        QVERIFY(test::editCell(grid(), 1, 1, "软件"));
        click("cmdUpdata");
        QCOMPARE(test::scalar("select spname from speciality where spno='01002'").trimmed(), QString("软件"));
        // The pending edit on 02001 is then dropped by showing all rows again, so the save that
        // follows writes nothing.
        QVERIFY(test::editCell(grid(), 2, 1, "应用数学"));
        click("cmdAllShow");
        QCOMPARE(test::gridRows(grid()).value(2), QString("02001|数学|02"));
        click("cmdUpdata");
        QCOMPARE(test::scalar("select spname from speciality where spno='02001'").trimmed(), QString("数学"));
        QCOMPARE(boxes.count(), 0);   // no message follows a save or a cancel
        QVERIFY(!form->rs.hasPendingChanges());
    }

    void deleteSendsTheOtherRowsEditsToo()
    {
        ScriptedMessageBoxes boxes;
        click("cmdAllShow");
        // An unsaved edit on row 2, 02001, is pending when row 1, 01002, is chosen for deletion.
        QVERIFY(test::editCell(grid(), 2, 1, "应用数学"));
        QCOMPARE(test::chooseRow(grid(), "01002"), 1);
        boxes.answerNext(vbYes);
        click("cmdDelete");
        QCOMPARE(boxes.texts(), QStringList({"要删除吗？"}));
        QCOMPARE(boxes.last().title, QString("删除记录"));
        QCOMPARE(boxes.last().buttons, int(vbYesNo));
        // The delete sent the pending edit with it: the grid and the table both show the new name,
        // and nothing is left pending.
        QCOMPARE(test::gridRows(grid()), QStringList({"01001|计算机科学与技术|01", "02001|应用数学|02"}));
        QCOMPARE(test::scalar("select count(*) from speciality where spno='01002'"), QString("0"));
        QCOMPARE(test::scalar("select spname from speciality where spno='02001'").trimmed(), QString("应用数学"));
        QVERIFY(!form->rs.hasPendingChanges());
        QVERIFY(form->rsstate);
        // The current row stays on the deleted one: a second delete without
        // choosing a row deletes nothing and says why.
        QVERIFY(!grid()->currentIndex().isValid());
        boxes.answerNext(vbYes);
        click("cmdDelete");
        // Three boxes in all: the first question, the second question, then the server's error;
        // the count stays at 2.
        QCOMPARE(boxes.count(), 3);
        QCOMPARE(boxes.last().title, QString("数据库错误"));
        QVERIFY2(boxes.last().text.contains("当前的记录"), qPrintable(boxes.last().text));
        QCOMPARE(specialities(), QString("2"));
        QCOMPARE(grid()->model()->rowCount(), 2);
    }

    // The edit buttons without a result, on an empty result, and a No.
    void editButtonsWithNothingToChange_data()
    {
        QTest::addColumn<QString>("result");   // statement shown first, or none
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("messages");
        const QStringList none;
        const QString noRecord = "没有记录存在！";
        const QString ask = "要删除吗？";
        // Without a result, save and cancel say nothing, and delete asks but then does nothing
        // more.
        QTest::newRow("save, no result") << "" << "cmdUpdata" << 0 << none;
        QTest::newRow("cancel, no result") << "" << "cmdCancel" << 0 << none;
        QTest::newRow("delete Yes, no result") << "" << "cmdDelete" << int(vbYes) << QStringList({ask});
        // On an empty result each button reports that no record exists; delete asks first and says
        // so only after a Yes.
        QTest::newRow("save, empty result") << "x" << "cmdUpdata" << 0 << QStringList({noRecord});
        QTest::newRow("cancel, empty result") << "x" << "cmdCancel" << 0 << QStringList({noRecord});
        QTest::newRow("delete Yes, empty result") << "x" << "cmdDelete" << int(vbYes) << QStringList({ask, noRecord});
        QTest::newRow("delete No, empty result") << "x" << "cmdDelete" << int(vbNo) << QStringList({ask});
        // A No on the full result leaves all three rows.
        QTest::newRow("delete No, every row shown") << "all" << "cmdDelete" << int(vbNo) << QStringList({ask});
    }
    void editButtonsWithNothingToChange()
    {
        QFETCH(QString, result);
        QFETCH(QString, button);
        QFETCH(int, answer);
        QFETCH(QStringList, messages);
        // "all" shows every row; any other non-empty value runs a select on 09999, which no
        // fixture row has, giving an open result with no rows.
        if (result == "all") {
            click("cmdAllShow");
        } else if (!result.isEmpty()) {
            fill("09999", "无", "01");
            QVERIFY(form->runSql("select * from  speciality where spno='09999'"));
        }
        ScriptedMessageBoxes boxes;
        // 0 stands for no scripted answer, for the buttons that ask nothing.
        if (answer)
            boxes.answerNext(answer);
        click(qPrintable(button));
        QCOMPARE(boxes.texts(), messages);
        // Only the title of the no-record message is checked.
        for (const MessageRecord& m : boxes.shown())
            if (m.text == "没有记录存在！")
                QCOMPARE(m.title, QString("Quillmere"));
        QCOMPARE(specialities(), QString("3"));
        // rsstate is set whenever a select ran, even one that returned no rows.
        QCOMPARE(form->rsstate, !result.isEmpty());
    }

    // A save the server refuses is reported with its number; the edit stays
    // pending and can be corrected and saved, or dropped.
    void refusedSaveKeepsTheEdit_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("bad");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("good");
        // Changing row 1's number to 01001 collides with row 0; 01009 is free.
        QTest::newRow("taken number") << 0 << "01001" << "错误 2627：" << "01009";
        // Department 09 does not exist; 02 does.
        QTest::newRow("unknown department") << 2 << "09" << "错误 547：" << "02";
    }
    void refusedSaveKeepsTheEdit()
    {
        QFETCH(int, column);
        QFETCH(QString, bad);
        QFETCH(QString, error);
        QFETCH(QString, good);
        ScriptedMessageBoxes boxes;
        click("cmdAllShow");
        QVERIFY(test::editCell(grid(), 0, 1, "计算机"));   // sent together with the bad cell
        QVERIFY(test::editCell(grid(), 1, column, bad));
        click("cmdUpdata");
        QCOMPARE(boxes.count(), 1);
        QVERIFY2(boxes.last().text.startsWith(error), qPrintable(boxes.last().text));
        QCOMPARE(boxes.last().title, QString("数据库错误"));
        QVERIFY(form->rsstate);
        QVERIFY(form->rs.isOpen());
        QVERIFY(form->rs.hasPendingChanges());
        QCOMPARE(test::gridRows(grid()).value(0), QString("01001|计算机|01"));
        QCOMPARE(grid()->model()->index(1, column).data().toString().trimmed(), bad);
        // Neither edit reached the table, the valid one on row 0 included: the batch is refused as
        // a whole.
        QCOMPARE(test::scalar("select spname from speciality where spno='01001'").trimmed(), QString("计算机科学与技术"));
        // Row 1, 01002, still has its own number and department 01 in the table.
        QCOMPARE(test::scalar("select count(*) from speciality where spno='01002' and dpno='01'"), QString("1"));
        // Corrected, the same batch goes through.
        QVERIFY(test::editCell(grid(), 1, column, good));
        click("cmdUpdata");
        // Still one box: the corrected save says nothing.
        QCOMPARE(boxes.count(), 1);
        QVERIFY(!form->rs.hasPendingChanges());
        QCOMPARE(test::scalar("select spname from speciality where spno='01001'").trimmed(), QString("计算机"));
        // Picks the edited column's name. For the department the count is 2, since 02001 already
        // had department 02; for the number it is 1.
        QCOMPARE(test::scalar(QString("select count(*) from speciality where %1='%2'")
                                  .arg(QStringList({"spno", "spname", "dpno"})[column], good)),
                 column == 2 ? QString("2") : QString("1"));
    }

    // A speciality that students name cannot be deleted: the server says so,
    // the row stays in the table, and cancelling shows it again.
    void refusedDeleteIsReported()
    {
        ScriptedMessageBoxes boxes;
        click("cmdAllShow");
        // 01001 is row 0 and is named by student 0401001 in the fixture.
        QCOMPARE(test::chooseRow(grid(), "01001"), 0);
        boxes.answerNext(vbYes);
        click("cmdDelete");
        // The question, then the server's refusal.
        QCOMPARE(boxes.count(), 2);
        QVERIFY2(boxes.last().text.startsWith("错误 547："), qPrintable(boxes.last().text));
        QCOMPARE(test::scalar("select count(*) from speciality where spno='01001'"), QString("1"));
        QVERIFY(form->rsstate);
        // The refused deletion stays pending until it is cancelled.
        QVERIFY(form->rs.hasPendingChanges());
        click("cmdCancel");
        // Cancel brings back all three rows.
        QCOMPARE(grid()->model()->rowCount(), 3);
        QVERIFY(!form->rs.hasPendingChanges());
        // The form goes on: another row deletes.
        QCOMPARE(test::chooseRow(grid(), "02001"), 2);
        boxes.answerNext(vbYes);
        click("cmdDelete");
        // Only the question is added this time, and the count drops from 3 to 2.
        QCOMPARE(boxes.count(), 3);
        QCOMPARE(specialities(), QString("2"));
    }

    void returnClosesAndUnloads() { test::checkReturnUnloads(form, "cmdAllShow", "cmdBack"); }

    void opensFromItsMenuEntryAndPicture() { test::checkOpensFromMenuAndPicture(form, "专业设置", 10, "专业表的设置"); }
};

QM_FORMS_TEST_MAIN(FspecialityTest)
#include "test_fspeciality.moc"
