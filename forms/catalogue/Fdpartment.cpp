#include "forms/catalogue/Fdpartment.h"

#include "forms/common/AreaSearch.h"
#include "forms/common/Controls.h"
#include "forms/common/DataGrid.h"
#include "forms/common/Mdi.h"
#include "forms/common/MessageBox.h"
#include "forms/common/SqlText.h"
#include "forms/common/Style.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>

namespace quillmere {

using namespace forms;

QUILLMERE_REGISTER_FORM(Fdpartment);

Fdpartment::Fdpartment() : TaskForm("Fdpartment", QStringLiteral("系部表"))
{
    setDesignSize(15240, 10965);
    const QColor green = rgb(0xC0FFC0);
    auto button = [&](QWidget* parent, const char* name, const QString& caption, Tw r, void (Fdpartment::*h)()) {
        QPushButton* b = makeButton(parent, name, caption, r, green);
        connect(b, &QPushButton::clicked, this, h);
    };

    Label1 = makeTitle(this, "Label1", QStringLiteral("系部表管理"), {3360, 240, 9375, 735}, QStringLiteral("华文行楷"),
                       24, true);

    Frame1 = makeFrame(this, "Frame1", QStringLiteral("添加"), {3240, 960, 9495, 2415}, green);
    makeLabel(Frame1, "Label2", QStringLiteral("系部号"), {240, 480, 1215, 375}, Qt::AlignRight);
    Text1 = makeTextBox(Frame1, "Text1", QString(), {1680, 360, 1335, 375}, 2);
    makeLabel(Frame1, "Label10", QStringLiteral("2位长度"), {3120, 480, 855, 375});
    makeLabel(Frame1, "Label3", QStringLiteral("系部名"), {4440, 480, 1935, 375}, Qt::AlignRight);
    Text2 = makeTextBox(Frame1, "Text2", QString(), {6600, 360, 2295, 375}, 20);
    makeLabel(Frame1, "Label4", QStringLiteral("备注"), {120, 960, 1455, 375}, Qt::AlignRight);
    Text3 = makeMultiLine(Frame1, "Text3", QString(), {1680, 960, 4335, 855}, 50);
    button(Frame1, "cmdADD", QStringLiteral("添加"), {1320, 1920, 1695, 375}, &Fdpartment::cmdADD_Click);
    button(Frame1, "cmdAllShow", QStringLiteral("全显示"), {3480, 1920, 1935, 375}, &Fdpartment::cmdAllShow_Click);
    button(Frame1, "cmdBack", QStringLiteral("返回"), {6480, 1920, 1695, 375}, &Fdpartment::cmdBack_Click);

    FrameFind = makeFrame(this, "Fdpartment", QStringLiteral("查询"), {3240, 3480, 9495, 2415}, green);
    makeLabel(FrameFind, "Label5", QStringLiteral("请输入系部号"), {840, 480, 1335, 255}, Qt::AlignRight);
    Text4 = makeTextBox(FrameFind, "Text4", QString(), {2520, 360, 3375, 375});
    button(FrameFind, "cmdFindNo", QStringLiteral("查询"), {6600, 360, 1695, 375}, &Fdpartment::cmdFindNo_Click);
    makeLine(FrameFind, "Line1", 120, 1200, 9360, 1200);
    makeLabel(FrameFind, "Label6", QStringLiteral("请输入系部名"), {840, 1680, 1335, 255}, Qt::AlignRight);
    Text5 = makeTextBox(FrameFind, "Text5", QString(), {2520, 1560, 3375, 375});
    button(FrameFind, "cmdFindName", QStringLiteral("查询"), {6600, 1560, 1695, 375}, &Fdpartment::cmdFindName_Click);

    Frame3 = makeFrame(this, "Frame3", QStringLiteral("修改"), {3240, 6000, 9495, 4935}, green);
    makeLabel(Frame3, "Label7", QStringLiteral("系部号"), {480, 480, 855, 375});
    Text6 = makeTextBox(Frame3, "Text6", QString(), {1440, 360, 2175, 375}, 2);
    Check1 = makeCheck(Frame3, "Check1", QStringLiteral("修改系部号"), {3840, 360, 1695, 375});
    setBackColor(Check1, green);
    makeLabel(Frame3, "Label8", QStringLiteral("系部名"), {5520, 480, 975, 375});
    Text7 = makeTextBox(Frame3, "Text7", QString(), {6720, 360, 2175, 375}, 20);
    makeLabel(Frame3, "Label9", QStringLiteral("备注"), {600, 1200, 615, 375});
    Text8 = makeMultiLine(Frame3, "Text8", QString(), {1440, 1080, 3975, 1455}, 50);
    button(Frame3, "cmdUpdata", QStringLiteral("修改"), {6840, 1080, 1695, 420}, &Fdpartment::cmdUpdata_Click);
    button(Frame3, "cmdDelete", QStringLiteral("删除"), {6840, 1560, 1695, 420}, &Fdpartment::cmdDelete_Click);
    button(Frame3, "cmdback1", QStringLiteral("返回"), {6840, 2160, 1695, 420}, &Fdpartment::cmdback1_Click);
    button(Frame3, "cmdMoveNext", QStringLiteral("下一条"), {6840, 3000, 1695, 375}, &Fdpartment::cmdMoveNext_Click);
    button(Frame3, "Command1", QStringLiteral("上一条"), {6840, 3600, 1695, 375}, &Fdpartment::Command1_Click);
    DataGrid1 = makeGrid(Frame3, "DataGrid1", {120, 2760, 6375, 2055});

    lbold = makeLabel(this, "lbold", QString(), {5400, 6240, 255, 375});
}

void Fdpartment::Form_Load()
{
    rsstate = false;
    rs.setLockType(db::LockType::BatchOptimistic);
    setupKeyChange(Check1, Text6, lbold);   // unticks Check1, disables Text6, hides lbold
}

void Fdpartment::cmdADD_Click()
{
    if (Text1->text().isEmpty() || Text2->text().isEmpty()) {
        msgBox(QStringLiteral("必须填写系部名与系部号！"));
        return;
    }
    const std::optional<long long> count =
        countOf(QStringLiteral("select count(*) from dpartment where dpno='") + sqlValue(Text1->text()) + "'");
    if (!count)
        return;   // refused: the server's message was shown
    if (*count > 0) {
        msgBox(QStringLiteral("数据重复，请重新输入！"));
        return;
    }
    if (!execSql(QStringLiteral("insert into dpartment values('") + sqlValue(Text1->text()) + "','"
                 + sqlValue(Text2->text()) + "','" + sqlValue(Text3->toPlainText()) + "')"))
        return;
    msgBox(QStringLiteral("添加成功！"));
    runSql(QStringLiteral("select * from  dpartment where dpno='") + sqlValue(Text1->text()) + "'");
}

void Fdpartment::cmdAllShow_Click() { runSql(QStringLiteral("select * from dpartment ")); }

void Fdpartment::findInto(const QString& statement)
{
    searchIntoArea(*this, statement, QStringLiteral("你所查询的信息不存在！！"), [this] {
        Text6->setText(fromDb(rs.fieldText("dpno")));
        Text7->setText(fromDb(rs.fieldText("dpname")));
        Text8->setPlainText(fromDb(rs.fieldText("dpmemo")));   // a null memo reads as empty text
        lbold->setText(fromDb(rs.fieldText("dpno")));
    });
}

void Fdpartment::cmdFindNo_Click()
{
    if (Text4->text().isEmpty()) {
        msgBox(QStringLiteral("请输入系部号"));
        return;
    }
    findInto(QStringLiteral("select * from dpartment where dpno ='") + sqlValue(Text4->text()) + "'");
}

void Fdpartment::cmdFindName_Click()
{
    if (Text5->text().isEmpty()) {
        msgBox(QStringLiteral("请输入系部名"));
        return;
    }
    findInto(QStringLiteral("select * from dpartment where dpname ='") + sqlValue(Text5->text()) + "'");
}

void Fdpartment::cmdUpdata_Click()
{
    if (Text6->text().isEmpty()) {
        msgBox(QStringLiteral("必须填写系部号！"));
        return;
    }
    // The row is the one stored under lbold's number, so the number itself can change.
    if (!modifySql(QStringLiteral("UPDATE dpartment set dpno='") + sqlValue(Text6->text()) + "',dpname='"
                   + sqlValue(Text7->text()) + "',dpmemo='" + sqlValue(Text8->toPlainText()) + "'  where dpno='"
                   + sqlValue(lbold->text()) + "'"))
        return;   // no such row, or refused: the modify area stays as it is
    msgBox(QStringLiteral("修改成功！"));
    lbold->setText(Text6->text());
    Check1->setChecked(false);   // disables Text6 and puts lbold's number back into it
    runSql(QStringLiteral("select * from dpartment where dpno='") + sqlValue(Text6->text()) + "'");
}

void Fdpartment::cmdDelete_Click()
{
    if (msgBox(QStringLiteral("要删除吗？"), vbYesNo, QStringLiteral("删除记录")) != vbYes)
        return;
    if (!execSql(QStringLiteral("Delete dpartment  where dpno='") + sqlValue(Text6->text()) + "'"))
        return;   // refused (still referred to): the server's message was shown
    msgBox(QStringLiteral("删除成功！"));
    Text6->setEnabled(false);
    Text6->clear();
    Text7->clear();
    Text8->clear();
    lbold->clear();
    Check1->setChecked(false);
    runSql(QStringLiteral("select * from dpartment  where dpno='") + sqlValue(Text6->text()) + "'");
}

void Fdpartment::cmdMoveNext_Click()
{
    if (!rsstate)
        return;
    if (!rs.eof())
        rs.moveNext();
    DataGrid1->followSource();
}

void Fdpartment::Command1_Click()
{
    if (!rsstate)
        return;
    if (!rs.bof())
        rs.movePrevious();
    DataGrid1->followSource();
}

void Fdpartment::cmdBack_Click()
{
    goBack();
    // The picture menu fills the main window again.
    if (ChildForm* menu = mdi::find(QStringLiteral("FMDIlogin")))
        mdi::windowOf(menu)->showMaximized();
    else
        mdi::open(QStringLiteral("FMDIlogin"));
}

void Fdpartment::cmdback1_Click() { goBack(); }

}  // namespace quillmere
