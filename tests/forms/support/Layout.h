// Checks of a form's design: the stored layout of its controls, and the names
// its fields give assistive technology.
#pragma once

#include "forms/common/Twips.h"
#include "tests/forms/support/FormTest.h"

#include <QColor>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPair>
#include <QPushButton>
#include <QString>

namespace quillmere::test {

// One row of a form's layout table: the control, the frame it sits in (empty
// for the form), its caption or text, its place and size in twips, and the
// back colour of a button or frame (0 when it has none of its own).
struct Placed {
    const char* name;
    const char* parent;
    const char* caption;
    forms::Tw place;
    unsigned back = 0;
};

inline QString captionOf(const QWidget* w)
{
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (auto* b = qobject_cast<const QPushButton*>(w))
        return b->text();
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    if (auto* c = qobject_cast<const QComboBox*>(w))
        return c->currentText();
    if (auto* g = qobject_cast<const QGroupBox*>(w))
        return g->title();
    return {};
}

// Compares every control of the table with the form (and that it describes
// itself by its name to assistive technology); false (with the difference in
// `why`) on the first that differs.
inline bool layoutMatches(const QWidget* form, const QList<Placed>& table, QString& why)
{
    for (const Placed& p : table) {
        const QString name = QString::fromUtf8(p.name);
        const auto* w = child<QWidget>(form, name);
        if (!w) {
            why = name + ": missing";
            return false;
        }
        const QString parent = p.parent[0] ? QString::fromUtf8(p.parent) : form->objectName();
        if (w->parentWidget()->objectName() != parent) {
            why = name + ": in " + w->parentWidget()->objectName();
            return false;
        }
        if (w->accessibleDescription() != name) {
            why = name + ": described as " + w->accessibleDescription();
            return false;
        }
        if (captionOf(w) != QString::fromUtf8(p.caption)) {
            why = name + ": caption " + captionOf(w);
            return false;
        }
        if (w->geometry() != forms::twRect(p.place.left, p.place.top, p.place.width, p.place.height)) {
            why = name + ": placed wrongly";
            return false;
        }
        if (p.back) {
            const QString colour = QColor::fromRgb(p.back).name();
            const bool shows = qobject_cast<const QPushButton*>(w)
                                   ? w->styleSheet().contains("background-color: " + colour)
                                   : w->palette().color(QPalette::Window).name() == colour;
            if (!shows) {
                why = name + ": back colour is not " + colour;
                return false;
            }
        }
    }
    return true;
}

// Every text box and combo box announces its label, every control its name.
inline bool fieldsNamedByLabels(const QWidget* form, const QList<QPair<const char*, const char*>>& fields,
                                QString& why)
{
    for (const auto& [name, label] : fields) {
        const auto* w = child<QWidget>(form, QString::fromUtf8(name));
        if (!w || w->accessibleName() != QString::fromUtf8(label) || w->accessibleDescription() != w->objectName()) {
            why = QString::fromUtf8(name) + ": " + (w ? w->accessibleName() : QStringLiteral("missing"));
            return false;
        }
    }
    return true;
}

}  // namespace quillmere::test
