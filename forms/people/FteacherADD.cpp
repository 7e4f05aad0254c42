#include "forms/people/FteacherADD.h"

#include "forms/common/Controls.h"
#include "forms/common/Listings.h"
#include "forms/common/Mdi.h"
#include "forms/common/MessageBox.h"
#include "forms/common/SqlText.h"
#include "forms/common/Style.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace quillmere {

using namespace forms;

QUILLMERE_REGISTER_FORM(FteacherADD);

FteacherADD::FteacherADD() : TaskForm("FteacherADD", QStringLiteral("教师信息添加"))
{
    setDesignSize(15240, 10920);
    const QColor green = rgb(0xC0FFC0);

    Label1 = makeTitle(this, "Label1", QStringLiteral("教师信息添加"), {600, 120, 8415, 855}, QStringLiteral("华文行楷"),
                       24, true);

    Frame1 = makeFrame(this, "Frame1", QString(), {120, 960, 10095, 3495}, green);
    makeLabel(Frame1, "Label2", QStringLiteral("教师号"), {240, 360, 855, 495}, Qt::AlignRight);
    Text1 = makeTextBox(Frame1, "Text1", QString(), {1200, 240, 2775, 375}, 3);
    makeLabel(Frame1, "Label3", QStringLiteral("教师姓名"), {4800, 360, 1335, 375}, Qt::AlignRight);
    Text2 = makeTextBox(Frame1, "Text2", QString(), {6240, 240, 2775, 375});
    makeLabel(Frame1, "Label4", QStringLiteral("性别"), {360, 960, 735, 375}, Qt::AlignRight);
    ComboTsex = makeCombo(Frame1, "ComboTsex", {QStringLiteral("男"), QStringLiteral("女")}, QString(),
                          {1200, 840, 2775, 300});
    makeLabel(Frame1, "Label5", QStringLiteral("出生日期"), {4800, 1080, 1335, 255}, Qt::AlignRight);
    Text3 = makeTextBox(Frame1, "Text3", QStringLiteral("1980-3-3"), {6240, 960, 2775, 375});
    makeLabel(Frame1, "Label6", QStringLiteral("职称"), {360, 1680, 735, 375}, Qt::AlignRight);
    Text4 = makeTextBox(Frame1, "Text4", QString(), {1200, 1560, 2775, 375});
    makeLabel(Frame1, "Label7", QStringLiteral("系部号"), {4920, 1800, 1095, 375}, Qt::AlignRight);
    Combo1 = makeCombo(Frame1, "Combo1", {}, QString(), {6240, 1800, 2775, 300});
    makeLabel(Frame1, "Label8", QStringLiteral("是否主任"), {360, 2160, 855, 375}, Qt::AlignRight);
    Option1 = makeOption(Frame1, "Option1", QStringLiteral("是"), {1320, 2160, 495, 255});
    setBackColor(Option1, green);
    Option2 = makeOption(Frame1, "Option2", QStringLiteral("否"), {1920, 2160, 975, 255}, true);
    setBackColor(Option2, green);
    cmdADD = makeButton(Frame1, "cmdADD", QStringLiteral("添加"), {600, 2760, 2295, 495}, green);
    cmdAllShow = makeButton(Frame1, "cmdAllShow", QStringLiteral("显示全部"), {3360, 2760, 2295, 495}, green);
    cmdOut = makeButton(Frame1, "cmdOut", QStringLiteral("返回"), {6240, 2760, 2295, 495}, green);

    DataGrid1 = makeGrid(this, "DataGrid1", {120, 4560, 10095, 6375});

    Frame3 = makeFrame(this, "Frame3", QStringLiteral("显示代码（对应按钮的后台代码）"), {10200, 960, 4935, 2175}, green);
    auto* Command3 = makeButton(Frame3, "Command3", QStringLiteral("页面代码"), {120, 480, 1455, 375}, green);
    auto* Command4 = makeButton(Frame3, "Command4", QStringLiteral("隐藏后台代码"), {1920, 480, 1455, 375}, green);
    auto* Command1 = makeButton(Frame3, "Command1", QStringLiteral("增加"), {120, 1560, 1455, 375}, green);
    auto* Command2 = makeButton(Frame3, "Command2", QStringLiteral("显示全部"), {1920, 1560, 1455, 375}, green);

    // The listings keep the default colours on this form.
    Frame2 = makeFrame(this, "Frame2", QString(), {10200, 3120, 4935, 7695}, green);
    Text6 = makeMultiLine(Frame2, "Text6", sourceListing("FteacherADD::cmdADD_Click"), {0, 120, 4935, 7455});
    Text7 = makeMultiLine(Frame2, "Text7", sourceListing("FteacherADD::cmdAllShow_Click"), {0, 120, 4935, 7575});
    Text8 = makeMultiLine(Frame2, "Text8", sourceListing("FteacherADD"), {0, 120, 4935, 7575});

    connect(cmdADD, &QPushButton::clicked, this, &FteacherADD::cmdADD_Click);
    connect(cmdAllShow, &QPushButton::clicked, this, &FteacherADD::cmdAllShow_Click);
    connect(cmdOut, &QPushButton::clicked, this, &FteacherADD::cmdOut_Click);
    connect(Command1, &QPushButton::clicked, this, &FteacherADD::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &FteacherADD::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &FteacherADD::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &FteacherADD::Command4_Click);
}

QList<QWidget*> FteacherADD::listings() const { return {Text6, Text7, Text8}; }

void FteacherADD::Form_Load()
{
    rsstate = false;
    Option2->setChecked(true);
    Option1->setChecked(false);
    hideListings(listings());
    Frame2->setVisible(true);
    fillCombo(Combo1, QStringLiteral("select dpno from dpartment "), QStringLiteral("dpno"));
}

void FteacherADD::cmdADD_Click()
{
    dp = Option1->isChecked();
    if (Text1->text().isEmpty()) {
        msgBox(QStringLiteral("必须填写完学生的学号！"));
        return;
    }
    if (!checkDate(Text3))
        return;
    if (!noRecordYet(QStringLiteral("select count(*) from teacher where tno='") + sqlValue(Text1->text())
                         + QStringLiteral("'"),
                     QStringLiteral("教师号重复，请重新输入！"), Text1, vbExclamation, QStringLiteral("警告")))
        return;
    if (!recordFound(QStringLiteral("select count(*) from dpartment where dpno ='") + sqlValue(Combo1->currentText())
                         + QStringLiteral("'"),
                     QStringLiteral("系部号不正确或不存在，请查正后输入！")))
        return;
    const QString insert = QStringLiteral("insert into teacher(tno,tname,tsex,tbirthday,prof,dpno,dpmaster) values('")
                           + sqlValue(Text1->text()) + QStringLiteral("','") + sqlValue(Text2->text())
                           + QStringLiteral("','") + sqlValue(ComboTsex->currentText()) + QStringLiteral("','")
                           + sqlValue(Text3->text()) + QStringLiteral("','") + sqlValue(Text4->text())
                           + QStringLiteral("','") + sqlValue(Combo1->currentText()) + QStringLiteral("','")
                           + (dp ? QStringLiteral("1") : QStringLiteral("0")) + QStringLiteral("')");
    if (!execSql(insert))
        return;
    msgBox(QStringLiteral("添加成功！"));
    runSql(QStringLiteral("select * from teacher where tno='") + sqlValue(Text1->text()) + QStringLiteral("'"));
}

void FteacherADD::cmdAllShow_Click() { runSql(QStringLiteral("select * from teacher ")); }

void FteacherADD::cmdOut_Click() { goBack(); }

void FteacherADD::Command1_Click() { showListing(Frame2, listings(), Text6); }

void FteacherADD::Command2_Click() { showListing(Frame2, listings(), Text7); }

void FteacherADD::Command3_Click() { showListing(Frame2, listings(), Text8); }

void FteacherADD::Command4_Click() { hideListings(listings()); }

}  // namespace quillmere
