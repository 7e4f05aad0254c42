// Typing into a text box as a user does: Latin characters as key presses (so
// key filters and length limits see them), other characters (Chinese) as an
// input method commits them, since key events carry only Latin-1 text.
#pragma once

#include "tests/forms/support/FormTest.h"

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QWidget>

namespace quillmere::test {

inline void typeText(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClick(w, c.toLatin1());
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(w, &commit);
        }
    }
}

// Types into a box or a combo's text, found by name, replacing what it held.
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

}  // namespace quillmere::test
