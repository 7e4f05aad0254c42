// The user management form: its design and loading, the add with its check,
// the server's refusal of a duplicate ID, show, saving and dropping grid edits,
// the delete, the return, the ways in, and a new user logging in.
#include "forms/access/FMDIlogin.h"
#include "forms/access/MDIFormSMSystem.h"
#include "forms/access/floginuser.h"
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
#include "tests/forms/support/Grid.h"
#include "tests/forms/support/Layout.h"
#include "tests/forms/support/TypeText.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

using namespace quillmere;
using namespace quillmere::forms;
using quillmere::test::child;
using quillmere::test::scalar;

// QtTest suite for the user management form. QtTest runs each private slot as a test: initTestCase
// once, init before each test and cleanup after it, and each _data slot supplies the rows for the
// slot of the same name.
class FuserTest : public QObject {
    Q_OBJECT

    MDIFormSMSystem* main = nullptr;
    // Set in init when the form opens on a fresh database, and set again by the test that closes
    // the form and reopens it.
    TaskForm* form = nullptr;

    QLineEdit* box(const char* name) { return child<QLineEdit>(form, name); }
    QComboBox* role() { return child<QComboBox>(form, "Combo1"); }
    // The model behind the form's grid. Edits in it stay pending until Command2 sends them, and
    // Command4 requeries and drops them.
    QAbstractItemModel* grid() { return form->DataGrid1->model(); }
    QString cell(int r, int c) { return grid()->index(r, c).data().toString(); }

    void click(const char* name) { test::clickButton(form, name); }
    // Each box is cleared first, so the typed text replaces whatever an earlier step left. The
    // text is typed key by key, so the form sees the same keystrokes a user makes.
    void fill(const QString& id, const QString& pwd, const QString& rule)
    {
        box("Text1")->clear();
        test::typeText(box("Text1"), id);
        box("Text2")->clear();
        test::typeText(box("Text2"), pwd);
        // The role goes into the combo's edit text rather than being picked from the list, so
        // roles that are not in the list, and an empty role, can be tried.
        role()->setEditText(QString());
        test::typeText(role()->lineEdit(), rule);
    }
    // Edits a cell through the grid's own editor, as a user does.
    void editCell(int row, int column, const QString& text) { test::typeCell(form->DataGrid1, row, column, text); }
    // Counted on the server and returned as text, so results compare with "3" or "4" as strings.
    QString users() { return scalar("select count(*) from userSystem"); }

private slots:
    void initTestCase() { test::showMainWindow(main); }

    void init()
    {
        // Every test starts with these three users, so a count of 3 means nothing was added or
        // removed.
        test::openOnFreshDatabase(form, "fuser",
                                  {
                                      "insert into userSystem values ('admin', 'admin', '管理员')",
                                      "insert into userSystem values ('bob', 'b1', '教师')",
                                      "insert into userSystem values ('carol', 'c1', '学生')",
                                  });
    }
    void cleanup() { test::unloadForm("fuser"); }

    void designAndLoad()
    {
        QCOMPARE(form->windowTitle(), QString("用户管理"));
        test::checkTitle(form, "用户管理", 36, false, {2880, 480, 7695, 735});
        auto* frame = child<QGroupBox>(form, "Frame1");
        QCOMPARE(frame->title(), QString());
        QCOMPARE(frame->palette().color(QPalette::Window), rgb(0xC0FFC0));
        QCOMPARE(frame->geometry(), twRect(1800, 1440, 9855, 2895));
        const QColor green = rgb(0xC0FFC0);
        test::checkButtons(form, {
                                     {"Command1", "Frame1", "增加", {1320, 2160, 1335, 375}, green},
                                     {"Command2", "Frame1", "修改", {3120, 2160, 1335, 375}, green},
                                     {"Command3", "Frame1", "删除", {4800, 2160, 1335, 375}, green},
                                     {"Command4", "Frame1", "显示", {6360, 2160, 1335, 375}, green},
                                     {"Command5", "Frame1", "返回", {8040, 2160, 1455, 375}, green},
                                 });
        // Fields: announced by their labels, found by their names.
        QString why;
        QVERIFY2(test::fieldsNamedByLabels(form, {{"Text1", "用户ID"}, {"Text2", "密码"}, {"Combo1", "身份"}}, why),
                 qPrintable(why));
        for (const char* name : {"Text1", "Text2", "Combo1"})
            QCOMPARE(child<QWidget>(form, name)->parentWidget(), static_cast<QWidget*>(frame));
        QCOMPARE(box("Text2")->echoMode(), QLineEdit::Password);
        // 32767 is QLineEdit's default, so the ID box sets no limit of its own.
        QCOMPARE(box("Text1")->maxLength(), 32767);
        // The four roles in list order. The combo is editable and starts empty, so a role outside
        // the list can be typed.
        QCOMPARE(test::comboItems(role()), QStringList({"管理员", "教师", "学生", "游客"}));
        QVERIFY(role()->isEditable());
        QCOMPARE(role()->currentText(), QString());
        QCOMPARE(form->DataGrid1->geometry(), twRect(1800, 4320, 9855, 3975));
        test::checkLoadedWithBatchEdits(form);
    }

    void opensFromItsMenuEntryAndItsPicture() { test::checkOpensFromMenuAndPicture(form, "添加用户", 2); }

    void add_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("pwd");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("title");
        // The first three rows are refused by the form before anything reaches the server: the
        // form's own message appears under the title Quillmere.
        QTest::newRow("no ID") << "" << "pw" << "教师" << "必须填写用户名和密码！" << "Quillmere";
        QTest::newRow("no password") << "dave" << "" << "教师" << "必须填写用户名和密码！" << "Quillmere";
        QTest::newRow("neither") << "" << "" << "" << "必须填写用户名和密码！" << "Quillmere";
        QTest::newRow("new") << "dave" << "d1" << "教师" << "添加成功！" << "Quillmere";
        // An empty role is accepted and stored as empty text.
        QTest::newRow("new, empty role") << "eve" << "e1" << "" << "添加成功！" << "Quillmere";
        QTest::newRow("new, role typed") << "王五" << "密码1" << "访客" << "添加成功！" << "Quillmere";
        // Quotes and a trailing comment marker must reach the table exactly as typed, in the ID,
        // the password and the role.
        QTest::newRow("new, quotes kept") << "O'Neil" << "it's" << "x');--" << "添加成功！" << "Quillmere";
        // This role is longer than the column allows, so the server refuses it with error 8152 and
        // no user is added.
        QTest::newRow("role too long") << "dave" << "d1" << "x'); delete from userSystem; --" << "错误 8152"
                                       << "数据库错误";
        // bob already exists, so the server refuses the insert with the duplicate-key error 2627.
        QTest::newRow("ID taken") << "bob" << "pw" << "教师" << "错误 2627" << "数据库错误";
    }
    void add()
    {
        QFETCH(QString, id);
        QFETCH(QString, pwd);
        QFETCH(QString, rule);
        QFETCH(QString, message);
        QFETCH(QString, title);
        click("Command4");   // a result is open: the add closes it first
        // Records each message box shown while it exists, so the test can check that exactly one
        // box appeared and what it said.
        ScriptedMessageBoxes boxes;
        fill(id, pwd, rule);
        click("Command1");
        QCOMPARE(boxes.count(), 1);
        QVERIFY2(boxes.last().text.startsWith(message), qPrintable(boxes.last().text));
        QCOMPARE(boxes.last().title, title);
        // The boxes keep what was typed, whether the add succeeded or was refused.
        QCOMPARE(box("Text1")->text() + box("Text2")->text() + role()->currentText(), id + pwd + rule);
        // The form's rsstate flag must agree with whether its recordset is open, on every path
        // through the add.
        QCOMPARE(form->rsstate, form->rs.isOpen());
        if (message != "添加成功！") {
            QCOMPARE(users(), QString("3"));
            // For example, with "ID taken" the grid shows no rows, and bob's password is still b1,
            // so the row was neither added nor overwritten.
            if (title == "数据库错误") {   // refused by the server: rs is closed and said so
                QVERIFY(!form->rsstate);
                QCOMPARE(grid()->rowCount(), 0);
                QCOMPARE(scalar("select userPWD from userSystem where userID='bob'"), QString("b1"));
            } else {   // refused before anything was sent: the result stays
                QCOMPARE(grid()->rowCount(), 3);
            }
            // Command4 reopens the full list, which shows the form still works after the refusal.
            click("Command4");   // usable afterwards
            QCOMPARE(grid()->rowCount(), 3);
            return;
        }
        QCOMPARE(users(), QString("4"));
        QString key = id;
        // Each single quote is doubled in the expected query, so O'Neil becomes 'O''Neil'. The key
        // also finds the stored row in the checks below.
        key.replace("'", "''");
        QCOMPARE(form->sql, "select * from  userSystem where userID='" + key + "'");
        QCOMPARE(scalar("select userPWD from userSystem where userID='" + key + "'"), pwd);
        QCOMPARE(scalar("select userRule from userSystem where userID='" + key + "'"), rule);
        QVERIFY(form->rsstate);
        // After a successful add, the grid holds only the new user, selected by its ID.
        QCOMPARE(grid()->rowCount(), 1);
        QCOMPARE(cell(0, 0), id);
        QCOMPARE(cell(0, 2), rule);
    }

    // A user added here logs in at the user login, with exactly the role given.
    void addedUserLogsIn_data()
    {
        QTest::addColumn<QString>("rule");       // given when added
        QTest::addColumn<QString>("loginRule");  // chosen at the login
        QTest::addColumn<bool>("accepted");
        QTest::newRow("same role") << "教师" << "教师" << true;
        QTest::newRow("other role") << "教师" << "管理员" << false;
        QTest::newRow("empty role, empty at login") << "" << "" << true;
        QTest::newRow("empty role, a role at login") << "" << "游客" << false;
    }
    void addedUserLogsIn()
    {
        QFETCH(QString, rule);
        QFETCH(QString, loginRule);
        QFETCH(bool, accepted);
        ScriptedMessageBoxes boxes;
        // The ID and the password both contain a quote, so the login must find them exactly as
        // they were stored.
        fill("新用户'1", "p'w", rule);
        click("Command1");
        QCOMPARE(boxes.texts(), QStringList{"添加成功！"});
        floginuser login;
        login.show();
        login.Text1->setText("新用户'1");
        login.Text2->setText("p'w");
        // The role chosen at login must equal the stored role, and an empty role matches only an
        // empty role.
        login.Combo1->setEditText(loginRule);
        // The login is triggered by clicking the Image2 picture at a point inside it.
        QTest::mouseClick(login.Image2, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(boxes.last().text, accepted ? QString("欢迎使用Quillmere！！ ") : QString(" 你输入的用户密或密码有错误码，请重新输入"));
        // The login window hides when it accepts and stays shown when it refuses.
        QCOMPARE(login.isVisible(), !accepted);
        // A wrong password never passes.
        login.show();
        // The right role with a wrong password tests only the password check.
        login.Combo1->setEditText(rule);
        login.Text2->setText("pw");
        QTest::mouseClick(login.Image2, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(boxes.last().text, QString(" 你输入的用户密或密码有错误码，请重新输入"));
    }

    void showListsEveryUser()
    {
        click("Command4");
        // The exact query the form builds, including its doubled and trailing spaces.
        QCOMPARE(form->sql, QString("select * from  userSystem "));
        QVERIFY(form->rsstate);
        QCOMPARE(grid()->rowCount(), 3);
        QCOMPARE(grid()->headerData(1, Qt::Horizontal).toString(), QString("userPWD"));
        QCOMPARE(cell(1, 1), QString("b1"));   // passwords as stored
    }

    void gridEditsAreSavedByModify()
    {
        ScriptedMessageBoxes boxes;
        click("Command4");
        // Both edits sit in the grid's pending batch, one in bob's row and one in carol's, until
        // Command2 sends them.
        editCell(1, 1, "新密码");
        editCell(2, 2, "教师");
        QCOMPARE(scalar("select userPWD from userSystem where userID='bob'"), QString("b1"));   // pending
        // A successful save shows no message.
        click("Command2");
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(scalar("select userPWD from userSystem where userID='bob'"), QString("新密码"));
        QCOMPARE(scalar("select userRule from userSystem where userID='carol'"), QString("教师"));
        // After an add the grid holds the new row: its password changes the same way.
        fill("dave", "d1", "学生");
        click("Command1");
        editCell(0, 1, "d2");
        click("Command2");
        QCOMPARE(scalar("select userPWD from userSystem where userID='dave'"), QString("d2"));
        QCOMPARE(boxes.texts(), QStringList{"添加成功！"});
    }

    void showDropsUnsavedEdits()
    {
        click("Command4");
        editCell(0, 1, "zzz");
        // Show requeries the table, which discards the pending edit before anything is sent.
        click("Command4");
        QCOMPARE(cell(0, 1), QString("admin"));
        // After the requery a save has nothing to send, so admin's password is unchanged.
        click("Command2");
        QCOMPARE(scalar("select userPWD from userSystem where userID='admin'"), QString("admin"));
    }

    // A save the server refuses shows its message; the form goes on.
    void refusedSaveIsReported()
    {
        ScriptedMessageBoxes boxes;
        click("Command4");
        editCell(2, 0, "bob");   // carol renamed to an ID that exists
        click("Command2");
        QCOMPARE(boxes.count(), 1);
        // Renaming carol to bob breaks the unique user ID, so the server answers with 2627 under
        // the database error title.
        QCOMPARE(boxes.last().title, QString("数据库错误"));
        QVERIFY2(boxes.last().text.startsWith("错误 2627"), qPrintable(boxes.last().text));
        // carol still exists, so the refused save changed nothing.
        QCOMPARE(scalar("select count(*) from userSystem where userID='carol'"), QString("1"));
        QCOMPARE(form->rsstate, form->rs.isOpen());
        // The requery shows the stored rows again, with carol in her old place.
        click("Command4");
        QCOMPARE(grid()->rowCount(), 3);
        QCOMPARE(cell(2, 0), QString("carol"));
    }

    void deleteRemovesTheCurrentRow()
    {
        ScriptedMessageBoxes boxes;
        // Nothing shown: the question, then nothing.
        boxes.answerNext(vbYes);
        // With no result open, a Yes leads to no further message.
        click("Command3");
        QCOMPARE(boxes.texts(), QStringList{"要删除吗？"});
        QCOMPARE(boxes.last().title, QString("删除记录"));
        QCOMPARE(boxes.last().buttons, int(vbYesNo));
        click("Command2");   // nor does a save
        QCOMPARE(boxes.count(), 1);

        click("Command4");
        // Makes bob's row current, because the delete removes the current row.
        form->DataGrid1->setCurrentIndex(grid()->index(1, 0));
        boxes.answerNext(vbNo);
        click("Command3");
        QCOMPARE(users(), QString("3"));
        // Yes: the row and any unsaved edit go to the server together, no message follows.
        editCell(0, 1, "root");
        form->DataGrid1->setCurrentIndex(grid()->index(1, 0));
        boxes.answerNext(vbYes);
        click("Command3");
        // Three questions in all, one per delete click, and no success message after the Yes.
        QCOMPARE(boxes.count(), 3);
        QCOMPARE(users(), QString("2"));
        QCOMPARE(scalar("select count(*) from userSystem where userID='bob'"), QString("0"));
        // admin's pending password edit was sent together with the delete.
        QCOMPARE(scalar("select userPWD from userSystem where userID='admin'"), QString("root"));
        QCOMPARE(grid()->rowCount(), 2);
        // After the delete carol moves up to row 1.
        QCOMPARE(cell(1, 0), QString("carol"));
    }

    void deletingTheOnlyRowThenSaving()
    {
        ScriptedMessageBoxes boxes;
        fill("dave", "d1", "学生");
        click("Command1");
        QCOMPARE(grid()->rowCount(), 1);
        boxes.answerNext(vbYes);
        // The delete empties the one-row grid and removes dave from the table at once, without a
        // save.
        click("Command3");
        QCOMPARE(grid()->rowCount(), 0);
        QCOMPARE(scalar("select count(*) from userSystem where userID='dave'"), QString("0"));
        // A save on an empty result shows the no-record message under the title Quillmere.
        click("Command2");
        QCOMPARE(boxes.texts(), QStringList({"添加成功！", "要删除吗？", "没有记录存在！"}));
        QCOMPARE(boxes.last().title, QString("Quillmere"));
        boxes.answerNext(vbYes);
        // A second delete on the empty result still asks first, and then reports that there is no
        // record.
        click("Command3");
        QCOMPARE(boxes.texts().last(), QString("没有记录存在！"));
    }

    void returnUnloadsAndTheNextOpeningStartsAfresh()
    {
        fill("dave", "d1", "学生");
        click("Command4");
        // Command5 is the return button.
        click("Command5");
        // Lets any queued close or deletion run before the test checks that the form is gone.
        QApplication::processEvents();
        QVERIFY(!mdi::find("fuser"));
        QVERIFY(main->isVisible());
        // The old form no longer exists, so the pointer is replaced by a freshly opened one, which
        // cleanup unloads as usual.
        form = qobject_cast<TaskForm*>(mdi::open("fuser"));
        QVERIFY(!form->rsstate);
        QCOMPARE(grid()->rowCount(), 0);
        // Nothing carries over from the earlier opening: no open recordset, no grid rows, empty
        // boxes.
        QCOMPARE(box("Text1")->text() + box("Text2")->text() + role()->currentText(), QString());
    }
};

QM_FORMS_TEST_MAIN(FuserTest)
#include "test_fuser.moc"
