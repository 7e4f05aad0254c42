// Student search and modification: the three searches and what they copy into
// the modify area, the key-change box, "修改" with its checks, key changes and
// a modify that finds no row, "删除", the batch frame over the grid, refused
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
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace quillmere;
using namespace quillmere::forms;
using quillmere::test::clickButton;
using quillmere::test::gridColumn;

namespace {

// The modify area in column order: number, name, sex, birthday, speciality, year.
const char* const kArea[] = {"Text5", "Text6", "Text7", "Text8", "Combo1", "Text10"};
// The seven code listings, in the same order as the rows of codePanel_data. They are stacked in
// Frame6, and the code-panel slots check that at most one is visible.
const char* const kListings[] = {"Text11", "Text12", "Text13", "Text14", "Text15", "Text16", "Text17"};

}  // namespace

// Each slot runs against an fStudentlaws form opened by init on a fresh fixture database. Most
// slots start with findNumber, which loads one student into the modify area and the grid. The
// modify area, the old-number label LBOld and the key-change box Check1 carry state from one
// button to the next, and the slots follow them through searches, modifies and deletes.
class fStudentlawsTest : public QObject {
    Q_OBJECT

    MDIFormSMSystem* main = nullptr;
    // Set by init before every slot; all helpers dereference it.
    TaskForm* form = nullptr;

    // Finds a child control by its UTF-8 object name, defaulting to QLineEdit. Give the type for
    // other controls.
    template <class T = QLineEdit>
    T* field(const char* name) { return test::control<T>(form, QString::fromUtf8(name)); }
    DataGrid* grid() { return form->DataGrid1; }
    // The grid's model, through which the slots read rows and make indexes for edits.
    QAbstractItemModel* model() { return form->DataGrid1->model(); }
    // The key-change box. Ticking it enables the number box Text5; unticking disables the box
    // again and restores the old number (see keyChangeBoxTogglesTheNumber).
    QCheckBox* check() { return field<QCheckBox>("Check1"); }
    // The text of the hidden LBOld label. Searches set it to the area's number, a stored key
    // change replaces it, and a delete clears it.
    QString oldKey() { return field<QLabel>("LBOld")->text(); }
    // Reads the current text of Combo1 or of a line edit, the two control types in the modify
    // area.
    QString text(const char* name)
    {
        QWidget* w = field<QWidget>(name);
        if (auto* c = qobject_cast<QComboBox*>(w))
            return c->currentText();
        return qobject_cast<QLineEdit*>(w)->text();
    }
    // The six values in kArea order, which matches the student table's column order. The slots can
    // therefore compare it directly with a row's values.
    QStringList area()
    {
        QStringList values;
        for (const char* name : kArea)
            values << text(name);
        return values;
    }
    void type(const char* name, const QString& value) { test::typeInto(form, name, value); }
    // Finds a student by number: the first row lands in the modify area.
    void findNumber(const QString& sno)
    {
        // This recorder is scoped to the helper and takes the search's own message. Recorders that
        // callers create afterwards therefore see only later boxes.
        ScriptedMessageBoxes boxes;
        type("Text1", sno);
        clickButton(form, "Command1");
    }
    QString row(const QString& sno)
    {
        // Joins one student's stored columns with slashes. Sno is trimmed and the birthday is cut
        // to yyyy-mm-dd by convert style 120, so results compare with texts such as
        // "0401002/李四/女/1986-10-01/01002/2005".
        return test::scalar("select rtrim(sno) + '/' + sname + '/' + rtrim(ssex) + '/' + convert(char(10), sbirthday, 120)"
                            " + '/' + spno + '/' + inyear from student where sno = '" + sno + "'");
    }
    // Sets a cell of the grid as the user's edit does.
    void edit(int r, int c, const QString& value)
    {
        // The cell is made current before editCell changes it, as a user's click would.
        grid()->setCurrentIndex(model()->index(r, c));
        QVERIFY(test::editCell(grid(), r, c, value));
    }

private slots:
    void initTestCase() { test::showActiveMainWindow(main); }

    // Runs before each slot and data row, so each starts from the three fixture students, one of
    // whom (0401001) has a grade.
    void init() { test::openOnFreshDatabase(form, "fStudentlaws", test::studentFixture()); }
    void cleanup() { test::unloadForm("fStudentlaws"); }

    void loadsWithAnEmptyAreaAndTheSpecialityList()
    {
        QCOMPARE(form->windowTitle(), QString("修改学生信息"));
        QVERIFY(!form->rsstate);
        QVERIFY(!form->rs.isOpen());
        // The result is opened for batch updates. Grid edits stay pending until 批修改 sends them or
        // 全部取消 drops them.
        QCOMPARE(form->rs.lockType(), db::LockType::BatchOptimistic);
        auto* combo = field<QComboBox>("Combo1");
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->itemText(0), QString("01001"));
        QCOMPARE(combo->itemText(1), QString("01002"));
        // The area starts empty, and the year range starts at 2000 to 2010.
        QCOMPARE(area(), QStringList(6, QString()));
        QCOMPARE(text("Text3"), QString("2000"));
        QCOMPARE(text("Text4"), QString("2010"));
        QVERIFY(!check()->isChecked());
        // The number box is disabled until the key-change box is ticked, and the old-number label
        // is hidden.
        QVERIFY(!field("Text5")->isEnabled());
        QVERIFY(field<QLabel>("LBOld")->isHidden());
        // The code frame is shown from the start, but none of its seven listings is.
        QVERIFY(field<QGroupBox>("Frame6")->isVisible());
        for (const char* listing : kListings)
            QVERIFY(!field<QPlainTextEdit>(listing)->isVisible());
        // Three buttons carry pictures; the name search's 查询 does not.
        for (const char* pictured : {"Command1", "Command3", "cmdDelete"})
            QVERIFY2(!field<QPushButton>(pictured)->icon().isNull(), pictured);
        QVERIFY(field<QPushButton>("Command2")->icon().isNull());
    }

    void layoutAsDesigned()
    {
        // The caption, size, flag and placement are passed as they stand.
        test::checkTitle(form, "修改学生信息", 24, true, {1920, 120, 7455, 735});
        const unsigned green = 0xC0FFC0;
        // Each entry gives a control name, its frame ("" for the form), its caption, four
        // placement numbers and an optional colour. LBOld sits on the form over Frame4, and the
        // seven listings share one placement. The return button cmdDelete1 has a colour of its
        // own, and Command8's caption starts with a space.
        const QList<test::Placed> layout = {
            {"Frame1", "", "按学号查询", {480, 1080, 9255, 975}, green},
            {"Label2", "Frame1", "请输入你所要修改学生的学号", {600, 480, 2655, 255}},
            {"Text1", "Frame1", "", {3360, 360, 2775, 375}},
            {"Command1", "Frame1", "查询", {6720, 360, 1695, 375}, green},
            {"Command5", "Frame1", "code", {8640, 360, 495, 375}, green},
            {"Frame2", "", "按姓名查询后修改", {480, 2160, 9255, 975}, green},
            {"Label3", "Frame2", "请输入你所要修改学生的姓名", {600, 480, 2415, 255}},
            {"Text2", "Frame2", "", {3360, 360, 2895, 375}},
            {"Command2", "Frame2", "查询", {6720, 360, 1695, 375}, green},
            {"Command10", "Frame2", "code", {8640, 360, 495, 375}, green},
            {"Frame3", "", "按入学时间段查询", {480, 3240, 9255, 975}, green},
            {"Label4", "Frame3", "入学年份从", {240, 480, 1095, 255}},
            {"Text3", "Frame3", "2000", {1440, 360, 1935, 390}},
            {"Label5", "Frame3", "至", {3720, 480, 615, 255}},
            {"Text4", "Frame3", "2010", {4200, 360, 1935, 390}},
            {"Command3", "Frame3", "查询", {6720, 360, 1695, 375}, green},
            {"Command11", "Frame3", "code", {8640, 360, 495, 375}, green},
            {"Frame4", "", "修改区域", {480, 4200, 9255, 3135}, green},
            {"Label6", "Frame4", "学号", {480, 480, 495, 375}},
            {"Text5", "Frame4", "", {1200, 360, 2175, 375}},
            {"Check1", "Frame4", "", {3480, 480, 1215, 255}, green},
            {"Label7", "Frame4", "姓名", {4800, 480, 855, 375}},
            {"Text6", "Frame4", "", {5880, 360, 2175, 375}},
            {"Label8", "Frame4", "性别", {360, 1200, 615, 255}},
            {"Text7", "Frame4", "", {1200, 1080, 2175, 375}},
            {"Label9", "Frame4", "出生年月", {4920, 1200, 855, 375}},
            {"Text8", "Frame4", "", {5880, 1080, 2175, 375}},
            {"Label10", "Frame4", "专业号", {360, 1920, 615, 375}},
            {"Combo1", "Frame4", "", {1200, 1920, 2175, 300}},
            {"Label11", "Frame4", "入学年份", {4920, 1920, 855, 375}},
            {"Text10", "Frame4", "", {5880, 1800, 2175, 375}},
            {"Command4", "Frame4", "修改", {480, 2400, 2055, 375}, green},
            {"Command12", "Frame4", "code", {2640, 2400, 615, 375}, green},
            {"cmdDelete", "Frame4", "删除", {3600, 2400, 2175, 375}, green},
            {"Command13", "Frame4", "code", {6120, 2400, 615, 375}, green},
            {"cmdDelete1", "Frame4", "返回", {6960, 2400, 2055, 375}, 0x80FF80},
            {"LBOld", "", "", {4200, 4800, 855, 375}},
            {"DataGrid1", "", "", {480, 7320, 9255, 2775}, green},
            {"Frame5", "", "批量修改", {9720, 7320, 5415, 2775}, green},
            {"Command6", "Frame5", "批修改", {360, 360, 1695, 495}, green},
            {"Command14", "Frame5", "code", {2160, 360, 615, 495}, green},
            {"Command7", "Frame5", "全部取消", {2880, 360, 1695, 495}, green},
            {"Command9", "Frame5", "删除", {360, 1320, 1695, 495}, green},
            {"Command8", "Frame5", " 全部显示", {2880, 1320, 1695, 495}, green},
            {"Command15", "Frame5", "code", {4800, 1320, 495, 375}, green},
            {"Command16", "", "隐藏代码", {9720, 720, 1095, 375}, green},
            {"Frame6", "", "", {9720, 1080, 5415, 6135}, green},
            {"Text11", "Frame6", "", {0, 120, 5415, 6015}},
            {"Text12", "Frame6", "", {0, 120, 5415, 6015}},
            {"Text13", "Frame6", "", {0, 120, 5415, 6015}},
            {"Text14", "Frame6", "", {0, 120, 5415, 6015}},
            {"Text15", "Frame6", "", {0, 120, 5415, 6015}},
            {"Text16", "Frame6", "", {0, 120, 5415, 6015}},
            {"Text17", "Frame6", "", {0, 120, 5415, 6015}},
        };
        QString why;
        QVERIFY2(test::layoutMatches(form, layout, why), qPrintable(why));
        // The area's labels are right-aligned; the search prompts are left-aligned.
        QCOMPARE(field<QLabel>("Label6")->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        QCOMPARE(field<QLabel>("Label2")->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
        QCOMPARE(check()->text(), QString("修改学号"));
    }

    void fieldsAreNamedByTheirLabels()
    {
        // Pairs of control name and label text. The year range's second box is named by the single
        // character between the two year boxes.
        const QList<QPair<const char*, const char*>> fields = {
            {"Text1", "请输入你所要修改学生的学号"}, {"Text2", "请输入你所要修改学生的姓名"}, {"Text3", "入学年份从"},
            {"Text4", "至"}, {"Text5", "学号"}, {"Text6", "姓名"}, {"Text7", "性别"}, {"Text8", "出生年月"},
            {"Combo1", "专业号"}, {"Text10", "入学年份"},
        };
        QString why;
        QVERIFY2(test::fieldsNamedByLabels(form, fields, why), qPrintable(why));
        // The key-change box's accessible description is its own object name.
        QCOMPARE(field<QCheckBox>("Check1")->accessibleDescription(), QString("Check1"));
    }

    void searchNeedsItsInput_data()
    {
        // Each search with the one box it needs emptied and the message it then shows. The year
        // search refuses if either end is empty.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("emptied");
        QTest::addColumn<QString>("message");
        QTest::newRow("by number") << "Command1" << "Text1" << "请输入学生的学号";
        QTest::newRow("by name") << "Command2" << "Text2" << "请输入学生的姓名";
        QTest::newRow("years, from empty") << "Command3" << "Text3" << "请输入学生入学的年份";
        QTest::newRow("years, to empty") << "Command3" << "Text4" << "请输入学生入学的年份";
    }
    void searchNeedsItsInput()
    {
        QFETCH(QString, button);
        QFETCH(QString, emptied);
        QFETCH(QString, message);
        // A search first fills the area and the grid. The refused search must then leave both
        // exactly as they were.
        findNumber("0401002");
        const QStringList before = area();
        // Typing an empty text clears the box.
        type(qPrintable(emptied), "");
        ScriptedMessageBoxes boxes;
        clickButton(form, qPrintable(button));
        QCOMPARE(boxes.texts(), QStringList({message}));
        QCOMPARE(boxes.last().title, QString("Quillmere"));
        QCOMPARE(boxes.last().icon, MsgIcon::None);
        QCOMPARE(area(), before);
        // The refused search does not touch rs, so the grid still shows 0401002.
        QCOMPARE(gridColumn(grid(), 0), QStringList({"0401002"}));   // the last result stays
    }

    void searches_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("inputs");   // Text1, or Text2, or Text3 and Text4
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<QStringList>("area");     // empty: the area keeps what it held
        // The fixture's first student as the area shows it, with the birthday padded to
        // yyyy-mm-dd.
        const QStringList first = {"0401001", "张三", "男", "1987-01-02", "01001", "2004"};
        QTest::newRow("number") << "Command1" << QStringList({"0401001"})
                                << "select * from student where sno ='0401001'" << QStringList({"0401001"}) << first;
        QTest::newRow("unknown number") << "Command1" << QStringList({"0409999"})
                                        << "select * from student where sno ='0409999'" << QStringList() << QStringList();
        // The search doubles each quote in its SQL, so the whole input is compared as one number
        // and finds no student.
        QTest::newRow("quote in number") << "Command1" << QStringList({"0' or '1'='1"})
                                         << "select * from student where sno ='0'' or ''1''=''1'" << QStringList()
                                         << QStringList();
        // Both 张三 rows are found, but only the first, 0401001, is copied into the area.
        QTest::newRow("shared name") << "Command2" << QStringList({"张三"})
                                     << "select * from student where sname ='张三'"
                                     << QStringList({"0401001", "0401003"}) << first;
        // between includes both ends: 2005 and 2006 match 0401002 and 0401003, and the 2004
        // student is left out.
        QTest::newRow("years, both ends included")
            << "Command3" << QStringList({"2005", "2006"}) << "select * from student where inyear between '2005' and '2006'"
            << QStringList({"0401002", "0401003"})
            << QStringList({"0401002", "李四", "女", "1986-10-01", "01002", "2005"});
        // With the bounds reversed, between matches nothing; the search does not swap them.
        QTest::newRow("years reversed") << "Command3" << QStringList({"2006", "2004"})
                                        << "select * from student where inyear between '2006' and '2004'" << QStringList()
                                        << QStringList();
    }
    void searches()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, inputs);
        QFETCH(QString, sql);
        QFETCH(QStringList, found);
        QFETCH(QStringList, area);
        findNumber("0401003");   // something in the area and the grid beforehand
        const QStringList before = this->area();
        const char* boxes3[] = {"Text3", "Text4"};
        for (int i = 0; i < inputs.size(); ++i)
            type(button == "Command3" ? boxes3[i] : button == "Command1" ? "Text1" : "Text2", inputs[i]);
        check()->click();   // a search leaves the box and the number's state alone
        ScriptedMessageBoxes boxes;
        clickButton(form, qPrintable(button));
        QCOMPARE(form->sql, sql);
        // One message, depending only on whether any row was found.
        QCOMPARE(boxes.texts(), QStringList({found.isEmpty() ? "你所查询的学生不存在！！" : "查询结果已显示在修改区域！！"}));
        QCOMPARE(boxes.last().title, QString("Quillmere"));
        // rs is open even when the search found nothing, and the grid still shows all six
        // headings.
        QVERIFY(form->rsstate);
        QCOMPARE(test::gridHeadings(grid()), QStringList({"sno", "sname", "ssex", "sbirthday", "spno", "inyear"}));
        QCOMPARE(gridColumn(grid(), 0), found);
        // When nothing is found, the area and the old number keep the earlier student. Otherwise
        // both take the first row found.
        QCOMPARE(this->area(), area.isEmpty() ? before : area);
        QCOMPARE(oldKey(), area.isEmpty() ? before[0] : area[0]);
        // The box ticked before the search stays ticked, and the number box stays enabled.
        QVERIFY(check()->isChecked());
        QVERIFY(field("Text5")->isEnabled());
    }

    // What a search copies into the area goes back unchanged: a date as the
    // date check reads it, no padding of fixed-width columns, nothing altered.
    void modifyRightAfterASearchGoesThrough()
    {
        // A five-character number, shorter than the fixture's seven. It shows whether the area and
        // the update carry padding from a fixed-width column.
        test::execute({"insert into student values ('04011', '钱七', '男', '1990-12-31', '01002', '2008')"});
        for (const char* sno : {"0401001", "04011"}) {
            findNumber(sno);
            // Stored before the modify, so any change the unedited area would make shows up in the
            // comparison.
            const QString stored = row(sno);
            ScriptedMessageBoxes boxes;
            clickButton(form, "Command4");
            QCOMPARE(boxes.texts(), QStringList({"修改成功！"}));
            QCOMPARE(row(sno), stored);
            // The number box shows the number without trailing spaces.
            QCOMPARE(text("Text5"), QString(sno));
        }
        // The last student's birthday comes back in the area in the form the date check accepts.
        QCOMPARE(text("Text8"), QString("1990-12-31"));
    }

    // Empty columns show as empty boxes.
    void areaShowsNullsEmpty()
    {
        // Only number and name are given, so the other four columns are NULL.
        test::execute({"insert into student (sno, sname) values ('0409001', '孙八')"});
        findNumber("0409001");
        QCOMPARE(area(), QStringList({"0409001", "孙八", "", "", "", ""}));
    }

    void modifyChangesEveryColumn()
    {
        findNumber("0401002");
        // The trailing quote must be stored as typed. The birthday 1985-2-28 is read back as
        // 1985-02-28.
        type("Text6", "李四'");
        type("Text7", "男");
        type("Text8", "1985-2-28");
        type("Combo1", "01001");
        type("Text10", "2003");
        ScriptedMessageBoxes boxes;
        clickButton(form, "Command4");
        QCOMPARE(boxes.texts(), QStringList({"修改成功！"}));
        QCOMPARE(boxes.last().title, QString("Quillmere"));
        QCOMPARE(row("0401002"), QString("0401002/李四'/男/1985-02-28/01001/2003"));
        // After a modify the form reopens rs on the modified row alone.
        QCOMPARE(form->sql, QString("select * from student where sno='0401002'"));
        QVERIFY(form->rsstate);
        QCOMPARE(gridColumn(grid(), 1), QStringList({"李四'"}));
        // The count is unchanged: the modify updated the row and did not add one.
        QCOMPARE(test::scalar("select count(*) from student"), QString("3"));
    }

    void modifyRefuses_data()
    {
        // Each row gives the box to change, its new value, the one expected message and whether it
        // is a warning.
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("warning");
        const QString date = "出生时间应输入日期格式（yyyy-mm-dd）！";
        const QString noSpeciality = "没有此专业，请查正后再输入！！！！";
        // The number box can only be emptied with the key-change box ticked, which the slot does
        // before typing.
        QTest::newRow("number emptied") << "Text5" << "" << "必须填写完学生的学号！" << false;
        QTest::newRow("thirteenth month") << "Text8" << "1987-13-02" << date << true;
        QTest::newRow("date and time") << "Text8" << "1987-01-02 00:00:00.000" << date << true;
        QTest::newRow("letters") << "Text8" << "1987年1月2日" << date << true;
        QTest::newRow("unknown speciality") << "Combo1" << "09999" << noSpeciality << false;
        QTest::newRow("empty speciality") << "Combo1" << "" << noSpeciality << false;
    }
    void modifyRefuses()
    {
        QFETCH(QString, box);
        QFETCH(QString, value);
        QFETCH(QString, message);
        QFETCH(bool, warning);
        findNumber("0401001");
        // Stored first, so any write, such as the renamed student below, would show in the
        // comparison.
        const QString stored = row("0401001");
        check()->click();
        type(qPrintable(box), value);
        type("Text6", "改名");
        // Focus starts on the button, so the date rows show the form moving it to the birthday
        // box.
        field<QPushButton>("Command4")->setFocus();
        ScriptedMessageBoxes boxes;
        clickButton(form, "Command4");
        QCOMPARE(boxes.texts(), QStringList({message}));
        QCOMPARE(boxes.last().title, warning ? QString("警告") : QString("Quillmere"));
        QCOMPARE(boxes.last().icon, warning ? MsgIcon::Warning : MsgIcon::None);
        if (warning)
            QVERIFY(field("Text8")->hasFocus());
        // After a refused check nothing is written. The old number, the ticked box and the open
        // result stay as they were.
        QCOMPARE(row("0401001"), stored);
        QCOMPARE(oldKey(), QString("0401001"));
        QVERIFY(check()->isChecked());
        QVERIFY(form->rsstate);
        QCOMPARE(gridColumn(grid(), 0), QStringList({"0401001"}));
    }

    void modifyBeforeAnySearchNeedsANumber()
    {
        ScriptedMessageBoxes boxes;
        clickButton(form, "Command4");
        // With no search done, Text5 is empty, so the number check refuses and rs is never opened.
        QCOMPARE(boxes.texts(), QStringList({"必须填写完学生的学号！"}));
        QVERIFY(!form->rsstate);
    }

    void keyChangeBoxTogglesTheNumber()
    {
        findNumber("0401001");
        check()->click();
        QVERIFY(field("Text5")->isEnabled());
        // A new number is typed, but only clicks follow, so nothing is sent.
        type("Text5", "0409999");
        // Unticking disables the box again and puts back the number the area was loaded with.
        check()->click();
        QVERIFY(!field("Text5")->isEnabled());
        QCOMPARE(text("Text5"), QString("0401001"));
        QCOMPARE(test::scalar("select count(*) from student where sno = '0409999'"), QString("0"));
    }

    // A new number is stored, carried over to the student's grades, and the
    // form goes on from it.
    void keyChangeCarriesOverToGrades()
    {
        findNumber("0401001");
        check()->click();
        type("Text5", "0409001");
        ScriptedMessageBoxes boxes;
        clickButton(form, "Command4");
        QCOMPARE(boxes.texts(), QStringList({"修改成功！"}));
        QCOMPARE(row("0409001"), QString("0409001/张三/男/1987-01-02/01001/2004"));
        QCOMPARE(test::scalar("select count(*) from student where sno = '0401001'"), QString("0"));
        // The fixture's only grade, for course 1, now carries the new number.
        QCOMPARE(test::scalar("select rtrim(sno) from score where cno = '1'"), QString("0409001"));
        // After a stored key change, the old-number label takes the new number and the box is
        // unticked and disabled.
        QCOMPARE(oldKey(), QString("0409001"));
        QVERIFY(!check()->isChecked());
        QVERIFY(!field("Text5")->isEnabled());
        QCOMPARE(text("Text5"), QString("0409001"));
        QCOMPARE(gridColumn(grid(), 0), QStringList({"0409001"}));
        // The next modify changes the row under its new number.
        type("Text6", "张三丰");
        clickButton(form, "Command4");
        QCOMPARE(test::scalar("select sname from student where sno = '0409001'"), QString("张三丰"));
    }

    // Refused by the server (a number already taken): the message with its
    // number; area, old number and box as they were; rsstate says rs is closed.
    void refusedModifyLeavesTheAreaAsItWas()
    {
        findNumber("0401001");
        check()->click();
        // 0401002 already exists, so the server refuses the update.
        type("Text5", "0401002");
        ScriptedMessageBoxes boxes;
        clickButton(form, "Command4");
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().title, QString("数据库错误"));
        // The server's error number must appear in the message text.
        QVERIFY2(boxes.last().text.contains("2627"), qPrintable(boxes.last().text));
        // The typed number, the old number and the ticked box are left as they were, and rs is
        // closed.
        QCOMPARE(text("Text5"), QString("0401002"));
        QCOMPARE(oldKey(), QString("0401001"));
        QVERIFY(check()->isChecked());
        QVERIFY(!form->rsstate);
        QVERIFY(!form->rs.isOpen());
        // The row already holding 0401002 is untouched.
        QCOMPARE(row("0401002"), QString("0401002/李四/女/1986-10-01/01002/2005"));
        // Still usable.
        check()->click();
        clickButton(form, "Command4");
        QCOMPARE(boxes.texts().last(), QString("修改成功！"));
        QVERIFY(form->rsstate);
    }

    // The student was removed meanwhile: no success, the warning instead, and
    // area, old number and box stay for the user to decide.
    void modifyThatFindsNoRowWarns()
    {
        findNumber("0401002");
        check()->click();
        // The new number is typed while the old row is removed behind the form, so the update
        // matches no row.
        type("Text5", "0409002");
        test::execute({"delete from student where sno = '0401002'"});
        ScriptedMessageBoxes boxes;
        clickButton(form, "Command4");
        QCOMPARE(boxes.texts(), QStringList({"没有找到要修改的记录！"}));
        QCOMPARE(boxes.last().title, QString("警告"));
        QCOMPARE(boxes.last().icon, MsgIcon::Warning);
        QCOMPARE(boxes.last().buttons, int(vbOKOnly));
        QCOMPARE(text("Text5"), QString("0409002"));
        QCOMPARE(oldKey(), QString("0401002"));
        QVERIFY(check()->isChecked());
        QVERIFY(field("Text5")->isEnabled());
        // Neither number exists afterwards, so the modify did not insert a row for the new one.
        QCOMPARE(test::scalar("select count(*) from student where sno in ('0401002', '0409002')"), QString("0"));
        QVERIFY(!form->rsstate);
    }

    void deleteAsksFirst()
    {
        findNumber("0401002");
        ScriptedMessageBoxes boxes;
        // Queues the answer to the next box; No cancels the delete.
        boxes.answerNext(vbNo);
        clickButton(form, "cmdDelete");
        QCOMPARE(boxes.texts(), QStringList({"要删除吗？"}));
        QCOMPARE(boxes.last().buttons, int(vbYesNo));
        QCOMPARE(boxes.last().title, QString("删除记录"));
        QCOMPARE(boxes.last().icon, MsgIcon::None);
        // After No, the table, the area and the grid are all unchanged.
        QCOMPARE(test::scalar("select count(*) from student"), QString("3"));
        QCOMPARE(text("Text5"), QString("0401002"));
        QCOMPARE(gridColumn(grid(), 0), QStringList({"0401002"}));

        // The recorder keeps its earlier texts. After Yes the list holds both questions, followed
        // by the success message.
        boxes.answerNext(vbYes);
        clickButton(form, "cmdDelete");
        QCOMPARE(boxes.texts(), QStringList({"要删除吗？", "要删除吗？", "删除成功！"}));
        QCOMPARE(test::scalar("select count(*) from student where sno = '0401002'"), QString("0"));
        // After the delete, the area and the old number are cleared, and the box is unticked and
        // disabled.
        QCOMPARE(area(), QStringList(6, QString()));
        QCOMPARE(oldKey(), QString());
        QVERIFY(!check()->isChecked());
        QVERIFY(!field("Text5")->isEnabled());
        // rs is reopened with an empty number. It has no rows but keeps the six headings.
        QCOMPARE(form->sql, QString("select * from student where sno=''"));
        QVERIFY(form->rsstate);
        QCOMPARE(model()->rowCount(), 0);
        QCOMPARE(test::gridHeadings(grid()).size(), 6);
    }

    // The number in the box is the one deleted, edited or not.
    void deleteTakesTheNumberInTheBox()
    {
        findNumber("0401002");
        check()->click();
        // The box is ticked and another student's number typed. That student, who has no grades,
        // is the one deleted; the loaded student stays.
        type("Text5", "0401003");
        ScriptedMessageBoxes boxes;
        boxes.answerNext(vbYes);
        clickButton(form, "cmdDelete");
        QCOMPARE(test::scalar("select count(*) from student where sno = '0401003'"), QString("0"));
        QCOMPARE(test::scalar("select count(*) from student where sno = '0401002'"), QString("1"));
    }

    // A student with grades: the server refuses, the area and the student stay.
    void deleteThatOtherRowsForbidShowsTheRefusal()
    {
        // This student has the fixture's grade, so the delete is refused by the server.
        findNumber("0401001");
        ScriptedMessageBoxes boxes;
        boxes.answerNext(vbYes);
        clickButton(form, "cmdDelete");
        // Two boxes: the question, then the server's refusal, whose text must contain its error
        // number.
        QCOMPARE(boxes.count(), 2);
        QCOMPARE(boxes.last().title, QString("数据库错误"));
        QVERIFY2(boxes.last().text.contains("547"), qPrintable(boxes.last().text));
        QCOMPARE(test::scalar("select count(*) from student where sno = '0401001'"), QString("1"));
        QCOMPARE(text("Text5"), QString("0401001"));
        QCOMPARE(oldKey(), QString("0401001"));
        // The student and the area stay, and rs is left closed.
        QVERIFY(!form->rsstate);
        clickButton(form, "Command8");   // the form goes on
        // 全部显示 works after the refusal and lists all three students.
        QCOMPARE(model()->rowCount(), 3);
    }

    void yearBoxTakesDigitsOnly()
    {
        ScriptedMessageBoxes boxes;
        // The non-digits 'a' and 'x' are each dropped with a message, leaving 2006.
        QTest::keyClicks(field("Text10"), "20a0x6");
        QCOMPARE(text("Text10"), QString("2006"));
        QCOMPARE(boxes.texts(), QStringList(2, "请输入阿拉伯数字"));
        QCOMPARE(boxes.last().title, QString("提示"));
        // Backspace is not filtered and raises no message.
        QTest::keyClick(field("Text10"), Qt::Key_Backspace);
        QCOMPARE(text("Text10"), QString("200"));
        QTest::keyClicks(field("Text3"), "x");   // the search's years are not filtered
        QCOMPARE(text("Text3"), QString("2000x"));
        QCOMPARE(boxes.count(), 2);
    }

    void showAllLeavesTheAreaAlone()
    {
        findNumber("0401002");
        ScriptedMessageBoxes boxes;
        // Clicked twice, so the second click reopens the list while a result is already open.
        for (int i = 0; i < 2; ++i) {
            clickButton(form, "Command8");
            QCOMPARE(form->sql, QString("select * from student "));
            QCOMPARE(gridColumn(grid(), 0), QStringList({"0401001", "0401002", "0401003"}));
        }
        // The modify area keeps the searched student, and no message appears.
        QCOMPARE(text("Text5"), QString("0401002"));
        QCOMPARE(boxes.count(), 0);
    }

    void batchSaveAndCancel()
    {
        ScriptedMessageBoxes boxes;
        clickButton(form, "Command8");
        // These two edits, the name of 0401002 and the year of 0401003, stay pending in rs until
        // they are sent.
        edit(1, 1, "李四四");
        edit(2, 5, "2009");
        // Before 批修改, the table still holds the old name.
        QCOMPARE(test::scalar("select sname from student where sno = '0401002'"), QString("李四"));
        clickButton(form, "Command7");   // 全部取消
        // After 全部取消, the grid shows the stored name again.
        QCOMPARE(gridColumn(grid(), 1), QStringList({"张三", "李四", "张三"}));
        clickButton(form, "Command6");   // nothing left to send
        QCOMPARE(test::scalar("select sname from student where sno = '0401002'"), QString("李四"));
        edit(1, 1, "李四四");
        edit(2, 5, "2009");
        clickButton(form, "Command6");   // 批修改
        // 批修改 sends both pending edits and shows no message.
        QCOMPARE(test::scalar("select sname from student where sno = '0401002'"), QString("李四四"));
        QCOMPARE(test::scalar("select inyear from student where sno = '0401003'"), QString("2009"));
        QCOMPARE(boxes.count(), 0);
        QVERIFY(form->rsstate);
        QCOMPARE(gridColumn(grid(), 1), QStringList({"张三", "李四四", "张三"}));
    }

    void aSearchDropsPendingEdits()
    {
        clickButton(form, "Command8");
        // This edit is pending when the search replaces the result.
        edit(1, 1, "丢失");
        findNumber("0401002");
        ScriptedMessageBoxes boxes;
        // The new result has no pending edits, so saving sends nothing, and the table keeps 李四.
        clickButton(form, "Command6");
        QCOMPARE(test::scalar("select sname from student where sno = '0401002'"), QString("李四"));
        QCOMPARE(gridColumn(grid(), 1), QStringList({"李四"}));
        QCOMPARE(boxes.count(), 0);
    }

    // A number changed in the grid is carried over to the grades as well.
    void batchKeyChangeCarriesOverToGrades()
    {
        clickButton(form, "Command8");
        // Row 0 is 0401001, the student with the fixture's grade. Its number is changed in the
        // grid.
        edit(0, 0, "0409001");
        ScriptedMessageBoxes boxes;
        clickButton(form, "Command6");
        QCOMPARE(boxes.count(), 0);
        // The fixture's only score row now carries the new number, and the old number no longer
        // exists.
        QCOMPARE(test::scalar("select rtrim(sno) from score"), QString("0409001"));
        QCOMPARE(test::scalar("select count(*) from student where sno = '0401001'"), QString("0"));
    }

    void batchButtonsWithoutRows_data()
    {
        // false: no search has run and rs was never opened. true: a search found nothing, leaving
        // rs open with no rows.
        QTest::addColumn<bool>("shown");
        QTest::newRow("nothing shown") << false;
        QTest::newRow("empty result") << true;
    }
    void batchButtonsWithoutRows()
    {
        QFETCH(bool, shown);
        if (shown)
            findNumber("0409999");
        ScriptedMessageBoxes boxes;
        // Save, cancel and a confirmed delete are pressed in turn.
        clickButton(form, "Command6");
        clickButton(form, "Command7");
        boxes.answerNext(vbYes);
        clickButton(form, "Command9");
        const QString none = "没有记录存在！";
        // With no result, save and cancel show nothing, and only the delete question appears. With
        // an empty result, save and cancel each report that no record exists, and the delete asks
        // and then reports the same.
        QCOMPARE(boxes.texts(), shown ? QStringList({none, none, "要删除吗？", none}) : QStringList({"要删除吗？"}));
        QCOMPARE(boxes.last().title, shown ? QString("Quillmere") : QString("删除记录"));
        // rsstate is true only when the search opened rs.
        QCOMPARE(form->rsstate, shown);
    }

    void batchDeleteSendsTheCurrentRowWithPendingEdits()
    {
        // The grades are removed first, so no other row stops the delete of 0401002.
        test::execute({"delete from score"});
        clickButton(form, "Command8");
        // A pending edit on row 0, while row 1 (0401002) is made current.
        edit(0, 1, "张三三");
        grid()->setCurrentIndex(model()->index(1, 0));
        ScriptedMessageBoxes boxes;
        boxes.answerNext(vbNo);
        clickButton(form, "Command9");
        // After No, all three rows stay.
        QCOMPARE(model()->rowCount(), 3);
        boxes.answerNext(vbYes);
        // The confirmed delete removes the current row. The pending rename of row 0 is written
        // along with it, and no success message follows.
        clickButton(form, "Command9");
        QCOMPARE(boxes.texts(), QStringList({"要删除吗？", "要删除吗？"}));
        QCOMPARE(test::scalar("select count(*) from student where sno = '0401002'"), QString("0"));
        QCOMPARE(test::scalar("select sname from student where sno = '0401001'"), QString("张三三"));
        QCOMPARE(gridColumn(grid(), 0), QStringList({"0401001", "0401003"}));
        QVERIFY(form->rsstate);
    }

    void batchDeleteThatOtherRowsForbidShowsTheRefusal()
    {
        clickButton(form, "Command8");
        grid()->setCurrentIndex(model()->index(0, 0));   // 0401001 has a grade
        ScriptedMessageBoxes boxes;
        boxes.answerNext(vbYes);
        clickButton(form, "Command9");
        // Two boxes: the question, then the server's refusal, whose text must contain its error
        // number.
        QCOMPARE(boxes.count(), 2);
        QCOMPARE(boxes.last().title, QString("数据库错误"));
        QVERIFY2(boxes.last().text.contains("547"), qPrintable(boxes.last().text));
        QCOMPARE(test::scalar("select count(*) from student"), QString("3"));
        clickButton(form, "Command7");   // dropping the refused deletion brings the row back
        QCOMPARE(gridColumn(grid(), 0), QStringList({"0401001", "0401002", "0401003"}));
        findNumber("0401003");        // and the form goes on
        QCOMPARE(text("Text5"), QString("0401003"));
    }

    void codePanel_data()
    {
        QTest::addColumn<QString>("button");
        // Each code button, the listing it shows, and the handler whose source that listing begins
        // with.
        QTest::addColumn<QString>("listing");
        QTest::addColumn<QString>("handler");
        QTest::newRow("by number") << "Command5" << "Text11" << "fStudentlaws::Command1_Click";
        QTest::newRow("by name") << "Command10" << "Text12" << "fStudentlaws::Command2_Click";
        QTest::newRow("by years") << "Command11" << "Text13" << "fStudentlaws::Command3_Click";
        QTest::newRow("修改") << "Command12" << "Text14" << "fStudentlaws::Command4_Click";
        QTest::newRow("删除") << "Command13" << "Text15" << "fStudentlaws::cmdDelete_Click";
        QTest::newRow("批修改") << "Command14" << "Text16" << "fStudentlaws::Command6_Click";
        QTest::newRow("全部显示") << "Command15" << "Text17" << "fStudentlaws::Command8_Click";
    }
    void codePanel()
    {
        QFETCH(QString, button);
        QFETCH(QString, listing);
        QFETCH(QString, handler);
        clickButton(form, qPrintable(button));
        QVERIFY(field<QGroupBox>("Frame6")->isVisible());
        for (const char* name : kListings)
            QCOMPARE(field<QPlainTextEdit>(name)->isVisible(), listing == name);
        auto* box = field<QPlainTextEdit>(qPrintable(listing));
        QVERIFY(!sourceListing(handler).isEmpty());
        // Begins with rather than equals: each search listing continues with the shared showFound
        // source (see searchListingsShowTheSharedSteps).
        QVERIFY(box->toPlainText().startsWith(sourceListing(handler)));
        // The listings are drawn in blue and can be edited.
        QCOMPARE(box->palette().color(QPalette::Text), QColor(0, 0, 255));
        QVERIFY(!box->isReadOnly());
        clickButton(form, "Command16");   // 隐藏代码: an empty panel stays
        // Here the frame stays visible with all listings hidden, whereas the add form's hide
        // button hides the frame itself.
        QVERIFY(field<QGroupBox>("Frame6")->isVisible());
        for (const char* name : kListings)
            QVERIFY(!field<QPlainTextEdit>(name)->isVisible());
    }

    void searchListingsShowTheSharedSteps()
    {
        // The shared showFound source holds the found message.
        const QString found = sourceListing("fStudentlaws::showFound");
        QVERIFY(found.contains("查询结果已显示在修改区域！！"));
        // Each of the three search listings ends with a blank line followed by that shared source.
        for (const char* name : {"Text11", "Text12", "Text13"})
            QVERIFY(field<QPlainTextEdit>(name)->toPlainText().endsWith("\n\n" + found));
    }

    void returnGoesBackToTheMainWindow()
    {
        // Given a setup that loads 0401001, the return button cmdDelete1, and a check that the
        // area is empty.
        test::checkReturnUnloads(
            form, [this] { findNumber("0401001"); }, "cmdDelete1",
            [this] { QCOMPARE(area(), QStringList(6, QString())); });
    }

    // The menu entry caption and the number are passed as they stand.
    void opensFromItsMenuEntryAndPicture() { test::checkOpensFromMenuAndPicture(form, "修改学生信息", 1); }
};

// The moc include that follows is needed because a Q_OBJECT class is defined in this .cpp file.
QM_FORMS_TEST_MAIN(fStudentlawsTest)
#include "test_fstudentlaws.moc"
