// Stopping a statement that runs long, in every helper of the task-form base:
// the "正在执行…" box after the delay, "取消" stopping the statement with the
// server's message, rsstate truthful, the form usable afterwards; a long
// statement that ends by itself closes the box and shows its result.
#include "forms/access/MDIFormSMSystem.h"
#include "forms/common/Cancellable.h"
#include "forms/common/Controls.h"
#include "forms/common/DataGrid.h"
#include "forms/common/Mdi.h"
#include "forms/common/MessageBox.h"
#include "forms/common/TaskForm.h"
#include "tests/forms/support/FormTest.h"

#include <QComboBox>
#include <QTimer>

#include <optional>

using namespace quillmere;
using namespace quillmere::forms;

namespace {

// The loop never ends by itself, so every statement built on it finishes only when it is
// cancelled.
const QString kLoop = QStringLiteral("declare @i int\nwhile 1=1 set @i = 1");
// The one message box each cancelled helper must show.
const QString kCancelled = QStringLiteral("错误 3617：操作已被用户取消。");

// A minimal task form with just the combo and grid the helpers fill; the sizes and places are in
// twips.
class LongForm : public TaskForm {
public:
    LongForm() : TaskForm("LongForm", QStringLiteral("长语句"))
    {
        setDesignSize(15240, 11010);
        // The combo starts with one item, so after a cancelled fillCombo a count of 1 shows that
        // its list was left untouched.
        Combo1 = makeCombo(this, "Combo1", {QStringLiteral("stored")}, QString(), {1440, 480, 2535, 300});
        DataGrid1 = makeGrid(this, "DataGrid1", {120, 4920, 9975, 5655});
    }
    QComboBox* Combo1 = nullptr;
};

// Registering the form lets mdi::open find it by the name "LongForm".
QUILLMERE_REGISTER_FORM(LongForm);

}  // namespace

class CancellableTest : public QObject {
    Q_OBJECT
    LongForm* form = nullptr;

private slots:
    // QtTest runs this before each test function, so each starts on a fresh database whose
    // dpartment table holds one row.
    void init()
    {
        QCOMPARE(test::createDatabase("CancellableTest", {"insert into dpartment values ('01','计算机系',null)"}),
                 QString());
        MDIFormSMSystem::instance()->show();
        form = static_cast<LongForm*>(mdi::open("LongForm"));
        QVERIFY(form);
    }
    // The form is unloaded so the next init opens a new one rather than finding this one.
    void cleanup()
    {
        if (mdi::find("LongForm"))
            mdi::unload(mdi::find("LongForm"));
    }

    // Each row picks a helper by number; the switch below maps 0 to runSql through 4 to openSet.
    void everyHelperCanBeCancelled_data()
    {
        QTest::addColumn<int>("helper");
        QTest::newRow("runSql") << 0;
        QTest::newRow("execSql") << 1;
        QTest::newRow("countOf") << 2;
        QTest::newRow("fillCombo") << 3;
        QTest::newRow("openSet") << 4;
    }
    void everyHelperCanBeCancelled()
    {
        QFETCH(int, helper);
        ScriptedMessageBoxes boxes;
        ScriptedBusyBoxes busy;
        // A set is opened first so the check after the cancel shows whether rsstate still matches
        // rs.isOpen() once the helper fails.
        QVERIFY(form->runSql("select * from dpartment"));
        QVERIFY(form->rsstate);
        busy.pressCancelAfter(0);
        bool refused = false;
        switch (helper) {
        case 0: refused = !form->runSql(kLoop); break;
        case 1: refused = !form->execSql(kLoop); break;
        case 2: refused = !form->countOf(kLoop).has_value(); break;
        // The loop comes before the select, so the cancel lands before any row can reach the
        // combo.
        case 3: refused = !form->fillCombo(form->Combo1, kLoop + "\nselect dpno from dpartment", "dpno"); break;
        case 4: {
            db::Recordset other;
            // A separate recordset is used, and it must stay closed after the cancel.
            refused = !form->openSet(other, kLoop);
            QVERIFY(!other.isOpen());
            break;
        }
        }
        QVERIFY(refused);
        QCOMPARE(busy.shown(), 1);
        QCOMPARE(busy.closed(), 1);
        QCOMPARE(boxes.texts(), QStringList{kCancelled});
        QCOMPARE(form->rsstate, form->rs.isOpen());
        QCOMPARE(form->Combo1->count(), 1);
        // the form goes on
        boxes.clear();
        // The same query as before the cancel must work again with no message, which shows the
        // connection and grid recovered.
        QVERIFY(form->runSql("select * from dpartment"));
        QVERIFY(form->rsstate);
        QCOMPARE(form->DataGrid1->model()->rowCount(), 1);
        QCOMPARE(boxes.count(), 0);
    }

    void gridSaveStoppedInATriggerKeepsTheEdit()
    {
        ScriptedMessageBoxes boxes;
        // The trigger loops forever on any update, so the batch update sent by gridSave hangs
        // inside it until cancelled.
        QCOMPARE(test::execute({"create trigger dp_spin on dpartment for update as declare @i int; while 1=1 set @i = 1"}),
                 QString());
        // With batch-optimistic locking the setField below stays pending in the set until gridSave
        // sends it.
        form->rs.setLockType(db::LockType::BatchOptimistic);
        QVERIFY(form->runSql("select * from dpartment"));
        form->rs.setField(1, db::Value::fromText("数学系"));
        ScriptedBusyBoxes busy;
        // Unlike the helper test, the cancel is delayed, so it arrives while the update is already
        // running inside the trigger.
        busy.pressCancelAfter(50);
        form->gridSave();
        QCOMPARE(busy.shown(), 1);
        QCOMPARE(boxes.texts(), QStringList{kCancelled});
        // The stored name is unchanged, yet the edit is still pending and the grid still shows its
        // row with repainting on again, so the edit can be sent again.
        QCOMPARE(test::scalar("select dpname from dpartment"), QString("计算机系"));
        QVERIFY(form->rs.hasPendingChanges());
        QCOMPARE(form->DataGrid1->model()->rowCount(), 1);
        QVERIFY(form->DataGrid1->updatesEnabled());
    }

    void longStatementThatEndsShowsItsResult()
    {
        ScriptedMessageBoxes boxes;
        ScriptedBusyBoxes busy;
        // setBusyDelay returns the previous delay, which is restored at once. With 150 the
        // 3000000-step loop outlasts the delay, so the box appears once and closes by itself with
        // no cancel.
        const int before = setBusyDelay(150);
        const bool ok =
            form->runSql("declare @i int = 0\nwhile @i < 3000000 set @i = @i + 1\nselect @i as n");
        setBusyDelay(before);
        QVERIFY(ok);
        QCOMPARE(busy.shown(), 1);
        QCOMPARE(busy.closed(), 1);
        QCOMPARE(busy.cancels(), 0);
        QCOMPARE(boxes.count(), 0);
        QVERIFY(form->rsstate);
        // The loop's final count, 3000000, is the single cell of the result.
        QCOMPARE(form->DataGrid1->model()->data(form->DataGrid1->model()->index(0, 0)).toString(), QString("3000000"));
    }

    // An event handled while a statement runs starts another one: it waits for
    // the first, and both give their results.
    void statementStartedMeanwhileWaitsItsTurn()
    {
        ScriptedMessageBoxes boxes;
        ScriptedBusyBoxes busy;
        std::optional<long long> nested;
        // The timer fires 300 into the long runSql, inside the event loop it keeps alive; the
        // nested count must come back as 1, the fixture's single row.
        QTimer::singleShot(300, form, [&] { nested = form->countOf("select count(*) from dpartment"); });
        QVERIFY(form->runSql("declare @i int = 0\nwhile @i < 3000000 set @i = @i + 1\nselect @i as n"));
        QCOMPARE(nested, std::optional<long long>(1));
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(form->DataGrid1->model()->data(form->DataGrid1->model()->index(0, 0)).toString(), QString("3000000"));
    }
};

QM_FORMS_TEST_MAIN(CancellableTest)
#include "test_cancellable.moc"
