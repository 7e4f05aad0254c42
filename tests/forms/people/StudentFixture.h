// What the student forms' tests share: the fixture rows, clicking a control by
// name, reading the grid, and opening a form from its menu entry and picture.
#pragma once

#include "forms/access/FMDIlogin.h"
#include "forms/access/MDIFormSMSystem.h"
#include "forms/common/ChildForm.h"
#include "forms/common/DataGrid.h"
#include "forms/common/ImageBox.h"
#include "forms/common/Mdi.h"
#include "tests/forms/support/FormTest.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

namespace quillmere::test {

// Two specialities, three students (two named 张三), a course, and a failed
// grade of the first student with its make-up notice (made by the trigger).
inline QStringList studentFixture()
{
    return {"insert into dpartment values ('01', '计算机系', null)",
            "insert into speciality values ('01001', '计算机科学与技术', '01')",
            "insert into speciality values ('01002', '软件工程', '01')",
            "insert into student values ('0401001', '张三', '男', '1987-01-02', '01001', '2004')",
            "insert into student values ('0401002', '李四', '女', '1986-10-1', '01002', '2005')",
            "insert into student values ('0401003', '张三', '女', '1988-05-20', '01001', '2006')",
            "insert into course values ('1', '数据库', 3, null)",
            "insert into score values ('0401001', '1', 55)"};
}

inline void clickOn(QObject* form, const char* name)
{
    auto* b = child<QPushButton>(form, QString::fromUtf8(name));
    QVERIFY2(b, name);
    QTest::mouseClick(b, Qt::LeftButton);
}

// Types into a box or a combo's text as a user would, replacing what it held
// (Chinese text arrives whole, as from an input method).
inline void typeInto(QObject* form, const char* name, const QString& text)
{
    QWidget* w = child<QWidget>(form, QString::fromUtf8(name));
    QLineEdit* box = qobject_cast<QLineEdit*>(w);
    if (auto* c = qobject_cast<QComboBox*>(w))
        box = c->lineEdit();
    QVERIFY2(box, name);
    box->clear();
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 128;
    if (ascii)
        QTest::keyClicks(box, text);
    else
        box->insert(text);
}

inline QStringList gridColumn(forms::DataGrid* grid, int column)
{
    QStringList values;
    QAbstractItemModel* m = grid->model();
    for (int r = 0; r < m->rowCount(); ++r)
        values << m->index(r, column).data().toString().trimmed();
    return values;
}

inline QStringList gridHeadings(forms::DataGrid* grid)
{
    QStringList h;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        h << grid->model()->headerData(c, Qt::Horizontal).toString();
    return h;
}

// The menu entry and the picture of the function menu both open the form,
// maximized and in front. The form is unloaded afterwards.
inline void checkOpenedFromMenuAndPicture(const QString& name, const QString& menuCaption, int picture)
{
    MDIFormSMSystem* main = MDIFormSMSystem::instance();
    for (bool byPicture : {false, true}) {
        if (forms::ChildForm* f = forms::mdi::find(name))
            f->unload();
        QApplication::processEvents();
        QVERIFY(!forms::mdi::find(name));
        if (byPicture) {
            auto* menu = static_cast<FMDIlogin*>(forms::mdi::open("FMDIlogin"));
            QVERIFY(menu);
            QTest::mouseClick(menu->image(picture), Qt::LeftButton, {}, QPoint(5, 5));
        } else {
            QAction* entry = main->menuEntry(menuCaption);
            QVERIFY(entry);
            entry->trigger();
        }
        forms::ChildForm* f = forms::mdi::find(name);
        QVERIFY(f);
        QVERIFY(forms::mdi::windowOf(f)->isMaximized());
        QCOMPARE(main->mdiArea()->activeSubWindow(), forms::mdi::windowOf(f));
        f->unload();
        QApplication::processEvents();
    }
}

}  // namespace quillmere::test
