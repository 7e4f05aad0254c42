// Make-up examination notices through the triggers on score: the two grids,
// the add with its checks, edits and deletions sent or dropped in one batch,
// what the server's triggers make of them, the trigger panel and the return.
#include "forms/access/FMDIlogin.h"
#include "forms/access/MDIFormSMSystem.h"
#include "forms/common/DataGrid.h"
#include "forms/common/ImageBox.h"
#include "forms/common/Listings.h"
#include "forms/common/Mdi.h"
#include "forms/common/MessageBox.h"
#include "forms/common/Module1.h"
#include "forms/common/Style.h"
#include "forms/common/Twips.h"
#include "forms/demos/freexamination.h"
#include "tests/forms/support/FormChecks.h"
#include "tests/forms/support/FormTest.h"
#include "tests/forms/support/Grid.h"
#include "tests/forms/support/Layout.h"
#include "tests/forms/support/SchemaText.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace quillmere;
using namespace quillmere::forms;

namespace {

// Two specialities, three students (the third without a speciality), three
// courses; two failing grades, whose notices the insert trigger wrote.
const QStringList kFixture = {
    "insert into dpartment values ('01','计算机系',null)",
    "insert into speciality values ('01001','计算机科学与技术','01')",
    "insert into speciality values ('01002','软件工程','01')",
    "insert into student values ('0401001','张三','男','1986-10-1','01001','2004')",
    "insert into student values ('0401002','李四','女','1986-5-2','01002','2004')",
    "insert into student values ('0401003','王五','男','1987-1-2',null,'2004')",
    "insert into course values ('1','数据库',3,null)",
    "insert into course values ('2','操作系统',4,null)",
    "insert into course values ('3','英语',2,null)",
    "insert into score values ('0401001','1',55)",
    "insert into score values ('0401001','2',85)",
    "insert into score values ('0401001','3',50)",
    "insert into score values ('0401002','1',40)",
};

}  // namespace

// form has the concrete freexamination type, so tests reach its controls, its sets rs and rs1,
// their flags and the sql strings directly. The main window is shown once for the whole class in
// initTestCase.
class FreexaminationTest : public QObject {
    Q_OBJECT

    freexamination* form = nullptr;

    template <class T>
    T* w(const char* name) { return test::control<T>(form, name); }
    void click(const char* name) { QTest::mouseClick(w<QPushButton>(name), Qt::LeftButton); }
    // DataGrid1 shows score through rs and takes edits; DataGrid2 shows reexamination through rs1.
    QAbstractItemModel* left() { return form->DataGrid1->model(); }
    QAbstractItemModel* right() { return form->DataGrid2->model(); }
    static QStringList rows(QAbstractItemModel* m) { return test::gridRows(m); }
    static QStringList headings(QAbstractItemModel* m) { return test::gridHeadings(m); }
    // The left grid's row of a selection.
    int rowOf(const QString& sno, const QString& cno)
    {
        // The first two columns are compared after trimming spaces. The result is -1 when no row
        // has the pair, which the deletion tests use to show that a row is gone.
        for (int r = 0; r < left()->rowCount(); ++r)
            if (left()->index(r, 0).data().toString().trimmed() == sno
                && left()->index(r, 1).data().toString().trimmed() == cno)
                return r;
        return -1;
    }
    void editGrade(const QString& sno, const QString& cno, const QString& grade)
    {
        // Column 2 is gmark. The edit stays pending in rs's batch until "修改" (Command3) sends it.
        const int r = rowOf(sno, cno);
        QVERIFY(r >= 0);
        QVERIFY(test::editCell(form->DataGrid1, r, 2, grade));
    }
    void select(const QString& sno, const QString& cno)
    {
        const int r = rowOf(sno, cno);
        QVERIFY(r >= 0);
        // The current index decides which row "删除" (Command4) acts on.
        form->DataGrid1->setCurrentIndex(left()->index(r, 0));
    }
    // The notices on the server, "sno|cno" each, in key order.
    static QStringList notices()
    {
        // Reads through Module1::cnn rather than the form's sets, so only what the server holds is
        // seen and pending changes are not.
        QStringList out;
        db::Recordset r;
        r.open("select sno, cno from reexamination order by sno, cno", Module1::cnn);
        for (; !r.eof(); r.moveNext())
            out << QString::fromStdString(r.fieldText(0)).trimmed() + "|" + QString::fromStdString(r.fieldText(1)).trimmed();
        r.close();
        return out;
    }
    static QString grade(const char* sno, const char* cno)
    {
        // A missing row yields "<no row>", which the deletion tests compare against.
        return test::scalar(QString("select gmark from score where sno='%1' and cno='%2'").arg(sno, cno));
    }
    void add(const QString& sno, const QString& cno, const QString& grade)
    {
        // Setting the edit texts directly means the values need not be among the combo items, as
        // the refusal rows require.
        form->Combo2->setEditText(sno);
        form->Combo1->setEditText(cno);
        form->Text3->setText(grade);
        // Command1 is "增加一条学生不及格的记录".
        click("Command1");
    }

private slots:
    void initTestCase() { MDIFormSMSystem::instance()->show(); }

    void init()
    {
        // Each test starts on a fresh database holding kFixture, with its three notices already
        // written by the insert trigger.
        test::openOnFreshDatabase(form, "freexamination", kFixture);
    }
    void cleanup() { test::unloadForm("freexamination"); }

    void loadState()
    {
        test::checkLoadedWithBatchEdits(form);
        QVERIFY(!form->rsstate1);
        // rs1 is expected to open with batch-optimistic locking.
        QCOMPARE(form->rs1.lockType(), db::LockType::BatchOptimistic);
        QVERIFY(!form->rs1.isOpen());
        QCOMPARE(right()->rowCount(), 0);
        // Course numbers in Combo1, student numbers in Combo2, texts left empty.
        QCOMPARE(test::comboItems(form->Combo1), QStringList({"1", "2", "3"}));
        QCOMPARE(test::comboItems(form->Combo2), QStringList({"0401001", "0401002", "0401003"}));
        QCOMPARE(form->Combo1->currentText(), QString());
        QCOMPARE(form->Combo2->currentText(), QString());
        QCOMPARE(form->Text3->text(), QString());
        // The panel is an empty green area; "比较" is never enabled.
        QVERIFY(form->Frame5->isVisible());
        // Frame5 is shown on load, but all five of its text boxes start hidden.
        for (const char* box : {"CREATEinsert", "CREATEdelete", "CREATEupdate1", "CREATEUpdate2", "textADD"})
            QVERIFY2(!w<QPlainTextEdit>(box)->isVisible(), box);
        QVERIFY(!form->Command2->isEnabled());
        QCOMPARE(form->windowTitle(), QString("触发器的应用"));
    }

    // Every control in its frame, with its caption and place.
    void layout()
    {
        // Each entry gives a control, its parent frame (empty for the form itself), its caption
        // and its geometry. The five panel boxes share one geometry and are shown one at a time.
        const QList<test::Placed> table = {
            {"Label4", "", "触发器的应用", {600, 120, 9735, 855}},
            {"Frame1", "", "对学生选课表score的操作", {120, 1320, 10215, 2655}},
            {"Label1", "Frame1", "学号", {600, 600, 735, 375}},
            {"Combo2", "Frame1", "", {1080, 510, 1695, 300}},
            {"Combo1", "Frame1", "", {4080, 510, 1455, 300}},
            {"Text3", "Frame1", "", {6600, 480, 1095, 375}},
            {"Command7", "Frame1", "显示学生选课记录", {360, 1200, 2295, 375}},
            {"Command1", "Frame1", "增加一条学生不及格的记录", {3120, 1200, 2535, 375}},
            {"Command3", "Frame1", "修改", {120, 2040, 1575, 375}},
            {"Command4", "Frame1", "删除", {1800, 2040, 1455, 375}},
            {"Command6", "Frame1", "取消", {3600, 2040, 1335, 375}},
            {"Command8", "Frame1", "显示补考记录表信息", {6240, 2040, 1815, 375}},
            {"Command5", "Frame1", "返回", {8760, 2040, 1215, 375}},
            {"Frame2", "", "学生选课表score", {120, 4200, 4575, 5655}},
            {"DataGrid1", "Frame2", "", {120, 240, 4335, 5295}},
            {"Command2", "", "比较", {4680, 6120, 495, 495}},
            {"Frame3", "", "补考记录表reexamination", {5160, 4200, 5175, 5655}},
            {"DataGrid2", "Frame3", "", {120, 240, 4935, 5295}},
            {"Frame6", "", "页面代码", {10440, 1440, 4695, 735}},
            {"Command13", "Frame6", "增加按钮代码", {120, 240, 1575, 375}},
            {"Command14", "Frame6", "隐藏代码区", {2280, 240, 1695, 375}},
            {"Frame4", "", "触发器原代码", {10440, 2280, 4695, 735}},
            {"Command9", "Frame4", "增加", {360, 240, 855, 375}},
            {"Command10", "Frame4", "删除", {1560, 240, 855, 375}},
            {"Command11", "Frame4", "修改1", {2640, 240, 855, 375}},
            {"Command12", "Frame4", "修改2", {3600, 240, 855, 375}},
            {"Frame5", "", "", {10440, 3120, 4695, 6735}},
            {"CREATEinsert", "Frame5", "", {0, 120, 4695, 6495}},
            {"CREATEdelete", "Frame5", "", {0, 120, 4695, 6495}},
            {"CREATEupdate1", "Frame5", "", {0, 120, 4695, 6495}},
            {"CREATEUpdate2", "Frame5", "", {0, 120, 4695, 6495}},
            {"textADD", "Frame5", "", {0, 120, 4695, 6495}},
        };
        QString why;
        QVERIFY2(test::layoutMatches(form, table, why), qPrintable(why));
    }

    void looks()
    {
        QCOMPARE(form->Label4->font().pointSizeF(), 26.25);
        QVERIFY(form->Label4->font().bold());
        QCOMPARE(form->Label4->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        for (const char* frame : {"Frame1", "Frame2", "Frame3", "Frame4", "Frame5", "Frame6"})
            QCOMPARE(w<QGroupBox>(frame)->palette().color(QPalette::Window), rgb(0xC0FFC0));
        for (const char* box : {"CREATEinsert", "CREATEdelete", "CREATEupdate1", "CREATEUpdate2", "textADD"}) {
            auto* t = w<QPlainTextEdit>(box);
            QCOMPARE(t->palette().color(QPalette::Text), QColor(0, 0, 255));
            QCOMPARE(t->font().pointSizeF(), 12.0);
            // Only CREATEUpdate2 is read-only and has no vertical scroll bar; the other four boxes
            // always show one.
            QCOMPARE(t->isReadOnly(), QByteArray(box) == "CREATEUpdate2");
            QCOMPARE(t->verticalScrollBarPolicy(),
                     QByteArray(box) == "CREATEUpdate2" ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
        }
        // The labels name the fields for assistive technology.
        QString why;
        QVERIFY2(test::fieldsNamedByLabels(form, {{"Combo2", "学号"}, {"Combo1", "课程号"}, {"Text3", "成绩"}}, why),
                 qPrintable(why));
    }

    void listButtons()
    {
        // "显示学生选课记录" (Command7) opens the whole score table in the left grid and leaves the right
        // set untouched.
        click("Command7");
        QVERIFY(form->rsstate);
        QCOMPARE(form->sql, QString("select * from  score "));
        QCOMPARE(headings(left()), QStringList({"sno", "cno", "gmark"}));
        QCOMPARE(rows(left()), QStringList({"0401001|1|55", "0401001|2|85", "0401001|3|50", "0401002|1|40"}));
        QVERIFY(!form->rsstate1);
        // "显示补考记录表信息" (Command8) opens the whole notices table. Its three rows match the fixture's
        // failing grades of 55, 50 and 40.
        click("Command8");
        QVERIFY(form->rsstate1);
        QCOMPARE(form->sql, QString("select * from  reexamination"));
        QCOMPARE(headings(right()), QStringList({"spname", "sno", "cno", "redate"}));
        QCOMPARE(rows(right()), QStringList({"计算机科学与技术|0401001|1|2007-03-20 00:00:00.000",
                                             "计算机科学与技术|0401001|3|2007-03-20 00:00:00.000",
                                             "软件工程|0401002|1|2007-03-20 00:00:00.000"}));
        // Each list closes only its own set first.
        click("Command7");
        // Relisting the left grid leaves rsstate1 and the right grid's three rows in place.
        QVERIFY(form->rsstate && form->rsstate1);
        QCOMPARE(right()->rowCount(), 3);
    }

    // The add's checks, in their order; each refusal leaves database, sets,
    // flags and grids as they were.
    void addRefusals_data()
    {
        QTest::addColumn<QString>("sno");
        QTest::addColumn<QString>("cno");
        QTest::addColumn<QString>("message");
        QTest::newRow("no course") << "0401003" << "" << "必须填写学号与课程号！";
        QTest::newRow("no student") << "" << "1" << "必须填写学号与课程号！";
        QTest::newRow("neither, grade typed") << "" << "" << "必须填写学号与课程号！";
        QTest::newRow("unknown student") << "0409999" << "1" << "没有此学号，请查正后再输入！！！！";
        QTest::newRow("unknown student before unknown course") << "0409999" << "9" << "没有此学号，请查正后再输入！！！！";
        QTest::newRow("quote in the student number") << "0401001' or '1'='1" << "1" << "没有此学号，请查正后再输入！！！！";
        QTest::newRow("unknown course") << "0401003" << "9" << "没有此课程号，请查正后再输入！！！！";
        QTest::newRow("quote in the course number") << "0401003" << "'" << "没有此课程号，请查正后再输入！！！！";
        QTest::newRow("pair recorded already") << "0401001" << "2" << "重复记录输入，请查正后再输入！！！！";
    }
    void addRefusals()
    {
        QFETCH(QString, sno);
        QFETCH(QString, cno);
        QFETCH(QString, message);
        click("Command7");
        click("Command8");
        ScriptedMessageBoxes boxes;
        // A grade of 30 would write a notice if the add went through. Text3 still holding "30"
        // afterwards shows the refusal clears nothing.
        add(sno, cno, "30");
        QCOMPARE(boxes.texts(), QStringList({message}));
        QCOMPARE(boxes.last().title, QString("Quillmere"));
        QCOMPARE(boxes.last().buttons, int(vbOKOnly));
        QCOMPARE(boxes.last().icon, MsgIcon::None);
        // Still 4 score rows and 3 notices: the refused add sent nothing.
        QCOMPARE(test::scalar("select count(*) from score"), QString("4"));
        QCOMPARE(notices().size(), 3);
        QVERIFY(form->rsstate && form->rsstate1);
        QCOMPARE(left()->rowCount(), 4);
        QCOMPARE(right()->rowCount(), 3);
        QCOMPARE(form->Text3->text(), QString("30"));
    }

    // The add as the server sees it: the insert trigger writes a notice for a
    // grade below 60, with the student's speciality name (null without one).
    void addAndTheInsertTrigger_data()
    {
        QTest::addColumn<QString>("sno");
        QTest::addColumn<QString>("cno");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("notice");
        QTest::newRow("59 fails") << "0401002" << "2" << "59" << "59"
                                  << QStringList({"软件工程|0401002|2|2007-03-20 00:00:00.000"});
        QTest::newRow("empty grade is 0") << "0401002" << "3" << "" << "0"
                                          << QStringList({"软件工程|0401002|3|2007-03-20 00:00:00.000"});
        QTest::newRow("60 passes") << "0401002" << "2" << "60" << "60" << QStringList();
        QTest::newRow("99 passes") << "0401003" << "1" << "99" << "99" << QStringList();
        QTest::newRow("no speciality") << "0401003" << "1" << "12" << "12"
                                       << QStringList({"|0401003|1|2007-03-20 00:00:00.000"});
    }
    void addAndTheInsertTrigger()
    {
        QFETCH(QString, sno);
        QFETCH(QString, cno);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QStringList, notice);
        ScriptedMessageBoxes boxes;
        add(sno, cno, typed);
        QCOMPARE(boxes.texts(), QStringList({"添加成功！"}));
        QCOMPARE(boxes.last().title, QString("Quillmere"));
        QCOMPARE(test::scalar(QString("select gmark from score where sno='%1' and cno='%2'").arg(sno, cno)), stored);
        // After an add, both sets are reopened filtered on the new pair, so each grid shows only
        // that pair (a double space and missing spaces included).
        QCOMPARE(form->sql, QString("select * from  score where sno='%1'and cno ='%2'").arg(sno, cno));
        QCOMPARE(form->sql1, QString("select * from reexamination where sno='%1'and cno ='%2'").arg(sno, cno));
        QVERIFY(form->rsstate && form->rsstate1);
        QCOMPARE(rows(left()), QStringList({sno + "|" + cno + "|" + stored}));
        QCOMPARE(rows(right()), notice);
        // The notice table grows by one for a failing grade and by none for a passing one.
        QCOMPARE(test::scalar("select count(*) from reexamination"), QString::number(3 + notice.size()));
        // No step moves the focus or clears the fields.
        QCOMPARE(form->Combo2->currentText(), sno);
        QCOMPARE(form->Combo1->currentText(), cno);
        // With an empty grade typed, Text3 ends up holding "0", the value that was stored.
        // Otherwise it keeps what was typed.
        QCOMPARE(form->Text3->text(), stored == "0" && typed.isEmpty() ? QString("0") : typed);
    }

    // Grades changed in the grid reach the server with "修改", one update per
    // row, each firing the update trigger.
    void savedEditsAndTheUpdateTrigger_data()
    {
        QTest::addColumn<QString>("sno");
        QTest::addColumn<QString>("cno");
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("55 to 61: every notice of the student goes")
            << "0401001" << "1" << "61" << QStringList({"0401002|1"});
        QTest::newRow("55 to 60: nothing goes") << "0401001" << "1" << "60"
                                               << QStringList({"0401001|1", "0401001|3", "0401002|1"});
        QTest::newRow("55 to 58: nothing goes") << "0401001" << "1" << "58"
                                               << QStringList({"0401001|1", "0401001|3", "0401002|1"});
        QTest::newRow("85 to 90: no notice to go") << "0401001" << "2" << "90"
                                                  << QStringList({"0401001|1", "0401001|3", "0401002|1"});
        QTest::newRow("40 to 100") << "0401002" << "1" << "100" << QStringList({"0401001|1", "0401001|3"});
    }
    void savedEditsAndTheUpdateTrigger()
    {
        QFETCH(QString, sno);
        QFETCH(QString, cno);
        QFETCH(QString, grade);
        QFETCH(QStringList, left);
        ScriptedMessageBoxes boxes;
        click("Command7");
        editGrade(sno, cno, grade);
        QCOMPARE(notices().size(), 3);   // pending only
        // "修改" saves the batch without any message.
        click("Command3");
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(test::scalar(QString("select gmark from score where sno='%1' and cno='%2'").arg(sno, cno)), grade);
        QCOMPARE(notices(), left);
        // The right grid is not refreshed; its list button shows the change.
        QCOMPARE(right()->rowCount(), 0);
        click("Command8");
        // After relisting, the right grid's row count equals the notices left on the server.
        QCOMPARE(right()->rowCount(), left.size());
    }

    void deleteMarksAndSaveSendsItThroughTheDeleteTrigger()
    {
        // "删除" asks first, titled "删除记录" with Yes and No, and then reports success. The row leaves
        // the grid at once but the server only on "修改". Deleting the failing 50 removes its
        // notice; deleting the passing 85 leaves the notices alone.
        ScriptedMessageBoxes boxes;
        click("Command7");
        select("0401001", "3");
        boxes.answerNext(vbYes);
        click("Command4");
        QCOMPARE(boxes.texts(), QStringList({"要删除吗？", "要删除成功"}));
        QCOMPARE(boxes.shown().value(0).title, QString("删除记录"));
        QCOMPARE(boxes.shown().value(0).buttons, int(vbYesNo));
        QCOMPARE(boxes.shown().value(0).icon, MsgIcon::None);
        QCOMPARE(boxes.last().title, QString("Quillmere"));
        // Gone from the grid at once, not from the server.
        QCOMPARE(rowOf("0401001", "3"), -1);
        QCOMPARE(left()->rowCount(), 3);
        QCOMPARE(grade("0401001", "3"), QString("50"));
        click("Command3");
        QCOMPARE(grade("0401001", "3"), QString("<no row>"));
        QCOMPARE(notices(), QStringList({"0401001|1", "0401002|1"}));
        // A passing grade's deletion leaves the notices alone (and is no conflict,
        // though the trigger's own delete changes no row).
        select("0401001", "2");
        boxes.answerNext(vbYes);
        click("Command4");
        click("Command3");
        QCOMPARE(grade("0401001", "2"), QString("<no row>"));
        QCOMPARE(notices(), QStringList({"0401001|1", "0401002|1"}));
        QCOMPARE(boxes.texts(), QStringList({"要删除吗？", "要删除成功", "要删除吗？", "要删除成功"}));
        QCOMPARE(left()->rowCount(), 2);
    }

    void cancelBringsEverythingBack()
    {
        ScriptedMessageBoxes boxes;
        click("Command7");
        editGrade("0401001", "1", "99");
        select("0401002", "1");
        boxes.answerNext(vbYes);
        click("Command4");
        QCOMPARE(left()->rowCount(), 3);
        // "取消" (Command6) drops both the pending edit and the marked deletion, bringing all four
        // rows back as listed.
        click("Command6");
        QCOMPARE(boxes.count(), 2);   // "取消" says nothing
        QCOMPARE(rows(left()), QStringList({"0401001|1|55", "0401001|2|85", "0401001|3|50", "0401002|1|40"}));
        click("Command3");   // nothing pending any more
        QCOMPARE(grade("0401001", "1"), QString("55"));
        QCOMPARE(grade("0401002", "1"), QString("40"));
        QCOMPARE(notices().size(), 3);
    }

    // One "修改" sends everything. 55 to 70 removes both of 0401001's notices, 85 to 20 writes none,
    // and deleting 0401002|1 removes its notice, leaving the notice table empty.
    void twoEditsAndADeletionGoTogether()
    {
        ScriptedMessageBoxes boxes;
        click("Command7");
        editGrade("0401001", "1", "70");   // removes both of 0401001's notices
        editGrade("0401001", "2", "20");   // an update never writes a notice
        select("0401002", "1");
        boxes.answerNext(vbYes);
        click("Command4");
        click("Command3");
        QCOMPARE(grade("0401001", "1"), QString("70"));
        QCOMPARE(grade("0401001", "2"), QString("20"));
        QCOMPARE(grade("0401002", "1"), QString("<no row>"));
        QCOMPARE(notices(), QStringList());
        QCOMPARE(rows(left()), QStringList({"0401001|1|70", "0401001|2|20", "0401001|3|50"}));
    }

    void listingAgainDropsPendingEdits()
    {
        click("Command7");
        editGrade("0401001", "1", "99");
        // Relisting reopens rs, which discards the pending 99, so the later save has nothing to
        // send.
        click("Command7");
        QCOMPARE(rows(left()).value(0), QString("0401001|1|55"));
        click("Command3");
        QCOMPARE(grade("0401001", "1"), QString("55"));
    }

    // The right grid takes the edit locally, but neither "修改" nor "返回" sends it, so no notice with
    // cno 9 appears.
    void rightGridEditsAreNeverSent()
    {
        click("Command8");
        QVERIFY(test::editCell(form->DataGrid2, 0, 2, "9"));
        QCOMPARE(right()->index(0, 2).data().toString(), QString("9"));
        click("Command7");
        click("Command3");
        click("Command5");
        QCOMPARE(test::scalar("select count(*) from reexamination where cno='9'"), QString("0"));
    }

    // The edit buttons when there is nothing to act on.
    void editButtonsWithoutRows()
    {
        ScriptedMessageBoxes boxes;
        // With nothing listed, "修改" and "取消" show nothing.
        click("Command3");
        click("Command6");
        QCOMPARE(boxes.count(), 0);
        // Answering No ends the deletion after the question.
        boxes.answerNext(vbNo);
        click("Command4");
        QCOMPARE(boxes.texts(), QStringList({"要删除吗？"}));
        boxes.answerNext(vbYes);
        click("Command4");   // no list: answered as the form always did, nothing deleted
        QCOMPARE(boxes.texts(), QStringList({"要删除吗？", "要删除吗？", "要删除成功"}));
        QCOMPARE(test::scalar("select count(*) from score"), QString("4"));
        QVERIFY(!form->rsstate);

        boxes.clear();
        // One row a statement: the delete trigger takes one row at a time.
        QCOMPARE(test::execute({"delete from score where sno='0401001' and cno='1'", "delete from score where sno='0401001' and cno='2'",
                                "delete from score where sno='0401001' and cno='3'", "delete from score where sno='0401002'"}),
                 QString());
        click("Command7");
        click("Command3");
        click("Command6");   // no end-of-set test here
        boxes.answerNext(vbYes);
        click("Command4");
        // With the set open but empty, "修改" says there is no record, "取消" is silent, and "删除" asks
        // and then says there is no record.
        QCOMPARE(boxes.texts(), QStringList({"没有记录存在！", "要删除吗？", "没有记录存在！"}));
        QCOMPARE(boxes.shown().value(0).title, QString("Quillmere"));
        QVERIFY(form->rsstate);
    }

    // Deleting the only row and saving: the row is gone, though the set then
    // has no row left to stand on.
    void deletingTheLastRowThenSaving()
    {
        ScriptedMessageBoxes boxes;
        // After the add, the left grid is filtered to this one pair, so its only row is the one
        // deleted next.
        add("0401003", "2", "45");
        QCOMPARE(left()->rowCount(), 1);
        boxes.answerNext(vbYes);
        click("Command4");
        QCOMPARE(left()->rowCount(), 0);
        click("Command3");
        QCOMPARE(grade("0401003", "2"), QString("<no row>"));
        // Saving the deletion of a failing grade, 45, also removes that student's notice through
        // the delete trigger.
        QCOMPARE(test::scalar("select count(*) from reexamination where sno='0401003'"), QString("0"));
        QCOMPARE(boxes.texts().last(), QString("要删除成功"));
    }

    // A second "删除" while the current row is the one just marked has no row
    // to delete: the data layer's message, never a claimed success.
    void deletingWithoutACurrentRowSaysSo()
    {
        ScriptedMessageBoxes boxes;
        click("Command7");
        select("0401001", "1");
        boxes.answerNext(vbYes);
        // The first deletion marks 0401001|1. The row stays current, so the second press has no
        // row to delete.
        click("Command4");
        boxes.clear();
        boxes.answerNext(vbYes);
        click("Command4");
        // Two boxes: the question, then the data layer's error.
        QCOMPARE(boxes.count(), 2);
        QCOMPARE(boxes.last().title, QString("数据库错误"));
        QVERIFY2(boxes.last().text.contains("当前的记录已被删除"), qPrintable(boxes.last().text));
        QCOMPARE(left()->rowCount(), 3);
        click("Command3");
        // Only the first deletion is saved, leaving 3 score rows.
        QCOMPARE(test::scalar("select count(*) from score"), QString("3"));
    }

    // A batch the server refuses is not saved at all: the message carries the
    // server's number and text, the edits stay pending and can be dropped.
    void refusedBatchSave_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("number");
        // Column 0 changes the student number to one not in student; column 1 changes the course
        // to 2, which 0401001 already has. number is expected somewhere in the server's message.
        QTest::newRow("unknown student") << 0 << "0409999" << "547";
        QTest::newRow("duplicate pair") << 1 << "2" << "2627";
    }
    void refusedBatchSave()
    {
        QFETCH(int, column);
        QFETCH(QString, value);
        QFETCH(QString, number);
        ScriptedMessageBoxes boxes;
        click("Command7");
        editGrade("0401002", "1", "75");   // would remove a notice if it were saved
        const int r = rowOf("0401001", "1");
        QVERIFY(test::editCell(form->DataGrid1, r, column, value));
        click("Command3");
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().title, QString("数据库错误"));
        QCOMPARE(boxes.last().icon, MsgIcon::Warning);
        QVERIFY2(boxes.last().text.contains(number), qPrintable(boxes.last().text));
        QVERIFY(form->rsstate);
        QVERIFY(form->rs.isOpen());
        QVERIFY(form->rs.hasPendingChanges());
        // Nothing of the batch is saved, not even the valid edit to 0401002|1 made before the bad
        // one.
        QCOMPARE(grade("0401002", "1"), QString("40"));
        QCOMPARE(grade("0401001", "1"), QString("55"));
        QCOMPARE(notices().size(), 3);
        // "取消" clears the refused batch, and the four listed rows return.
        click("Command6");
        QVERIFY(!form->rs.hasPendingChanges());
        QCOMPARE(rows(left()), QStringList({"0401001|1|55", "0401001|2|85", "0401001|3|50", "0401002|1|40"}));
        // The form goes on working.
        editGrade("0401002", "1", "75");
        click("Command3");
        QCOMPARE(boxes.count(), 1);
        // The valid edit alone now saves and removes 0401002's notice.
        QCOMPARE(notices(), QStringList({"0401001|1", "0401001|3"}));
    }

    // A row changed on the server since it was listed is not overwritten: the
    // whole batch stays unsaved and pending, and says why.
    void batchSaveOfARowChangedSinceListed()
    {
        ScriptedMessageBoxes boxes;
        click("Command7");
        editGrade("0401002", "1", "75");
        editGrade("0401001", "1", "65");
        // The server row changes from 55 to 57 behind the form's back, so the pending 65 would
        // overwrite a value the form never saw.
        QCOMPARE(test::execute({"update score set gmark=57 where sno='0401001' and cno='1'"}), QString());
        click("Command3");
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().title, QString("数据库错误"));
        QVERIFY2(boxes.last().text.contains("已被其他用户修改或删除"), qPrintable(boxes.last().text));
        QVERIFY(form->rsstate);
        QVERIFY(form->rs.hasPendingChanges());
        QCOMPARE(grade("0401001", "1"), QString("57"));
        QCOMPARE(grade("0401002", "1"), QString("40"));
        QCOMPARE(notices().size(), 3);
        // Listed again, the edit applies to what the server holds now.
        click("Command7");
        editGrade("0401001", "1", "65");
        click("Command3");
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(notices(), QStringList({"0401002|1"}));
    }

    // A grade that is no number is refused as it is typed into the grid.
    void gradeThatIsNoNumber()
    {
        ScriptedMessageBoxes boxes;
        click("Command7");
        // setData returns false, a database error is shown, and nothing becomes pending.
        QVERIFY(!left()->setData(left()->index(rowOf("0401001", "1"), 2), "abc", Qt::EditRole));
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().title, QString("数据库错误"));
        QVERIFY(!form->rs.hasPendingChanges());
        QCOMPARE(rows(left()).value(0), QString("0401001|1|55"));
    }

    // A grade the server cannot store is refused at the insert: the message,
    // no success, the left set closed and said so, the form still usable.
    void refusedInsert()
    {
        ScriptedMessageBoxes boxes;
        click("Command7");
        click("Command8");
        add("0401003", "1", "12345678901234567890");
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().title, QString("数据库错误"));
        QVERIFY2(boxes.last().text.contains("8115"), qPrintable(boxes.last().text));
        // The failed insert closes the left set and clears its flag, while the right set stays
        // open.
        QVERIFY(!form->rsstate);
        QVERIFY(!form->rs.isOpen());
        QCOMPARE(left()->rowCount(), 0);
        QVERIFY(form->rsstate1);
        QCOMPARE(test::scalar("select count(*) from score"), QString("4"));
        boxes.clear();
        // A normal add afterwards succeeds and reopens the left set.
        add("0401003", "1", "30");
        QCOMPARE(boxes.texts(), QStringList({"添加成功！"}));
        QVERIFY(form->rsstate);
    }

    // Without the notices' table: the right list is refused and says so, the
    // left one is untouched; an add whose insert trigger fails is undone whole.
    void withoutTheNoticesTable()
    {
        ScriptedMessageBoxes boxes;
        click("Command7");
        click("Command8");
        QCOMPARE(test::execute({"drop table reexamination"}), QString());
        click("Command8");
        QCOMPARE(boxes.count(), 1);
        QVERIFY2(boxes.last().text.contains("208") && boxes.last().text.contains("reexamination"),
                 qPrintable(boxes.last().text));
        QVERIFY(!form->rsstate1);
        QVERIFY(!form->rs1.isOpen());
        QCOMPARE(right()->rowCount(), 0);
        QVERIFY(form->rsstate);
        QCOMPARE(left()->rowCount(), 4);
        add("0401003", "1", "30");
        QCOMPARE(boxes.count(), 2);
        QCOMPARE(boxes.last().title, QString("数据库错误"));
        QVERIFY2(boxes.last().text.contains("208"), qPrintable(boxes.last().text));
        QCOMPARE(test::scalar("select count(*) from score"), QString("4"));
        QVERIFY(!form->rsstate);
        // Listing the left grid again works, and no further message is shown.
        click("Command7");   // the form goes on working
        QVERIFY(form->rsstate);
        QCOMPARE(left()->rowCount(), 4);
        QCOMPARE(boxes.count(), 2);
    }

    void digitKeys()
    {
        ScriptedMessageBoxes boxes;
        // The 'a' and the '.' are each refused with the "提示" prompt, so "5a9." leaves "59".
        QTest::keyClicks(form->Text3, "5a9.");
        QCOMPARE(form->Text3->text(), QString("59"));
        // Backspace is accepted without a prompt; the two prompts come only from the refused keys.
        QTest::keyClick(form->Text3, Qt::Key_Backspace);
        QCOMPARE(form->Text3->text(), QString("5"));
        QCOMPARE(boxes.texts(), QStringList({"请输入阿拉伯数字", "请输入阿拉伯数字"}));
        QCOMPARE(boxes.last().title, QString("提示"));
    }

    // The panel's buttons each show one box; the triggers' definitions are
    // those the database holds, which are those the schema ships.
    void triggerPanel_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("box");
        QTest::newRow("增加") << "Command9" << "CREATEinsert";
        QTest::newRow("删除") << "Command10" << "CREATEdelete";
        QTest::newRow("修改1") << "Command11" << "CREATEupdate1";
        QTest::newRow("修改2") << "Command12" << "CREATEUpdate2";
        QTest::newRow("增加按钮代码") << "Command13" << "textADD";
    }
    void triggerPanel()
    {
        QFETCH(QString, button);
        QFETCH(QString, box);
        // "隐藏代码区" (Command14) hides the panel first, so the click that follows has to make Frame5
        // visible again itself.
        click("Command14");
        QVERIFY(!form->Frame5->isVisible());
        QTest::mouseClick(w<QPushButton>(qPrintable(button)), Qt::LeftButton);
        QVERIFY(form->Frame5->isVisible());
        // Only the chosen box is visible, and the other four are hidden.
        for (QPlainTextEdit* t : form->Frame5->findChildren<QPlainTextEdit*>())
            QCOMPARE(t->isVisible(), t->objectName() == box);
        click("Command14");   // hides the panel only
        QVERIFY(!form->Frame5->isVisible());
        // Hiding the panel leaves the box's own visibility flag unchanged.
        QVERIFY(!w<QPlainTextEdit>(qPrintable(box))->isHidden());   // the box is left as it was
    }

    void panelTexts()
    {
        const auto text = [&](const char* box) { return w<QPlainTextEdit>(box)->toPlainText(); };
        // The shipped definition has CRLF line ends normalized to LF, so it can be compared with
        // the box's plain text.
        const auto shipped = [](const char* object) {
            QString s = test::schemaDefinition(object);
            s.replace("\r\n", "\n");
            return s;
        };
        // A non-empty shipped definition is required, so the comparisons below cannot pass on two
        // empty strings.
        QVERIFY(!shipped("insertUpdateDelete").isEmpty());
        QCOMPARE(text("CREATEinsert"), shipped("insertUpdateDelete"));
        QCOMPARE(text("CREATEdelete"), shipped("deletescore_trig"));
        QCOMPARE(text("CREATEupdate1"), shipped("updatescore_trig"));
        QCOMPARE(text("CREATEUpdate2"), QString());
        // textADD shows the source listing of the add button's handler.
        QCOMPARE(text("textADD"), sourceListing("freexamination::Command1_Click"));
        QVERIFY(text("textADD").contains("Insert Into score(sno,cno,gmark) values('"));
    }

    // Without the triggers on the server the panel says why it is empty, once.
    void panelWithoutTheTriggers()
    {
        form->unload();
        // Processing events lets the unload finish before the trigger is dropped and the form is
        // opened again.
        QApplication::processEvents();
        test::execute({"drop trigger deletescore_trig"});
        ScriptedMessageBoxes boxes;
        form = qobject_cast<freexamination*>(mdi::open("freexamination"));
        QVERIFY(form);
        // Loading reports the missing trigger once, then carries on: the insert box is filled, the
        // delete box stays empty, and Combo1 still gets its three courses.
        QCOMPARE(boxes.count(), 1);
        QVERIFY2(boxes.last().text.contains("15009"), qPrintable(boxes.last().text));
        QVERIFY(!form->CREATEinsert->toPlainText().isEmpty());
        QVERIFY(form->CREATEdelete->toPlainText().isEmpty());
        QCOMPARE(form->Combo1->count(), 3);
    }

    void returnClosesBothAndUnloads()
    {
        MDIFormSMSystem* main = MDIFormSMSystem::instance();
        click("Command7");
        click("Command8");
        editGrade("0401001", "1", "99");
        // "返回" (Command5) closes both sets, drops the pending 99 and unloads the form. The main
        // window stays visible.
        click("Command5");
        QVERIFY(!mdi::find("freexamination"));
        QVERIFY(main->isVisible());
        QCOMPARE(grade("0401001", "1"), QString("55"));   // pending edits are dropped
        QApplication::processEvents();
        // The reopened form starts with both flags off and an empty left grid.
        form = qobject_cast<freexamination*>(mdi::open("freexamination"));
        QVERIFY(!form->rsstate && !form->rsstate1);
        QCOMPARE(left()->rowCount(), 0);
        // "返回" before anything was listed.
        click("Command5");
        QVERIFY(!mdi::find("freexamination"));
    }

    void opensFromMenuAndPicture()
    {
        // The shared check opens the form from its menu entry and from its picture on the main
        // window.
        test::checkOpensFromMenuAndPicture(form, "学生补考信息", 12);
    }
};

QM_FORMS_TEST_MAIN(FreexaminationTest)
#include "test_freexamination.moc"
