// FSelectInfoView: course selections and grades through the two views, on a
// database made from db/schema.sql with a few students, courses and grades.
#include "forms/access/FMDIlogin.h"
#include "forms/access/MDIFormSMSystem.h"
#include "forms/common/DataGrid.h"
#include "forms/common/ImageBox.h"
#include "forms/common/Listings.h"
#include "forms/common/Mdi.h"
#include "forms/common/MessageBox.h"
#include "forms/common/Style.h"
#include "forms/common/TaskForm.h"
#include "forms/common/Twips.h"
#include "tests/forms/support/FormChecks.h"
#include "tests/forms/support/FormTest.h"
#include "tests/forms/support/SchemaText.h"
#include "tests/forms/support/TypeText.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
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

// Rows loaded into a fresh database before every test. There are four students, three courses and
// four grades, two of them below 60 (50 and 55). Tests count on the results: score starts with 4
// rows and reexamination with 2, as addRefusals checks. The third student has no speciality and a
// quote in the name. Student 0401004 has no selections and course 3 has no students, so that pair
// is always free to add.
const QStringList kFixture = {
    "insert into dpartment values ('01','计算机系',null)",
    "insert into speciality values ('01001','计算机科学与技术','01')",
    "insert into student values ('0401001','张三','男','1986-10-1','01001','2004')",
    "insert into student values ('0401002','李四','女','1987-1-2','01001','2004')",
    "insert into student values ('0401003','O''Neil','男','1986-5-5',null,'2004')",
    "insert into student values ('0401004','王五','男','1986-6-6','01001','2004')",
    "insert into course values ('1','数据库',3,null)",
    "insert into course values ('2','操作系统',2,null)",
    "insert into course values ('3','编译原理',2,null)",
    "insert into score values ('0401001','1',85)",
    "insert into score values ('0401001','2',50)",
    "insert into score values ('0401002','1',55)",
    "insert into score values ('0401003','2',72)",
};

// The views' definitions as the code panel shows them.
const QString kJoinView = "CREATE VIEW \n"
                          "dbo.VIEW_CourseSelectionProgramInforma\n"
                          "tion\n"
                          "AS\n"
                          "SELECT dbo.score.sno, \n"
                          "dbo.student.sname, dbo.score.cno, \n"
                          "dbo.course.cname, \n"
                          "      dbo.score.gmark\n"
                          "FROM dbo.course INNER JOIN\n"
                          "      dbo.score ON dbo.course.cno = \n"
                          "dbo.score.cno INNER JOIN\n"
                          "      dbo.student ON dbo.score.sno = \n"
                          "dbo.student.sno\n";
// The plain view over score. It is appended to the listings Text17 and Text18, and
// definitionsAreTheShippedOnes compares it with the schema text after turning each line end into
// carriage return plus line feed.
const QString kScort = "CREATE VIEW dbo.VIEW_Scort\nAS\nSELECT dbo.score.*\nFROM dbo.score\n";

// Builds the hyphen rows that some listings place between handler code and view definitions. For
// example, dashes(19) gives 19 hyphens, and the expected texts must use each listing's exact
// count.
QString dashes(int n) { return QString(n, '-'); }

}  // namespace

// One Qt Test object whose private slots are the tests. Before each test, init opens the form on a
// database rebuilt from kFixture, and cleanup unloads it afterwards, so no test sees another's
// rows, notices or result set. A slot ending in _data supplies named rows that its partner reads
// back with QFETCH, and the partner runs once per row.
class FSelectInfoViewTest : public QObject {
    Q_OBJECT

    MDIFormSMSystem* main = nullptr;
    // Set afresh by init for each test. viewsMissingAtLoad and returnUnloads reopen the form
    // through mdi::open and store the new pointer here, so later helper calls reach the new
    // instance.
    TaskForm* form = nullptr;

    // Looks up a child control of the form by object name. A missing control only logs a warning
    // and returns null. box, combo and the other helpers use the result directly, and only layout
    // checks it with QVERIFY.
    template <class T = QWidget>
    T* w(const char* name)
    {
        T* c = test::child<T>(form, name);
        if (!c)
            qWarning("no control %s", name);
        return c;
    }
    QLineEdit* box(const char* name) { return w<QLineEdit>(name); }
    QComboBox* combo(const char* name) { return w<QComboBox>(name); }
    // Clicks by object name through test::clickButton, so the form's own click handler runs as it
    // would for a user.
    void click(const char* name) { test::clickButton(form, name); }
    // Clears the box first so that test::typeText replaces the old content instead of adding to
    // it. Typing an empty text therefore leaves the box empty, which addFiresTheInsertTrigger
    // relies on.
    void type(const char* name, const QString& text)
    {
        box(name)->clear();
        test::typeText(box(name), text);
    }
    // Empties the combo's edit text and then types into its line edit. This needs an editable
    // combo, because QComboBox::lineEdit returns null otherwise.
    void typeCombo(const char* name, const QString& text)
    {
        combo(name)->setEditText(QString());
        test::typeText(combo(name)->lineEdit(), text);
    }
    // All grid checks read this model. A column count of 0 means no result has been bound yet, as
    // load and returnUnloads expect.
    QAbstractItemModel* grid() { return form->DataGrid1->model(); }
    // Header texts in column order. For example, VIEW_Scort gives sno, cno, gmark and the join
    // view gives sno, sname, cno, cname, gmark.
    QStringList headings()
    {
        QStringList h;
        for (int c = 0; c < grid()->columnCount(); ++c)
            h << grid()->headerData(c, Qt::Horizontal).toString();
        return h;
    }
    // Values of column c for every row, each trimmed so that trailing blanks in a stored value
    // don't affect comparisons.
    QStringList column(int c)
    {
        QStringList v;
        for (int r = 0; r < grid()->rowCount(); ++r)
            v << grid()->index(r, c).data().toString().trimmed();
        return v;
    }
    // The student, course and grade boxes of Frame2, in that order. The queries and find tests
    // compare this list with the first grid row.
    QStringList modifyArea() { return {box("Text7")->text(), box("Text8")->text(), box("Text9")->text()}; }
    // Counts the make-up notices for a pair and returns the count as text, for example "1". The
    // keys are pasted into the statement, so only the tests' fixed keys are passed here.
    QString notices(const QString& sno, const QString& cno)
    {
        return test::scalar("select count(*) from reexamination where sno='" + sno + "' and cno='" + cno + "'");
    }
    // The stored gmark for a pair as text, for example "50" for 0401001 and course 2 in the
    // fixture.
    QString grade(const QString& sno, const QString& cno)
    {
        return test::scalar("select gmark from score where sno='" + sno + "' and cno='" + cno + "'");
    }
    // Object names of the listing editors that are currently visible. The code panel shows at most
    // one, so the result is either empty or a single name.
    QStringList visibleListings()
    {
        QStringList v;
        for (QPlainTextEdit* t : form->findChildren<QPlainTextEdit*>())
            if (t->isVisible())
                v << t->objectName();
        return v;
    }

private slots:
    // Runs once before all tests. The main window is shown because a child reports isVisible only
    // when its top-level window is shown, and the Frame3 and listing checks depend on that.
    void initTestCase()
    {
        main = MDIFormSMSystem::instance();
        main->show();
    }

    // Each test therefore starts with 4 grades, 2 notices, no result set and empty boxes.
    void init() { test::openOnFreshDatabase(form, "FSelectInfoView", kFixture); }
    void cleanup() { test::unloadForm("FSelectInfoView"); }

    // Checks the state straight after opening. The title is set and the grid has no columns. Both
    // combos list the fixture's keys but show no current text, and both boxes are unticked. Text7
    // and Text8 stay disabled until their box is ticked, while Text9 is editable. The key labels
    // are hidden, and the code panel frame is visible with no listing shown.
    void load()
    {
        QCOMPARE(form->windowTitle(), QString("视图的应用"));
        test::checkLoadedWithBatchEdits(form);
        QCOMPARE(grid()->columnCount(), 0);
        // Each combo's items are compared, after trimming, with the fixture keys in the order they
        // were inserted.
        for (auto [name, items] : {std::pair{"Combo1", QStringList{"1", "2", "3"}},
                                   {"Combo2", QStringList{"0401001", "0401002", "0401003", "0401004"}}}) {
            QStringList got;
            for (int i = 0; i < combo(name)->count(); ++i)
                got << combo(name)->itemText(i).trimmed();
            QCOMPARE(got, items);
            QCOMPARE(combo(name)->currentText(), QString());
        }
        QVERIFY(!w<QCheckBox>("Check1")->isChecked() && !w<QCheckBox>("Check2")->isChecked());
        QVERIFY(!box("Text7")->isEnabled() && !box("Text8")->isEnabled());
        QVERIFY(box("Text9")->isEnabled());
        QVERIFY(w("lbOLDsno")->isHidden() && w("lbOldcno")->isHidden());
        QVERIFY(w("Frame3")->isVisible());
        QCOMPARE(visibleListings(), QStringList());
    }

    // One row per control: object name, parent's object name, place in twips, and caption, with an
    // empty caption for controls that have none. layout converts the place with twRect before
    // comparing.
    void layout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("place");   // twips
        QTest::addColumn<QString>("caption");
        auto row = [](const char* n, const char* p, QRect r, const char* c = "") {
            QTest::newRow(n) << QString(n) << QString(p) << r << QString::fromUtf8(c);
        };
        row("Label1", "FSelectInfoView", {1080, 120, 8775, 615}, "运用视图来对学生选课信息进行处理");
        row("Frame1", "FSelectInfoView", {240, 960, 9735, 3255});
        row("Label2", "Frame1", {240, 600, 615, 255}, "学生号");
        row("Combo2", "Frame1", {960, 600, 2295, 300});
        row("Label4", "Frame1", {240, 1320, 615, 255}, "课程号");
        row("Combo1", "Frame1", {960, 1320, 2295, 300});
        row("Label6", "Frame1", {360, 1920, 495, 255}, "成绩");
        row("Text5", "Frame1", {960, 1800, 1575, 375});
        row("Label13", "Frame1", {2640, 1920, 1095, 375}, "请输入数字");
        row("Label3", "Frame1", {4680, 480, 975, 255}, "按学号查询");
        row("Text2", "Frame1", {5760, 360, 2295, 375});
        row("Command3", "Frame1", {8160, 360, 735, 375}, "查询");
        row("Label7", "Frame1", {4680, 1200, 975, 375}, "按姓名查询");
        row("Text4", "Frame1", {5760, 1080, 2295, 375});
        row("Command5", "Frame1", {8160, 1080, 735, 375}, "查询");
        row("Label5", "Frame1", {4560, 1920, 1095, 255}, "按课程名查询");
        row("Text6", "Frame1", {5760, 1800, 2295, 375});
        row("Command4", "Frame1", {8160, 1800, 735, 375}, "查询");
        row("Command2", "Frame1", {360, 2640, 1815, 375}, "添加学生选课信息");
        row("Command1", "Frame1", {3480, 2640, 1695, 375}, "显示全部");
        row("Command6", "Frame1", {6600, 2640, 1935, 375}, "返回 ");
        row("DataGrid1", "FSelectInfoView", {240, 4320, 9735, 2415});
        row("Frame2", "FSelectInfoView", {240, 6840, 9735, 3735});
        row("Label8", "Frame2", {120, 480, 975, 255}, "学号");
        row("Text7", "Frame2", {1200, 360, 2175, 375});
        row("Check1", "Frame2", {3600, 480, 1095, 255}, "修改学号");
        row("Label9", "Frame2", {4920, 480, 975, 255}, "课程号");
        row("Text8", "Frame2", {6000, 360, 2175, 375});
        row("Check2", "Frame2", {8280, 480, 1215, 255}, "修改课程");
        row("Label10", "Frame2", {360, 1200, 735, 255}, "成绩");
        row("Text9", "Frame2", {1200, 1080, 2175, 375});
        row("cmdUpdata", "Frame2", {3840, 1080, 1695, 375}, "修改");
        row("cmdSelect", "Frame2", {6600, 1080, 1815, 375}, "查询");
        row("Label11", "Frame2", {120, 2160, 1695, 255}, "请你填写要删除学号");
        row("Text10", "Frame2", {1920, 2040, 2175, 390});
        row("Label12", "Frame2", {4800, 2160, 1935, 255}, "请你输入要删除课程号");
        row("Text11", "Frame2", {6840, 2040, 2295, 375});
        row("cmdDelete", "Frame2", {240, 2760, 2415, 375}, "删除此学生此本课程");
        row("cmddeleteALL", "Frame2", {3000, 2760, 2535, 375}, "删除此学生所有选课信息");
        row("cmdDeleteCno", "Frame2", {6240, 2760, 2775, 375}, "删除所有选修这门课的所信息");
        row("lbOLDsno", "FSelectInfoView", {4320, 7200, 375, 375});
        row("lbOldcno", "FSelectInfoView", {8520, 7320, 615, 375});
        row("Command17", "FSelectInfoView", {10200, 840, 1335, 255}, "隐藏代码");
        row("Frame3", "FSelectInfoView", {10200, 960, 4935, 9615});
        row("Command7", "Frame1", {2160, 2640, 375, 375}, ">>");
        row("Command8", "Frame1", {5160, 2640, 495, 375}, ">>");
        row("Command9", "Frame1", {8880, 360, 495, 375}, ">>");
        row("Command10", "Frame1", {8880, 1080, 495, 375}, ">>");
        row("Command11", "Frame1", {8880, 1800, 495, 375}, ">>");
        row("Command12", "Frame2", {5520, 1080, 495, 375}, ">>");
        row("Command13", "Frame2", {8400, 1080, 375, 375}, ">>");
        row("Command14", "Frame2", {240, 3240, 2415, 255}, ">>");
        row("Command15", "Frame2", {3000, 3240, 2535, 255}, ">>");
        row("Command16", "Frame2", {6240, 3240, 2775, 255}, ">>");
        // The ten listing editors Text12 to Text21 share Frame3 and one size. Text21 alone starts
        // at -1200, above the frame's top, and the others start at 120.
        for (int i = 12; i <= 21; ++i) {
            const QByteArray n = "Text" + QByteArray::number(i);
            QTest::newRow(n) << QString(n) << QString("Frame3") << QRect(0, i == 21 ? -1200 : 120, 4935, 9495)
                             << QString();
        }
    }
    // Checks each control's parent, its geometry after converting twips with twRect, and its
    // caption. The caption is compared only on labels and buttons; other kinds skip it.
    // accessibleDescription must carry the object name.
    void layout()
    {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, place);
        QFETCH(QString, caption);
        QWidget* c = w(qPrintable(name));
        QVERIFY(c);
        QCOMPARE(c->parentWidget()->objectName(), parent);
        QCOMPARE(c->geometry(), twRect(place.x(), place.y(), place.width(), place.height()));
        if (auto* l = qobject_cast<QLabel*>(c))
            QCOMPARE(l->text(), caption);
        else if (auto* b = qobject_cast<QAbstractButton*>(c))
            QCOMPARE(b->text(), caption);
        QCOMPARE(c->accessibleDescription(), name);
    }

    // Checks colours and fonts. Button colours are checked as substrings of each button's style
    // sheet, while frames, the grid and Check1 are checked through their palettes.
    void looks()
    {
        // Green buttons, the three ">>" of the queries a yellower green; Command10 in 宋体 12 pt.
        for (QPushButton* b : form->findChildren<QPushButton*>()) {
            // Only the three buttons that show the query listings use the yellower shade, and
            // every other push button on the form must use the plain green.
            const bool yellow = QStringList{"Command9", "Command10", "Command11"}.contains(b->objectName());
            QVERIFY2(b->styleSheet().contains(yellow ? "#c0ffa0" : "#c0ffc0"), qPrintable(b->objectName()));
        }
        QCOMPARE(w("Command10")->font().pointSizeF(), 12.0);
        for (const char* f : {"Frame1", "Frame2", "Frame3"})
            QCOMPARE(w(f)->palette().color(QPalette::Window), rgb(0xC0FFC0));
        QCOMPARE(w("DataGrid1")->palette().color(QPalette::Base), rgb(0xC0FFC0));
        QCOMPARE(w("Check1")->palette().color(QPalette::Window), rgb(0xC0FFC0));
        test::checkTitle(form, "运用视图来对学生选课信息进行处理", 24, true, {1080, 120, 8775, 615});
        for (const char* n : {"Label8", "Label9", "Label10"})
            QVERIFY(w<QLabel>(n)->alignment() & Qt::AlignRight);
        // Student keys hold 7 characters and course keys 1, matching fixture keys such as 0401001
        // and 1.
        for (auto [n, len] : {std::pair{"Text7", 7}, {"Text8", 1}, {"Text10", 7}, {"Text11", 1}})
            QCOMPARE(box(n)->maxLength(), len);
        // Listings Text17, Text20 and Text21 use the larger font and the rest use 12 pt. All of
        // them show blue text and stay editable, which codePanelShowsOneListingAtATime relies on
        // when it types into one.
        for (int i = 12; i <= 21; ++i) {
            auto* t = w<QPlainTextEdit>(qPrintable(QString("Text%1").arg(i)));
            const bool large = i == 17 || i == 20 || i == 21;
            QCOMPARE(t->font().pointSizeF(), large ? 14.25 : 12.0);
            QCOMPARE(t->palette().color(QPalette::Text), QColor(0, 0, 255));
            QVERIFY(!t->isReadOnly());
        }
    }

    // Each input carries the caption of the label beside it as its accessible name. The listings
    // Text12 and Text21 instead take the caption of the button whose code they show.
    void accessibility()
    {
        const std::pair<const char*, const char*> names[] = {
            {"Combo2", "学生号"}, {"Combo1", "课程号"}, {"Text5", "成绩"},   {"Text2", "按学号查询"},
            {"Text4", "按姓名查询"}, {"Text6", "按课程名查询"}, {"Text7", "学号"}, {"Text8", "课程号"},
            {"Text9", "成绩"}, {"Text10", "请你填写要删除学号"}, {"Text11", "请你输入要删除课程号"},
            {"Text12", "添加学生选课信息"}, {"Text21", "删除所有选修这门课的所信息"},
        };
        for (auto [name, label] : names)
            QCOMPARE(w(name)->accessibleName(), QString::fromUtf8(label));
    }

    // Delegates to the shared check with the menu entry's caption and the number it expects.
    void opensFromItsMenuEntryAndPicture() { test::checkOpensFromMenuAndPicture(form, "选课与成绩登记", 14); }

    // --- queries ------------------------------------------------------------

    void queries_data()
    {
        // The button to click, the box to type into (empty for show all), the text to type, the
        // exact statement expected in form->sql, the expected student column after sorting, and
        // whether the first row must be copied into the modify area.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QStringList>("snos");
        QTest::addColumn<bool>("copies");
        // The two spaces after from are part of the form's statement, so every expected statement
        // built from this text keeps them.
        const QString from = "select * from  VIEW_CourseSelectionProgramInformation";
        QTest::newRow("all") << "Command1" << "" << "" << from
                             << QStringList{"0401001", "0401001", "0401002", "0401003"} << false;
        QTest::newRow("by number") << "Command3" << "Text2" << "0401001" << from + " where sno = '0401001'"
                                   << QStringList{"0401001", "0401001"} << true;
        QTest::newRow("by name") << "Command5" << "Text4" << "李四" << from + " where sname = '李四'"
                                 << QStringList{"0401002"} << true;
        // The quote typed in the name appears doubled in the statement, so the name still matches
        // its single fixture row.
        QTest::newRow("by name with a quote") << "Command5" << "Text4" << "O'Neil"
                                              << from + " where sname = 'O''Neil'" << QStringList{"0401003"} << true;
        QTest::newRow("by course name") << "Command4" << "Text6" << "数据库" << from + " where cname = '数据库'"
                                        << QStringList{"0401001", "0401002"} << true;
        QTest::newRow("nothing found") << "Command3" << "Text2" << "0409999" << from + " where sno = '0409999'"
                                       << QStringList{} << true;
        // An empty field still runs the query, with an empty literal, and finds nothing.
        QTest::newRow("empty text") << "Command4" << "Text6" << "" << from + " where cname = ''" << QStringList{}
                                    << true;
        // Doubling each quote keeps the whole typed text as one literal, so the OR inside it never
        // reaches SQL and no row matches.
        QTest::newRow("quote cannot widen the search")
            << "Command3" << "Text2" << "x' or '1'='1" << from + " where sno = 'x'' or ''1''=''1'" << QStringList{}
            << true;
    }
    // Each case runs twice on the same form: the second query must replace the first one's result
    // set without a message box. The modify area is seeded first, so cases that find nothing, and
    // show all, which never copies, must leave those seeded values in place.
    void queries()
    {
        QFETCH(QString, button);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, statement);
        QFETCH(QStringList, snos);
        QFETCH(bool, copies);
        // Records every message box raised while it lives. A count of 0 means the query ran
        // without any box.
        ScriptedMessageBoxes boxes;
        const QStringList before{"old", "9", "77"};
        box("Text7")->setText(before[0]);
        box("Text8")->setText(before[1]);
        box("Text9")->setText(before[2]);
        for (int round = 0; round < 2; ++round) {   // the second closes the first
            if (!field.isEmpty())
                type(qPrintable(field), typed);
            click(qPrintable(button));
            QCOMPARE(boxes.count(), 0);
            QVERIFY(form->rsstate);
            QCOMPARE(form->sql, statement);
            QCOMPARE(headings(), QStringList({"sno", "sname", "cno", "cname", "gmark"}));
            // Rows are sorted before comparing because the view gives no order. The copied values
            // are still compared with the unsorted first row, since that is the row the form
            // copies.
            QStringList got = column(0);
            got.sort();
            QCOMPARE(got, snos);
            if (copies && !snos.isEmpty())
                QCOMPARE(modifyArea(), QStringList({column(0)[0], column(2)[0], column(4)[0]}));
            else
                QCOMPARE(modifyArea(), before);
        }
    }

    // --- adding through the join view ---------------------------------------

    void addRefusals_data()
    {
        // The order of the rows shows the order of the checks. Empty keys come first and get a
        // plain box. The student must exist before the course is looked at, so an unknown student
        // with an unknown course reports the student. The duplicate check comes last.
        QTest::addColumn<QString>("sno");
        QTest::addColumn<QString>("cno");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("warning");
        QTest::newRow("no student") << "" << "1" << "必须填写学号与课程号！" << false;
        QTest::newRow("no course") << "0401001" << "" << "必须填写学号与课程号！" << false;
        QTest::newRow("unknown student, unknown course")
            << "0409999" << "9" << "学号不存在，请重新输入！" << true;
        // The quote and dashes stay part of the student key, so the lookup finds no such student
        // instead of ending the statement early.
        QTest::newRow("quote in the student") << "0401001' --" << "3" << "学号不存在，请重新输入！" << true;
        QTest::newRow("unknown course") << "0401004" << "9" << "课程号不存在，请重新输入！" << true;
        QTest::newRow("already chosen") << "0401001" << "2" << "此学生此门课程已存在，请重新输入！" << true;
    }
    // Show all runs first so a result set and grid rows exist, and the test then proves that a
    // refusal leaves them alone. Scores and notices keep the fixture counts, and the typed student
    // and grade stay in their boxes. Focus is put on Text5 before the click so that the move of
    // focus to Combo1 on warnings can be seen. Because an editable combo gives focus to its line
    // edit, either widget is accepted.
    void addRefusals()
    {
        QFETCH(QString, sno);
        QFETCH(QString, cno);
        QFETCH(QString, message);
        QFETCH(bool, warning);
        click("Command1");
        const int rows = grid()->rowCount();
        ScriptedMessageBoxes boxes;
        typeCombo("Combo2", sno);
        typeCombo("Combo1", cno);
        type("Text5", "45");
        box("Text5")->setFocus();
        click("Command2");
        QCOMPARE(boxes.texts(), QStringList({message}));
        // Warnings carry their own title and a warning icon. The empty-key message uses the
        // application title and no icon.
        QCOMPARE(boxes.last().title, warning ? QString("警告") : QString("Quillmere"));
        QCOMPARE(boxes.last().icon, warning ? MsgIcon::Warning : MsgIcon::None);
        QCOMPARE(boxes.last().buttons, int(vbOKOnly));
        if (warning)
            QVERIFY(QApplication::focusWidget() == combo("Combo1")
                    || QApplication::focusWidget() == combo("Combo1")->lineEdit());
        QCOMPARE(test::scalar("select count(*) from score"), QString("4"));
        QCOMPARE(test::scalar("select count(*) from reexamination"), QString("2"));
        QVERIFY(form->rsstate);   // the checks ran on record sets of their own
        QCOMPARE(grid()->rowCount(), rows);
        QCOMPARE(combo("Combo2")->currentText(), sno);
        QCOMPARE(box("Text5")->text(), QString("45"));
    }

    // The row goes into score through the view and the insert trigger writes a
    // make-up notice for a grade below 60.
    void addFiresTheInsertTrigger_data()
    {
        // The trigger's limit is checked on both sides. A grade of 59 makes a notice and 60 does
        // not. An empty grade is stored as 0, written back into Text5, and makes a notice because
        // 0 is below 60.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("made");
        QTest::newRow("failing") << "55" << "55" << 1;
        QTest::newRow("just failing") << "59" << "59" << 1;
        QTest::newRow("exactly 60") << "60" << "60" << 0;
        QTest::newRow("passing") << "75" << "75" << 0;
        QTest::newRow("empty grade is 0") << "" << "0" << 1;
    }
    // Adds 0401004 with course 3, the one fixture pair that is always free. The notice takes its
    // speciality name from the student's speciality, and its date is compared as yyyy-mm-dd text
    // using conversion style 120. After success the grid is reread from score, not from the view,
    // for that student alone, so it has three columns and the single new course.
    void addFiresTheInsertTrigger()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(int, made);
        ScriptedMessageBoxes boxes;
        typeCombo("Combo2", "0401004");
        typeCombo("Combo1", "3");
        type("Text5", typed);
        click("Command2");
        QCOMPARE(boxes.texts(), QStringList({"添加成功！"}));
        QCOMPARE(boxes.last().title, QString("Quillmere"));
        QCOMPARE(box("Text5")->text(), stored);
        QCOMPARE(grade("0401004", "3"), stored);
        QCOMPARE(notices("0401004", "3"), QString::number(made));
        if (made) {
            QCOMPARE(test::scalar("select spname from reexamination where sno='0401004'").trimmed(),
                     QString("计算机科学与技术"));
            QCOMPARE(test::scalar("select convert(char(10), redate, 120) from reexamination where sno='0401004'"),
                     QString("2007-03-20"));
        }
        // The grid shows the student's selections, read from score.
        QVERIFY(form->rsstate);
        QCOMPARE(form->sql, QString("select * from  score  where sno='0401004'"));
        QCOMPARE(headings(), QStringList({"sno", "cno", "gmark"}));
        QCOMPARE(column(1), QStringList({"3"}));
        QCOMPARE(combo("Combo2")->currentText(), QString("0401004"));
        QCOMPARE(combo("Combo1")->currentText(), QString("3"));
    }

    // Student 0401003 has no speciality, yet the failing grade 30 still gets a notice, whose
    // speciality name is null. The grid then lists the new course 1 next to the fixture's course
    // 2.
    void addForAStudentWithoutSpeciality()
    {
        ScriptedMessageBoxes boxes;
        typeCombo("Combo2", "0401003");
        typeCombo("Combo1", "1");
        type("Text5", "30");
        click("Command2");
        QCOMPARE(boxes.texts(), QStringList({"添加成功！"}));
        QCOMPARE(notices("0401003", "1"), QString("1"));
        QCOMPARE(test::scalar("select count(*) from reexamination where sno='0401003' and spname is null"), QString("1"));
        QCOMPARE(column(1), QStringList({"1", "2"}));
    }

    // Traced for each box: 6 is accepted; the letter, the minus sign and the dot are each refused
    // with one prompt, three in all; 5 is accepted, giving 65; Backspace is not refused and
    // removes the 5, which leaves 6.
    void digitKeys()
    {
        for (const char* name : {"Text5", "Text9"}) {
            ScriptedMessageBoxes boxes;
            box(name)->clear();
            QTest::keyClicks(box(name), "6a-.5");
            QTest::keyClick(box(name), Qt::Key_Backspace);
            QCOMPARE(box(name)->text(), QString("6"));
            QCOMPARE(boxes.texts(), QStringList({"请输入阿拉伯数字", "请输入阿拉伯数字", "请输入阿拉伯数字"}));
            QCOMPARE(boxes.last().title, QString("提示"));
            QCOMPARE(boxes.last().buttons, int(vbOKOnly));
        }
    }

    // --- finding and modifying through VIEW_Scort ----------------------------

    void findRightAfterLoadShowsAnEmptyGrid()
    {
        // With both keys empty, cmdSelect still sends its OR query with two empty literals. It
        // finds nothing, shows no box and leaves the remembered-key label empty.
        ScriptedMessageBoxes boxes;
        click("cmdSelect");
        QCOMPARE(form->sql, QString("select * from  VIEW_Scort where sno = '' or cno = ''"));
        QVERIFY(form->rsstate);
        QCOMPARE(headings(), QStringList({"sno", "cno", "gmark"}));
        QCOMPARE(grid()->rowCount(), 0);
        QCOMPARE(w<QLabel>("lbOLDsno")->text(), QString());
        QCOMPARE(boxes.count(), 0);
    }

    // The OR matches every row of student 0401002 or of course 2. In the fixture that is
    // 0401002/1, 0401001/2 and 0401003/2, three rows. The labels keep the keys that were searched
    // for, not the copied first row, and unticking a box restores its key from these labels.
    void findListsTheStudentOrTheCourseAndRemembersTheKeys()
    {
        box("Text7")->setText("0401002");
        box("Text8")->setText("2");
        click("cmdSelect");
        QCOMPARE(form->sql, QString("select * from  VIEW_Scort where sno = '0401002' or cno = '2'"));
        QStringList keys;
        for (int r = 0; r < grid()->rowCount(); ++r)
            keys << column(0)[r] + "/" + column(1)[r];
        keys.sort();
        QCOMPARE(keys, QStringList({"0401001/2", "0401002/1", "0401003/2"}));
        QCOMPARE(w<QLabel>("lbOLDsno")->text(), QString("0401002"));   // the keys searched for
        QCOMPARE(w<QLabel>("lbOldcno")->text(), QString("2"));
        QCOMPARE(modifyArea(), QStringList({column(0)[0], column(1)[0], column(2)[0]}));
        QVERIFY(w("lbOLDsno")->isHidden());
        // Unticking a box puts back the key searched for, not the one copied in.
        auto* check = w<QCheckBox>("Check1");
        check->click();
        QVERIFY(box("Text7")->isEnabled());
        box("Text7")->setText("0401999");
        check->click();
        QVERIFY(!box("Text7")->isEnabled());
        QCOMPARE(box("Text7")->text(), QString("0401002"));
        w<QCheckBox>("Check2")->click();
        QVERIFY(box("Text8")->isEnabled());
        w<QCheckBox>("Check2")->click();
        QCOMPARE(box("Text8")->text(), QString("2"));
        // A find without rows keeps the boxes and the remembered keys.
        box("Text7")->setText("0409999");
        box("Text8")->setText("9");
        click("cmdSelect");
        QCOMPARE(grid()->rowCount(), 0);
        QCOMPARE(modifyArea().mid(0, 2), QStringList({"0409999", "9"}));
        QCOMPARE(w<QLabel>("lbOLDsno")->text(), QString("0401002"));
        QCOMPARE(w<QLabel>("lbOldcno")->text(), QString("2"));
    }

    // Before any find the labels are empty, so ticking and unticking Check1 clears Text7.
    void uncheckingBeforeAnyFindEmptiesTheKey()
    {
        box("Text7")->setText("0401001");
        w<QCheckBox>("Check1")->click();
        w<QCheckBox>("Check1")->click();
        QCOMPARE(box("Text7")->text(), QString());
    }

    // The update stores the grade for the pair in Text7/Text8 through the view;
    // its trigger removes notices when a grade rises from below 60 to above 60.
    void modify_data()
    {
        // In the fixture, 0401001 has 50 in course 2 with one notice. Only a new grade above 60
        // removes the notice, so 61 removes it while 60 and 40 keep it. Changing course 1 from 85
        // to 90 doesn't touch course 2's notice.
        QTest::addColumn<QString>("sno");
        QTest::addColumn<QString>("cno");
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("noticesLeft");   // of 0401001 and course 2
        QTest::newRow("50 to 61 removes the notice") << "0401001" << "2" << "61" << "61" << "0";
        QTest::newRow("50 to 60 keeps it") << "0401001" << "2" << "60" << "60" << "1";
        QTest::newRow("50 to 40 keeps it") << "0401001" << "2" << "40" << "40" << "1";
        QTest::newRow("another pair") << "0401001" << "1" << "90" << "90" << "1";
    }
    // The keyed query copies the first row of 0401001 into the modify area. Text8 is then set
    // directly, even while disabled, so that the update targets the chosen course. The new grade
    // is typed into Text9. The grade column is saved before the update to show that the grid is
    // not reread afterwards.
    void modify()
    {
        QFETCH(QString, sno);
        QFETCH(QString, cno);
        QFETCH(QString, grade);
        QFETCH(QString, stored);
        QFETCH(QString, noticesLeft);
        ScriptedMessageBoxes boxes;
        type("Text2", sno);
        click("Command3");   // a keyed query fills the modify area
        box("Text8")->setText(cno);
        type("Text9", grade);
        const QStringList shown = column(4);
        click("cmdUpdata");
        QCOMPARE(boxes.count(), 0);   // no message when a row changed
        QCOMPARE(this->grade(sno, cno), stored);
        QCOMPARE(notices("0401001", "2"), noticesLeft);
        // rs, rsstate and the grid are untouched: the grid shows the old values.
        QVERIFY(form->rsstate);
        QCOMPARE(column(4), shown);
        QCOMPARE(form->sql, QString("select * from  VIEW_CourseSelectionProgramInformation where sno = '" + sno + "'"));
    }

    void modifyChecksItsKeys_data()
    {
        QTest::addColumn<QString>("sno");
        QTest::addColumn<QString>("cno");
        QTest::newRow("no student") << "" << "1";
        QTest::newRow("no course") << "0401001" << "";
        QTest::newRow("neither") << "" << "";
    }
    // Any empty key gets the same single message before any statement runs. The fixture has no
    // grade of 99, so a count of 0 proves that nothing was written.
    void modifyChecksItsKeys()
    {
        QFETCH(QString, sno);
        QFETCH(QString, cno);
        ScriptedMessageBoxes boxes;
        box("Text7")->setText(sno);
        box("Text8")->setText(cno);
        box("Text9")->setText("99");
        click("cmdUpdata");
        QCOMPARE(boxes.texts(), QStringList({"对不起请你输入要修改的学号与课程号"}));
        QCOMPARE(boxes.last().title, QString("Quillmere"));
        QCOMPARE(test::scalar("select count(*) from score where gmark=99"), QString("0"));
    }

    // A changed key matches a row only when that pair already exists; otherwise
    // the warning, and the modify area, labels and boxes stay as they were.
    void modifyThatMatchesNoRowWarns()
    {
        // After the find for 0401001/2, Check1 is ticked and Text7 changed to 0401004. Text8 keeps
        // the first found row's course, and 0401004 has no selections, so the update matches
        // nothing. Show all runs before the update and never copies, so the modify area keeps
        // these values.
        box("Text7")->setText("0401001");
        box("Text8")->setText("2");
        click("cmdSelect");
        w<QCheckBox>("Check1")->click();
        box("Text7")->setText("0401004");
        box("Text9")->setText("88");
        const QString cno = box("Text8")->text();   // the first row found
        click("Command1");
        const int rows = grid()->rowCount();
        ScriptedMessageBoxes boxes;
        click("cmdUpdata");
        QCOMPARE(boxes.texts(), QStringList({"没有找到要修改的记录！"}));
        QCOMPARE(boxes.last().title, QString("警告"));
        QCOMPARE(boxes.last().icon, MsgIcon::Warning);
        QCOMPARE(boxes.last().buttons, int(vbOKOnly));
        QCOMPARE(modifyArea(), QStringList({"0401004", cno, "88"}));
        QCOMPARE(w<QLabel>("lbOLDsno")->text(), QString("0401001"));
        QCOMPARE(w<QLabel>("lbOldcno")->text(), QString("2"));
        QVERIFY(w<QCheckBox>("Check1")->isChecked());
        QVERIFY(box("Text7")->isEnabled());
        QCOMPARE(test::scalar("select count(*) from score where gmark=88"), QString("0"));
        QVERIFY(form->rsstate);
        QCOMPARE(grid()->rowCount(), rows);
        // The quoted key cannot reach another row.
        box("Text7")->setText("0' or '");
        click("cmdUpdata");
        QCOMPARE(boxes.count(), 2);
        QCOMPARE(boxes.last().text, QString("没有找到要修改的记录！"));
        QCOMPARE(test::scalar("select count(*) from score where gmark=88"), QString("0"));
    }

    // An empty grade is the server's refusal (8114): its message, not the
    // warning, and nothing changes.
    void modifyWithAnEmptyGradeIsRefusedByTheServer()
    {
        // Show all is clicked after the boxes are set and doesn't copy into them, so the update
        // gets an empty grade. The server refuses it, grade 50 stays, and the four grid rows from
        // show all remain.
        box("Text7")->setText("0401001");
        box("Text8")->setText("2");
        box("Text9")->clear();
        click("Command1");
        ScriptedMessageBoxes boxes;
        click("cmdUpdata");
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().title, QString("数据库错误"));
        QVERIFY2(boxes.last().text.contains("8114"), qPrintable(boxes.last().text));
        QCOMPARE(grade("0401001", "2"), QString("50"));
        QVERIFY(form->rsstate);
        QCOMPARE(grid()->rowCount(), 4);
    }

    // --- deleting through VIEW_Scort -------------------------------------------

    void deleteQuestionsAndNo_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("question");
        QTest::newRow("one") << "cmdDelete" << "真的要删除此学生此本课程吗？";
        QTest::newRow("student") << "cmddeleteALL" << "真的要删除此学生所有选课信息吗？";
        QTest::newRow("course") << "cmdDeleteCno" << "真的要删除所有选修这门课的所信息吗？";
    }
    // Runs first with no result set and then after show all. Answering No must change neither
    // score, nor rsstate, nor the grid: 0 rows the first time and 4 the second.
    void deleteQuestionsAndNo()
    {
        QFETCH(QString, button);
        QFETCH(QString, question);
        for (bool shown : {false, true}) {
            if (shown)
                click("Command1");
            ScriptedMessageBoxes boxes;
            type("Text10", "0401001");
            type("Text11", "2");
            boxes.answerNext(vbNo);
            click(qPrintable(button));
            QCOMPARE(boxes.texts(), QStringList({question}));
            QCOMPARE(boxes.last().buttons, int(vbYesNo));
            QCOMPARE(boxes.last().title, QString("删除记录"));
            QCOMPARE(boxes.last().icon, MsgIcon::None);
            QCOMPARE(test::scalar("select count(*) from score"), QString("4"));
            QCOMPARE(form->rsstate, shown);
            QCOMPARE(grid()->rowCount(), shown ? 4 : 0);
        }
    }

    // Deleting 0401001/2 also removes its notice, so 2 notices become 1, while the passing course
    // 1 leaves both notices. A missing pair, empty keys and a quoted key delete nothing yet still
    // lead to the success message, as deleteOne expects.
    void deleteOne_data()
    {
        QTest::addColumn<QString>("sno");
        QTest::addColumn<QString>("cno");
        QTest::addColumn<QString>("scoresLeft");
        QTest::addColumn<QString>("noticesLeft");
        QTest::newRow("failing grade and its notice") << "0401001" << "2" << "3" << "1";
        QTest::newRow("passing grade, notices stay") << "0401001" << "1" << "3" << "2";
        QTest::newRow("no such pair") << "0401004" << "1" << "4" << "2";
        QTest::newRow("empty keys") << "" << "" << "4" << "2";
        QTest::newRow("quoted key") << "x' or '" << "1" << "4" << "2";
    }
    // After the Yes, the grid is reread from VIEW_Scort for the same pair, which no longer exists,
    // so it shows three columns and no rows. The expected statement is built like the form's: the
    // course key unquoted, the student key with its quotes doubled, and no space before and.
    void deleteOne()
    {
        QFETCH(QString, sno);
        QFETCH(QString, cno);
        QFETCH(QString, scoresLeft);
        QFETCH(QString, noticesLeft);
        ScriptedMessageBoxes boxes;
        type("Text10", sno);
        type("Text11", cno);
        boxes.answerNext(vbYes);
        click("cmdDelete");
        QCOMPARE(boxes.texts(), QStringList({"真的要删除此学生此本课程吗？", "删除成功！"}));
        QCOMPARE(test::scalar("select count(*) from score"), scoresLeft);
        QCOMPARE(test::scalar("select count(*) from reexamination"), noticesLeft);
        QVERIFY(form->rsstate);
        QCOMPARE(form->sql, "select * from VIEW_Scort where cno='" + cno + "'and sno = '" + QString(sno).replace("'", "''")
                                + "'");
        QCOMPARE(headings(), QStringList({"sno", "cno", "gmark"}));
        QCOMPARE(grid()->rowCount(), 0);
    }

    void deleteAllOfAStudentOrACourse_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("finalSql");
        QTest::addColumn<QString>("scoresLeft");
        QTest::addColumn<QString>("noticesLeft");
        // Student 0401001 has two rows (courses 1 and 2), so 2 of 4 remain and the course 2 notice
        // goes.
        QTest::newRow("student") << "cmddeleteALL" << "Text10" << "0401001" << "全部删除成功！"
                                 << "select * from VIEW_Scort where sno='0401001'" << "2" << "1";
        // Course 1 is held by 0401001 and 0401002, so 2 rows remain and only the notice of
        // 0401002/1 goes, leaving 1.
        QTest::newRow("course") << "cmdDeleteCno" << "Text11" << "1" << "选择此门课程的信息已全部删除删除成功！"
                                << "select * from VIEW_Scort where cno='1'" << "2" << "1";
    }
    // Box 0 is the question and box 1 the result, so value(1) returns empty instead of failing
    // when the second box is missing.
    void deleteAllOfAStudentOrACourse()
    {
        QFETCH(QString, button);
        QFETCH(QString, field);
        QFETCH(QString, key);
        QFETCH(QString, message);
        QFETCH(QString, finalSql);
        QFETCH(QString, scoresLeft);
        QFETCH(QString, noticesLeft);
        ScriptedMessageBoxes boxes;
        type(qPrintable(field), key);
        boxes.answerNext(vbYes);
        click(qPrintable(button));
        QCOMPARE(boxes.texts().value(1), message);
        QCOMPARE(boxes.count(), 2);
        QCOMPARE(test::scalar("select count(*) from score"), scoresLeft);
        QCOMPARE(test::scalar("select count(*) from reexamination"), noticesLeft);   // its failing grade's notice went
        QVERIFY(form->rsstate);
        QCOMPARE(form->sql, finalSql);
        QCOMPARE(headings(), QStringList({"sno", "cno", "gmark"}));
        QCOMPARE(grid()->rowCount(), 0);
    }

    void deleteAllWithNothingToDeleteSaysNothing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("key");
        QTest::newRow("student without selections") << "cmddeleteALL" << "Text10" << "0401004";
        QTest::newRow("course nobody chose") << "cmdDeleteCno" << "Text11" << "3";
        QTest::newRow("empty student") << "cmddeleteALL" << "Text10" << "";
        QTest::newRow("quoted course") << "cmdDeleteCno" << "Text11" << "'";
    }
    // With nothing matching, the loop deletes nothing and no result message follows the question.
    // The result set stays open, holding the empty list. A single quote fits the course box's
    // length of 1.
    void deleteAllWithNothingToDeleteSaysNothing()
    {
        QFETCH(QString, button);
        QFETCH(QString, field);
        QFETCH(QString, key);
        ScriptedMessageBoxes boxes;
        type(qPrintable(field), key);
        boxes.answerNext(vbYes);
        click(qPrintable(button));
        QCOMPARE(boxes.count(), 1);   // the question only
        QCOMPARE(test::scalar("select count(*) from score"), QString("4"));
        QVERIFY(form->rsstate);   // rs holds the empty list
        QVERIFY(form->rs.isOpen());
    }

    // Every matching row goes, however many: well past what a 16-bit counter holds.
    void bulkDeletionsDeleteEveryRow()
    {
        // Builds 33000 extra students by crossing the digit table with itself five times. Each
        // student key is 9 followed by six digits, from 000000 to 032999. One insert statement
        // gives them all course 3 at grade 70, and one update lowers 9000007 to 40. 33000 is above
        // 32767, the largest signed 16-bit value.
        const int many = 33000;
        QCOMPARE(test::execute({"create table digit (d int)",
                                "insert into digit values (0),(1),(2),(3),(4),(5),(6),(7),(8),(9)",
                                QString("insert into student (sno, sname) select '9' + right('000000' + "
                                        "convert(varchar(6), a.d + 10*b.d + 100*c.d + 1000*e.d + 10000*f.d), 6), 'x' "
                                        "from digit a, digit b, digit c, digit e, digit f "
                                        "where a.d + 10*b.d + 100*c.d + 1000*e.d + 10000*f.d < %1")
                                    .arg(many),
                                "insert into score select sno, '3', 70 from student where sno like '9%'",
                                "update score set gmark = 40 where sno = '9000007'"}),
                 QString());
        QCOMPARE(test::scalar("select count(*) from score where cno='3'"), QString::number(many));
        QCOMPARE(notices("9000007", "3"), QString("0"));   // the insert trigger handles one row per statement
        // The notice is added by hand so that the deletion's effect on notices can be checked.
        test::execute({"insert into reexamination values (null, '9000007', '3', '2007-3-20')"});
        ScriptedMessageBoxes boxes;
        type("Text11", "3");
        boxes.answerNext(vbYes);
        click("cmdDeleteCno");
        QCOMPARE(boxes.texts().value(1), QString("选择此门课程的信息已全部删除删除成功！"));
        QCOMPARE(test::scalar("select count(*) from score where cno='3'"), QString("0"));
        QCOMPARE(test::scalar("select count(*) from score"), QString("4"));
        QCOMPARE(notices("9000007", "3"), QString("0"));   // each row's delete fired the trigger
        QCOMPARE(grid()->rowCount(), 0);
    }

    // --- refused statements ---------------------------------------------------

    // With the views gone every handler shows the server's number and text and
    // the form stays usable; rsstate says whether rs is open.
    void refusedStatements_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("answerFirst");
        QTest::addColumn<bool>("rsOpenAfter");
        QTest::newRow("show all") << "Command1" << 0 << false;
        QTest::newRow("by number") << "Command3" << 0 << false;
        QTest::newRow("add") << "Command2" << 0 << false;
        QTest::newRow("find") << "cmdSelect" << 0 << false;
        // The modify handler uses a record set of its own, so the result set from show all stays
        // open after the refusal.
        QTest::newRow("modify") << "cmdUpdata" << 0 << true;   // on a set of its own: rs stays
        QTest::newRow("delete one") << "cmdDelete" << int(vbYes) << false;
        QTest::newRow("delete student") << "cmddeleteALL" << int(vbYes) << false;
        QTest::newRow("delete course") << "cmdDeleteCno" << int(vbYes) << false;
    }
    void refusedStatements()
    {
        QFETCH(QString, button);
        QFETCH(int, answerFirst);
        QFETCH(bool, rsOpenAfter);
        click("Command1");
        QVERIFY(form->rsstate);
        QCOMPARE(test::execute({"drop view VIEW_Scort", "drop view VIEW_CourseSelectionProgramInformation"}),
                 QString());
        typeCombo("Combo2", "0401004");
        typeCombo("Combo1", "3");
        box("Text7")->setText("0401001");
        box("Text8")->setText("1");
        box("Text9")->setText("70");
        type("Text10", "0401001");
        type("Text11", "1");
        ScriptedMessageBoxes boxes;
        if (answerFirst)
            boxes.answerNext(answerFirst);
        click(qPrintable(button));
        const MessageRecord& error = boxes.last();
        QCOMPARE(error.title, QString("数据库错误"));
        QVERIFY2(error.text.contains("208") && error.text.contains("VIEW_"), qPrintable(error.text));
        QCOMPARE(form->rsstate, rsOpenAfter);
        QCOMPARE(form->rs.isOpen(), rsOpenAfter);
        QCOMPARE(test::scalar("select count(*) from score"), QString("4"));
        // Still usable.
        boxes.clear();
        // A direct runSql on score must still succeed and fill the grid with the 4 rows, showing
        // that the form stays usable.
        QVERIFY(form->runSql("select * from score"));
        QCOMPARE(grid()->rowCount(), 4);
    }

    // The trigger raises an error with severity 16 whenever a deleted row belongs to 0401002.
    // Deleting course 1 must therefore end with the question plus one error box, leave that
    // student's row in place, and keep rsstate matching rs.isOpen().
    void refusedBulkDeleteStopsAtTheRefusal()
    {
        // A trigger that refuses deleting a chosen row stops the loop there.
        QCOMPARE(test::execute({"CREATE TRIGGER refuse_trig ON score FOR DELETE AS\r\n"
                                "if exists (select * from deleted where sno='0401002') RAISERROR('kept', 16, 1)"}),
                 QString());
        ScriptedMessageBoxes boxes;
        type("Text11", "1");
        boxes.answerNext(vbYes);
        click("cmdDeleteCno");
        QCOMPARE(boxes.count(), 2);
        QVERIFY2(boxes.last().text.contains("kept"), qPrintable(boxes.last().text));
        QCOMPARE(boxes.last().title, QString("数据库错误"));
        QCOMPARE(form->rsstate, form->rs.isOpen());
        QVERIFY(test::scalar("select count(*) from score where sno='0401002'") == "1");
    }

    // --- code panel ---------------------------------------------------------------

    void codePanelShowsOneListingAtATime()
    {
        // Each >> button pairs with the listing of the handler it stands beside. Clicking one
        // shows that listing alone while Frame3 stays visible. Command17 hides the shown listing,
        // and clicking it again with nothing shown changes nothing.
        const std::pair<const char*, const char*> buttons[] = {
            {"Command7", "Text12"},  {"Command8", "Text13"},  {"Command9", "Text14"},  {"Command10", "Text15"},
            {"Command11", "Text16"}, {"Command12", "Text17"}, {"Command13", "Text18"}, {"Command14", "Text19"},
            {"Command15", "Text20"}, {"Command16", "Text21"},
        };
        for (auto [button, listing] : buttons) {
            click(button);
            QCOMPARE(visibleListings(), QStringList({listing}));
            QVERIFY(w("Frame3")->isVisible());
        }
        click("Command17");
        QCOMPARE(visibleListings(), QStringList());
        QVERIFY(w("Frame3")->isVisible());
        click("Command17");   // nothing shown: nothing changes
        QVERIFY(w("Frame3")->isVisible());
        // Typed text stays until the form is unloaded.
        click("Command9");
        // Text typed at the end of Text14 survives switching to another listing and back. The
        // panel runs no query, so rsstate stays false.
        auto* t = w<QPlainTextEdit>("Text14");
        t->moveCursor(QTextCursor::End);
        QTest::keyClicks(t, "mine");
        click("Command8");
        click("Command9");
        QVERIFY(t->toPlainText().endsWith("mine"));
        QVERIFY(!form->rsstate);   // the panel touches nothing else
    }

    void listingsAreTheHandlersWithTheViewDefinitions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        // A listing is the handler's source, followed by the source of a helper when one is given,
        // and then a newline.
        auto src = [](const char* h, const char* helper = nullptr) {
            QStringList keys{QString("FSelectInfoView::") + h};
            if (helper)
                keys << QString("FSelectInfoView::") + helper;
            return sourceListing(keys) + "\n";
        };
        // Some listings add a hyphen row, this heading, a second hyphen row and a view definition.
        // The hyphen counts differ from listing to listing and must match exactly. Text18 has no
        // heading, and Text19 ends with hyphens only.
        const QString heading = "以下为视图的定义\n";
        QTest::newRow("Text12") << "Text12"
                                << src("Command2_Click") + dashes(19) + "\n" + heading + dashes(26) + "\n" + kJoinView;
        QTest::newRow("Text13") << "Text13"
                                << src("Command1_Click") + dashes(19) + "\n" + heading + dashes(12) + "\n" + kJoinView;
        QTest::newRow("Text14") << "Text14" << src("Command3_Click", "copyFirstRow");
        QTest::newRow("Text15") << "Text15" << src("Command5_Click", "copyFirstRow");
        QTest::newRow("Text16") << "Text16" << src("Command4_Click", "copyFirstRow");
        QTest::newRow("Text17") << "Text17"
                                << src("cmdUpdata_Click") + dashes(18) + "\n" + heading + dashes(18) + "\n" + kScort;
        QTest::newRow("Text18") << "Text18" << src("cmdSelect_Click") + dashes(22) + "\n" + kScort;
        QTest::newRow("Text19") << "Text19" << src("cmdDelete_Click", "confirmDelete") + dashes(20) + "\n";
        QTest::newRow("Text20") << "Text20" << src("cmddeleteALL_Click", "deleteEach");
        QTest::newRow("Text21") << "Text21" << src("cmdDeleteCno_Click", "deleteEach");
    }
    void listingsAreTheHandlersWithTheViewDefinitions()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        // The expected text must itself start with handler code, so an empty source lookup can't
        // make the comparison pass trivially.
        QVERIFY(text.startsWith("void FSelectInfoView::"));
        QCOMPARE(w<QPlainTextEdit>(qPrintable(name))->toPlainText(), text);
    }

    // The definitions shown are the shipped ones (the join view's name broken
    // for display only).
    void definitionsAreTheShippedOnes()
    {
        // The schema stores the definitions with carriage-return plus line-feed line ends, so the
        // newlines are converted before comparing. The join view's name, split across two lines in
        // the listing, is rejoined first.
        QCOMPARE(QString(kScort).replace("\n", "\r\n"), test::schemaDefinition("VIEW_Scort"));
        QCOMPARE(QString(kJoinView).replace("Informa\ntion", "Information").replace("\n", "\r\n"),
                 test::schemaDefinition("VIEW_CourseSelectionProgramInformation"));
    }

    // Without the views on the server the form still opens: the refusal is
    // told once and the listings keep their handlers.
    void viewsMissingAtLoad()
    {
        // Unloads the form opened by init, drops both views, then opens the form directly. Loading
        // must raise exactly one error box and leave no result set. The listings are still built
        // from handler source, with Text18 ending in its hyphen row instead of a definition. The
        // test's cleanup unloads this second form.
        cleanup();
        QCOMPARE(test::execute({"drop view VIEW_Scort", "drop view VIEW_CourseSelectionProgramInformation"}),
                 QString());
        ScriptedMessageBoxes boxes;
        form = static_cast<TaskForm*>(mdi::open("FSelectInfoView"));
        QVERIFY(form);
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().title, QString("数据库错误"));
        QVERIFY(w<QPlainTextEdit>("Text18")->toPlainText().startsWith("void FSelectInfoView::cmdSelect_Click()"));
        QVERIFY(w<QPlainTextEdit>("Text18")->toPlainText().endsWith(dashes(22) + "\n"));
        QVERIFY(!form->rsstate);
    }

    // The statement prefixes, spacing included, match what the handlers send, so a change in a
    // handler's statement must show in its listing.
    void listingsFollowTheCode()
    {
        // Each listing holds the statement its handler sends.
        QVERIFY(w<QPlainTextEdit>("Text12")->toPlainText().contains(
            "Insert Into VIEW_CourseSelectionProgramInformation(sno,cno,gmark) values('"));
        QVERIFY(w<QPlainTextEdit>("Text17")->toPlainText().contains(" update  VIEW_Scort set sno = '"));
        QVERIFY(w<QPlainTextEdit>("Text20")->toPlainText().contains("select cno  from VIEW_Scort where sno='"));
        QVERIFY(w<QPlainTextEdit>("Text21")->toPlainText().contains("select sno from VIEW_Scort where cno='"));
    }

    // --- return -------------------------------------------------------------------

    void returnUnloads()
    {
        // Runs once without and once with a result shown. The return button must unload the form
        // and leave the main window visible. Queued events are processed before reopening, and the
        // new instance must start with no result set and an empty grid either way.
        for (bool withResult : {false, true}) {
            if (withResult)
                click("Command1");
            click("Command6");
            QVERIFY(!mdi::find("FSelectInfoView"));
            QVERIFY(main->isVisible());
            QApplication::processEvents();
            form = static_cast<TaskForm*>(mdi::open("FSelectInfoView"));
            QVERIFY(!form->rsstate);
            QCOMPARE(grid()->columnCount(), 0);
        }
    }
};

// Entry point that runs this test object. The moc include below supplies the Q_OBJECT code for a
// class defined inside a source file.
QM_FORMS_TEST_MAIN(FSelectInfoViewTest)
#include "test_fselectinfoview.moc"
