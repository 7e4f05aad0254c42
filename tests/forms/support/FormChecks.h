// Checks that every task form's test makes the same way: its buttons as
// designed, its state right after loading, and its opening from the main
// window's menu entry and from its picture on the picture menu.
#pragma once

#include "forms/access/FMDIlogin.h"
#include "forms/access/MDIFormSMSystem.h"
#include "forms/common/Controls.h"
#include "forms/common/DataGrid.h"
#include "forms/common/ImageBox.h"
#include "forms/common/Mdi.h"
#include "forms/common/TaskForm.h"
#include "forms/common/Twips.h"
#include "tests/forms/support/FormTest.h"
#include "tests/forms/support/Layout.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <initializer_list>

namespace quillmere::test {

// The form's control of that name and kind; ends the test program when there
// is none, since every later step would fail on it.
template <class T = QWidget>
T* control(const QObject* form, const QString& name)
{
    T* c = child<T>(form, name);
    if (!c)
        qFatal("no control %s", qPrintable(name));
    return c;
}

// The main window as the program shows it once a user has logged in, on
// screen.
inline void showMainWindow(MDIFormSMSystem*& main)
{
    main = MDIFormSMSystem::instance();
    main->showMainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(main));
}

// The main window shown and made the active window, as when a form's test
// needs the keyboard focus to go where a user's would.
inline void showActiveMainWindow(MDIFormSMSystem*& main)
{
    main = MDIFormSMSystem::instance();
    main->show();
    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main));
}

// Clicks the form's button of that name.
inline void clickButton(const QWidget* form, const char* name)
{
    auto* b = form->findChild<QPushButton*>(QString::fromUtf8(name));
    QVERIFY2(b, name);
    QTest::mouseClick(b, Qt::LeftButton);
}

// A fresh database from db/schema.sql with the fixture's rows, and the named
// form opened on it.
template <class Form>
void openOnFreshDatabase(Form*& form, const QString& name, const QStringList& rows)
{
    const QString err = createDatabase(name + QStringLiteral("Test"), rows);
    QVERIFY2(err.isEmpty(), qPrintable(err));
    form = qobject_cast<Form*>(forms::mdi::open(name));
    QVERIFY(form);
}

// Unloads the named forms that are loaded, and lets their windows go.
inline void unloadForm(std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (forms::ChildForm* f = forms::mdi::find(QString::fromUtf8(name)))
            f->unload();
    QApplication::processEvents();
}
inline void unloadForm(const QString& name)
{
    if (forms::ChildForm* f = forms::mdi::find(name))
        f->unload();
    QApplication::processEvents();
}

// A command button as designed: its parent's object name, caption and place.
struct ButtonDesign {
    const char* name;
    const char* parent;
    const char* caption;
    forms::Tw place;
    QColor back;   // its graphical style's back colour
};

inline void checkButtons(const QWidget* form, std::initializer_list<ButtonDesign> buttons)
{
    QList<Placed> table;
    for (const ButtonDesign& b : buttons) {
        QVERIFY2(form->findChild<QPushButton*>(QString::fromUtf8(b.name)), b.name);
        table.append({b.name, b.parent, b.caption, b.place, b.back.rgb() & 0xFFFFFFu});
    }
    QString why;
    QVERIFY2(layoutMatches(form, table, why), qPrintable(why));
}

// The title label: caption, blue, font size and weight, place.
inline void checkTitle(const QWidget* form, const QString& caption, double points, bool bold, forms::Tw place)
{
    auto* title = form->findChild<QLabel*>(QStringLiteral("Label1"));
    QVERIFY(title);
    QCOMPARE(title->text(), caption);
    QCOMPARE(title->font().pointSizeF(), points);
    QCOMPARE(title->font().bold(), bold);
    QCOMPARE(title->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QCOMPARE(title->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QCOMPARE(title->geometry(), forms::twRect(place.left, place.top, place.width, place.height));
}

// Right after Load: nothing open, the grid empty, edits held in the set until
// sent, the window maximized.
inline void checkLoadedWithBatchEdits(forms::TaskForm* form)
{
    QVERIFY(!form->rsstate);
    QVERIFY(!form->rs.isOpen());
    QCOMPARE(form->rs.lockType(), db::LockType::BatchOptimistic);
    QCOMPARE(form->DataGrid1->model()->rowCount(), 0);
    QVERIFY(forms::mdi::windowOf(form)->isMaximized());
}

// Unloads the form, opens it from the menu entry, then again from picture
// `picture` of the picture menu (whose tip, when `tip` is given, must read
// so); each time it must come up active and maximized. `form` is the form as
// last opened.
template <class Form>
void checkOpensFromMenuAndPicture(Form*& form, const QString& entry, int picture, const QString& tip = {})
{
    MDIFormSMSystem* main = MDIFormSMSystem::instance();
    const QString name = form->objectName();
    for (int way = 0; way < 2; ++way) {
        form->unload();
        QApplication::processEvents();
        QVERIFY(!forms::mdi::find(name));
        if (way == 0) {
            QAction* a = main->menuEntry(entry);
            QVERIFY(a);
            a->trigger();
        } else {
            auto* menu = qobject_cast<FMDIlogin*>(forms::mdi::open(QStringLiteral("FMDIlogin")));
            QVERIFY(menu);
            if (!tip.isEmpty())
                QCOMPARE(menu->image(picture)->toolTip(), tip);
            QTest::mouseClick(menu->image(picture), Qt::LeftButton, {}, QPoint(5, 5));
        }
        form = qobject_cast<Form*>(forms::mdi::find(name));
        QVERIFY(form);
        QCOMPARE(main->mdiArea()->activeSubWindow(), forms::mdi::windowOf(form));
        QVERIFY(forms::mdi::windowOf(form)->isMaximized());
    }
}

// The return button, first with nothing shown, then after `show` listed a
// result: the form is unloaded, the main window stays, and the form opened
// again starts afresh (nothing open, the grid empty, then `afresh` checks
// the rest).
template <class Form>
void checkReturnUnloads(Form*& form, const std::function<void()>& show, const char* back,
                        const std::function<void()>& afresh = {})
{
    const QString name = form->objectName();
    for (bool withResult : {false, true}) {
        if (withResult)
            show();
        clickButton(form, back);
        QVERIFY(!forms::mdi::find(name));
        QVERIFY(MDIFormSMSystem::instance()->isVisible());
        QApplication::processEvents();
        form = qobject_cast<Form*>(forms::mdi::open(name));
        QVERIFY(form);
        QVERIFY(!form->rsstate);
        QCOMPARE(form->DataGrid1->model()->rowCount(), 0);
        if (afresh)
            afresh();
    }
}
// The same, the result listed by clicking the button `show`.
template <class Form>
void checkReturnUnloads(Form*& form, const char* show, const char* back, const std::function<void()>& afresh = {})
{
    checkReturnUnloads(form, [&form, show] { clickButton(form, show); }, back, afresh);
}

}  // namespace quillmere::test
