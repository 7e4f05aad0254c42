#include "forms/people/fteacherLaws.h"

#include "forms/common/AreaSearch.h"
#include "forms/common/Controls.h"
#include "forms/common/FieldText.h"
#include "forms/common/Mdi.h"
#include "forms/common/MessageBox.h"
#include "forms/common/SqlText.h"
#include "forms/common/Style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quillmere {

using namespace forms;

QUILLMERE_REGISTER_FORM(fteacherLaws);

fteacherLaws::fteacherLaws() : TaskForm("fteacherLaws", QStringLiteral("修改教师资料"))
{
    setDesignSize(15240, 10530);
    const QColor green = rgb(0xC0FFC0);
    auto button = [&](QWidget* parent, const char* name, const QString& caption, Tw r, void (fteacherLaws::*h)()) {
        QPushButton* b = makeButton(parent, name, caption, r, green);
        connect(b, &QPushButton::clicked, this, h);
    };

    Label1 = makeTitle(this, "Label1", QStringLiteral("修改教师信息管理"), {3000, 360, 8295, 855},
                       QStringLiteral("华文行楷"), 24, true);

    QGroupBox* Frame1 = makeFrame(this, "Frame1", QString(), {2160, 1200, 10095, 1095}, green);
    makeLabel(Frame1, "Label2", QStringLiteral("请输入你所要查询的老师教师号"), {240, 600, 2655, 255});
    Text1 = makeTextBox(Frame1, "Text1", QString(), {3000, 480, 3375, 375});
    button(Frame1, "Command1", QStringLiteral("查询"), {6840, 480, 1815, 375}, &fteacherLaws::Command1_Click);

    QGroupBox* Frame2 = makeFrame(this, "Frame2", QString(), {2160, 2280, 10095, 1095}, green);
    makeLabel(Frame2, "Label3", QStringLiteral("请输你所要查询的老师姓名"), {480, 480, 2175, 375});
    Text2 = makeTextBox(Frame2, "Text2", QString(), {3000, 480, 3375, 375});
    button(Frame2, "Command2", QStringLiteral("查询"), {6840, 480, 1815, 375}, &fteacherLaws::Command2_Click);

    QGroupBox* Frame3 = makeFrame(this, "Frame3", QString(), {2160, 3360, 10095, 975}, green);
    // 60 twips wider than drawn, so that its two lines hold the whole caption.
    makeLabel(Frame3, "Label4", QStringLiteral("请输入你所要查询的老师所在的系部号"), {960, 480, 1635, 375});
    Text3 = makeTextBox(Frame3, "Text3", QString(), {3000, 360, 3255, 375});
    button(Frame3, "Command3", QStringLiteral("查询"), {6840, 360, 1935, 375}, &fteacherLaws::Command3_Click);

    Frame4 = makeFrame(this, "Frame4", QString(), {120, 4320, 10095, 3615}, green);
    makeLabel(Frame4, "Label5", QStringLiteral("教师号"), {240, 360, 855, 375}, Qt::AlignRight);
    Text4 = makeTextBox(Frame4, "Text4", QString(), {1200, 240, 2895, 375}, 3);
    Check1 = makeCheck(Frame4, "Check1", QStringLiteral("修改教师号"), {4200, 360, 1215, 255});
    setBackColor(Check1, green);
    makeLabel(Frame4, "Label6", QStringLiteral("教师姓名"), {5400, 360, 1335, 375}, Qt::AlignRight);
    Text5 = makeTextBox(Frame4, "Text5", QString(), {6840, 240, 2895, 375});
    makeLabel(Frame4, "Label7", QStringLiteral("性别"), {480, 1080, 615, 375}, Qt::AlignRight);
    Text6 = makeTextBox(Frame4, "Text6", QString(), {1200, 960, 2895, 375});
    makeLabel(Frame4, "Label8", QStringLiteral("出生日期"), {5640, 1080, 1095, 375}, Qt::AlignRight);
    Text7 = makeTextBox(Frame4, "Text7", QString(), {6840, 960, 2895, 375});
    makeLabel(Frame4, "Label9", QStringLiteral("职称"), {240, 1800, 855, 255}, Qt::AlignRight);
    Text9 = makeTextBox(Frame4, "Text9", QString(), {1200, 1680, 2895, 375});
    makeLabel(Frame4, "Label10", QStringLiteral("系部号"), {6120, 1800, 615, 375});
    Combo1 = makeCombo(Frame4, "Combo1", {}, QString(), {6840, 1800, 2895, 300});
    makeLabel(Frame4, "Label11", QStringLiteral("是否主任"), {240, 2400, 975, 375});
    Text10 = makeTextBox(Frame4, "Text10", QString(), {1200, 2280, 2895, 375}, 1);
    setDigitFilter(Text10);
    button(Frame4, "Command4", QStringLiteral("修改"), {360, 3000, 1935, 375}, &fteacherLaws::Command4_Click);
    button(Frame4, "Command5", QStringLiteral("删除"), {3480, 3000, 1935, 375}, &fteacherLaws::Command5_Click);
    button(Frame4, "Command6", QStringLiteral("返回"), {7080, 3000, 1935, 375}, &fteacherLaws::Command6_Click);

    Frame5 = makeFrame(this, "Frame5", QStringLiteral("批量修改"), {10200, 4320, 4815, 3615}, green);
    button(Frame5, "Command7", QStringLiteral("批修改"), {480, 480, 1455, 495}, &fteacherLaws::Command7_Click);
    button(Frame5, "Command8", QStringLiteral("全部取消"), {2640, 480, 1455, 495}, &fteacherLaws::Command8_Click);
    button(Frame5, "Command9", QStringLiteral("删除"), {480, 1200, 1455, 495}, &fteacherLaws::Command9_Click);
    button(Frame5, "Command10", QStringLiteral("全部显示"), {2640, 1200, 1455, 495}, &fteacherLaws::Command10_Click);

    lbold = makeLabel(this, "lbold", QString(), {4440, 5040, 735, 375});
    DataGrid1 = makeGrid(this, "DataGrid1", {120, 8040, 14895, 2775}, green);
}

void fteacherLaws::Form_Load()
{
    rsstate = false;
    rs.setLockType(db::LockType::BatchOptimistic);
    fillCombo(Combo1, QStringLiteral("select dpno from dpartment "), QStringLiteral("dpno"));
    setupKeyChange(Check1, Text4, lbold);
}

void fteacherLaws::search(QLineEdit* input, const QString& empty, const QString& statement)
{
    if (input->text().isEmpty()) {
        msgBox(empty);
        return;
    }
    searchIntoArea(*this, statement, QStringLiteral("没有你所查的老师信息！！"), [this] {
        Text4->setText(fieldText(rs, QStringLiteral("tno")));
        Text5->setText(fieldText(rs, QStringLiteral("tname")));
        Text6->setText(fieldText(rs, QStringLiteral("tsex")));
        Text7->setText(fieldText(rs, QStringLiteral("tbirthday")));
        Text9->setText(fieldText(rs, QStringLiteral("prof")));
        Combo1->setEditText(fieldText(rs, QStringLiteral("dpno")));
        Text10->setText(fieldText(rs, QStringLiteral("dpmaster")));
        lbold->setText(fieldText(rs, QStringLiteral("tno")));
    });
}

void fteacherLaws::Command1_Click()
{
    search(Text1, QStringLiteral("请输入学生的学号"),
           QStringLiteral("select * from teacher where tno ='") + sqlValue(Text1->text()) + QStringLiteral("'"));
}

void fteacherLaws::Command2_Click()
{
    search(Text2, QStringLiteral("请输入学生的姓名"),
           QStringLiteral("select * from teacher where tname ='") + sqlValue(Text2->text()) + QStringLiteral("'"));
}

void fteacherLaws::Command3_Click()
{
    search(Text3, QStringLiteral("请输入学生的系部号"),
           QStringLiteral("select * from teacher where dpno ='") + sqlValue(Text3->text()) + QStringLiteral("'"));
}

void fteacherLaws::Command4_Click()
{
    if (Text4->text().isEmpty()) {
        msgBox(QStringLiteral("必须填写完学生的学号！"));
        return;
    }
    if (!checkDate(Text7))
        return;
    if (!recordFound(QStringLiteral("select count(*) from dpartment where dpno='") + sqlValue(Combo1->currentText())
                         + QStringLiteral("'"),
                     QStringLiteral("系部号不正确或不存在，请查正后输入！")))
        return;
    if (!modifySql(QStringLiteral("UPDATE teacher set tno='") + sqlValue(Text4->text()) + QStringLiteral("',tname='")
                   + sqlValue(Text5->text()) + QStringLiteral("',tsex='") + sqlValue(Text6->text())
                   + QStringLiteral("',tbirthday='") + sqlValue(Text7->text()) + QStringLiteral("',prof='")
                   + sqlValue(Text9->text()) + QStringLiteral("',dpno='") + sqlValue(Combo1->currentText())
                   + QStringLiteral("'  where tno='") + sqlValue(lbold->text()) + QStringLiteral("'")))
        return;
    msgBox(QStringLiteral("修改成功！"));
    lbold->setText(Text4->text());
    Text4->setEnabled(false);
    Check1->setChecked(false);
    runSql(QStringLiteral("select * from teacher where tno='") + sqlValue(Text4->text()) + QStringLiteral("'"));
}

void fteacherLaws::Command5_Click()
{
    if (msgBox(QStringLiteral("要删除吗？"), vbYesNo, QStringLiteral("删除记录")) != vbYes)
        return;
    if (!execSql(QStringLiteral("Delete teacher where tno='") + sqlValue(Text4->text()) + QStringLiteral("'")))
        return;
    msgBox(QStringLiteral("删除成功！"));
    Text4->setEnabled(false);
    for (QLineEdit* box : {Text4, Text5, Text6, Text7, Text9, Text10})
        box->clear();
    Combo1->setEditText(QString());
    lbold->clear();
    Check1->setChecked(false);
    runSql(QStringLiteral("select * from teacher where tno='") + sqlValue(Text4->text()) + QStringLiteral("'"));
}

void fteacherLaws::Command6_Click() { goBack(); }

void fteacherLaws::Command7_Click() { gridSave(); }

void fteacherLaws::Command8_Click() { gridCancel(); }

void fteacherLaws::Command9_Click() { gridDelete(); }

void fteacherLaws::Command10_Click() { runSql(QStringLiteral("select * from teacher ")); }

}  // namespace quillmere
