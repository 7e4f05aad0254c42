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
#include "tests/forms/support/FormTest.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace quillmere;
using namespace quillmere::forms;
using quillmere::test::clickOn;

class FStudentADDTest : public QObject {
    Q_OBJECT

    MDIFormSMSystem* main = nullptr;
    TaskForm* form = nullptr;

    template <class T = QLineEdit>
    T* field(const char* name)
    {
        T* w = test::child<T>(form, QString::fromUtf8(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    QComboBox* combo(const char* name) { return field<QComboBox>(name); }
    DataGrid* grid() { return form->DataGrid1; }
    void type(const char* name, const QString& text) { test::typeInto(form, name, text); }
    QString studentCount() { return test::scalar("select count(*) from student"); }

private slots:
    void initTestCase()
    {
        main = MDIFormSMSystem::instance();
        main->show();
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main));
    }

    void init()
    {
        const QString err = test::createDatabase("FStudentADDTest", test::studentFixture());
        if (!err.isEmpty())
            QFAIL(qPrintable(err));
        form = qobject_cast<TaskForm*>(mdi::open("FStudentADD"));
        QVERIFY(form);
    }
    void cleanup()
    {
        if (ChildForm* f = mdi::find("FStudentADD"))
            f->unload();
        QApplication::processEvents();
    }

    void loadsWithItsStoredTextsAndTheSpecialityList()
    {
        QVERIFY(!form->rsstate);
        QVERIFY(!form->rs.isOpen());
        QCOMPARE(form->windowTitle(), QString("学生信息添加"));
        QCOMPARE(form->sql, QString("select spno from speciality "));
        QStringList items;
        for (int i = 0; i < combo("Combo1")->count(); ++i)
            items << combo("Combo1")->itemText(i);
        QCOMPARE(items, QStringList({"01001", "01002"}));
        QCOMPARE(combo("Combo1")->currentText(), QString());
        QCOMPARE(combo("Combossex")->itemText(0), QString("男"));
        QCOMPARE(combo("Combossex")->itemText(1), QString("女"));
        QCOMPARE(combo("Combossex")->currentText(), QString());
        QCOMPARE(field("Textsno")->text(), QString());
        QCOMPARE(field("Textsno")->maxLength(), 7);
        QCOMPARE(field("Textsname")->maxLength(), 20);
        QCOMPARE(field("Textsbirthday")->text(), QString("1986-10-1"));
        QCOMPARE(field("Textinyear")->text(), QString("2005"));
        QCOMPARE(field("Textinyear")->maxLength(), 4);
        QVERIFY(field<QGroupBox>("Frame2")->isVisible());
        for (const char* listing : {"Text1", "Text2", "Text3"})
            QVERIFY(!field<QPlainTextEdit>(listing)->isVisible());
        QCOMPARE(grid()->model()->rowCount(), 0);
    }

    void fieldsAreNamedByTheirLabels()
    {
        const std::pair<const char*, const char*> fields[] = {
            {"Textsno", "学号"}, {"Textsname", "姓名"}, {"Combossex", "性别"}, {"Textsbirthday", "出生年月"},
            {"Combo1", "专业号"}, {"Textinyear", "入学年份"},
        };
        for (auto [name, label] : fields) {
            QWidget* w = field<QWidget>(name);
            QCOMPARE(w->accessibleName(), QString::fromUtf8(label));
            QCOMPARE(w->accessibleDescription(), QString::fromUtf8(name));
        }
        QCOMPARE(field<QPushButton>("Command1")->accessibleDescription(), QString("Command1"));
    }

    // The checks of "添加", each refusing before the next runs; nothing is written.
    void addRefuses_data()
    {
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
        QTest::newRow("both empty") << "" << "" << "1986-10-1" << "01001" << need << false << "";
        QTest::newRow("number empty") << "" << "王五" << "1986-10-1" << "01001" << need << false << "";
        QTest::newRow("name empty, bad date too") << "0409001" << "" << "1986-13-1" << "01001" << need << false << "";
        QTest::newRow("thirteenth month") << "0409001" << "王五" << "1986-13-1" << "01001" << date << true << "Textsbirthday";
        QTest::newRow("30 February") << "0409001" << "王五" << "1986-2-30" << "01001" << date << true << "Textsbirthday";
        QTest::newRow("letters") << "0409001" << "王五" << "abc" << "01001" << date << true << "Textsbirthday";
        QTest::newRow("empty birthday") << "0409001" << "王五" << "" << "01001" << date << true << "Textsbirthday";
        QTest::newRow("unknown speciality") << "0409001" << "王五" << "1986-10-1" << "09999" << noSpeciality << false << "";
        QTest::newRow("unknown speciality, duplicate number")
            << "0401001" << "王五" << "1986-10-1" << "09999" << noSpeciality << false << "";
        QTest::newRow("empty speciality") << "0409001" << "王五" << "1986-10-1" << "" << noSpeciality << false << "";
        QTest::newRow("quote in speciality") << "0409001" << "王五" << "1986-10-1" << "0' or '1'='1" << noSpeciality
                                             << false << "";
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
        clickOn(form, "Command2");   // a result on show, which a refusal leaves alone
        QCOMPARE(grid()->model()->rowCount(), 3);
        type("Textsno", sno);
        type("Textsname", sname);
        type("Textsbirthday", birthday);
        type("Combo1", spno);
        field<QPushButton>("Command1")->setFocus();
        ScriptedMessageBoxes boxes;
        clickOn(form, "Command1");
        QCOMPARE(boxes.texts(), QStringList({message}));
        QCOMPARE(boxes.last().title, warning ? QString("警告") : QString("Quillmere"));
        QCOMPARE(boxes.last().icon, warning ? MsgIcon::Warning : MsgIcon::None);
        QCOMPARE(boxes.last().buttons, int(vbOKOnly));
        if (!focus.isEmpty())
            QVERIFY2(field<QWidget>(qPrintable(focus))->hasFocus(), qPrintable(focus));
        QCOMPARE(studentCount(), QString("3"));
        QVERIFY(form->rsstate);
        QCOMPARE(grid()->model()->rowCount(), 3);
        QCOMPARE(field("Textsno")->text(), sno);   // the fields stay for correcting
        QCOMPARE(field("Textsname")->text(), sname);
    }

    void addInsertsTheRowAndShowsIt()
    {
        ScriptedMessageBoxes boxes;
        clickOn(form, "Command2");   // the earlier result is closed first
        type("Textsno", "0409001");
        type("Textsname", "王五");
        type("Combossex", "男");
        type("Textsbirthday", "1987-1-2");
        type("Combo1", "01002");
        type("Textinyear", "2007");
        clickOn(form, "Command1");
        QCOMPARE(boxes.texts(), QStringList({"添加成功！"}));
        QCOMPARE(boxes.last().title, QString("Quillmere"));
        QCOMPARE(test::scalar("select sname + '/' + rtrim(ssex) + '/' + convert(char(10), sbirthday, 120) + '/' + spno"
                              " + '/' + inyear from student where sno = '0409001'"),
                 QString("王五/男/1987-01-02/01002/2007"));
        QCOMPARE(form->sql, QString("select * from student where sno='0409001'"));
        QVERIFY(form->rsstate);
        QCOMPARE(test::gridHeadings(grid()), QStringList({"sno", "sname", "ssex", "sbirthday", "spno", "inyear"}));
        QCOMPARE(test::gridColumn(grid(), 0), QStringList({"0409001"}));
        QCOMPARE(field("Textsno")->text(), QString());
        QCOMPARE(field("Textsname")->text(), QString());
        QCOMPARE(combo("Combossex")->currentText(), QString("男"));
        QCOMPARE(field("Textsbirthday")->text(), QString("1987-1-2"));
        QCOMPARE(combo("Combo1")->currentText(), QString("01002"));
        QCOMPARE(field("Textinyear")->text(), QString("2007"));
        // The next entry needs only a number and a name.
        type("Textsno", "0409002");
        type("Textsname", "赵六");
        clickOn(form, "Command1");
        QCOMPARE(boxes.texts().last(), QString("添加成功！"));
        QCOMPARE(test::gridColumn(grid(), 0), QStringList({"0409002"}));
        QCOMPARE(test::scalar("select spno from student where sno = '0409002'"), QString("01002"));
    }

    // Empty sex and year go in as empty texts; quotes are stored as typed.
    void addStoresTypedTextsAsTheyAre()
    {
        ScriptedMessageBoxes boxes;
        type("Textsno", "0409'01");
        type("Textsname", "O'Neil');--");
        type("Combo1", "01001");
        type("Textinyear", "");
        clickOn(form, "Command1");
        QCOMPARE(boxes.texts(), QStringList({"添加成功！"}));
        QCOMPARE(test::scalar("select sname + '|' + rtrim(ssex) + '|' + rtrim(inyear) + '|' from student"
                              " where sno = '0409''01'"),
                 QString("O'Neil');--|||"));
        QCOMPARE(test::gridColumn(grid(), 1), QStringList({"O'Neil');--"}));
        QCOMPARE(studentCount(), QString("4"));
    }

    // A refused insert shows the server's number and text; the form goes on.
    void refusedInsertLeavesTheFormUsable()
    {
        ScriptedMessageBoxes boxes;
        clickOn(form, "Command2");
        type("Textsno", "0409001");
        type("Textsname", "王五");
        type("Combossex", "男性别");   // longer than the column
        type("Combo1", "01001");
        clickOn(form, "Command1");
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().title, QString("数据库错误"));
        QVERIFY2(boxes.last().text.contains("8152"), qPrintable(boxes.last().text));
        QVERIFY(!form->rsstate);
        QVERIFY(!form->rs.isOpen());
        QCOMPARE(grid()->model()->rowCount(), 0);
        QCOMPARE(studentCount(), QString("3"));
        QCOMPARE(field("Textsno")->text(), QString("0409001"));
        type("Combossex", "女");
        clickOn(form, "Command1");
        QCOMPARE(boxes.texts().last(), QString("添加成功！"));
        QVERIFY(form->rsstate);
        QCOMPARE(test::gridColumn(grid(), 0), QStringList({"0409001"}));
    }

    void showAllListsEveryStudentAndClearsNumberAndName()
    {
        ScriptedMessageBoxes boxes;
        type("Textsno", "0401001");
        type("Textsname", "张三");
        for (int i = 0; i < 2; ++i) {
            clickOn(form, "Command2");
            QVERIFY(form->rsstate);
            QCOMPARE(form->sql, QString("select * from student "));
            QCOMPARE(test::gridColumn(grid(), 0), QStringList({"0401001", "0401002", "0401003"}));
        }
        QCOMPARE(field("Textsno")->text(), QString());
        QCOMPARE(field("Textsname")->text(), QString());
        QCOMPARE(field("Textsbirthday")->text(), QString("1986-10-1"));
        QCOMPARE(boxes.count(), 0);
        QVERIFY(!(grid()->model()->flags(grid()->model()->index(0, 1)) & Qt::ItemIsEditable));
    }

    void yearBoxTakesDigitsOnly()
    {
        ScriptedMessageBoxes boxes;
        QLineEdit* year = field("Textinyear");
        year->clear();
        QTest::keyClicks(year, "2a0-0.7");
        QCOMPARE(year->text(), QString("2007"));
        QCOMPARE(boxes.texts(), QStringList(3, "请输入阿拉伯数字"));
        QCOMPARE(boxes.last().title, QString("提示"));
        QCOMPARE(boxes.last().icon, MsgIcon::None);
        QTest::keyClick(year, '8');   // a fifth digit: the length limit, no message
        QCOMPARE(year->text(), QString("2007"));
        QTest::keyClick(year, Qt::Key_Backspace);
        QCOMPARE(year->text(), QString("200"));
        QCOMPARE(boxes.count(), 3);
    }

    void codePanel_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("shown");   // the listing shown, "" for the frame hidden
        QTest::newRow("页面代码公共变量") << "Command4" << "Text3";
        QTest::newRow("增加") << "Command5" << "Text1";
        QTest::newRow("显示") << "Command6" << "Text2";
    }
    void codePanel()
    {
        QFETCH(QString, button);
        QFETCH(QString, shown);
        auto* panel = field<QGroupBox>("Frame2");
        clickOn(form, qPrintable(button));
        QVERIFY(panel->isVisible());
        for (const char* listing : {"Text1", "Text2", "Text3"})
            QCOMPARE(field<QPlainTextEdit>(listing)->isVisible(), shown == listing);
        // "隐藏代码" hides the frame and leaves the listings as they were.
        clickOn(form, "Command7");
        QVERIFY(!panel->isVisible());
        QVERIFY(!field<QPlainTextEdit>(qPrintable(shown))->isHidden());
        clickOn(form, qPrintable(button));
        QVERIFY(panel->isVisible());
        QVERIFY(field<QPlainTextEdit>(qPrintable(shown))->isVisible());
    }

    void listingsAreTheHandlersSource()
    {
        QCOMPARE(field<QPlainTextEdit>("Text1")->toPlainText(), sourceListing("FStudentADD::Command1_Click"));
        QVERIFY(field<QPlainTextEdit>("Text1")->toPlainText().contains("insert into student values('"));
        QCOMPARE(field<QPlainTextEdit>("Text2")->toPlainText(), sourceListing("FStudentADD::Command2_Click"));
        QVERIFY(field<QPlainTextEdit>("Text2")->toPlainText().contains("select * from student "));
        const QString declarations = field<QPlainTextEdit>("Text3")->toPlainText();
        QVERIFY(declarations.startsWith("class FStudentADD : public forms::TaskForm {"));
        QVERIFY(declarations.endsWith(sourceListing("FStudentADD::Form_Load")));
        QVERIFY(!field<QPlainTextEdit>("Text1")->isReadOnly());
        QCOMPARE(field<QPlainTextEdit>("Text1")->palette().color(QPalette::Text), QColor(0, 0, 255));
        QCOMPARE(field<QPlainTextEdit>("Text3")->palette().color(QPalette::Base), QColor(0xC0, 0xFF, 0xC0));
    }

    void returnGoesBackToTheMainWindow()
    {
        for (bool withResult : {false, true}) {
            if (withResult)
                clickOn(form, "Command2");
            clickOn(form, "Command3");
            QVERIFY(!mdi::find("FStudentADD"));
            QVERIFY(main->isVisible());
            QApplication::processEvents();
            form = qobject_cast<TaskForm*>(mdi::open("FStudentADD"));
            QVERIFY(!form->rsstate);
            QCOMPARE(field("Textsbirthday")->text(), QString("1986-10-1"));
        }
    }

    void opensFromItsMenuEntryAndPicture() { test::checkOpenedFromMenuAndPicture("FStudentADD", "添加学生记录", 8); }
};

QM_FORMS_TEST_MAIN(FStudentADDTest)
#include "test_fstudentadd.moc"
