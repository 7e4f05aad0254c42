#include "forms/access/fuser.h"

#include "forms/common/Controls.h"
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

QUILLMERE_REGISTER_FORM(fuser);

fuser::fuser() : TaskForm("fuser", QStringLiteral("用户管理"))
{
    setDesignSize(14070, 9315);
    const QColor green = rgb(0xC0FFC0);

    Label1 = makeTitle(this, "Label1", QStringLiteral("用户管理"), {2880, 480, 7695, 735}, QStringLiteral("华文行楷"), 36);
    Frame1 = makeFrame(this, "Frame1", QString(), {1800, 1440, 9855, 2895}, green);
    makeLabel(Frame1, "Label2", QStringLiteral("用户ID："), {600, 720, 735, 375});
    Text1 = makeTextBox(Frame1, "Text1", QString(), {1440, 600, 2295, 375});
    makeLabel(Frame1, "Label3", QStringLiteral("密码："), {4200, 720, 615, 375});
    Text2 = makeTextBox(Frame1, "Text2", QString(), {4920, 600, 2295, 375});
    setPasswordChar(Text2);
    makeLabel(Frame1, "Label4", QStringLiteral("身份："), {720, 1440, 735, 255});
    Combo1 = makeCombo(Frame1, "Combo1",
                       {QStringLiteral("管理员"), QStringLiteral("教师"), QStringLiteral("学生"), QStringLiteral("游客")},
                       QString(), {1440, 1320, 2295, 300});

    const struct {
        const char* name;
        const char* caption;
        Tw place;
        void (fuser::*click)();
    } buttons[] = {
        {"Command1", "增加", {1320, 2160, 1335, 375}, &fuser::Command1_Click},
        {"Command2", "修改", {3120, 2160, 1335, 375}, &fuser::Command2_Click},
        {"Command3", "删除", {4800, 2160, 1335, 375}, &fuser::Command3_Click},
        {"Command4", "显示", {6360, 2160, 1335, 375}, &fuser::Command4_Click},
        {"Command5", "返回", {8040, 2160, 1455, 375}, &fuser::Command5_Click},
    };
    for (const auto& b : buttons)
        connect(makeButton(Frame1, b.name, QString::fromUtf8(b.caption), b.place, green), &QPushButton::clicked, this,
                b.click);

    DataGrid1 = makeGrid(this, "DataGrid1", {1800, 4320, 9855, 3975});
}

void fuser::Form_Load()
{
    rs.setLockType(db::LockType::BatchOptimistic);
    rsstate = false;
}

void fuser::Command1_Click()
{
    if (Text1->text().isEmpty() || Text2->text().isEmpty()) {
        msgBox(QStringLiteral("必须填写用户名和密码！"));
        return;
    }
    if (!execSql(QStringLiteral(" insert into userSystem (userid,userpwd,userRule)   values('") + sqlValue(Text1->text())
                 + "','" + sqlValue(Text2->text()) + "','" + sqlValue(Combo1->currentText()) + "')"))
        return;   // refused (a user of that ID exists): the server's message was shown
    msgBox(QStringLiteral("添加成功！"));
    runSql(QStringLiteral("select * from  userSystem where userID='") + sqlValue(Text1->text()) + "'");
}

void fuser::Command2_Click() { gridSave(); }

void fuser::Command3_Click() { gridDelete(); }

void fuser::Command4_Click() { runSql(QStringLiteral("select * from  userSystem ")); }

void fuser::Command5_Click() { goBack(); }

}  // namespace quillmere
