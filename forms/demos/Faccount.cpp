#include "forms/demos/Faccount.h"

#include "forms/common/Controls.h"
#include "forms/common/DataGrid.h"
#include "forms/common/DbMessage.h"
#include "forms/common/Listings.h"
#include "forms/common/Mdi.h"
#include "forms/common/SqlText.h"
#include "forms/common/StoredText.h"
#include "forms/common/Style.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace quillmere {

using namespace forms;

QUILLMERE_REGISTER_FORM(Faccount);

namespace {

// A section's frame: light green, its caption in blue, the labels inside it in
// the ordinary text colour.
QGroupBox* makeSection(QWidget* parent, const char* name, const QString& caption, int top)
{
    QGroupBox* f = makeFrame(parent, name, caption, {120, top, 9975, 1095}, rgb(0xC0FFC0));
    QPalette p = f->palette();
    p.setColor(QPalette::WindowText, formBlue());
    f->setPalette(p);
    return f;
}

QLabel* makeSectionLabel(QGroupBox* frame, const char* name, const QString& caption, Tw r, Qt::Alignment align)
{
    QLabel* l = makeLabel(frame, name, caption, r, align);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::WindowText));
    l->setPalette(p);
    return l;
}

// What a listing box holds below the handler's own source: the separator and
// heading lines, then the procedure's definition as the database keeps it.
const QString kSeparator = QStringLiteral("-----------------------\r\n"
                                          "以下为存储过程                          \r\n"
                                          "------------------------      \r\n");

}  // namespace

Faccount::Faccount() : TaskForm("Faccount", QStringLiteral("统计"))
{
    setDesignSize(13995, 9330);
    QPalette fore = palette();
    fore.setColor(QPalette::WindowText, formBlue());
    setPalette(fore);
    const QColor green = rgb(0xC0FFC0);
    const QColor panelGreen = rgb(0xC0FFA0);
    auto run = [&](QWidget* parent, const char* name, const char* caption, Tw r, void (Faccount::*h)()) {
        QPushButton* b = makeButton(parent, name, QString::fromUtf8(caption), r, green);
        connect(b, &QPushButton::clicked, this, h);
        return b;
    };
    // ">>" opens the code panel on one listing.
    auto more = [&](QWidget* parent, const char* name, int left, QPlainTextEdit** listing) {
        QPushButton* b = makeButton(parent, name, QStringLiteral(">>"), {left, 360, 495, 375}, panelGreen);
        connect(b, &QPushButton::clicked, this, [this, listing] { showListing(Frame5, listings(), *listing); });
        return b;
    };

    Label1 = makeTitle(this, "Label1", QStringLiteral("存储过程的应用，统计！！"), {1440, 120, 8655, 615},
                       QStringLiteral("华文行楷"), 21.75);

    Frame1 = makeSection(this, "Frame1", QStringLiteral("按学生号求该学生的平均成绩"), 840);
    Label2 = makeSectionLabel(Frame1, "Label2", QStringLiteral("请输入要统计的学生学号："), {360, 480, 2175, 255},
                              Qt::AlignLeft);
    Text1 = makeTextBox(Frame1, "Text1", QString(), {3000, 360, 3015, 375});
    cmdAccountSno = run(Frame1, "cmdAccountSno", "统计", {6120, 360, 1335, 375}, &Faccount::cmdAccountSno_Click);
    Command2 = more(Frame1, "Command2", 7440, &Text5);
    cmdnoaccount = run(Frame1, "cmdnoaccount", "显示", {8160, 360, 1215, 375}, &Faccount::cmdnoaccount_Click);
    Command3 = more(Frame1, "Command3", 9360, &Text6);

    Frame2 = makeSection(this, "Frame2", QStringLiteral("按课程号求该课程的平均成绩"), 2040);
    Label5 = makeSectionLabel(Frame2, "Label5", QStringLiteral("请输入课程号："), {840, 360, 1815, 375}, Qt::AlignRight);
    Text2 = makeTextBox(Frame2, "Text2", QString(), {3000, 360, 3015, 375});
    cmdAccountCno = run(Frame2, "cmdAccountCno", "统计", {6120, 360, 1335, 375}, &Faccount::cmdAccountCno_Click);
    Command4 = more(Frame2, "Command4", 7440, &Text7);
    cmdnoAccountCno = run(Frame2, "cmdnoAccountCno", "显示", {8280, 360, 1095, 375}, &Faccount::cmdnoAccountCno_Click);
    Command5 = more(Frame2, "Command5", 9360, &Text8);

    Frame3 = makeSection(this, "Frame3", QStringLiteral("按专业号求各学生的平均成绩"), 3240);
    Label3 = makeSectionLabel(Frame3, "Label3", QStringLiteral("请输入你要统计的专业号："), {360, 480, 2295, 375},
                              Qt::AlignRight);
    Text3 = makeTextBox(Frame3, "Text3", QString(), {3000, 360, 3015, 375});
    cmdaccountSpno = run(Frame3, "cmdaccountSpno", "统计", {6120, 360, 1335, 375}, &Faccount::cmdaccountSpno_Click);
    Command6 = more(Frame3, "Command6", 7440, &Text9);
    cmdNoaccountspno = run(Frame3, "cmdNoaccountspno", "显示", {8280, 360, 1095, 375}, &Faccount::cmdNoaccountspno_Click);
    Command7 = more(Frame3, "Command7", 9360, &Text10);

    Frame4 = makeSection(this, "Frame4", QStringLiteral("按系号求各课程的平均成绩"), 4200);
    Label4 = makeSectionLabel(Frame4, "Label4", QStringLiteral("请输入系部号"), {480, 360, 2175, 375}, Qt::AlignRight);
    Text4 = makeTextBox(Frame4, "Text4", QString(), {3000, 360, 3015, 375});
    cmdAccountdp = run(Frame4, "cmdAccountdp", "统计", {6120, 360, 1335, 375}, &Faccount::cmdAccountdp_Click);
    Command8 = more(Frame4, "Command8", 7440, &Text11);
    cmdNoaccountdpno = run(Frame4, "cmdNoaccountdpno", "显示", {8280, 360, 1095, 375}, &Faccount::cmdNoaccountdpno_Click);
    Command9 = more(Frame4, "Command9", 9360, &Text12);

    Command1 = run(this, "Command1", "返回", {6600, 5280, 3495, 615}, &Faccount::Command1_Click);
    Command1->setFont(cjkFont(QStringLiteral("宋体"), 9, true));
    DataGrid1 = makeGrid(this, "DataGrid1", {120, 6000, 9975, 4815});
    Command10 = run(this, "Command10", "隐藏后台代码", {10080, 600, 1335, 375}, &Faccount::Command10_Click);

    // The code panel: each listing starts level with the section it documents
    // and ends at the panel's bottom.
    Frame5 = makeFrame(this, "Frame5", QString(), {10080, 840, 5055, 9975}, panelGreen);
    auto listing = [&](const char* name, int top) {
        QPlainTextEdit* t = makeListing(Frame5, name, QString(), {0, top, 5055, 9975 - top});
        t->setFont(cjkFont(QStringLiteral("宋体"), 12));
        return t;
    };
    Text5 = listing("Text5", 120);
    Text6 = listing("Text6", 120);
    Text7 = listing("Text7", 1320);
    Text8 = listing("Text8", 1320);
    Text9 = listing("Text9", 2520);
    Text10 = listing("Text10", 2520);
    Text11 = listing("Text11", 3480);
    Text12 = listing("Text12", 3480);
    // The button's lower edge lies on the panel: it stays in front, readable.
    Command10->raise();
}

QList<QWidget*> Faccount::listings() const
{
    return {Text5, Text6, Text7, Text8, Text9, Text10, Text11, Text12};
}

void Faccount::Form_Load()
{
    rsstate = false;
    hideListings(listings());
    Frame5->setVisible(true);

    // Each listing: the handler, the separator and heading lines, and the
    // definition of the procedure it runs, as the database holds it, shown
    // closed by its batch's "GO" line where the procedure's script has one.
    struct Listing {
        QPlainTextEdit* box;
        const char* handler;
        const char* procedure;
        bool closedByGo;
    };
    const Listing all[] = {
        {Text5, "Faccount::cmdAccountSno_Click", "s_avg_sea", false},
        {Text6, "Faccount::cmdnoaccount_Click", "No_s_avg_sea", true},
        {Text7, "Faccount::cmdAccountCno_Click", "c_avg_sea", true},
        {Text8, "Faccount::cmdnoAccountCno_Click", "No_c_avg_sea", true},
        {Text9, "Faccount::cmdaccountSpno_Click", "sp_avg_sea", true},
        {Text10, "Faccount::cmdNoaccountspno_Click", "No_sp_avg_sea", true},
        {Text11, "Faccount::cmdAccountdp_Click", "dp_avg_sea", true},
        {Text12, "Faccount::cmdNoaccountdpno_Click", "No_dp_avg_sea", true},
    };
    bool refused = false;
    for (const Listing& l : all) {
        QString definition;
        if (!refused) {
            try {
                definition = storedDefinition(QString::fromUtf8(l.procedure));
                if (l.closedByGo)
                    definition += QStringLiteral("GO\r\n");
            } catch (const db::DbError& e) {   // told once; the listings keep their handlers
                showDbError(e);
                refused = true;
            }
        }
        l.box->setPlainText(withCrLf(sourceListing(QString::fromUtf8(l.handler))) + QStringLiteral("\r\n") + kSeparator
                            + definition);
    }
}

void Faccount::cmdAccountSno_Click()
{
    runSql(QStringLiteral("exec s_avg_sea '") + sqlValue(Text1->text()) + "'");
}

void Faccount::cmdnoaccount_Click()
{
    runSql(QStringLiteral("exec No_s_avg_sea"));
}

void Faccount::cmdAccountCno_Click()
{
    runSql(QStringLiteral("exec c_avg_sea '") + sqlValue(Text2->text()) + "'");
}

void Faccount::cmdnoAccountCno_Click()
{
    runSql(QStringLiteral("exec No_c_avg_sea"));
}

void Faccount::cmdaccountSpno_Click()
{
    runSql(QStringLiteral("exec sp_avg_sea '") + sqlValue(Text3->text()) + "'");
}

void Faccount::cmdNoaccountspno_Click()
{
    runSql(QStringLiteral("exec No_sp_avg_sea"));
}

void Faccount::cmdAccountdp_Click()
{
    runSql(QStringLiteral("exec dp_avg_sea '") + sqlValue(Text4->text()) + "'");
}

void Faccount::cmdNoaccountdpno_Click()
{
    runSql(QStringLiteral("exec No_dp_avg_sea"));
}

void Faccount::Command1_Click()
{
    goBack();
}

void Faccount::Command10_Click()
{
    // The panel stays: an empty light green area.
    hideListings(listings());
}

void Faccount::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        Command10->click();
        return;
    }
    TaskForm::keyPressEvent(e);
}

}  // namespace quillmere
