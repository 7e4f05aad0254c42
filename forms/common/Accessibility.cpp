#include "forms/common/Accessibility.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <algorithm>
#include <climits>

namespace quillmere::forms {

namespace {

QRect inRoot(const QWidget* w, QWidget* root)
{
    return QRect(w->mapTo(root, QPoint(0, 0)), w->size());
}

bool isField(QWidget* w)
{
    // A combo's own line edit is named through its combo.
    if (qobject_cast<QLineEdit*>(w))
        return !qobject_cast<QComboBox*>(w->parentWidget());
    return qobject_cast<QComboBox*>(w) || qobject_cast<QPlainTextEdit*>(w);
}

QString captionOf(const QLabel* l)
{
    QString t = l->text().trimmed();
    while (t.endsWith(QChar(0xFF1A)) || t.endsWith(QLatin1Char(':')))   // "：" or ":"
        t.chop(1);
    return t.trimmed();
}

// The label that reads as the field's caption: on the same row and to its
// left (the nearest), else above it and overlapping it sideways (the nearest).
const QLabel* captionLabel(const QRect& field, const QList<QPair<const QLabel*, QRect>>& labels)
{
    const QLabel* best = nullptr;
    long bestGap = LONG_MAX;
    for (const auto& [label, r] : labels) {
        const bool sameRow = r.top() < field.bottom() && r.bottom() > field.top();
        // A left-aligned label's box may run on under the field: its text is what
        // reads as the caption.
        int right = r.right();
        if (!(label->alignment() & (Qt::AlignRight | Qt::AlignHCenter)))
            right = std::min(right, r.left() + label->fontMetrics().horizontalAdvance(label->text()));
        const int gap = field.left() - right;
        if (sameRow && gap >= -4 && gap < bestGap) {
            best = label;
            bestGap = gap;
        }
    }
    if (best)
        return best;
    for (const auto& [label, r] : labels) {
        const bool sideways = r.left() < field.right() && r.right() > field.left();
        const int gap = field.top() - r.bottom();
        if (sideways && gap >= -4 && gap < bestGap) {
            best = label;
            bestGap = gap;
        }
    }
    return best;
}

}  // namespace

void nameFieldsByLabels(QWidget* root)
{
    QList<QPair<const QLabel*, QRect>> labels;
    for (const QLabel* l : root->findChildren<QLabel*>()) {
        if (!captionOf(l).isEmpty())
            labels.append({l, inRoot(l, root)});
    }
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!isField(w) || !w->accessibleName().isEmpty())
            continue;
        if (const QLabel* l = captionLabel(inRoot(w, root), labels))
            w->setAccessibleName(captionOf(l));
    }
}

}  // namespace quillmere::forms
