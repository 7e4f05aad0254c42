// The departments form: its design and loading, the add with its checks in
// order, show all, both finds into the modify area, the modify with a number
// change that carries over to teachers and specialities, the delete with the
// server's refusal, stepping at both ends, the two returns and the ways in.
#include "forms/access/FMDIlogin.h"
#include "forms/access/MDIFormSMSystem.h"
#include "forms/common/Controls.h"
#include "forms/common/DataGrid.h"
#include "forms/common/ImageBox.h"
#include "forms/common/Mdi.h"
#include "forms/common/MessageBox.h"
#include "forms/common/Style.h"
#include "forms/common/TaskForm.h"
#include "forms/common/Twips.h"
#include "tests/forms/support/FormChecks.h"
#include "tests/forms/support/FormTest.h"
#include "tests/forms/support/Layout.h"
#include "tests/forms/support/TypeText.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace quillmere;
using namespace quillmere::forms;
using quillmere::test::child;
using quillmere::test::scalar;

class FdpartmentTest : public QObject {
    Q_OBJECT

    MDIFormSMSystem* main = nullptr;
    TaskForm* form = nullptr;

    // Returns null when the name belongs to a memo rather than a line edit; type relies on that to
    // choose which widget to clear and fill.
    QLineEdit* box(const char* name) { return child<QLineEdit>(form, name); }
    QPlainTextEdit* memo(const char* name) { return child<QPlainTextEdit>(form, name); }
    QCheckBox* check() { return child<QCheckBox>(form, "Check1"); }
    QLabel* lbold() { return child<QLabel>(form, "lbold"); }
    // The grid's model is fetched fresh on each call, because the form may replace it whenever it
    // opens a new result.
    QAbstractItemModel* grid() { return form->DataGrid1->model(); }
    // Values are trimmed so that padded cell text compares equal to the plain strings in the
    // tests.
    QString cell(int r, int c) { return grid()->index(r, c).data().toString().trimmed(); }
    // This is -1 when the grid has no current index, which is the case for an empty result.
    int gridRow() { return form->DataGrid1->currentIndex().row(); }

    void click(const char* name) { test::clickButton(form, name); }
    // Typing is used instead of setText so that each field's length limit applies, as
    // boxesRefuseTooLongInput checks. Clearing first keeps earlier text from being prefixed. The
    // name is tried as a line edit first and then as a memo.
    void type(const char* name, const QString& text)
    {
        QWidget* w = box(name);
        if (w) {
            box(name)->clear();
        } else {
            memo(name)->clear();
            w = memo(name);
        }
        test::typeText(w, text);
    }
    // Finds a department by number into the modify area, answering the message.
    void findNo(const QString& dpno)
    {
        // This object records only the messages raised during this call, so a later
        // ScriptedMessageBoxes in the caller does not see the find's message.
        ScriptedMessageBoxes boxes;
        type("Text4", dpno);
        click("cmdFindNo");
    }
    // The modify area: number, enabled, name, memo, stored number, box ticked.
    QString area()
    {
        // A freshly loaded form yields "|off||||clear": empty number, number box disabled, empty
        // name, empty memo, empty stored number, box unticked.
        return QStringList{box("Text6")->text(), box("Text6")->isEnabled() ? "on" : "off", box("Text7")->text(),
                           memo("Text8")->toPlainText(), lbold()->text(), check()->isChecked() ? "ticked" : "clear"}
            .join("|");
    }
    QString dpnoOf(const QString& table, const QString& key, const QString& value)
    {
        // The value is put into the statement exactly as given, so callers pass only fixed keys
        // that contain no quotes.
        return scalar("select dpno from " + table + " where " + key + "='" + value + "'").trimmed();
    }

private slots:
    // The main window is shown once for the whole run; returns later checks that it stays visible.
    void initTestCase() { test::showMainWindow(main); }

    void init()
    {
        // Every test starts from this data. Departments 02 and 03 share a name, so a find by name
        // returns two rows. 01 is named by both teachers and by one speciality, which the
        // carry-over and refused-delete tests depend on. 03 is named by nothing.
        test::openOnFreshDatabase(form, "Fdpartment",
                                  {
                                      "insert into dpartment values ('01', '计算机系', null)",
                                      "insert into dpartment values ('02', '电子系', '电子与通信')",
                                      "insert into dpartment values ('03', '电子系', '第二个同名系')",
                                      "insert into speciality values ('01001', '计算机科学与技术', '01')",
                                      "insert into speciality values ('02001', '通信工程', '02')",
                                      "insert into teacher (tno, tname, dpno) values ('101', '王老师', '01')",
                                      "insert into teacher (tno, tname, dpno) values ('102', '李老师', '01')",
                                  });
    }
    // Unloading after each test makes the next init open a new instance of the form.
    void cleanup() { test::unloadForm("Fdpartment"); }

    void designAndLoad()
    {
        QCOMPARE(form->windowTitle(), QString("系部表"));
        test::checkTitle(form, "系部表管理", 24, true, {3360, 240, 9375, 735});
        // The three frames must carry these captions and the same light green background.
        for (auto [name, caption] : {std::pair{"Frame1", "添加"}, {"Fdpartment", "查询"}, {"Frame3", "修改"}}) {
            auto* f = child<QGroupBox>(form, name);
            QVERIFY2(f, name);
            QCOMPARE(f->title(), QString::fromUtf8(caption));
            QCOMPARE(f->palette().color(QPalette::Window), rgb(0xC0FFC0));
        }
        const QColor green = rgb(0xC0FFC0);
        test::checkButtons(form, {
                                     {"cmdADD", "Frame1", "添加", {1320, 1920, 1695, 375}, green},
                                     {"cmdAllShow", "Frame1", "全显示", {3480, 1920, 1935, 375}, green},
                                     {"cmdBack", "Frame1", "返回", {6480, 1920, 1695, 375}, green},
                                     {"cmdFindNo", "Fdpartment", "查询", {6600, 360, 1695, 375}, green},
                                     {"cmdFindName", "Fdpartment", "查询", {6600, 1560, 1695, 375}, green},
                                     {"cmdUpdata", "Frame3", "修改", {6840, 1080, 1695, 420}, green},
                                     {"cmdDelete", "Frame3", "删除", {6840, 1560, 1695, 420}, green},
                                     {"cmdback1", "Frame3", "返回", {6840, 2160, 1695, 420}, green},
                                     {"cmdMoveNext", "Frame3", "下一条", {6840, 3000, 1695, 375}, green},
                                     {"Command1", "Frame3", "上一条", {6840, 3600, 1695, 375}, green},
                                 });
        // Text boxes: frame, length limit, and the label a screen reader announces.
        struct Field {
            const char* name;
            const char* frame;
            int maxLength;
            const char* label;
        } fields[] = {
            {"Text1", "Frame1", 2, "系部号"},         {"Text2", "Frame1", 20, "系部名"},
            {"Text4", "Fdpartment", 0, "请输入系部号"}, {"Text5", "Fdpartment", 0, "请输入系部名"},
            {"Text6", "Frame3", 2, "系部号"},         {"Text7", "Frame3", 20, "系部名"},
        };
        // The two memos are plain text edits, which have no maxLength, so they are listed here
        // with their labels and kept out of the fields table.
        QList<QPair<const char*, const char*>> named = {{"Text3", "备注"}, {"Text8", "备注"}};
        for (const Field& f : fields) {
            QLineEdit* e = box(f.name);
            QVERIFY2(e, f.name);
            QCOMPARE(e->parentWidget()->objectName(), QString(f.frame));
            // A limit of 0 in the table means no limit, which QLineEdit reports as its default
            // maximum length of 32767.
            QCOMPARE(e->maxLength(), f.maxLength ? f.maxLength : 32767);
            named.append(qMakePair(f.name, f.label));
        }
        QString why;
        // On failure, why holds the reason so the test message can explain it.
        QVERIFY2(test::fieldsNamedByLabels(form, named, why), qPrintable(why));
        QCOMPARE(memo("Text8")->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(form->DataGrid1->parentWidget()->objectName(), QString("Frame3"));
        QCOMPARE(form->DataGrid1->geometry(), twRect(120, 2760, 6375, 2055));
        // Load: nothing open, the number box off, its box clear, the stored number hidden.
        test::checkLoadedWithBatchEdits(form);
        // The same empty-area string as on a fresh form, confirming load leaves nothing filled in.
        QCOMPARE(area(), QString("|off||||clear"));
        QVERIFY(lbold()->isHidden());
    }

    void boxesRefuseTooLongInput()
    {
        type("Text1", "123");
        QCOMPARE(box("Text1")->text(), QString("12"));
        // The memo keeps only 50 of the 60 characters typed.
        type("Text3", QString(60, 'm'));
        QCOMPARE(memo("Text3")->toPlainText(), QString(50, 'm'));
        // Text6 is disabled until the box is ticked, so it must be ticked before typing can reach
        // it.
        check()->click();
        type("Text6", "abc");
        QCOMPARE(box("Text6")->text(), QString("ab"));
        type("Text8", QString(51, 'x'));
        QCOMPARE(memo("Text8")->toPlainText().size(), 50);
    }

    void opensFromItsMenuEntryAndItsPicture() { test::checkOpensFromMenuAndPicture(form, "系部设置管理", 6); }

    // Each check refuses in its order; the memo may be empty.
    void add_data()
    {
        // The rows run in the order the form applies its checks. Empty fields are refused before
        // any duplicate check, so "01" with an empty name gives the fill-in message, not the
        // duplicate one.
        QTest::addColumn<QString>("dpno");
        QTest::addColumn<QString>("dpname");
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("message");
        // A value of 3 means the department count is unchanged, i.e. the add was refused.
        QTest::addColumn<int>("rows");   // departments afterwards
        QTest::newRow("no number") << "" << "物理系" << "x" << "必须填写系部名与系部号！" << 3;
        QTest::newRow("no name") << "05" << "" << "x" << "必须填写系部名与系部号！" << 3;
        QTest::newRow("both empty") << "" << "" << "" << "必须填写系部名与系部号！" << 3;
        QTest::newRow("number taken, name empty") << "01" << "" << "" << "必须填写系部名与系部号！" << 3;
        QTest::newRow("number taken") << "01" << "物理系" << "" << "数据重复，请重新输入！" << 3;
        QTest::newRow("new, no memo") << "05" << "物理系" << "" << "添加成功！" << 4;
        // The number "0'" is two characters, so it fits the length limit. The quotes must reach
        // the table unchanged.
        QTest::newRow("new, quotes kept") << "0'" << "O'Neil 系" << "it's" << "添加成功！" << 4;
    }
    void add()
    {
        QFETCH(QString, dpno);
        QFETCH(QString, dpname);
        QFETCH(QString, memo);
        QFETCH(QString, message);
        QFETCH(int, rows);
        ScriptedMessageBoxes boxes;
        type("Text1", dpno);
        type("Text2", dpname);
        type("Text3", memo);
        click("cmdADD");
        QCOMPARE(boxes.texts(), QStringList{message});
        QCOMPARE(boxes.last().title, QString("Quillmere"));
        QCOMPARE(boxes.last().icon, MsgIcon::None);
        QCOMPARE(scalar("select count(*) from dpartment"), QString::number(rows));
        // After a refused add, no result is open and the grid stays empty.
        if (rows == 3) {
            QVERIFY(!form->rsstate);
            QCOMPARE(grid()->rowCount(), 0);
            return;
        }
        QString key = dpno;
        // The key's quotes are doubled for the checking queries, so "0'" becomes "0''" and matches
        // the stored value literally.
        key.replace("'", "''");
        QCOMPARE(scalar("select dpname from dpartment where dpno='" + key + "'"), dpname);
        QCOMPARE(scalar("select dpmemo from dpartment where dpno='" + key + "'"), memo);
        QVERIFY(form->rsstate);
        // The form's statement is compared exactly, including its double space after "from".
        QCOMPARE(form->sql, "select * from  dpartment where dpno='" + key + "'");
        QCOMPARE(grid()->rowCount(), 1);
        QCOMPARE(cell(0, 1), dpname);
        // The add boxes keep their text.
        QCOMPARE(box("Text1")->text() + box("Text2")->text(), dpno + dpname);
    }

    void showAll()
    {
        click("cmdAllShow");
        QCOMPARE(form->sql, QString("select * from dpartment "));
        QVERIFY(form->rsstate);
        QCOMPARE(grid()->rowCount(), 3);
        // Column 2 is headed by the raw field name dpmemo.
        QCOMPARE(grid()->headerData(2, Qt::Horizontal).toString(), QString("dpmemo"));
        // This row is inserted without going through the form, so only a fresh query can show it.
        test::execute({"insert into dpartment values ('04', '数学系', null)"});
        click("cmdAllShow");   // the first result is closed before the second is opened
        QCOMPARE(grid()->rowCount(), 4);
    }

    void find_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("rows");
        // Each row's expected area is what remains after department 02 was found first. Refusals
        // and misses therefore leave 02's values in place.
        QTest::addColumn<QString>("area");   // after finding 02 first
        // A rows value of -1 marks a find refused before any query was run.
        QTest::newRow("number, empty") << "cmdFindNo" << "" << "请输入系部号" << "" << -1
                                       << "02|off|电子系|电子与通信|02|clear";
        QTest::newRow("number, found, null memo")
            << "cmdFindNo" << "01" << "查询结果已显示在修改区域！！" << "select * from dpartment where dpno ='01'" << 1
            << "01|off|计算机系||01|clear";
        QTest::newRow("number, missing") << "cmdFindNo" << "09" << "你所查询的信息不存在！！"
                                         << "select * from dpartment where dpno ='09'" << 0
                                         << "02|off|电子系|电子与通信|02|clear";
        // The typed quotes appear doubled in the statement, so the whole input is matched as one
        // literal number and finds nothing.
        QTest::newRow("number, quote is text") << "cmdFindNo" << "0' or '1'='1" << "你所查询的信息不存在！！"
                                               << "select * from dpartment where dpno ='0'' or ''1''=''1'" << 0
                                               << "02|off|电子系|电子与通信|02|clear";
        QTest::newRow("name, empty") << "cmdFindName" << "" << "请输入系部名" << "" << -1
                                     << "02|off|电子系|电子与通信|02|clear";
        QTest::newRow("name, found") << "cmdFindName" << "计算机系" << "查询结果已显示在修改区域！！"
                                     << "select * from dpartment where dpname ='计算机系'" << 1
                                     << "01|off|计算机系||01|clear";
        // Both 02 and 03 are named 电子系; the area shows 02, the first of the two rows.
        QTest::newRow("name, two, the first fills the area")
            << "cmdFindName" << "电子系" << "查询结果已显示在修改区域！！"
            << "select * from dpartment where dpname ='电子系'" << 2 << "02|off|电子系|电子与通信|02|clear";
        QTest::newRow("name, missing") << "cmdFindName" << "物理系" << "你所查询的信息不存在！！"
                                       << "select * from dpartment where dpname ='物理系'" << 0
                                       << "02|off|电子系|电子与通信|02|clear";
    }
    void find()
    {
        QFETCH(QString, button);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(QString, sql);
        QFETCH(int, rows);
        QFETCH(QString, area);
        // The find of 02 happens before the recorder below is created, so its message is excluded
        // from boxes.texts().
        findNo("02");
        ScriptedMessageBoxes boxes;
        type(button == "cmdFindNo" ? "Text4" : "Text5", text);
        click(qPrintable(button));
        QCOMPARE(boxes.texts(), QStringList{message});
        QCOMPARE(boxes.last().title, QString("Quillmere"));
        QCOMPARE(this->area(), area);
        // The statement and the one-row grid left by the find of 02 must be unchanged.
        if (rows < 0) {   // refused before any query: the last result stays
            QCOMPARE(form->sql, QString("select * from dpartment where dpno ='02'"));
            QCOMPARE(grid()->rowCount(), 1);
            return;
        }
        QCOMPARE(form->sql, sql);
        QVERIFY(form->rsstate);
        QCOMPARE(grid()->rowCount(), rows);
        QCOMPARE(grid()->columnCount(), 3);
    }

    // Find, tick, type a new number, modify: the row moves to the new number and
    // the teachers and specialities of the department follow it.
    void numberChangeCarriesOver()
    {
        findNo("01");
        // Ticking enables the number box; the old number stays in the hidden stored-number label.
        check()->click();
        QVERIFY(box("Text6")->isEnabled());
        type("Text6", "09");
        type("Text7", "计算机科学系");
        type("Text8", "新的'备注");
        ScriptedMessageBoxes boxes;
        click("cmdUpdata");
        QCOMPARE(boxes.texts(), QStringList{"修改成功！"});
        // After a successful modify, the box is cleared, the number box is disabled again, and the
        // stored number takes the new value.
        QCOMPARE(area(), QString("09|off|计算机科学系|新的'备注|09|clear"));
        QCOMPARE(form->sql, QString("select * from dpartment where dpno='09'"));
        QCOMPARE(grid()->rowCount(), 1);
        QCOMPARE(cell(0, 0), QString("09"));
        QCOMPARE(scalar("select count(*) from dpartment where dpno='01'"), QString("0"));
        QCOMPARE(scalar("select dpmemo from dpartment where dpno='09'"), QString("新的'备注"));
        QCOMPARE(dpnoOf("teacher", "tno", "101"), QString("09"));
        QCOMPARE(dpnoOf("teacher", "tno", "102"), QString("09"));
        QCOMPARE(dpnoOf("speciality", "spno", "01001"), QString("09"));
        // Speciality 02001 belongs to department 02, so it keeps its number.
        QCOMPARE(dpnoOf("speciality", "spno", "02001"), QString("02"));
        // A second change starts from the new number.
        check()->click();
        type("Text6", "08");
        click("cmdUpdata");
        QCOMPARE(dpnoOf("teacher", "tno", "101"), QString("08"));
        QCOMPARE(area(), QString("08|off|计算机科学系|新的'备注|08|clear"));
        // Only name and memo, the box left clear.
        type("Text7", "软件系");
        click("cmdUpdata");
        QCOMPARE(scalar("select dpname from dpartment where dpno='08'"), QString("软件系"));
        // boxes spans all three modifies, so it holds one success message for each.
        QCOMPARE(boxes.texts(), QStringList({"修改成功！", "修改成功！", "修改成功！"}));
    }

    void untickingPutsTheStoredNumberBack()
    {
        findNo("02");
        check()->click();
        type("Text6", "77");
        // Unticking restores the stored 02 into the box and disables it, discarding the 77 that
        // was typed.
        check()->click();
        QCOMPARE(area(), QString("02|off|电子系|电子与通信|02|clear"));
    }

    // Refused modifies leave the modify area, the stored number and the box as
    // they were, and say why.
    void modifyRefusals_data()
    {
        QTest::addColumn<QString>("find");        // department found first, or none
        QTest::addColumn<QString>("before");      // statement run behind the form's back
        QTest::addColumn<QString>("number");      // typed after ticking
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("title");
        QTest::newRow("empty number") << "02" << "" << "" << "必须填写系部号！" << "Quillmere";
        // With nothing found, the stored number is empty, so no row can match it.
        QTest::newRow("nothing found first") << "" << "" << "05" << "没有找到要修改的记录！" << "警告";
        // The speciality is deleted first because it names 02, which keeps the department row from
        // being deleted.
        QTest::newRow("row gone meanwhile") << "02" << "delete from speciality where dpno='02'; delete from dpartment where dpno='02'"
                                            << "06" << "没有找到要修改的记录！" << "警告";
        QTest::newRow("number taken") << "02" << "" << "01" << "错误 2627" << "数据库错误";
    }
    void modifyRefusals()
    {
        QFETCH(QString, find);
        QFETCH(QString, before);
        QFETCH(QString, number);
        QFETCH(QString, message);
        QFETCH(QString, title);
        if (!find.isEmpty())
            findNo(find);
        if (!before.isEmpty())
            QCOMPARE(test::execute({before}), QString());
        check()->click();
        type("Text6", number);
        type("Text7", "改过的名");
        // This snapshot is taken after typing but before the click, so it must equal the area
        // after the refused modify.
        const QString kept = area();
        // The count of rows already carrying the new name is taken before the modify, so any write
        // of that name would show up as a change.
        const QString table = scalar("select count(*) from dpartment where dpname='改过的名'");
        ScriptedMessageBoxes boxes;
        click("cmdUpdata");
        QCOMPARE(boxes.count(), 1);
        // The message only has to start with the expected text, since a server message may carry
        // more after it.
        QVERIFY2(boxes.last().text.startsWith(message), qPrintable(boxes.last().text));
        QCOMPARE(boxes.last().title, title);
        // Messages titled Quillmere carry no icon; the warning and database-error messages carry
        // the warning icon.
        QCOMPARE(boxes.last().icon, title == "Quillmere" ? MsgIcon::None : MsgIcon::Warning);
        QCOMPARE(area(), kept);
        QCOMPARE(scalar("select count(*) from dpartment where dpname='改过的名'"), table);
        // The flag must agree with whether the recordset is actually open, whatever the outcome.
        QCOMPARE(form->rsstate, form->rs.isOpen());
        // The form goes on working.
        click("cmdAllShow");
        QVERIFY(form->rsstate);
        QVERIFY(grid()->rowCount() >= 2);
    }

    void deleteAsksFirst()
    {
        findNo("02");
        // Nothing else names department 02 once its speciality is removed, so the delete can go
        // through.
        test::execute({"delete from speciality where dpno='02'"});
        ScriptedMessageBoxes boxes;
        boxes.answerNext(vbNo);
        click("cmdDelete");
        QCOMPARE(boxes.texts(), QStringList{"要删除吗？"});
        QCOMPARE(boxes.last().title, QString("删除记录"));
        // The question offers Yes and No; answering No leaves the row and the area untouched.
        QCOMPARE(boxes.last().buttons, int(vbYesNo));
        QCOMPARE(scalar("select count(*) from dpartment where dpno='02'"), QString("1"));
        QCOMPARE(area(), QString("02|off|电子系|电子与通信|02|clear"));
        check()->click();   // a ticked box is cleared too
        boxes.answerNext(vbYes);
        click("cmdDelete");
        // boxes spans both deletes: two questions, then the success message.
        QCOMPARE(boxes.texts(), QStringList({"要删除吗？", "要删除吗？", "删除成功！"}));
        QCOMPARE(scalar("select count(*) from dpartment where dpno='02'"), QString("0"));
        QCOMPARE(area(), QString("|off||||clear"));
        // After a delete the form opens an empty query on a blank number. It is compared exactly,
        // double space included, and leaves a zero-row, three-column grid open.
        QCOMPARE(form->sql, QString("select * from dpartment  where dpno=''"));
        QVERIFY(form->rsstate);
        QCOMPARE(grid()->rowCount(), 0);
        QCOMPARE(grid()->columnCount(), 3);
    }

    // A department that teachers or specialities still name is the server's to
    // refuse: its message shows, nothing changes, the form goes on.
    void deleteOfADepartmentInUseIsRefused()
    {
        findNo("01");
        ScriptedMessageBoxes boxes;
        boxes.answerNext(vbYes);
        click("cmdDelete");
        // Two messages: the question, then the server's error.
        QCOMPARE(boxes.count(), 2);
        QCOMPARE(boxes.last().title, QString("数据库错误"));
        QVERIFY2(boxes.last().text.startsWith("错误 547") && boxes.last().text.contains("FK_"),
                 qPrintable(boxes.last().text));
        QCOMPARE(scalar("select count(*) from dpartment where dpno='01'"), QString("1"));
        QCOMPARE(area(), QString("01|off|计算机系||01|clear"));
        // After the refused delete, no result is left open and the grid is empty.
        QVERIFY(!form->rsstate);
        QVERIFY(!form->rs.isOpen());
        QCOMPARE(grid()->rowCount(), 0);
        // Both step buttons must do nothing when no result is open.
        click("cmdMoveNext");   // nothing open: nothing to step
        click("Command1");
        boxes.answerNext(vbYes);
        // Removing every teacher and 01's speciality leaves nothing naming 01, so the repeated
        // delete succeeds and leaves two departments.
        test::execute({"delete from teacher", "delete from speciality where dpno='01'"});
        click("cmdDelete");
        QCOMPARE(boxes.texts().last(), QString("删除成功！"));
        QCOMPARE(scalar("select count(*) from dpartment"), QString("2"));
    }

    void stepping()
    {
        // Nothing shown yet, then an empty result: nothing happens.
        click("cmdMoveNext");
        click("Command1");
        // A number that does not exist opens an empty result, in which eof and bof are both true.
        findNo("09");
        click("cmdMoveNext");
        click("Command1");
        QVERIFY(form->rs.eof() && form->rs.bof());

        // Show all opens the three departments with the grid on row 0, where the steps below
        // begin.
        click("cmdAllShow");
        QCOMPARE(gridRow(), 0);
        struct Step {
            const char* button;
            // Moving past the end sets eof and moving before the start sets bof. A further step
            // the same way stays there, and the opposite step returns to the end row.
            int row;   // -1: past either end
            bool eof, bof;
        } steps[] = {
            {"cmdMoveNext", 1, false, false}, {"cmdMoveNext", 2, false, false}, {"cmdMoveNext", -1, true, false},
            {"cmdMoveNext", -1, true, false},   // already past the end
            {"Command1", 2, false, false},      // back to the last row
            {"Command1", 1, false, false},    {"Command1", 0, false, false},    {"Command1", -1, false, true},
            {"Command1", -1, false, true},      // already before the start
            {"cmdMoveNext", 0, false, false},   // back to the first row
        };
        for (const Step& s : steps) {
            click(s.button);
            QCOMPARE(form->rs.currentRow(), s.row);
            QCOMPARE(form->rs.eof(), s.eof);
            QCOMPARE(form->rs.bof(), s.bof);
            // Past either end, the grid's current row is not checked.
            if (s.row >= 0)
                QCOMPARE(gridRow(), s.row);
        }
        // The modify area is not refilled by stepping.
        QCOMPARE(area(), QString("|off||||clear"));
        // The user's choice of a row in the grid is where stepping goes on from.
        form->DataGrid1->setCurrentIndex(grid()->index(1, 0));
        click("cmdMoveNext");
        QCOMPARE(gridRow(), 2);
        QCOMPARE(cell(gridRow(), 0), QString("03"));
    }

    void returns()
    {
        // The picture menu is opened so that the returns can be checked for whether they maximize
        // its window.
        auto* menu = qobject_cast<FMDIlogin*>(mdi::open("FMDIlogin"));
        QVERIFY(menu);
        for (const char* button : {"cmdback1", "cmdBack"}) {
            // Each return unloads the form, so it is reopened for every button.
            form = qobject_cast<TaskForm*>(mdi::open("Fdpartment"));
            click("cmdAllShow");
            // Its window is restored to normal so that a maximize by the return can be observed.
            mdi::windowOf(menu)->showNormal();
            click(button);
            // Pending events are processed so that the form's closing has completed before it is
            // looked up.
            QApplication::processEvents();
            QVERIFY(!mdi::find("Fdpartment"));
            QVERIFY(main->isVisible());
            // Only the add frame's return maximizes the picture menu again.
            QCOMPARE(mdi::windowOf(menu)->isMaximized(), QByteArray(button) == "cmdBack");
        }
        // A form reopened after a return starts with nothing open and an empty area.
        form = qobject_cast<TaskForm*>(mdi::open("Fdpartment"));
        QVERIFY(!form->rsstate);
        QCOMPARE(area(), QString("|off||||clear"));
        QCOMPARE(grid()->rowCount(), 0);
    }
};

QM_FORMS_TEST_MAIN(FdpartmentTest)
#include "test_fdpartment.moc"
