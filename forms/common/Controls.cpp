/*
 * Makes the forms' controls. Each maker creates the widget under its parent, gives it its object
 * name and places it from a Tw rectangle through twRect, then applies the settings of its kind.
 * Labels come out transparent and top-aligned, frames opaque, and coloured buttons get a
 * raised-edge style sheet. Combos accept typed text without adding it to the list. Multi-line
 * boxes keep a length limit on typing, pasting and input-method commits. The forms keep the
 * returned pointers as their fields.
 */
#include "forms/common/Controls.h"

#include "forms/common/CommandButton.h"
#include "forms/common/DataGrid.h"
#include "forms/common/ImageBox.h"
#include "forms/common/LineShape.h"
#include "forms/common/Style.h"
#include "forms/common/Twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <limits>

namespace quillmere::forms {

void placeTw(QWidget* w, Tw r) { w->setGeometry(twRect(r.left, r.top, r.width, r.height)); }

// Shared by every maker except makeLine, which repeats the naming itself because a line is placed
// from two points rather than a rectangle.
template <class W>
static W* named(W* w, const char* name, Tw r)
{
    w->setObjectName(QString::fromUtf8(name));
    w->setAccessibleDescription(w->objectName());   // found by name by screen readers and checks
    placeTw(w, r);
    return w;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& caption, Tw r, Qt::Alignment align)
{
    auto* l = named(new QLabel(caption, parent), name, r);
    // Any vertical alignment the caller passes is dropped, e.g. AlignRight|AlignVCenter becomes
    // AlignRight|AlignTop.
    l->setAlignment((align & Qt::AlignHorizontal_Mask) | Qt::AlignTop);
    l->setWordWrap(true);
    l->setAutoFillBackground(false);
    // A translucent label lets the frame's or the form's colour show behind its text.
    l->setAttribute(Qt::WA_TranslucentBackground);
    return l;
}

QLabel* makeTitle(QWidget* parent, const char* name, const QString& caption, Tw r, const QString& font,
                  double points, bool bold)
{
    QLabel* l = makeLabel(parent, name, caption, r, Qt::AlignHCenter);
    // A title stays on one line however narrow its box, centred by makeLabel and drawn in
    // formBlue.
    l->setWordWrap(false);
    l->setFont(cjkFont(font, points, bold));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, formBlue());
    l->setPalette(p);
    return l;
}

QLineEdit* makeTextBox(QWidget* parent, const char* name, const QString& text, Tw r, int maxLength)
{
    auto* e = named(new QLineEdit(parent), name, r);
    // A limit of 0 or less leaves QLineEdit's default; the limit is set before the text, so an
    // initial text longer than it is cut to it.
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    e->setText(text);
    return e;
}

void setPasswordChar(QLineEdit* box)
{
    box->setEchoMode(QLineEdit::Password);
    // The echo mode hides the typed text; the style sheet only chooses the masking character.
    box->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
}

void setBackColor(QWidget* w, QColor c)
{
    // Base, Window and Button are all set so the colour shows whichever role the widget paints its
    // background with: edit area, frame or button face.
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Window, c);
    p.setColor(QPalette::Button, c);
    w->setPalette(p);
}

namespace {

// A multi-line box whose typed, pasted or composed text stops at a length.
class MultiLineBox : public QPlainTextEdit {
public:
    MultiLineBox(const QString& text, QWidget* parent, int maxLength)
        : QPlainTextEdit(text, parent), maxLength_(maxLength)
    {
    }

protected:
    // Characters that may still be inserted in place of the selection.
    int room() const
    {
        // Without a limit the room is the largest int, so the left(room()) calls below keep the
        // whole text.
        if (maxLength_ <= 0)
            return std::numeric_limits<int>::max();
        // characterCount also counts the document's closing paragraph separator, e.g. an empty box
        // gives 1, so length 0.
        const int length = document()->characterCount() - 1;   // without the final paragraph mark
        const QTextCursor c = textCursor();
        // The selection is replaced by what is inserted, so its length is given back: limit 10, 10
        // characters with 3 selected gives room 3. The clamp gives 0 when the text already exceeds
        // the limit.
        return std::max(0, maxLength_ - (length - (c.selectionEnd() - c.selectionStart())));
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        const QString t = e->text();
        // Return and Enter insert a line break, so they count as typing; deletion and arrow keys
        // carry no printable text and always pass.
        const bool types = (!t.isEmpty() && t.at(0).isPrint()) || e->key() == Qt::Key_Return
                           || e->key() == Qt::Key_Enter;
        // Ctrl and Alt combinations pass even when full, so shortcuts such as copy and select-all
        // still work.
        if (types && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && room() < 1) {
            e->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(e);
    }
    void insertFromMimeData(const QMimeData* source) override
    {
        // Without a limit, or for data with no text, the default paste runs unchanged.
        if (maxLength_ <= 0 || !source->hasText()) {
            QPlainTextEdit::insertFromMimeData(source);
            return;
        }
        // With a limit, the paste is inserted as plain text cut to the room, e.g. room 4 and
        // "abcdefg" inserts "abcd" in place of the selection.
        textCursor().insertText(source->text().left(room()));
        ensureCursorVisible();
    }
    void inputMethodEvent(QInputMethodEvent* e) override
    {
        // Only the committed text is shortened; the composition in progress is still shown in
        // full.
        if (maxLength_ > 0 && e->commitString().size() > room()) {
            // The copy keeps the preedit text, its attributes and the replacement range, so only
            // the commit length changes.
            QInputMethodEvent cut(e->preeditString(), e->attributes());
            cut.setCommitString(e->commitString().left(room()), e->replacementStart(), e->replacementLength());
            QPlainTextEdit::inputMethodEvent(&cut);
            return;
        }
        QPlainTextEdit::inputMethodEvent(e);
    }

private:
    int maxLength_;
};

}  // namespace

QPlainTextEdit* makeMultiLine(QWidget* parent, const char* name, const QString& text, Tw r, int maxLength,
                              bool horizontal)
{
    auto* t = named(new MultiLineBox(text, parent, maxLength), name, r);
    // The vertical scroll bar always shows; a horizontal box also stops wrapping, so long lines
    // scroll sideways instead.
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    t->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    t->setLineWrapMode(horizontal ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    t->setTabChangesFocus(true);   // Tab leaves the box, as in a one-line box
    return t;
}

QPlainTextEdit* makeListing(QWidget* parent, const char* name, const QString& text, Tw r)
{
    QPlainTextEdit* t = makeMultiLine(parent, name, text, r);
    QPalette p = t->palette();
    p.setColor(QPalette::Text, formBlue());
    t->setPalette(p);
    return t;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, Tw r, QColor back)
{
    auto* b = named(new CommandButton(caption, parent), name, r);
    // With auto-default off, a button does not become the default one just by taking focus.
    b->setAutoDefault(false);
    // A default-constructed, invalid colour keeps the platform's button look; a valid one is
    // written into the style sheet as its #rrggbb name.
    if (back.isValid()) {
        // Graphical style: the back colour shows, with a raised edge.
        b->setStyleSheet(QStringLiteral(
            "QPushButton { background-color: %1; border-width: 2px; border-style: outset;"
            " border-color: #ffffff #808080 #808080 #ffffff; padding: 1px; }"
            "QPushButton:pressed { border-style: inset; border-color: #808080 #ffffff #ffffff #808080; }"
            "QPushButton:focus { outline: 1px dotted black; }")
                             .arg(back.name()));
    }
    return b;
}

QGroupBox* makeFrame(QWidget* parent, const char* name, const QString& caption, Tw r, QColor back)
{
    // A frame is opaque: it hides what lies under it (a banner, the form's
    // picture) in its back colour, the button face unless one is given.
    auto* f = named(new QGroupBox(caption, parent), name, r);
    QPalette p = f->palette();
    p.setColor(QPalette::Window, back.isValid() ? back : buttonFace());
    f->setPalette(p);
    // Without autofill the Window colour set above would not be painted, and whatever lies under
    // the frame would show through.
    f->setAutoFillBackground(true);
    return f;
}

QComboBox* makeCombo(QWidget* parent, const char* name, const QStringList& items, const QString& text, Tw r)
{
    auto* c = named(new QComboBox(parent), name, r);
    c->setEditable(true);
    // NoInsert keeps typed text out of the list.
    c->setInsertPolicy(QComboBox::NoInsert);
    c->addItems(items);
    // The edit text is set after the items, since adding items to the empty combo makes the first
    // one current; it overrides that even when empty.
    c->setEditText(text);
    return c;
}

QRadioButton* makeOption(QWidget* parent, const char* name, const QString& caption, Tw r, bool selected)
{
    auto* o = named(new QRadioButton(caption, parent), name, r);
    o->setChecked(selected);
    return o;
}

QCheckBox* makeCheck(QWidget* parent, const char* name, const QString& caption, Tw r)
{
    return named(new QCheckBox(caption, parent), name, r);
}

ImageBox* makeImage(QWidget* parent, const char* name, const QString& picture, Tw r, const QString& toolTip)
{
    auto* i = named(new ImageBox(parent), name, r);
    // The picture and the tooltip are set only when they are non-empty.
    if (!picture.isEmpty())
        i->loadPicture(picture);
    if (!toolTip.isEmpty())
        i->setToolTip(toolTip);
    return i;
}

LineShape* makeLine(QWidget* parent, const char* name, int x1, int y1, int x2, int y2, QColor colour)
{
    // The line is placed by its two end points through twPoint, not from a rectangle, but it gets
    // the same name and description as the other controls.
    auto* l = new LineShape(parent, twPoint(x1, y1), twPoint(x2, y2), colour);
    l->setObjectName(QString::fromUtf8(name));
    l->setAccessibleDescription(l->objectName());
    return l;
}

DataGrid* makeGrid(QWidget* parent, const char* name, Tw r, QColor back)
{
    auto* g = named(new DataGrid(parent), name, r);
    // An invalid colour leaves the grid's own palette unchanged.
    if (back.isValid())
        setBackColor(g, back);
    return g;
}

}  // namespace quillmere::forms
