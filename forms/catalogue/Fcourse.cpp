#include "forms/catalogue/Fcourse.h"

#include "forms/common/Controls.h"
#include "forms/common/DataGrid.h"
#include "forms/common/GridRowDelete.h"
#include "forms/common/Mdi.h"
#include "forms/common/MessageBox.h"
#include "forms/common/SqlText.h"
#include "forms/common/Style.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quillmere {

using namespace forms;

QUILLMERE_REGISTER_FORM(Fcourse);

Fcourse::Fcourse() : TaskForm("Fcourse", QStringLiteral("课程表"))
{
    setDesignSize(13755, 9210);
    const QColor lime = rgb(0xC0FFA0);
    Label1 = makeTitle(this, "Label1", QStringLiteral("课程表信息管理"), {4200, 360, 6615, 615},
                       QStringLiteral("华文行楷"), 24, false);

    Frame1 = makeFrame(this, "Frame1", QString(), {2760, 1320, 10095, 2895}, lime);
    Label2 = makeLabel(Frame1, "Label2", QStringLiteral("课程号"), {840, 480, 735, 495});
    Text1 = makeTextBox(Frame1, "Text1", QString(), {1680, 360, 1455, 375}, 1);
    Label6 = makeLabel(Frame1, "Label6", QStringLiteral("1位长度"), {3240, 480, 855, 255});
    Label3 = makeLabel(Frame1, "Label3", QStringLiteral("课程名称"), {5160, 480, 855, 255});
    Text2 = makeTextBox(Frame1, "Text2", QString(), {6240, 360, 2415, 375}, 20);
    Label7 = makeLabel(Frame1, "Label7", QStringLiteral("20位长度"), {8760, 480, 855, 375});
    Label4 = makeLabel(Frame1, "Label4", QStringLiteral("学分"), {960, 1440, 615, 255});
    Text3 = makeTextBox(Frame1, "Text3", QString(), {1680, 1320, 1455, 375});
    setDigitFilter(Text3);
    Label8 = makeLabel(Frame1, "Label8", QStringLiteral("请输入数字"), {3240, 1440, 1095, 255});
    Label5 = makeLabel(Frame1, "Label5", QStringLiteral("教师号"), {5280, 1440, 735, 375});
    Combo1 = makeCombo(Frame1, "Combo1", {}, QString(), {6240, 1320, 2415, 300});
    Command1 = makeButton(Frame1, "Command1", QStringLiteral("添加"), {1200, 2040, 2055, 495}, lime);
    Command2 = makeButton(Frame1, "Command2", QStringLiteral("全显示"), {3720, 2040, 2055, 495}, lime);
    Command3 = makeButton(Frame1, "Command3", QStringLiteral("返回"), {6720, 2040, 2055, 495}, rgb(0xC0FFC0));

    Frame2 = makeFrame(this, "Frame2", QString(), {2760, 4200, 10095, 855}, lime);
    cmdUpdata = makeButton(Frame2, "cmdUpdata", QStringLiteral("修改"), {1560, 240, 1695, 495}, lime);
    cmdDelete = makeButton(Frame2, "cmdDelete", QStringLiteral("删除"), {4080, 240, 1695, 495}, lime);
    cmdCancel = makeButton(Frame2, "cmdCancel", QStringLiteral("取消修改"), {6840, 240, 1695, 495}, lime);

    DataGrid1 = makeGrid(this, "DataGrid1", {2760, 5160, 10095, 5895}, rgb(0xFFFFFF));

    connect(Command1, &QPushButton::clicked, this, &Fcourse::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Fcourse::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Fcourse::Command3_Click);
    connect(cmdUpdata, &QPushButton::clicked, this, &Fcourse::cmdUpdata_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &Fcourse::cmdDelete_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &Fcourse::cmdCancel_Click);
}

void Fcourse::Form_Load()
{
    rsstate = false;
    rs.setLockType(db::LockType::BatchOptimistic);
    fillCombo(Combo1, QStringLiteral("select tno from teacher "), QStringLiteral("tno"));
}

void Fcourse::Command1_Click()
{
    if (Text1->text().isEmpty() || Text2->text().isEmpty()) {
        msgBox(QStringLiteral("必须填写课程号与课程名！"));
        return;
    }
    const std::optional<long long> teachers =
        countOf(QStringLiteral("select count(*) from teacher where tno = '") + sqlValue(Combo1->currentText())
                + QStringLiteral("'"));
    if (!teachers)
        return;
    if (*teachers <= 0) {
        msgBox(QStringLiteral("教师号不正确或不存在，请查正后输入！"));
        return;
    }
    const std::optional<long long> duplicates =
        countOf(QStringLiteral("select count(*) from course where cno='") + sqlValue(Text1->text())
                + QStringLiteral("'"));
    if (!duplicates)
        return;
    if (*duplicates > 0) {
        msgBox(QStringLiteral("主键复！请重新输入！！！"));
        return;
    }
    if (!execSql(QStringLiteral("insert into course values('") + sqlValue(Text1->text()) + QStringLiteral("','")
                 + sqlValue(Text2->text()) + QStringLiteral("','") + sqlValue(Text3->text()) + QStringLiteral("','")
                 + sqlValue(Combo1->currentText()) + QStringLiteral("')")))
        return;
    msgBox(QStringLiteral("添加成功！"));
    runSql(QStringLiteral("select * from  course where cno='") + sqlValue(Text1->text()) + QStringLiteral("'"));
}

void Fcourse::Command2_Click() { runSql(QStringLiteral("select * from  course ")); }

void Fcourse::cmdUpdata_Click() { gridSave(); }

void Fcourse::cmdDelete_Click()
{
    const RowDelete outcome = deleteCurrentRow(rs, DataGrid1, rsstate);
    if (outcome == RowDelete::Declined || outcome == RowDelete::NoRecord || outcome == RowDelete::Refused)
        return;
    msgBox(QStringLiteral("要删除成功"));
}

void Fcourse::cmdCancel_Click()
{
    if (!rsstate || !rs.isOpen())
        return;
    rs.cancelBatch();
    DataGrid1->refresh();
}

void Fcourse::Command3_Click() { goBack(); }

}  // namespace quillmere
