// Typing into a text box as a user does: Latin characters as key presses (so
// key filters and length limits see them), other characters (Chinese) as an
// input method commits them, since key events carry only Latin-1 text.
#pragma once

#include <QApplication>
#include <QInputMethodEvent>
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

}  // namespace quillmere::test
