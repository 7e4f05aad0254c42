// The behaviour every task form shares, on a small form of the tests' own:
// the statement-run sequence, refused statements, combo fill, existence check,
// quoting, the grid and its edit buttons, the key-change box, the code panel
// and the return pattern.
#include "forms/common/Module1.h"
#include "forms/access/FLogin.h"
#include "forms/access/MDIFormSMSystem.h"
#include "forms/access/floginuser.h"
#include "forms/common/Listings.h"
#include "forms/common/Controls.h"
#include "forms/common/DataGrid.h"
#include "forms/common/FieldText.h"
#include "forms/common/Mdi.h"
#include "forms/common/MessageBox.h"
#include "forms/common/SqlText.h"
#include "forms/common/Style.h"
#include "forms/common/TaskForm.h"
#include "tests/forms/support/FormTest.h"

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

// A small form put together with the same helpers the real task forms use; every test below works
// on it. The button captions must stay unique, because the tests find buttons by caption.
class SampleForm : public TaskForm {
public:
    SampleForm() : TaskForm("SampleForm", QStringLiteral("样例"))
    {
        setDesignSize(15240, 11010);
        makeTitle(this, "Label1", QStringLiteral("样例"), {840, 120, 9255, 735});
        QGroupBox* frame = makeFrame(this, "Frame1", QString(), {120, 960, 9975, 3855}, rgb(0xC0FFC0));
        Text1 = makeTextBox(frame, "Text1", QString(), {1440, 480, 2535, 375}, 20);
        Text2 = makeTextBox(frame, "Text2", QString(), {6480, 480, 2535, 375}, 4);
        // digitFilterOnTheFormsBox shows this filter at work: typing "2a0.05" leaves "2005" and
        // shows one message for each of the two rejected characters.
        setDigitFilter(Text2);
        // "stored" is the combo's design-time item; Form_Load appends the speciality numbers after
        // it, giving stored, 01001, 01002 on the seeded data.
        Combo1 = makeCombo(frame, "Combo1", {QStringLiteral("stored")}, QString(), {1440, 1357, 2535, 300});
        Check1 = makeCheck(frame, "Check1", QStringLiteral("修改学号"), {5520, 1440, 1335, 255});
        Textkey = makeTextBox(frame, "Textkey", QString(), {6480, 1320, 2535, 375});
        lbold = makeLabel(frame, "lbold", QString(), {6480, 1800, 1335, 255});
        const QColor green = rgb(0xC0FFC0);
        // h is a pointer to member of SampleForm; the TaskForm handlers passed below convert to it
        // implicitly because SampleForm derives from TaskForm.
        auto button = [&](const char* name, const char* caption, int left, void (SampleForm::*h)()) {
            QPushButton* b = makeButton(frame, name, QString::fromUtf8(caption), {left, 3120, 1000, 375}, green);
            connect(b, &QPushButton::clicked, this, h);
        };
        button("Command1", "显示", 120, &SampleForm::show_Click);
        button("Command2", "增加", 1200, &SampleForm::add_Click);
        button("Command3", "修改", 2280, &TaskForm::gridSave);
        button("Command4", "全部取消", 3360, &TaskForm::gridCancel);
        button("Command5", "删除", 4440, &TaskForm::gridDelete);
        button("Command6", "返回", 5520, &TaskForm::goBack);
        button("Command7", "错误", 6600, &SampleForm::broken_Click);
        Frame2 = makeFrame(this, "Frame2", QString(), {10200, 3360, 5055, 7215}, green);
        // Both listings take the same rectangle in Frame2, so only one can be seen at a time;
        // showListing chooses which.
        Text4 = makeListing(Frame2, "Text4", QStringLiteral("Private Sub Command1_Click()"), {0, 120, 4935, 6975});
        Text5 = makeListing(Frame2, "Text5", QStringLiteral("Dim rs As New ADODB.Recordset"), {0, 120, 4935, 6975});
        DataGrid1 = makeGrid(this, "DataGrid1", {120, 4920, 9975, 5655}, green);
        ++constructed;
    }

    void Form_Load() override
    {
        // With batch-optimistic locking, grid edits stay pending in the set until gridSave writes
        // them, as gridEditsStayPendingUntilSaved shows.
        rs.setLockType(db::LockType::BatchOptimistic);
        // rsstate tells whether rs holds an open result; it starts false, and loadAndChildWindow
        // checks that Load opens none.
        rsstate = false;
        hideListings({Text4, Text5});
        fillCombo(Combo1, QStringLiteral("select spno from speciality "), QStringLiteral("spno"));
        // Links the check box, key box and label; keyChangeBox covers their enabling and
        // restoring.
        setupKeyChange(Check1, Textkey, lbold);
        ++loads;
    }

    // The text, including its double space, is compared character for character with form->sql in
    // several tests, so it cannot be reformatted.
    void show_Click() { runSql(QStringLiteral("select * from  userSystem ")); }
    void add_Click()
    {
        // execSql returns false when the server refuses the statement, which returns before the
        // success message; on a duplicate key the only box shown is the error.
        if (!execSql(QStringLiteral(" insert into userSystem (userid,userpwd,userRule)   values('") + sqlValue(Text1->text())
                     + QStringLiteral("','pw','游客')")))
            return;
        msgBox(QStringLiteral("添加成功！"));
        // Reselects just the new row by the same quoted user ID, so after one add the grid shows
        // one row holding exactly the typed text, for example O'Brien.
        runSql(QStringLiteral("select * from  userSystem where userID='") + sqlValue(Text1->text()) + QStringLiteral("'"));
    }
    // Names a table the database does not have, so the server refuses the statement;
    // refusedStatementIsReportedAndRsstateTellsTheTruth expects error 208 and the table name in
    // the message.
    void broken_Click() { runSql(QStringLiteral("select * from no_such_table")); }

    QLineEdit* Text1;
    QLineEdit* Text2;
    QComboBox* Combo1;
    QCheckBox* Check1;
    QLineEdit* Textkey;
    QLabel* lbold;
    QGroupBox* Frame2;
    QPlainTextEdit* Text4;
    QPlainTextEdit* Text5;

    // Both counters are static, so they survive the form being unloaded and reopened;
    // returnUnloadsAndTheNextOpeningLoadsAgain compares loads before and after a reopening.
    static inline int loads = 0;
    static inline int constructed = 0;
};

// init rebuilds the database and opens the form before every test, and cleanup unloads it
// afterwards. Each test therefore starts from the same rows: three users, two specialities and one
// department.
class TaskFormTest : public QObject {
    Q_OBJECT

    MDIFormSMSystem* main = nullptr;
    SampleForm* form = nullptr;

    // Returns the first push button whose text equals the caption, or null if none does.
    QPushButton* button(const char* caption)
    {
        for (QPushButton* b : form->findChildren<QPushButton*>())
            if (b->text() == QString::fromUtf8(caption))
                return b;
        return nullptr;
    }
    // If the button is missing, QVERIFY2 records the failure with the caption and returns only
    // from this helper; the calling test carries on after it.
    void click(const char* caption)
    {
        QPushButton* b = button(caption);
        QVERIFY2(b, caption);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    QAbstractItemModel* grid() { return form->DataGrid1->model(); }
    QStringList headings()
    {
        QStringList h;
        for (int c = 0; c < grid()->columnCount(); ++c)
            h << grid()->headerData(c, Qt::Horizontal).toString();
        return h;
    }
    QString cell(int r, int c) { return grid()->index(r, c).data().toString(); }

private slots:
    // The factory is registered once for the whole run. Every mdi::open("SampleForm") then builds
    // a new SampleForm, which is why the static_casts below hold.
    void initTestCase()
    {
        mdi::registerForm("SampleForm", [] { return new SampleForm; });
        main = MDIFormSMSystem::instance();
        main->show();
    }

    // The database is recreated before every test, so counts such as 3 users or 2 specialities do
    // not depend on what earlier tests inserted or deleted.
    void init()
    {
        const QString err = test::createDatabase(
            "TaskFormTest", {"insert into dpartment values ('01', '计算机系', null)",
                             "insert into speciality values ('01002', '软件工程', '01')",
                             "insert into speciality values ('01001', '计算机科学与技术', '01')",
                             "insert into userSystem values ('admin', 'admin', '管理员')",
                             "insert into userSystem values ('bob', 'b1', '教师')",
                             "insert into userSystem values ('carol', 'c1', '学生')"});
        if (!err.isEmpty())
            QFAIL(qPrintable(err));
        form = static_cast<SampleForm*>(mdi::open("SampleForm"));
        QVERIFY(form);
    }
    void cleanup()
    {
        if (ChildForm* f = mdi::find("SampleForm"))
            f->unload();
        QApplication::processEvents();
    }

    // Items are trimmed before the comparison, which only checks their order. 01001 comes before
    // 01002 even though 01002 was inserted first, so the order is the server's, not the insert
    // order.
    void loadAndChildWindow()
    {
        QVERIFY(!form->rsstate);
        QVERIFY(mdi::windowOf(form)->isMaximized());
        QVERIFY(!form->Text4->isVisible() && !form->Text5->isVisible());
        // Combo fill: stored items first, then the column in the order returned.
        QStringList items;
        for (int i = 0; i < form->Combo1->count(); ++i)
            items << form->Combo1->itemText(i).trimmed();
        QCOMPARE(items, QStringList({"stored", "01001", "01002"}));
        QVERIFY(!form->rs.isOpen());
        QCOMPARE(grid()->rowCount(), 0);
    }

    // With "desc", 01002's name comes first, showing that fillCombo keeps the order returned. A
    // failing query shows one box, leaves the two items in place, and leaves rsstate false and rs
    // closed.
    void comboFillKeepsTheServersOrder()
    {
        auto* combo = makeCombo(form, "ComboY", {}, "", {0, 0, 1000, 300});
        QVERIFY(form->fillCombo(combo, "select spname from speciality order by spno desc", "spname"));
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->itemText(0).trimmed(), QString("软件工程"));
        QCOMPARE(combo->itemText(1).trimmed(), QString("计算机科学与技术"));
        ScriptedMessageBoxes boxes;
        QVERIFY(!form->fillCombo(combo, "select nothing from nowhere", "nothing"));
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(combo->count(), 2);
        QVERIFY(!form->rsstate);
        QVERIFY(!form->rs.isOpen());
    }

    void comboFillKeepsTheComboText_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty combo, empty text") << QStringList() << "";
        QTest::newRow("empty combo, typed text") << QStringList() << "x";
        QTest::newRow("stored items, empty text") << QStringList({"a"}) << "";
        QTest::newRow("stored items, stored text") << QStringList({"a"}) << "a";
    }
    // Filling adds the two speciality numbers after the stored items, so the count is
    // stored.size() + 2, and the text typed or chosen before the fill stays current.
    void comboFillKeepsTheComboText()
    {
        QFETCH(QStringList, stored);
        QFETCH(QString, text);
        auto* combo = makeCombo(form, "ComboZ", stored, text, {0, 0, 1000, 300});
        QVERIFY(form->fillCombo(combo, "select spno from speciality ", "spno"));
        QCOMPARE(combo->count(), stored.size() + 2);
        QCOMPARE(combo->currentText(), text);
        delete combo;
    }

    // A query that returns no rows still counts as success; the two stored items and the chosen
    // "b" stay, and rsstate is false again afterwards.
    void comboFillOnAnEmptyTableKeepsTheStoredItems()
    {
        test::execute({"delete from speciality"});
        auto* combo = makeCombo(form, "ComboX", {"a", "b"}, "b", {0, 0, 1000, 300});
        QVERIFY(form->fillCombo(combo, "select spno from speciality ", "spno"));
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->currentText(), QString("b"));
        QVERIFY(!form->rsstate);
    }

    // A run sets rsstate, opens rs, records the text in sql and fills the grid with the column
    // names as headings. A second run on an already open set must close it first and still show 3
    // rows.
    void runSequenceShowsOnlyTheLastResult()
    {
        click("显示");
        QVERIFY(form->rsstate);
        QVERIFY(form->rs.isOpen());
        QCOMPARE(form->sql, QString("select * from  userSystem "));
        QCOMPARE(headings(), QStringList({"userID", "userPWD", "userRule"}));
        QCOMPARE(grid()->rowCount(), 3);
        QCOMPARE(cell(0, 0), QString("admin"));
        QCOMPARE(cell(1, 2), QString("教师"));
        click("显示");   // closes the first before opening the second
        QVERIFY(form->rsstate);
        QCOMPARE(grid()->rowCount(), 3);
        QVERIFY(form->runSql("select count(*), max(userID) as top from userSystem"));
        // count(*) has no column name, so its heading is empty; the value 3 is the number of
        // seeded users.
        QCOMPARE(headings(), QStringList({"", "top"}));   // an unnamed column has an empty heading
        QCOMPARE(cell(0, 0), QString("3"));
    }

    // Six cross-joined copies of a ten-row table give 10^6 rows. Moving the grid's current index
    // to the last row must move rs there too, and that row's last cell must match the set's field
    // text.
    void millionRowResultInTheGrid()
    {
        QStringList digits = {"create table digit (d int)"};
        for (int i = 0; i < 10; ++i)
            digits << QString("insert into digit values (%1)").arg(i);
        QCOMPARE(test::execute(digits), QString());
        QVERIFY(form->runSql("select a.d, b.d, c.d, e.d, f.d, g.d from digit a, digit b, digit c, digit e, digit f, digit g"));
        QCOMPARE(form->rs.recordCount(), 1'000'000);
        QCOMPARE(grid()->rowCount(), 1'000'000);
        form->DataGrid1->scrollToBottom();
        form->DataGrid1->setCurrentIndex(grid()->index(999'999, 0));
        QCOMPARE(form->rs.currentRow(), 999'999);
        QApplication::processEvents();
        QCOMPARE(cell(999'999, 5), form->rs.fieldText(5).empty() ? QString() : QString::fromStdString(form->rs.fieldText(5)));
    }

    // The overloads that take their own set, grid and flag leave the form's own sql, grid and
    // rsstate alone. Here a delete on the second grid takes the specialities from 2 to 1 while the
    // form's grid keeps its 3 users, and a failed run there clears only rsstate1.
    void secondGridKeepsItsOwnSetAndFlag()
    {
        DataGrid* grid2 = makeGrid(form, "DataGrid2", {120, 8000, 9975, 2000});
        db::Recordset rs1;
        rs1.setLockType(db::LockType::BatchOptimistic);
        bool rsstate1 = false;
        click("显示");
        QVERIFY(form->runSql("select * from speciality", rs1, grid2, rsstate1));
        QVERIFY(rsstate1);
        QCOMPARE(form->sql, QString("select * from  userSystem "));   // the form's own text is untouched
        QCOMPARE(grid2->model()->rowCount(), 2);
        QCOMPARE(grid()->rowCount(), 3);
        ScriptedMessageBoxes boxes;
        boxes.answerNext(vbYes);
        form->gridDelete(rs1, grid2, rsstate1);
        QCOMPARE(grid2->model()->rowCount(), 1);
        QCOMPARE(grid()->rowCount(), 3);
        QVERIFY(!form->runSql("select * from nowhere", rs1, grid2, rsstate1));
        QVERIFY(!rsstate1);
        QVERIFY(form->rsstate);
        delete grid2;
    }

    // A query that matches no rows still opens the set, so rsstate is true and the headings come
    // from the columns, with zero rows.
    void emptyResultStillShowsItsHeadings()
    {
        QVERIFY(form->runSql("select * from userSystem where userID = 'nobody'"));
        QVERIFY(form->rsstate);
        QCOMPARE(grid()->rowCount(), 0);
        QCOMPARE(headings(), QStringList({"userID", "userPWD", "userRule"}));
    }

    // After the refused statement the set is closed, rsstate is false and the grid is emptied,
    // even though a result was shown before. The later "修改" click, with nothing pending, must add
    // no box, so the count stays at 1.
    void refusedStatementIsReportedAndRsstateTellsTheTruth()
    {
        ScriptedMessageBoxes boxes;
        click("显示");
        click("错误");
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().title, QString("数据库错误"));
        QVERIFY2(boxes.last().text.contains("208") && boxes.last().text.contains("no_such_table"),
                 qPrintable(boxes.last().text));
        QVERIFY(!form->rsstate);
        QVERIFY(!form->rs.isOpen());
        QCOMPARE(grid()->rowCount(), 0);
        // The form goes on working.
        click("显示");
        QVERIFY(form->rsstate);
        QCOMPARE(grid()->rowCount(), 3);
        click("修改");   // nothing pending: no message, no error
        QCOMPARE(boxes.count(), 1);
    }

    // The apostrophe in O'Brien goes through sqlValue, and the stored user ID reads back
    // unchanged. The second add reuses the same ID, which the server refuses as a duplicate key.
    void changeStatementThenReselect()
    {
        ScriptedMessageBoxes boxes;
        form->Text1->setText("O'Brien");
        click("增加");
        QCOMPARE(boxes.texts(), QStringList({"添加成功！"}));
        QCOMPARE(test::scalar("select userID from userSystem where userPWD = 'pw'"), QString("O'Brien"));
        QVERIFY(form->rsstate);
        QCOMPARE(grid()->rowCount(), 1);
        QCOMPARE(cell(0, 0), QString("O'Brien"));
        // A duplicate key is the server's refusal: reported, rs closed and said so.
        click("增加");
        QCOMPARE(boxes.count(), 2);
        QCOMPARE(boxes.last().title, QString("数据库错误"));
        QVERIFY(!form->rsstate);
        QVERIFY(!form->rs.isOpen());
    }

    // The whole typed string becomes one user ID; the count of 4 is the three seeded users plus
    // that row, so the delete statement inside the text never ran.
    void injectionAttemptIsStoredAsText()
    {
        ScriptedMessageBoxes boxes;
        form->Text1->setText("x','y','z'); delete from userSystem; --");
        click("增加");
        QCOMPARE(boxes.texts().value(0), QString("添加成功！"));
        QCOMPARE(test::scalar("select count(*) from userSystem"), QString("4"));
    }

    // countOf returns the count from the first column. When the server refuses the query it
    // returns an empty optional, shows one box and leaves rsstate false.
    void existenceCheck()
    {
        QCOMPARE(form->countOf("select count(*) from speciality  where spno='01001'"), std::optional<long long>(1));
        // The quoted text is compared as a single spno value, which no speciality has, so the
        // count is 0 rather than every row.
        QCOMPARE(form->countOf("select count(*) from speciality  where spno='" + sqlValue("0' or '1'='1") + "'"),
                 std::optional<long long>(0));
        ScriptedMessageBoxes boxes;
        QCOMPARE(form->countOf("select count(*) from nowhere"), std::optional<long long>());
        QCOMPARE(boxes.count(), 1);
        QVERIFY(!form->rsstate);
    }

    // The cell shows the new value at once, but the database keeps "b1" until "修改" saves it; a
    // successful save shows no box.
    void gridEditsStayPendingUntilSaved()
    {
        ScriptedMessageBoxes boxes;
        click("显示");
        QVERIFY(grid()->flags(grid()->index(1, 1)) & Qt::ItemIsEditable);
        QVERIFY(grid()->setData(grid()->index(1, 1), "new", Qt::EditRole));
        QCOMPARE(cell(1, 1), QString("new"));
        QCOMPARE(test::scalar("select userPWD from userSystem where userID='bob'"), QString("b1"));
        click("修改");
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(test::scalar("select userPWD from userSystem where userID='bob'"), QString("new"));
    }

    // Cancelling reverts the grid to the fetched value, and the save that follows has nothing left
    // to write, so admin's password is unchanged.
    void cancelDropsPendingEdits()
    {
        click("显示");
        grid()->setData(grid()->index(0, 1), "zzz", Qt::EditRole);
        click("全部取消");
        QCOMPARE(cell(0, 1), QString("admin"));
        click("修改");
        QCOMPARE(test::scalar("select userPWD from userSystem where userID='admin'"), QString("admin"));
    }

    // Selecting grid row 1 (bob) moves the set to row 1. After a No nothing changes; after a Yes
    // bob is gone from both grid and table, carol moves up to row 1, and the grid's current row
    // again matches the set's.
    void deleteAsksThenRemovesTheGridsCurrentRow()
    {
        ScriptedMessageBoxes boxes;
        click("显示");
        form->DataGrid1->setCurrentIndex(grid()->index(1, 0));
        QCOMPARE(form->rs.currentRow(), 1);   // the set follows the grid
        boxes.answerNext(vbNo);
        click("删除");
        QCOMPARE(boxes.last().text, QString("要删除吗？"));
        QCOMPARE(boxes.last().title, QString("删除记录"));
        QCOMPARE(boxes.last().buttons, int(vbYesNo));
        QCOMPARE(grid()->rowCount(), 3);
        boxes.answerNext(vbYes);
        click("删除");
        QCOMPARE(boxes.count(), 2);
        QCOMPARE(grid()->rowCount(), 2);
        QCOMPARE(test::scalar("select count(*) from userSystem where userID='bob'"), QString("0"));
        QCOMPARE(test::scalar("select count(*) from userSystem"), QString("2"));
        QCOMPARE(cell(1, 0), QString("carol"));
        QCOMPARE(form->DataGrid1->currentIndex().row(), form->rs.currentRow());   // the grid follows the set
    }

    // With no result open, save and cancel stay silent, and delete still asks its question first,
    // then does nothing and leaves rsstate false.
    void editButtonsWithoutAResult()
    {
        ScriptedMessageBoxes boxes;
        click("修改");
        click("全部取消");
        QCOMPARE(boxes.count(), 0);
        boxes.answerNext(vbYes);
        click("删除");   // the question comes first, then nothing
        QCOMPARE(boxes.texts(), QStringList({"要删除吗？"}));
        QVERIFY(!form->rsstate);
    }

    // With an open but empty result, save, cancel and delete each report that no record exists;
    // delete reports it only after its question, which gives the order of the four texts.
    void editButtonsOnAnEmptyResult()
    {
        ScriptedMessageBoxes boxes;
        QVERIFY(form->runSql("select * from userSystem where userID = 'nobody'"));
        click("修改");
        click("全部取消");
        boxes.answerNext(vbYes);
        click("删除");
        QCOMPARE(boxes.texts(), QStringList({"没有记录存在！", "没有记录存在！", "要删除吗？", "没有记录存在！"}));
        QCOMPARE(boxes.shown().value(0).title, QString("Quillmere"));
    }

    // Deleting the only row leaves an empty open result, so the save that follows reports that no
    // record exists.
    void deletingTheOnlyRowThenSaving()
    {
        ScriptedMessageBoxes boxes;
        QVERIFY(form->runSql("select * from  userSystem where userID='carol'"));
        boxes.answerNext(vbYes);
        click("删除");
        QCOMPARE(grid()->rowCount(), 0);
        QCOMPARE(test::scalar("select count(*) from userSystem where userID='carol'"), QString("0"));
        click("修改");
        QCOMPARE(boxes.texts().last(), QString("没有记录存在！"));
    }

    void digitFilterOnTheFormsBox()
    {
        ScriptedMessageBoxes boxes;
        QTest::keyClicks(form->Text2, "2a0.05");
        QCOMPARE(form->Text2->text(), QString("2005"));
        QCOMPARE(boxes.texts(), QStringList({"请输入阿拉伯数字", "请输入阿拉伯数字"}));
        QCOMPARE(boxes.last().title, QString("提示"));
    }

    // The key box starts disabled and the label hidden. Checking enables the box; unchecking
    // disables it and puts back 0401001, the value both held before the box was changed to
    // 0409999.
    void keyChangeBox()
    {
        QVERIFY(!form->Check1->isChecked());
        QVERIFY(!form->Textkey->isEnabled());
        QVERIFY(form->lbold->isHidden());
        form->lbold->setText("0401001");
        form->Textkey->setText("0401001");
        form->Check1->click();
        QVERIFY(form->Textkey->isEnabled());
        form->Textkey->setText("0409999");
        form->Check1->click();
        QVERIFY(!form->Textkey->isEnabled());
        QCOMPARE(form->Textkey->text(), QString("0401001"));
    }

    // showListing shows the chosen listing and the frame and hides the other listing; a listing
    // has blue text and is not read-only.
    void codePanel()
    {
        TaskForm::showListing(form->Frame2, {form->Text4, form->Text5}, form->Text5);
        QVERIFY(form->Text5->isVisible());
        QVERIFY(!form->Text4->isVisible());
        QVERIFY(form->Frame2->isVisible());
        TaskForm::showListing(form->Frame2, {form->Text4, form->Text5}, form->Text4);
        QVERIFY(form->Text4->isVisible() && !form->Text5->isVisible());
        QCOMPARE(form->Text4->palette().color(QPalette::Text), QColor(0, 0, 255));
        QVERIFY(!form->Text4->isReadOnly());
    }

    // Runs twice, without and with an open result. "返回" must unload the form while the main window
    // stays; the next opening must run Form_Load once more and start with rsstate false and an
    // empty grid.
    void returnUnloadsAndTheNextOpeningLoadsAgain()
    {
        for (bool withResult : {false, true}) {
            if (withResult)
                click("显示");
            const int loads = SampleForm::loads;
            click("返回");
            QVERIFY(!mdi::find("SampleForm"));
            QVERIFY(main->isVisible());
            QApplication::processEvents();
            form = static_cast<SampleForm*>(mdi::open("SampleForm"));
            QVERIFY(form);
            QCOMPARE(SampleForm::loads, loads + 1);
            QVERIFY(!form->rsstate);
            QCOMPARE(grid()->rowCount(), 0);
        }
    }

    // A modify that matches no row warns instead of succeeding; the count that
    // decides is the statement's own, not those of the triggers it fires.
    void modifyThatMatchesNoRowWarns()
    {
        // The student, the course and a mark of 55 are inserted first; the check below shows the
        // insert alone leaves one reexamination row.
        QCOMPARE(test::execute({"insert into student values ('0401001','张三','男','1986-10-1','01001','2005')",
                                "insert into course values ('1','数据库',3,null)",
                                "insert into score values ('0401001','1',55)"}),
                 QString());
        QCOMPARE(test::scalar("select count(*) from reexamination"), QString("1"));
        // changes says whether the statement updates a row of its own table; false cases must show
        // the single warning box.
        struct Case {
            const char* statement;
            bool changes;
        } cases[] = {
            {"update userSystem set userPWD='x' where userID='bob'", true},
            {"update userSystem set userPWD='x' where userID='nobody'", false},
            {"update score set gmark=75 where sno='0401001' and cno='1'", true},   // its trigger deletes the notice
            {"update score set gmark=75 where sno='0401001' and cno='2'", false},
        };
        // In the third case score's trigger deletes the reexamination row, which takes its count
        // from 1 to 0. The statement still changed one score row, so it must count as a change,
        // whatever the trigger's own count.
        for (const Case& c : cases) {
            ScriptedMessageBoxes boxes;
            QCOMPARE(form->modifySql(QString::fromUtf8(c.statement)), c.changes);
            if (c.changes) {
                QCOMPARE(boxes.count(), 0);
            } else {
                QCOMPARE(boxes.texts(), QStringList({"没有找到要修改的记录！"}));
                QCOMPARE(boxes.last().title, QString("警告"));
                QCOMPARE(boxes.last().icon, MsgIcon::Warning);
            }
            // modifySql leaves rsstate false whatever the outcome.
            QVERIFY(!form->rsstate);
        }
        QCOMPARE(test::scalar("select count(*) from reexamination"), QString("0"));
        // A refused modify is the server's message, not the warning.
        ScriptedMessageBoxes boxes;
        QVERIFY(!form->modifySql("update nosuchtable set a=1"));
        QCOMPARE(boxes.last().title, QString("数据库错误"));
    }

    // A modify area shows what its checks accept and what saves back unchanged.
    void fieldTextForModifyAreas()
    {
        // A datetime at midnight shows only its date, while one with a time shows milliseconds
        // too. Trailing padding of char(5) is dropped, a varchar keeps its spaces, and null shows
        // as empty.
        struct Case {
            const char* select;
            const char* shown;
        } cases[] = {
            {"select cast('1987-01-02' as datetime) as v", "1987-01-02"},
            {"select cast('1987-01-02 10:30' as datetime) as v", "1987-01-02 10:30:00.000"},
            {"select cast('ab' as char(5)) as v", "ab"},
            {"select cast(' a b ' as varchar(9)) as v", " a b "},
            {"select cast(null as datetime) as v", ""},
            {"select 42 as v", "42"},
        };
        for (const Case& c : cases) {
            QVERIFY(form->runSql(QString::fromUtf8(c.select)));
            QCOMPARE(fieldText(form->rs, "v"), QString::fromUtf8(c.shown));
        }
        // An unknown column name yields an empty string.
        QCOMPARE(fieldText(form->rs, "nosuchcolumn"), QString());
    }

    // Text boxes and combos are announced by their labels' texts, every
    // control by its object name; the code panels' listings come from the
    // forms' own source.
    void accessibleNamesAndListings()
    {
        QCOMPARE(form->Combo1->accessibleDescription(), QString("Combo1"));
        // The login forms are built directly on the stack, not through mdi, so they are destroyed
        // when the test returns.
        floginuser user;
        QCOMPARE(test::child<QLineEdit>(&user, "Text1")->accessibleName(), QString("用户ID"));
        QCOMPARE(test::child<QLineEdit>(&user, "Text2")->accessibleName(), QString("密码"));
        QCOMPARE(test::child<QComboBox>(&user, "Combo1")->accessibleName(), QString("身份"));
        QCOMPARE(test::child<QLineEdit>(&user, "Text2")->accessibleDescription(), QString("Text2"));
        FLogin server;
        for (auto [name, label] : {std::pair{"Text1", "服务器名"}, {"Text2", "数据库名"}, {"Text3", "用户名"}, {"Text4", "密码"}})
            QCOMPARE(test::child<QLineEdit>(&server, name)->accessibleName(), QString::fromUtf8(label));

        // A listing of a method runs from its signature line to its closing brace, and a class
        // listing from "class" to "};". A list of names joins their listings with one blank line,
        // and an unknown name gives an empty string.
        const QString load = sourceListing("FLogin::Form_Load");
        QVERIFY2(load.startsWith("void FLogin::Form_Load()\n{\n"), qPrintable(load));
        QVERIFY(load.endsWith("\n}"));
        QVERIFY(load.contains("Text2->setText(QStringLiteral(\"Quillmere\"));"));
        QVERIFY(sourceListing("FLogin").startsWith("class FLogin : public QWidget {"));
        QVERIFY(sourceListing("FLogin").endsWith("};"));
        QCOMPARE(sourceListing(QStringList{"FLogin::Option1_Click", "FLogin::Option2_Click"}),
                 sourceListing("FLogin::Option1_Click") + "\n\n" + sourceListing("FLogin::Option2_Click"));
        QVERIFY(sourceListing("FLogin::noSuchHandler").isEmpty());
    }

    // The picture menu is opened before the form, so it lies underneath; returning from the form
    // must make its sub-window the active one.
    void returnMakesTheChildUnderneathActive()
    {
        mdi::open("FMDIlogin");
        form = static_cast<SampleForm*>(mdi::open("SampleForm"));
        click("返回");
        QCOMPARE(main->mdiArea()->activeSubWindow(), mdi::windowOf(mdi::find("FMDIlogin")));
    }
};

QM_FORMS_TEST_MAIN(TaskFormTest)
#include "test_taskform.moc"
