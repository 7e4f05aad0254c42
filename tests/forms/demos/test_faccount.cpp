// Grade statistics through the stored procedures: the eight calls and what the
// server's procedures return, the code panel with each handler and its
// procedure's definition, the Esc key, refusals and the return.
#include "forms/access/FMDIlogin.h"
#include "forms/access/MDIFormSMSystem.h"
#include "forms/common/DataGrid.h"
#include "forms/common/ImageBox.h"
#include "forms/common/Listings.h"
#include "forms/common/Mdi.h"
#include "forms/common/MessageBox.h"
#include "forms/common/Style.h"
#include "forms/common/Twips.h"
#include "forms/demos/Faccount.h"
#include "tests/forms/support/FormChecks.h"
#include "tests/forms/support/FormTest.h"
#include "tests/forms/support/Grid.h"
#include "tests/forms/support/Layout.h"
#include "tests/forms/support/SchemaText.h"

#include <QAction>
#include <QApplication>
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

// Two departments with a teacher each; course 3 has no teacher.
const QStringList kFixture = {
    "insert into dpartment values ('01','计算机系',null)",
    "insert into dpartment values ('02','外语系',null)",
    "insert into speciality values ('01001','计算机科学与技术','01')",
    "insert into speciality values ('02001','英语','02')",
    "insert into student values ('0401001','张三','男','1986-10-1','01001','2004')",
    "insert into student values ('0401002','李四','女','1986-5-2','01001','2004')",
    "insert into student values ('0402001','王五','男','1987-1-2','02001','2004')",
    "insert into teacher (tno,tname,tsex,tbirthday,prof,dpno) values ('001','赵','男','1960-1-1','教授','01')",
    "insert into teacher (tno,tname,tsex,tbirthday,prof,dpno) values ('002','钱','女','1970-1-1','讲师','02')",
    "insert into course values ('1','数据库',3,'001')",
    "insert into course values ('2','英语写作',2,'002')",
    "insert into course values ('3','体育',1,null)",
    "insert into score values ('0401001','1',55)",
    "insert into score values ('0401001','2',85)",
    "insert into score values ('0401002','1',70)",
    "insert into score values ('0402001','2',90)",
    "insert into score values ('0402001','3',60)",
};

// Placed between a handler's listing and its procedure's definition; listingTexts compares the
// whole text, so the trailing blanks on these lines must match.
const QString kHeading = QStringLiteral("-----------------------\n"
                                        "以下为存储过程                          \n"
                                        "------------------------      \n");

}  // namespace

// Each slot runs with Faccount just opened on the fixture. Its marks give students averages of 70,
// 70 and 75, and courses 62.5, 87.5 and 60, which the expected rows below are built from.
class FaccountTest : public QObject {
    Q_OBJECT

    Faccount* form = nullptr;

    template <class T>
    T* w(const QString& name) { return test::control<T>(form, name); }
    // A real mouse click, so the button's clicked handler runs as it would for a user.
    void click(const QString& name) { QTest::mouseClick(w<QPushButton>(name), Qt::LeftButton); }
    QAbstractItemModel* grid() { return form->DataGrid1->model(); }
    // The grid's rows, "a|b|c" each, sorted (grouping leaves the order open).
    QStringList rows()
    {
        QStringList out = test::gridRows(grid());
        out.sort();
        return out;
    }
    QStringList headings() { return test::gridHeadings(grid()); }
    // The code panel's editors; the layout places eight of them, Text5 to Text12, in pairs at the
    // same rectangle.
    QList<QPlainTextEdit*> listings() { return form->Frame5->findChildren<QPlainTextEdit*>(); }
    // Joins the names of the visible listings: empty means none is shown, and a single name means
    // only that one is.
    QString visibleListing()
    {
        QString shown;
        for (QPlainTextEdit* t : listings())
            if (t->isVisible())
                shown += t->objectName();
        return shown;
    }

private slots:
    void initTestCase() { MDIFormSMSystem::instance()->show(); }

    void init()
    {
        test::openOnFreshDatabase(form, "Faccount", kFixture);
    }
    // Closes the form after every slot, so init() opens a new one.
    void cleanup() { test::unloadForm("Faccount"); }

    // Before any run there is no result: rsstate is false and the grid has neither rows nor
    // columns.
    void loadState()
    {
        QVERIFY(!form->rsstate);
        QVERIFY(!form->rs.isOpen());
        QCOMPARE(grid()->rowCount(), 0);
        QCOMPARE(grid()->columnCount(), 0);
        // The panel is shown at load, but none of its listings.
        QVERIFY(form->Frame5->isVisible());
        QCOMPARE(listings().size(), 8);
        QCOMPARE(visibleListing(), QString());
        for (const char* box : {"Text1", "Text2", "Text3", "Text4"})
            QCOMPARE(w<QLineEdit>(box)->text(), QString());
        QVERIFY(mdi::windowOf(form)->isMaximized());
        QCOMPARE(form->windowTitle(), QString("统计"));
    }

    // Every control in its frame, with its caption, place and back colour.
    void layout()
    {
        // Text5 and Text6 share one rectangle, and so does each later pair; which of them shows is
        // left to the >> buttons.
        const QList<test::Placed> table = {
            {"Label1", "", "存储过程的应用，统计！！", {1440, 120, 8655, 615}},
            {"Frame1", "", "按学生号求该学生的平均成绩", {120, 840, 9975, 1095}, 0xC0FFC0},
            {"Label2", "Frame1", "请输入要统计的学生学号：", {360, 480, 2175, 255}},
            {"Text1", "Frame1", "", {3000, 360, 3015, 375}},
            {"cmdAccountSno", "Frame1", "统计", {6120, 360, 1335, 375}, 0xC0FFC0},
            {"Command2", "Frame1", ">>", {7440, 360, 495, 375}, 0xC0FFA0},
            {"cmdnoaccount", "Frame1", "显示", {8160, 360, 1215, 375}, 0xC0FFC0},
            {"Command3", "Frame1", ">>", {9360, 360, 495, 375}, 0xC0FFA0},
            {"Frame2", "", "按课程号求该课程的平均成绩", {120, 2040, 9975, 1095}, 0xC0FFC0},
            {"Label5", "Frame2", "请输入课程号：", {840, 360, 1815, 375}},
            {"Text2", "Frame2", "", {3000, 360, 3015, 375}},
            {"cmdAccountCno", "Frame2", "统计", {6120, 360, 1335, 375}, 0xC0FFC0},
            {"Command4", "Frame2", ">>", {7440, 360, 495, 375}, 0xC0FFA0},
            {"cmdnoAccountCno", "Frame2", "显示", {8280, 360, 1095, 375}, 0xC0FFC0},
            {"Command5", "Frame2", ">>", {9360, 360, 495, 375}, 0xC0FFA0},
            {"Frame3", "", "按专业号求各学生的平均成绩", {120, 3240, 9975, 1095}, 0xC0FFC0},
            {"Label3", "Frame3", "请输入你要统计的专业号：", {360, 480, 2295, 375}},
            {"Text3", "Frame3", "", {3000, 360, 3015, 375}},
            {"cmdaccountSpno", "Frame3", "统计", {6120, 360, 1335, 375}, 0xC0FFC0},
            {"Command6", "Frame3", ">>", {7440, 360, 495, 375}, 0xC0FFA0},
            {"cmdNoaccountspno", "Frame3", "显示", {8280, 360, 1095, 375}, 0xC0FFC0},
            {"Command7", "Frame3", ">>", {9360, 360, 495, 375}, 0xC0FFA0},
            {"Frame4", "", "按系号求各课程的平均成绩", {120, 4200, 9975, 1095}, 0xC0FFC0},
            {"Label4", "Frame4", "请输入系部号", {480, 360, 2175, 375}},
            {"Text4", "Frame4", "", {3000, 360, 3015, 375}},
            {"cmdAccountdp", "Frame4", "统计", {6120, 360, 1335, 375}, 0xC0FFC0},
            {"Command8", "Frame4", ">>", {7440, 360, 495, 375}, 0xC0FFA0},
            {"cmdNoaccountdpno", "Frame4", "显示", {8280, 360, 1095, 375}, 0xC0FFC0},
            {"Command9", "Frame4", ">>", {9360, 360, 495, 375}, 0xC0FFA0},
            {"Command1", "", "返回", {6600, 5280, 3495, 615}, 0xC0FFC0},
            {"DataGrid1", "", "", {120, 6000, 9975, 4815}},
            {"Command10", "", "隐藏后台代码", {10080, 600, 1335, 375}, 0xC0FFC0},
            {"Frame5", "", "", {10080, 840, 5055, 9975}, 0xC0FFA0},
            {"Text5", "Frame5", "", {0, 120, 5055, 9855}},
            {"Text6", "Frame5", "", {0, 120, 5055, 9855}},
            {"Text7", "Frame5", "", {0, 1320, 5055, 8655}},
            {"Text8", "Frame5", "", {0, 1320, 5055, 8655}},
            {"Text9", "Frame5", "", {0, 2520, 5055, 7455}},
            {"Text10", "Frame5", "", {0, 2520, 5055, 7455}},
            {"Text11", "Frame5", "", {0, 3480, 5055, 6495}},
            {"Text12", "Frame5", "", {0, 3480, 5055, 6495}},
        };
        QString why;
        QVERIFY2(test::layoutMatches(form, table, why), qPrintable(why));
    }

    void looks()
    {
        QCOMPARE(form->Label1->font().pointSizeF(), 21.75);
        QCOMPARE(form->Label1->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QCOMPARE(form->Label1->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
        for (QGroupBox* f : {form->Frame1, form->Frame2, form->Frame3, form->Frame4})
            QCOMPARE(f->palette().color(QPalette::WindowText), QColor(0, 0, 255));   // blue captions
        QCOMPARE(form->Label2->alignment() & Qt::AlignLeft, Qt::AlignLeft);
        for (QLabel* l : {form->Label3, form->Label4, form->Label5})
            QCOMPARE(l->alignment() & Qt::AlignRight, Qt::AlignRight);
        QVERIFY(form->Command1->font().bold());
        QCOMPARE(form->Command1->font().pointSizeF(), 9.0);
        for (QPlainTextEdit* t : listings()) {
            QCOMPARE(t->palette().color(QPalette::Text), QColor(0, 0, 255));
            QCOMPARE(t->font().pointSizeF(), 12.0);
            // Not read-only: listingBoxesTakeTypedText types into one.
            QVERIFY(!t->isReadOnly());
            QCOMPARE(t->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        }
        // The labels name the key boxes for assistive technology.
        QString why;
        QVERIFY2(test::fieldsNamedByLabels(form,
                                           {{"Text1", "请输入要统计的学生学号"},
                                            {"Text2", "请输入课程号"},
                                            {"Text3", "请输入你要统计的专业号"},
                                            {"Text4", "请输入系部号"}},
                                           why),
                 qPrintable(why));
    }

    // Each run button calls its procedure; the grid shows what the server's
    // procedure returns.
    void procedures_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QStringList>("result");
        // 0401001 has 55 and 85, so 70; the procedure's second column has an empty heading.
        QTest::newRow("s_avg_sea") << "cmdAccountSno" << "Text1" << "0401001" << "exec s_avg_sea '0401001'"
                                   << QStringList({"sno", ""}) << QStringList({"0401001|70.000000"});
        // An unknown or empty key still opens a result, only with no rows.
        QTest::newRow("s_avg_sea, unknown student")
            << "cmdAccountSno" << "Text1" << "0409999" << "exec s_avg_sea '0409999'" << QStringList({"sno", ""})
            << QStringList();
        QTest::newRow("s_avg_sea, empty key") << "cmdAccountSno" << "Text1" << "" << "exec s_avg_sea ''"
                                              << QStringList({"sno", ""}) << QStringList();
        // The whole typed text goes into the statement; the result is 0402001's average of 90 and
        // 60, which is 75.
        QTest::newRow("s_avg_sea, key cut to char(7)")
            << "cmdAccountSno" << "Text1" << "0402001xyz" << "exec s_avg_sea '0402001xyz'" << QStringList({"sno", ""})
            << QStringList({"0402001|75.000000"});
        // 0401002 has a single mark of 70; 0402001 has 90 and 60.
        QTest::newRow("No_s_avg_sea") << "cmdnoaccount" << "" << "" << "exec No_s_avg_sea"
                                      << QStringList({"sno", "avgSpno"})
                                      << QStringList({"0401001|70.000000", "0401002|70.000000", "0402001|75.000000"});
        // Course 1 has 55 and 70, which average to 62.5.
        QTest::newRow("c_avg_sea") << "cmdAccountCno" << "Text2" << "1" << "exec c_avg_sea '1'"
                                   << QStringList({"cno", "avgCno"}) << QStringList({"1|62.500000"});
        // Course 3 has no teacher but is still listed, with 60 from its one mark.
        QTest::newRow("No_c_avg_sea") << "cmdnoAccountCno" << "" << "" << "exec No_c_avg_sea"
                                      << QStringList({"cno", "avgcno"})
                                      << QStringList({"1|62.500000", "2|87.500000", "3|60.000000"});
        // Speciality 01001 has students 0401001 and 0401002; 0402001 is in 02001.
        QTest::newRow("sp_avg_sea") << "cmdaccountSpno" << "Text3" << "01001" << "exec sp_avg_sea '01001'"
                                    << QStringList({"sno", "avgspno"})
                                    << QStringList({"0401001|70.000000", "0401002|70.000000"});
        QTest::newRow("No_sp_avg_sea") << "cmdNoaccountspno" << "" << "" << "exec No_sp_avg_sea"
                                       << QStringList({"sno", "spno", "avgspno"})
                                       << QStringList({"0401001|01001|70.000000", "0401002|01001|70.000000",
                                                       "0402001|02001|75.000000"});
        // Paired with every department of teacher, as the procedures define it.
        QTest::newRow("dp_avg_sea") << "cmdAccountdp" << "Text4" << "01" << "exec dp_avg_sea '01'"
                                    << QStringList({"cno", "dpno", "avgdpno"})
                                    << QStringList({"1|01|62.500000", "1|02|62.500000"});
        // Course 1's teacher is in 01 and course 2's is in 02, yet each course appears with both
        // departments; course 3, which has no teacher, is absent.
        QTest::newRow("No_dp_avg_sea") << "cmdNoaccountdpno" << "" << "" << "exec No_dp_avg_sea"
                                       << QStringList({"cno", "dpno", "avgdpno"})
                                       << QStringList({"1|01|62.500000", "1|02|62.500000", "2|01|87.500000",
                                                       "2|02|87.500000"});
    }
    void procedures()
    {
        QFETCH(QString, button);
        QFETCH(QString, box);
        QFETCH(QString, key);
        QFETCH(QString, statement);
        QFETCH(QStringList, columns);
        QFETCH(QStringList, result);
        ScriptedMessageBoxes boxes;
        // Runs that take no key leave every box empty.
        if (!box.isEmpty())
            QTest::keyClicks(w<QLineEdit>(box), key);
        click(button);
        // No box: a run that succeeds says nothing.
        QCOMPARE(boxes.count(), 0);
        // The statement is compared exactly, with the key quoted and unchanged.
        QCOMPARE(form->sql, statement);
        QVERIFY(form->rsstate);
        QVERIFY(form->rs.isOpen());
        QCOMPARE(headings(), columns);
        QCOMPARE(rows(), result);
    }

    // The averages are the procedures' own: a procedure changed on the server
    // changes what the form shows, and what its listing shows.
    void resultsComeFromTheServersProcedure()
    {
        // The form is closed before the procedure is replaced and opened afterwards; the reopened
        // form's listing then shows the new definition.
        form->unload();
        QApplication::processEvents();
        // The replacement returns the highest mark instead of the average, under the same column
        // name.
        QCOMPARE(test::execute({"drop procedure c_avg_sea",
                                "CREATE PROCEDURE c_avg_sea  @avgCon char(1)  AS\r\n"
                                "select cno ,max(gmark) as avgCno from score where cno = @avgCon Group by cno\r\n"}),
                 QString());
        form = qobject_cast<Faccount*>(mdi::open("Faccount"));
        QTest::keyClicks(form->Text2, "1");
        click("cmdAccountCno");
        // Course 1's highest mark is 70, where the average was 62.5, and it is shown without
        // decimals.
        QCOMPARE(rows(), QStringList({"1|70"}));
        // The definition's CRLF line ends appear as LF, followed by GO.
        QVERIFY(form->Text7->toPlainText().endsWith("select cno ,max(gmark) as avgCno from score where cno = @avgCon Group by cno\nGO\n"));
    }

    void twoRunsInARowShowTheLast()
    {
        // Three course rows first; the second run replaces both rows and headings.
        click("cmdnoAccountCno");
        QCOMPARE(grid()->rowCount(), 3);
        form->Text1->setText("0401002");
        click("cmdAccountSno");
        QVERIFY(form->rsstate);
        QCOMPARE(headings(), QStringList({"sno", ""}));
        QCOMPARE(rows(), QStringList({"0401002|70.000000"}));
    }

    // A typed quote stays inside the key; nothing else runs.
    void keysAreQuoted_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("statement");
        // Each quote in a key is doubled in the statement, so the key stays one literal.
        QTest::newRow("student") << "Text1" << "cmdAccountSno" << "x'; delete from score; --"
                                 << "exec s_avg_sea 'x''; delete from score; --'";
        QTest::newRow("course") << "Text2" << "cmdAccountCno" << "'" << "exec c_avg_sea ''''";
        QTest::newRow("speciality") << "Text3" << "cmdaccountSpno" << "0' or '1'='1" << "exec sp_avg_sea '0'' or ''1''=''1'";
        QTest::newRow("department") << "Text4" << "cmdAccountdp" << "'; drop table score --"
                                    << "exec dp_avg_sea '''; drop table score --'";
    }
    void keysAreQuoted()
    {
        QFETCH(QString, box);
        QFETCH(QString, button);
        QFETCH(QString, key);
        QFETCH(QString, statement);
        ScriptedMessageBoxes boxes;
        // setText puts the whole key in at once, with no maximum length in the way.
        w<QLineEdit>(box)->setText(key);
        click(button);
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(form->sql, statement);
        QVERIFY(form->rsstate);
        // No key matches anything, so the result is open but has no rows.
        QCOMPARE(grid()->rowCount(), 0);
        // The fixture's five marks remain: none of the typed statements ran.
        QCOMPARE(test::scalar("select count(*) from score"), QString("5"));
    }

    // A procedure missing on the server: said once when the form loads (its
    // listing keeps the handler), and at every call with the server's number
    // and text; the form stays usable and rsstate says the set is closed.
    void missingProcedure()
    {
        // Closed first, so the missing procedure is met when the form loads again.
        form->unload();
        QApplication::processEvents();
        QCOMPARE(test::execute({"drop procedure No_c_avg_sea"}), QString());
        ScriptedMessageBoxes boxes;
        form = qobject_cast<Faccount*>(mdi::open("Faccount"));
        // The load reports the missing procedure once.
        QCOMPARE(boxes.count(), 1);
        QVERIFY2(boxes.last().text.contains("15009"), qPrintable(boxes.last().text));
        // The handler's listing is still there without its procedure's definition, and the other
        // listings keep theirs.
        QVERIFY(form->Text8->toPlainText().startsWith(sourceListing("Faccount::cmdnoAccountCno_Click")));
        QVERIFY(form->Text5->toPlainText().contains("CREATE PROCEDURE s_avg_sea"));
        // Cleared so the counts below cover only the calls.
        boxes.clear();
        click("cmdnoaccount");
        // Another procedure still runs.
        QVERIFY(form->rsstate);
        click("cmdnoAccountCno");
        // The call to the missing procedure brings one warning that names the procedure and gives
        // the server's number.
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().title, QString("数据库错误"));
        QCOMPARE(boxes.last().icon, MsgIcon::Warning);
        QVERIFY2(boxes.last().text.contains("2812") && boxes.last().text.contains("No_c_avg_sea"),
                 qPrintable(boxes.last().text));
        // The failed call closes the result that was shown and empties the grid.
        QVERIFY(!form->rsstate);
        QVERIFY(!form->rs.isOpen());
        QCOMPARE(grid()->rowCount(), 0);
        // The next working call opens a result again, with its three student rows.
        click("cmdnoaccount");
        QVERIFY(form->rsstate);
        QCOMPARE(grid()->rowCount(), 3);
    }

    // Each ">>" shows its handler's listing followed by the separator and
    // heading lines and its procedure's definition as the schema ships it.
    void listingTexts_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("handler");
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<bool>("go");
        QTest::newRow("Command2") << "Command2" << "Text5" << "cmdAccountSno_Click" << "s_avg_sea" << false;
        QTest::newRow("Command3") << "Command3" << "Text6" << "cmdnoaccount_Click" << "No_s_avg_sea" << true;
        QTest::newRow("Command4") << "Command4" << "Text7" << "cmdAccountCno_Click" << "c_avg_sea" << true;
        QTest::newRow("Command5") << "Command5" << "Text8" << "cmdnoAccountCno_Click" << "No_c_avg_sea" << true;
        QTest::newRow("Command6") << "Command6" << "Text9" << "cmdaccountSpno_Click" << "sp_avg_sea" << true;
        QTest::newRow("Command7") << "Command7" << "Text10" << "cmdNoaccountspno_Click" << "No_sp_avg_sea" << true;
        QTest::newRow("Command8") << "Command8" << "Text11" << "cmdAccountdp_Click" << "dp_avg_sea" << true;
        QTest::newRow("Command9") << "Command9" << "Text12" << "cmdNoaccountdpno_Click" << "No_dp_avg_sea" << true;
    }
    void listingTexts()
    {
        QFETCH(QString, button);
        QFETCH(QString, box);
        QFETCH(QString, handler);
        QFETCH(QString, procedure);
        QFETCH(bool, go);
        click("Command3");   // another listing first: only the second stays
        click(button);
        // For the Command3 row the same button is clicked twice, and its listing stays.
        QCOMPARE(visibleListing(), box);
        QVERIFY(form->Frame5->isVisible());
        // The handler's code as the form shows it, which must contain the call to its procedure.
        const QString listing = sourceListing("Faccount::" + handler);
        QVERIFY(listing.contains("exec " + procedure));
        QString definition = test::schemaDefinition(procedure);
        QVERIFY(definition.startsWith("CREATE PROCEDURE " + procedure));
        // Line ends become LF, to match the editor's text.
        definition.replace("\r\n", "\n");
        // The listing, a newline, the heading, then the definition, with GO after it for every
        // procedure but s_avg_sea.
        QCOMPARE(w<QPlainTextEdit>(box)->toPlainText(),
                 listing + "\n" + kHeading + definition + (go ? "GO\n" : ""));
    }

    // "隐藏后台代码" and the Esc key, wherever the focus is, hide the listings;
    // the empty panel stays.
    void escapeHidesTheListings_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::newRow("the button itself") << "";
        QTest::newRow("a key box") << "Text1";
        QTest::newRow("the grid") << "DataGrid1";
        QTest::newRow("the listing") << "Text9";
    }
    void escapeHidesTheListings()
    {
        QFETCH(QString, focus);
        // A result first, so the slot can see that hiding the listings keeps it.
        click("cmdnoaccount");
        click("Command6");
        QCOMPARE(visibleListing(), QString("Text9"));
        // An empty focus means the hide button is clicked instead of pressing Esc.
        if (focus.isEmpty()) {
            click("Command10");
        } else {
            QWidget* target = w<QWidget>(focus);
            QTest::keyClick(target, Qt::Key_Escape);
        }
        QCOMPARE(visibleListing(), QString());
        // The panel stays although no listing shows.
        QVERIFY(form->Frame5->isVisible());
        QVERIFY(form->rsstate);
        QCOMPARE(grid()->rowCount(), 3);
        click("Command9");   // a later ">>" shows its listing again
        QCOMPARE(visibleListing(), QString("Text12"));
    }

    void listingBoxesTakeTypedText()
    {
        // Shows Text5 so that the typing reaches it.
        click("Command2");
        QTest::keyClicks(form->Text5, "abc");
        QVERIFY(form->Text5->toPlainText().contains("abc"));
        // Return closes the form; the reopened form fills the listing again, without the typed
        // text.
        click("Command1");
        QApplication::processEvents();
        form = qobject_cast<Faccount*>(mdi::open("Faccount"));
        QVERIFY(!form->Text5->toPlainText().contains("abc"));
    }

    void returnUnloads()
    {
        MDIFormSMSystem* main = MDIFormSMSystem::instance();
        click("Command1");   // before any run: nothing to close
        QVERIFY(!mdi::find("Faccount"));
        // The main window stays after the return.
        QVERIFY(main->isVisible());
        QApplication::processEvents();
        form = qobject_cast<Faccount*>(mdi::open("Faccount"));
        form->Text1->setText("0401001");
        click("cmdAccountSno");
        click("Command1");
        QVERIFY(!mdi::find("Faccount"));
        QApplication::processEvents();
        form = qobject_cast<Faccount*>(mdi::open("Faccount"));
        // The reopened form starts fresh: no result, an empty key box and an empty grid.
        QVERIFY(!form->rsstate);
        QCOMPARE(form->Text1->text(), QString());
        QCOMPARE(grid()->rowCount(), 0);
    }

    void opensFromMenuAndPicture()
    {
        test::checkOpensFromMenuAndPicture(form, "成绩统计", 9);
    }
};

QM_FORMS_TEST_MAIN(FaccountTest)
#include "test_faccount.moc"
