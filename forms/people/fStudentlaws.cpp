#include "forms/people/fStudentlaws.h"

#include "forms/common/Controls.h"
#include "forms/common/DataGrid.h"
#include "forms/common/FieldText.h"
#include "forms/common/Listings.h"
#include "forms/common/Mdi.h"
#include "forms/common/MessageBox.h"
#include "forms/common/Program.h"
#include "forms/common/SqlText.h"
#include "forms/common/Style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace quillmere {

using namespace forms;

QUILLMERE_REGISTER_FORM(fStudentlaws);

fStudentlaws::fStudentlaws() : TaskForm("fStudentlaws", QStringLiteral("修改学生信息"))
{
    const QColor green = rgb(0xC0FFC0);
    setDesignSize(15060, 10950);

    Label1 = makeTitle(this, "Label1", QStringLiteral("修改学生信息"), {1920, 120, 7455, 735},
                       QStringLiteral("华文行楷"), 24, true);

    Frame1 = makeFrame(this, "Frame1", QStringLiteral("按学号查询"), {480, 1080, 9255, 975}, green);
    Label2 = makeLabel(Frame1, "Label2", QStringLiteral("请输入你所要修改学生的学号"), {600, 480, 2655, 255});
    Text1 = makeTextBox(Frame1, "Text1", QString(), {3360, 360, 2775, 375});
    Command1 = makeButton(Frame1, "Command1", QStringLiteral("查询"), {6720, 360, 1695, 375}, green);
    Command5 = makeButton(Frame1, "Command5", QStringLiteral("code"), {8640, 360, 495, 375}, green);

    Frame2 = makeFrame(this, "Frame2", QStringLiteral("按姓名查询后修改"), {480, 2160, 9255, 975}, green);
    Label3 = makeLabel(Frame2, "Label3", QStringLiteral("请输入你所要修改学生的姓名"), {600, 480, 2415, 255});
    Text2 = makeTextBox(Frame2, "Text2", QString(), {3360, 360, 2895, 375});
    Command2 = makeButton(Frame2, "Command2", QStringLiteral("查询"), {6720, 360, 1695, 375}, green);
    Command10 = makeButton(Frame2, "Command10", QStringLiteral("code"), {8640, 360, 495, 375}, green);

    Frame3 = makeFrame(this, "Frame3", QStringLiteral("按入学时间段查询"), {480, 3240, 9255, 975}, green);
    Label4 = makeLabel(Frame3, "Label4", QStringLiteral("入学年份从"), {240, 480, 1095, 255});
    Text3 = makeTextBox(Frame3, "Text3", QStringLiteral("2000"), {1440, 360, 1935, 390});
    Label5 = makeLabel(Frame3, "Label5", QStringLiteral("至"), {3720, 480, 615, 255});
    Text4 = makeTextBox(Frame3, "Text4", QStringLiteral("2010"), {4200, 360, 1935, 390});
    Command3 = makeButton(Frame3, "Command3", QStringLiteral("查询"), {6720, 360, 1695, 375}, green);
    Command11 = makeButton(Frame3, "Command11", QStringLiteral("code"), {8640, 360, 495, 375}, green);

    Frame4 = makeFrame(this, "Frame4", QStringLiteral("修改区域"), {480, 4200, 9255, 3135}, green);
    Label6 = makeLabel(Frame4, "Label6", QStringLiteral("学号"), {480, 480, 495, 375}, Qt::AlignRight);
    Text5 = makeTextBox(Frame4, "Text5", QString(), {1200, 360, 2175, 375});
    Check1 = makeCheck(Frame4, "Check1", QStringLiteral("修改学号"), {3480, 480, 1215, 255});
    setBackColor(Check1, green);
    Label7 = makeLabel(Frame4, "Label7", QStringLiteral("姓名"), {4800, 480, 855, 375}, Qt::AlignRight);
    Text6 = makeTextBox(Frame4, "Text6", QString(), {5880, 360, 2175, 375});
    Label8 = makeLabel(Frame4, "Label8", QStringLiteral("性别"), {360, 1200, 615, 255}, Qt::AlignRight);
    Text7 = makeTextBox(Frame4, "Text7", QString(), {1200, 1080, 2175, 375});
    Label9 = makeLabel(Frame4, "Label9", QStringLiteral("出生年月"), {4920, 1200, 855, 375}, Qt::AlignRight);
    Text8 = makeTextBox(Frame4, "Text8", QString(), {5880, 1080, 2175, 375});
    Label10 = makeLabel(Frame4, "Label10", QStringLiteral("专业号"), {360, 1920, 615, 375}, Qt::AlignRight);
    Combo1 = makeCombo(Frame4, "Combo1", {}, QString(), {1200, 1920, 2175, 300});
    Label11 = makeLabel(Frame4, "Label11", QStringLiteral("入学年份"), {4920, 1920, 855, 375}, Qt::AlignRight);
    Text10 = makeTextBox(Frame4, "Text10", QString(), {5880, 1800, 2175, 375});
    setDigitFilter(Text10);
    Command4 = makeButton(Frame4, "Command4", QStringLiteral("修改"), {480, 2400, 2055, 375}, green);
    Command12 = makeButton(Frame4, "Command12", QStringLiteral("code"), {2640, 2400, 615, 375}, green);
    cmdDelete = makeButton(Frame4, "cmdDelete", QStringLiteral("删除"), {3600, 2400, 2175, 375}, green);
    Command13 = makeButton(Frame4, "Command13", QStringLiteral("code"), {6120, 2400, 615, 375}, green);
    const QIcon arrow(loadPicture(QStringLiteral("button_go.gif")));   // the buttons' small picture
    for (QPushButton* pictured : {Command1, Command3, cmdDelete})
        pictured->setIcon(arrow);
    cmdDelete1 = makeButton(Frame4, "cmdDelete1", QStringLiteral("返回"), {6960, 2400, 2055, 375}, rgb(0x80FF80));

    LBOld = makeLabel(this, "LBOld", QString(), {4200, 4800, 855, 375});

    DataGrid1 = makeGrid(this, "DataGrid1", {480, 7320, 9255, 2775}, green);

    Frame5 = makeFrame(this, "Frame5", QStringLiteral("批量修改"), {9720, 7320, 5415, 2775}, green);
    Command6 = makeButton(Frame5, "Command6", QStringLiteral("批修改"), {360, 360, 1695, 495}, green);
    Command14 = makeButton(Frame5, "Command14", QStringLiteral("code"), {2160, 360, 615, 495}, green);
    Command7 = makeButton(Frame5, "Command7", QStringLiteral("全部取消"), {2880, 360, 1695, 495}, green);
    Command9 = makeButton(Frame5, "Command9", QStringLiteral("删除"), {360, 1320, 1695, 495}, green);
    Command8 = makeButton(Frame5, "Command8", QStringLiteral(" 全部显示"), {2880, 1320, 1695, 495}, green);
    Command15 = makeButton(Frame5, "Command15", QStringLiteral("code"), {4800, 1320, 495, 375}, green);

    Command16 = makeButton(this, "Command16", QStringLiteral("隐藏代码"), {9720, 720, 1095, 375}, green);
    Frame6 = makeFrame(this, "Frame6", QString(), {9720, 1080, 5415, 6135}, green);
    const Tw listingPlace{0, 120, 5415, 6015};
    Text11 = makeListing(Frame6, "Text11", sourceListing(QStringList{"fStudentlaws::Command1_Click", "fStudentlaws::showFound"}),
                         listingPlace);
    Text12 = makeListing(Frame6, "Text12", sourceListing(QStringList{"fStudentlaws::Command2_Click", "fStudentlaws::showFound"}),
                         listingPlace);
    Text13 = makeListing(Frame6, "Text13", sourceListing(QStringList{"fStudentlaws::Command3_Click", "fStudentlaws::showFound"}),
                         listingPlace);
    Text14 = makeListing(Frame6, "Text14", sourceListing("fStudentlaws::Command4_Click"), listingPlace);
    Text15 = makeListing(Frame6, "Text15", sourceListing("fStudentlaws::cmdDelete_Click"), listingPlace);
    Text16 = makeListing(Frame6, "Text16", sourceListing("fStudentlaws::Command6_Click"), listingPlace);
    Text17 = makeListing(Frame6, "Text17", sourceListing("fStudentlaws::Command8_Click"), listingPlace);

    connect(Command1, &QPushButton::clicked, this, &fStudentlaws::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &fStudentlaws::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &fStudentlaws::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &fStudentlaws::Command4_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &fStudentlaws::cmdDelete_Click);
    connect(cmdDelete1, &QPushButton::clicked, this, &fStudentlaws::cmdDelete1_Click);
    connect(Command6, &QPushButton::clicked, this, &fStudentlaws::Command6_Click);
    connect(Command7, &QPushButton::clicked, this, &fStudentlaws::Command7_Click);
    connect(Command8, &QPushButton::clicked, this, &fStudentlaws::Command8_Click);
    connect(Command9, &QPushButton::clicked, this, &fStudentlaws::Command9_Click);
    connect(Command16, &QPushButton::clicked, this, &fStudentlaws::Command16_Click);
    // Each "code" button shows the listing of the button beside it.
    const std::pair<QPushButton*, QPlainTextEdit*> codeButtons[] = {
        {Command5, Text11}, {Command10, Text12}, {Command11, Text13}, {Command12, Text14},
        {Command13, Text15}, {Command14, Text16}, {Command15, Text17},
    };
    for (const auto& [button, listing] : codeButtons)
        connect(button, &QPushButton::clicked, this, [this, listing] { showListing(Frame6, listings(), listing); });
}

QList<QWidget*> fStudentlaws::listings() const { return {Text11, Text12, Text13, Text14, Text15, Text16, Text17}; }

void fStudentlaws::Form_Load()
{
    rsstate = false;
    rs.setLockType(db::LockType::BatchOptimistic);
    fillCombo(Combo1, QStringLiteral("select spno from speciality "), QStringLiteral("spno"));
    setupKeyChange(Check1, Text5, LBOld);
    hideListings(listings());
    Frame6->setVisible(true);
}

void fStudentlaws::Command1_Click()
{
    if (Text1->text().isEmpty()) {
        msgBox(QStringLiteral("请输入学生的学号"));
        return;
    }
    showFound(QStringLiteral("select * from student where sno ='") + sqlValue(Text1->text()) + QStringLiteral("'"));
}

void fStudentlaws::Command2_Click()
{
    if (Text2->text().isEmpty()) {
        msgBox(QStringLiteral("请输入学生的姓名"));
        return;
    }
    showFound(QStringLiteral("select * from student where sname ='") + sqlValue(Text2->text()) + QStringLiteral("'"));
}

void fStudentlaws::Command3_Click()
{
    if (Text3->text().isEmpty() || Text4->text().isEmpty()) {
        msgBox(QStringLiteral("请输入学生入学的年份"));
        return;
    }
    showFound(QStringLiteral("select * from student where inyear between '") + sqlValue(Text3->text())
              + QStringLiteral("' and '") + sqlValue(Text4->text()) + QStringLiteral("'"));
}

void fStudentlaws::showFound(const QString& statement)
{
    if (!openRs(statement))
        return;
    if (rs.recordCount() > 0) {
        msgBox(QStringLiteral("查询结果已显示在修改区域！！"));
        Text5->setText(fieldText(rs, QStringLiteral("sno")));
        Text6->setText(fieldText(rs, QStringLiteral("sname")));
        Text7->setText(fieldText(rs, QStringLiteral("ssex")));
        Text8->setText(fieldText(rs, QStringLiteral("sbirthday")));
        Combo1->setEditText(fieldText(rs, QStringLiteral("spno")));
        Text10->setText(fieldText(rs, QStringLiteral("inyear")));
        LBOld->setText(fieldText(rs, QStringLiteral("sno")));
    } else {
        msgBox(QStringLiteral("你所查询的学生不存在！！"));
    }
    bindGrid();
}

void fStudentlaws::Command4_Click()
{
    if (Text5->text().isEmpty()) {
        msgBox(QStringLiteral("必须填写完学生的学号！"));
        return;
    }
    if (!checkDate(Text8))
        return;
    if (!recordFound(QStringLiteral("select count(*) from speciality  where spno='") + sqlValue(Combo1->currentText())
                         + QStringLiteral("'"),
                     QStringLiteral("没有此专业，请查正后再输入！！！！")))
        return;
    // A key that others refer to is carried over to them by the database.
    if (!modifySql(QStringLiteral("UPDATE dbo.student set sno='") + sqlValue(Text5->text()) + QStringLiteral("',sname='")
                   + sqlValue(Text6->text()) + QStringLiteral("',ssex='") + sqlValue(Text7->text())
                   + QStringLiteral("',sbirthday='") + sqlValue(Text8->text()) + QStringLiteral("',spno='")
                   + sqlValue(Combo1->currentText()) + QStringLiteral("',inyear='") + sqlValue(Text10->text())
                   + QStringLiteral("' where sno='") + sqlValue(LBOld->text()) + QStringLiteral("'")))
        return;
    msgBox(QStringLiteral("修改成功！"));
    LBOld->setText(Text5->text());
    Text5->setEnabled(false);
    Check1->setChecked(false);
    runSql(QStringLiteral("select * from student where sno='") + sqlValue(Text5->text()) + QStringLiteral("'"));
}

void fStudentlaws::cmdDelete_Click()
{
    if (msgBox(QStringLiteral("要删除吗？"), vbYesNo, QStringLiteral("删除记录")) != vbYes)
        return;
    if (!execSql(QStringLiteral("Delete student where sno='") + sqlValue(Text5->text()) + QStringLiteral("'")))
        return;
    msgBox(QStringLiteral("删除成功！"));
    Text5->setEnabled(false);
    Text5->clear();
    Text6->clear();
    Text7->clear();
    Text8->clear();
    Combo1->setEditText(QString());
    Text10->clear();
    LBOld->clear();
    Check1->setChecked(false);
    runSql(QStringLiteral("select * from student where sno='") + sqlValue(Text5->text()) + QStringLiteral("'"));
}

void fStudentlaws::cmdDelete1_Click() { goBack(); }

void fStudentlaws::Command6_Click() { gridSave(); }

void fStudentlaws::Command7_Click() { gridCancel(); }

void fStudentlaws::Command8_Click() { runSql(QStringLiteral("select * from student ")); }

void fStudentlaws::Command9_Click() { gridDelete(); }

void fStudentlaws::Command16_Click() { hideListings(listings()); }

}  // namespace quillmere
