// What the student forms' tests share: the fixture rows, typing into a box by
// name, reading the grid.
#pragma once

#include "forms/common/DataGrid.h"
#include "tests/forms/support/FormTest.h"
#include "tests/forms/catalogue/CatalogueTest.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QLineEdit>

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

// Types into a box or a combo's text as a user would, replacing what it held.
inline void typeInto(QObject* form, const char* name, const QString& text)
{
    QWidget* w = child<QWidget>(form, QString::fromUtf8(name));
    QLineEdit* box = qobject_cast<QLineEdit*>(w);
    if (auto* c = qobject_cast<QComboBox*>(w))
        box = c->lineEdit();
    QVERIFY2(box, name);
    box->clear();
    typeText(box, text);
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

}  // namespace quillmere::test
