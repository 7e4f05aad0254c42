#include "forms/people/FStudentADD.h"

#include "forms/common/Controls.h"
#include "forms/common/DataGrid.h"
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

namespace quillmere {

using namespace forms;

QUILLMERE_REGISTER_FORM(FStudentADD);

FStudentADD::FStudentADD() : TaskForm("FStudentADD", QStringLiteral("学生信息添加"))
{
    const QColor green = rgb(0xC0FFC0);
    setDesignSize(15240, 11010);

    Label1 = makeTitle(this, "Label1", QStringLiteral("学生信息添加"), {840, 120, 9255, 735});

    Frame1 = makeFrame(this, "Frame1", QString(), {120, 960, 9975, 3855}, green);
    Label2 = makeLabel(Frame1, "Label2", QStringLiteral("学号"), {0, 600, 1335, 255}, Qt::AlignRight);
    Textsno = makeTextBox(Frame1, "Textsno", QString(), {1440, 480, 2535, 375}, 7);
    Label3 = makeLabel(Frame1, "Label3", QStringLiteral("姓名"), {5160, 600, 1095, 375}, Qt::AlignRight);
    Textsname = makeTextBox(Frame1, "Textsname", QString(), {6480, 480, 2535, 375}, 20);
    Label4 = makeLabel(Frame1, "Label4", QStringLiteral("性别"), {720, 1440, 615, 255}, Qt::AlignRight);
    Combossex = makeCombo(Frame1, "Combossex", {QStringLiteral("男"), QStringLiteral("女")}, QString(),
                          {1440, 1357, 2535, 300});
    Label5 = makeLabel(Frame1, "Label5", QStringLiteral("出生年月"), {5520, 1440, 855, 615}, Qt::AlignRight);
    Textsbirthday = makeTextBox(Frame1, "Textsbirthday", QStringLiteral("1986-10-1"), {6480, 1320, 2535, 375});
    Label6 = makeLabel(Frame1, "Label6", QStringLiteral("专业号"), {480, 2160, 855, 255}, Qt::AlignRight);
    Label7 = makeLabel(Frame1, "Label7", QStringLiteral("入学年份 "), {5040, 2040, 1215, 375}, Qt::AlignRight);
    Textinyear = makeTextBox(Frame1, "Textinyear", QStringLiteral("2005"), {6480, 2040, 2535, 375}, 4);
    setDigitFilter(Textinyear);
    Command1 = makeButton(Frame1, "Command1", QStringLiteral("添加"), {1440, 3120, 2055, 375}, green);
    Command2 = makeButton(Frame1, "Command2", QStringLiteral("全显示"), {4320, 3120, 2055, 375}, green);
    Command3 = makeButton(Frame1, "Command3", QStringLiteral("返回"), {7440, 3120, 1935, 375}, green);

    // The speciality list belongs to the form and lies in front of the frame,
    // on the row of its label.
    Combo1 = makeCombo(this, "Combo1", {}, QString(), {1560, 3120, 2535, 300});
    Combo1->raise();

    DataGrid1 = makeGrid(this, "DataGrid1", {120, 4920, 9975, 5655}, green);

    Frame3 = makeFrame(this, "Frame3", QStringLiteral("后台代码显示区"), {10200, 1080, 5055, 2295}, green);
    Command4 = makeButton(Frame3, "Command4", QStringLiteral("页面代码公共变量"), {120, 240, 2055, 375}, green);
    Command5 = makeButton(Frame3, "Command5", QStringLiteral("增加"), {120, 840, 2055, 375}, green);
    Command6 = makeButton(Frame3, "Command6", QStringLiteral("显示"), {120, 1440, 2055, 375}, green);
    Command7 = makeButton(Frame3, "Command7", QStringLiteral("隐藏代码"), {2520, 240, 375, 1575}, green);

    Frame2 = makeFrame(this, "Frame2", QString(), {10200, 3360, 5055, 7215}, green);
    Text1 = makeListing(Frame2, "Text1", sourceListing("FStudentADD::Command1_Click"), {0, 120, 4935, 6975});
    Text2 = makeListing(Frame2, "Text2", sourceListing("FStudentADD::Command2_Click"), {0, 120, 4935, 6975});
    Text3 = makeListing(Frame2, "Text3", sourceListing(QStringList{"FStudentADD", "FStudentADD::Form_Load"}),
                        {0, 120, 4335, 6975});
    setBackColor(Text3, green);

    connect(Command1, &QPushButton::clicked, this, &FStudentADD::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &FStudentADD::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &FStudentADD::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &FStudentADD::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &FStudentADD::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &FStudentADD::Command6_Click);
    connect(Command7, &QPushButton::clicked, this, &FStudentADD::Command7_Click);
}

void FStudentADD::Form_Load()
{
    rsstate = false;
    hideListings({Text1, Text2, Text3});
    Frame2->setVisible(true);
    fillCombo(Combo1, QStringLiteral("select spno from speciality "), QStringLiteral("spno"));
}

void FStudentADD::Command1_Click()
{
    if (Textsno->text().isEmpty() || Textsname->text().isEmpty()) {
        msgBox(QStringLiteral("必须填写完学生的学号和姓名！"));
        return;
    }
    if (!checkDate(Textsbirthday))
        return;
    if (!recordFound(QStringLiteral("select count(*) from speciality  where spno='") + sqlValue(Combo1->currentText())
                         + QStringLiteral("'"),
                     QStringLiteral("没有此专业，请查正后再输入！！！！")))
        return;
    if (!noRecordYet(QStringLiteral("select count(*) from student where sno='") + sqlValue(Textsno->text())
                         + QStringLiteral("'"),
                     QStringLiteral("学号重复，请重新输入！"), Textsno, vbExclamation, QStringLiteral("警告")))
        return;
    if (!execSql(QStringLiteral("insert into student values('") + sqlValue(Textsno->text()) + QStringLiteral("','")
                 + sqlValue(Textsname->text()) + QStringLiteral("','") + sqlValue(Combossex->currentText())
                 + QStringLiteral("','") + sqlValue(Textsbirthday->text()) + QStringLiteral("','")
                 + sqlValue(Combo1->currentText()) + QStringLiteral("','") + sqlValue(Textinyear->text())
                 + QStringLiteral("')")))
        return;
    msgBox(QStringLiteral("添加成功！"));
    if (!openRs(QStringLiteral("select * from student where sno='") + sqlValue(Textsno->text())
                + QStringLiteral("'")))
        return;
    Textsno->clear();
    Textsname->clear();
    bindGrid();
}

void FStudentADD::Command2_Click()
{
    if (!openRs(QStringLiteral("select * from student ")))
        return;
    Textsno->clear();
    Textsname->clear();
    bindGrid();
}

void FStudentADD::Command3_Click() { goBack(); }

void FStudentADD::Command4_Click() { showListing(Frame2, {Text1, Text2, Text3}, Text3); }

void FStudentADD::Command5_Click() { showListing(Frame2, {Text1, Text2, Text3}, Text1); }

void FStudentADD::Command6_Click() { showListing(Frame2, {Text1, Text2, Text3}, Text2); }

void FStudentADD::Command7_Click() { Frame2->setVisible(false); }

}  // namespace quillmere
