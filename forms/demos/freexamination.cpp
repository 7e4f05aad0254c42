#include "forms/demos/freexamination.h"

#include "forms/common/Controls.h"
#include "forms/common/DataGrid.h"
#include "forms/common/DbMessage.h"
#include "forms/common/Listings.h"
#include "forms/common/Mdi.h"
#include "forms/common/MessageBox.h"
#include "forms/common/SqlText.h"
#include "forms/common/StoredText.h"
#include "forms/common/Style.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace quillmere {

using namespace forms;

QUILLMERE_REGISTER_FORM(freexamination);

freexamination::freexamination() : TaskForm("freexamination", QStringLiteral("触发器的应用"))
{
    setDesignSize(15240, 10260);
    const QColor green = rgb(0xC0FFC0);
    auto button = [&](QWidget* parent, const char* name, const char* caption, Tw r, void (freexamination::*h)()) {
        QPushButton* b = makeButton(parent, name, QString::fromUtf8(caption), r, green);
        connect(b, &QPushButton::clicked, this, h);
        return b;
    };

    Label4 = makeTitle(this, "Label4", QStringLiteral("触发器的应用"), {600, 120, 9735, 855}, QStringLiteral("华文行楷"),
                       26.25, true);

    Frame1 = makeFrame(this, "Frame1", QStringLiteral("对学生选课表score的操作"), {120, 1320, 10215, 2655}, green);
    Label1 = makeLabel(Frame1, "Label1", QStringLiteral("学号"), {600, 600, 735, 375});
    Combo2 = makeCombo(Frame1, "Combo2", {}, QString(), {1080, 510, 1695, 300});
    Label2 = makeLabel(Frame1, "Label2", QStringLiteral("课程号"), {3360, 600, 735, 255});
    Combo1 = makeCombo(Frame1, "Combo1", {}, QString(), {4080, 510, 1455, 300});
    Label3 = makeLabel(Frame1, "Label3", QStringLiteral("成绩"), {5760, 600, 615, 255});
    Text3 = makeTextBox(Frame1, "Text3", QString(), {6600, 480, 1095, 375});
    setDigitFilter(Text3);
    Command7 = button(Frame1, "Command7", "显示学生选课记录", {360, 1200, 2295, 375}, &freexamination::Command7_Click);
    Command1 = button(Frame1, "Command1", "增加一条学生不及格的记录", {3120, 1200, 2535, 375},
                      &freexamination::Command1_Click);
    Command3 = button(Frame1, "Command3", "修改", {120, 2040, 1575, 375}, &freexamination::Command3_Click);
    Command4 = button(Frame1, "Command4", "删除", {1800, 2040, 1455, 375}, &freexamination::Command4_Click);
    Command6 = button(Frame1, "Command6", "取消", {3600, 2040, 1335, 375}, &freexamination::Command6_Click);
    Command8 = button(Frame1, "Command8", "显示补考记录表信息", {6240, 2040, 1815, 375}, &freexamination::Command8_Click);
    Command5 = button(Frame1, "Command5", "返回", {8760, 2040, 1215, 375}, &freexamination::Command5_Click);

    Frame2 = makeFrame(this, "Frame2", QStringLiteral("学生选课表score"), {120, 4200, 4575, 5655}, green);
    DataGrid1 = makeGrid(Frame2, "DataGrid1", {120, 240, 4335, 5295}, green);

    Command2 = makeButton(this, "Command2", QStringLiteral("比较"), {4680, 6120, 495, 495});
    Command2->setEnabled(false);

    Frame3 = makeFrame(this, "Frame3", QStringLiteral("补考记录表reexamination"), {5160, 4200, 5175, 5655}, green);
    DataGrid2 = makeGrid(Frame3, "DataGrid2", {120, 240, 4935, 5295}, green);

    Frame6 = makeFrame(this, "Frame6", QStringLiteral("页面代码"), {10440, 1440, 4695, 735}, green);
    Command13 = button(Frame6, "Command13", "增加按钮代码", {120, 240, 1575, 375}, &freexamination::Command13_Click);
    Command14 = button(Frame6, "Command14", "隐藏代码区", {2280, 240, 1695, 375}, &freexamination::Command14_Click);

    Frame4 = makeFrame(this, "Frame4", QStringLiteral("触发器原代码"), {10440, 2280, 4695, 735}, green);
    Command9 = button(Frame4, "Command9", "增加", {360, 240, 855, 375}, &freexamination::Command9_Click);
    Command10 = button(Frame4, "Command10", "删除", {1560, 240, 855, 375}, &freexamination::Command10_Click);
    Command11 = button(Frame4, "Command11", "修改1", {2640, 240, 855, 375}, &freexamination::Command11_Click);
    Command12 = button(Frame4, "Command12", "修改2", {3600, 240, 855, 375}, &freexamination::Command12_Click);

    // The trigger panel: five boxes on top of one another.
    Frame5 = makeFrame(this, "Frame5", QString(), {10440, 3120, 4695, 6735}, green);
    const Tw box{0, 120, 4695, 6495};
    CREATEinsert = makeListing(Frame5, "CREATEinsert", QString(), box);
    CREATEdelete = makeListing(Frame5, "CREATEdelete", QString(), box);
    CREATEupdate1 = makeListing(Frame5, "CREATEupdate1", QString(), box);
    CREATEUpdate2 = makeListing(Frame5, "CREATEUpdate2", QString(), box);
    CREATEUpdate2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    CREATEUpdate2->setReadOnly(true);
    textADD = makeListing(Frame5, "textADD", withCrLf(sourceListing("freexamination::Command1_Click")), box);
    for (QWidget* w : panelBoxes())
        w->setFont(cjkFont(QStringLiteral("宋体"), 12));
}

QList<QWidget*> freexamination::panelBoxes() const
{
    return {CREATEinsert, CREATEdelete, CREATEupdate1, CREATEUpdate2, textADD};
}

void freexamination::Form_Load()
{
    rsstate = false;
    rsstate1 = false;
    rs.setLockType(db::LockType::BatchOptimistic);
    rs1.setLockType(db::LockType::BatchOptimistic);
    fillCombo(Combo1, QStringLiteral("select cno from course "), QStringLiteral("cno"));
    fillCombo(Combo2, QStringLiteral("select sno from student "), QStringLiteral("sno"));
    hideListings(panelBoxes());
    // The triggers' definitions as the database holds them.
    try {
        CREATEinsert->setPlainText(storedDefinition(QStringLiteral("insertUpdateDelete")));
        CREATEdelete->setPlainText(storedDefinition(QStringLiteral("deletescore_trig")));
        CREATEupdate1->setPlainText(storedDefinition(QStringLiteral("updatescore_trig")));
    } catch (const db::DbError& e) {
        showDbError(e);
    }
}

void freexamination::Command7_Click()
{
    runSql(QStringLiteral("select * from  score "));
}

void freexamination::Command8_Click()
{
    sql = QStringLiteral("select * from  reexamination");
    runSql(sql, rs1, DataGrid2, rsstate1);
}

void freexamination::Command1_Click()
{
    if (Combo1->currentText().isEmpty() || Combo2->currentText().isEmpty()) {
        msgBox(QStringLiteral("必须填写学号与课程号！"));
        return;
    }
    const QString sno = sqlValue(Combo2->currentText());
    const QString cno = sqlValue(Combo1->currentText());
    if (!recordFound(QStringLiteral("select count(*) from student where sno='") + sno + "'",
                     QStringLiteral("没有此学号，请查正后再输入！！！！")))
        return;
    if (!recordFound(QStringLiteral("select count(*) from course where cno='") + cno + "'",
                     QStringLiteral("没有此课程号，请查正后再输入！！！！")))
        return;
    if (!noRecordYet(QStringLiteral("select count(*) from score where cno='") + cno + "' and sno='" + sno + "'",
                     QStringLiteral("重复记录输入，请查正后再输入！！！！")))
        return;
    if (Text3->text().isEmpty())
        Text3->setText(QStringLiteral("0"));
    // The insert trigger writes the make-up notice when the grade is below 60.
    if (!execSql(QStringLiteral("Insert Into score(sno,cno,gmark) values('") + sno + "','" + cno + "','"
                 + sqlValue(Text3->text()) + "')"))
        return;
    msgBox(QStringLiteral("添加成功！"));
    runSql(QStringLiteral("select * from  score where sno='") + sno + "'and cno ='" + cno + "'");
    sql1 = QStringLiteral("select * from reexamination where sno='") + sno + "'and cno ='" + cno + "'";
    runSql(sql1, rs1, DataGrid2, rsstate1);
}

void freexamination::Command3_Click()
{
    // Every changed grade fires the update trigger, every deleted row the delete trigger.
    gridSave();
}

void freexamination::Command4_Click()
{
    if (msgBox(QStringLiteral("要删除吗？"), vbYesNo, QStringLiteral("删除记录")) != vbYes)
        return;
    if (rsstate && rs.bof() && rs.eof()) {
        msgBox(QStringLiteral("没有记录存在！"));
        return;
    }
    if (rsstate) {
        // Marked only: the deletion reaches the server with the next "修改".
        try {
            rs.deleteCurrent();
        } catch (const db::DbError& e) {   // no current row: it was deleted already
            showDbError(e);
            return;
        }
        DataGrid1->refresh();
    }
    msgBox(QStringLiteral("要删除成功"));
}

void freexamination::Command6_Click()
{
    if (rsstate) {
        rs.cancelBatch();
        DataGrid1->refresh();
    }
}

void freexamination::Command5_Click()
{
    closeRs();
    closeSet(rs1, DataGrid2, rsstate1);
    goBack();
}

void freexamination::Command9_Click() { showListing(Frame5, panelBoxes(), CREATEinsert); }
void freexamination::Command10_Click() { showListing(Frame5, panelBoxes(), CREATEdelete); }
void freexamination::Command11_Click() { showListing(Frame5, panelBoxes(), CREATEupdate1); }
void freexamination::Command12_Click() { showListing(Frame5, panelBoxes(), CREATEUpdate2); }
void freexamination::Command13_Click() { showListing(Frame5, panelBoxes(), textADD); }
void freexamination::Command14_Click() { Frame5->setVisible(false); }

}  // namespace quillmere
