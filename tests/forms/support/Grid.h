// Reading and editing a form's grid as the tests need it, and the items of a
// combo box's list.
#pragma once

#include "forms/common/DataGrid.h"
#include "tests/forms/support/TypeText.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QStringList>
#include <QTest>

namespace quillmere::test {

// The rows as text, cells trimmed and joined by "|".
inline QStringList gridRows(const QAbstractItemModel* m)
{
    QStringList rows;
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c)
            cells << m->index(r, c).data().toString().trimmed();
        rows << cells.join('|');
    }
    return rows;
}
inline QStringList gridRows(const forms::DataGrid* grid) { return gridRows(grid->model()); }

// One column's cells, trimmed.
inline QStringList gridColumn(const forms::DataGrid* grid, int column)
{
    QStringList values;
    const QAbstractItemModel* m = grid->model();
    for (int r = 0; r < m->rowCount(); ++r)
        values << m->index(r, column).data().toString().trimmed();
    return values;
}

// The column headings.
inline QStringList gridHeadings(const QAbstractItemModel* m)
{
    QStringList h;
    for (int c = 0; c < m->columnCount(); ++c)
        h << m->headerData(c, Qt::Horizontal).toString();
    return h;
}
inline QStringList gridHeadings(const forms::DataGrid* grid) { return gridHeadings(grid->model()); }

// Sets a cell as the user's edit does (pending in the grid's set).
inline bool editCell(forms::DataGrid* grid, int row, int column, const QString& text)
{
    QAbstractItemModel* m = grid->model();
    return m->setData(m->index(row, column), text, Qt::EditRole);
}

// Types a cell through the grid's own editor, as a user does, and ends the
// edit with Enter.
inline void typeCell(forms::DataGrid* grid, int row, int column, const QString& text)
{
    const QModelIndex at = grid->model()->index(row, column);
    grid->setCurrentIndex(at);
    grid->edit(at);
    QLineEdit* editor = nullptr;
    for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible())
            editor = e;
    QVERIFY(editor);
    editor->selectAll();
    typeText(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();   // the delegate closes its editor
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(grid->model()->index(row, column).data().toString(), text);
}

// The row of the grid whose first cell is `key`, made current; -1 if none.
inline int chooseRow(forms::DataGrid* grid, const QString& key)
{
    const QAbstractItemModel* m = grid->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        if (m->index(r, 0).data().toString().trimmed() == key) {
            grid->setCurrentIndex(m->index(r, 0));
            return r;
        }
    }
    return -1;
}

// The texts of a combo box's list, in order.
inline QStringList comboItems(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

}  // namespace quillmere::test
