#include "forms/demos/FfreeSelect.h"

#include "forms/common/Controls.h"
#include "forms/common/Mdi.h"
#include "forms/common/MessageBox.h"
#include "forms/common/Style.h"
#include "forms/common/SqlText.h"

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

namespace quillmere::forms {

QUILLMERE_REGISTER_FORM(FfreeSelect);

namespace {

// What the server reported for a statement that returned no result set: its row
// counts ("(n 行受影响)") and PRINT output, in order, as a query window shows them.
QString serverReport(const db::Recordset& set)
{
    QStringList lines;
    for (const db::InfoMessage& m : set.infoMessages()) {
        if (m.kind == db::InfoMessage::Kind::RowsAffected)
            lines << QStringLiteral("(%1 行受影响)").arg(m.rows);
        else
            lines << fromDb(m.text);
    }
    if (lines.isEmpty())
        return QStringLiteral("命令已成功完成。");
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

FfreeSelect::FfreeSelect() : TaskForm("FfreeSelect", QStringLiteral("自由查询"))
{
    setDesignSize(15240, 9285);
    makeTitle(this, "Label1", QStringLiteral("自由SQL语句查询"), {3240, 120, 8775, 615}, QStringLiteral("华文中宋"), 24,
              true);

    auto* frame1 = makeFrame(this, "Frame1", {}, {2400, 720, 1935, 4815}, rgb(0x80FF80));
    struct Table {
        const char* name;
        const char* caption;
        int top;
    };
    static const Table tables[] = {
        {"course", "课程表", 360},        {"student", "学生表", 960},     {"speciality", "专业表", 1440},
        {"score", "选课表", 1920},        {"dpartment", "系部表", 2400},  {"teacher", "教师表", 2880},
        {"reexamination", "补考通知单表", 3360}, {"userSystem", "用户表", 3840},
    };
    for (const Table& t : tables) {
        auto* b = makeButton(frame1, t.name, QString::fromUtf8(t.caption), {480, t.top, 1335, 375}, rgb(0xC0FFA0));
        connect(b, &QPushButton::clicked, this, &FfreeSelect::TableButton_Click);
    }

    auto* frame2 = makeFrame(this, "Frame2", {}, {4320, 720, 7935, 4815}, rgb(0x80FF80));
    Text1 = makeMultiLine(frame2, "Text1", {}, {120, 240, 7695, 4335}, 0, true);

    auto* frame3 = makeFrame(this, "Frame3", {}, {2400, 5520, 9855, 855}, rgb(0x80FF80));
    auto* run = makeButton(frame3, "Command1", QStringLiteral("执行查询"), {1680, 240, 2295, 495}, rgb(0xC0FFA0));
    connect(run, &QPushButton::clicked, this, &FfreeSelect::Command1_Click);
    auto* clear = makeButton(frame3, "Command2", QStringLiteral("清空"), {4320, 240, 1935, 495}, rgb(0xC0FFA0));
    connect(clear, &QPushButton::clicked, this, &FfreeSelect::Command2_Click);
    // a control of the form, in front of the right part of Frame3
    auto* back = makeButton(this, "Command3", QStringLiteral("返回"), {9000, 5760, 2055, 495}, rgb(0xC0FFC0));
    connect(back, &QPushButton::clicked, this, &FfreeSelect::Command3_Click);
    back->raise();

    DataGrid1 = makeGrid(this, "DataGrid1", {2400, 6480, 9855, 4335}, rgb(0xC0FFC0));
}

void FfreeSelect::Form_Load()
{
    rsstate = false;
}

// Each table button appends its own name (the table's) to the end of the statement.
void FfreeSelect::TableButton_Click()
{
    QTextCursor end(Text1->document());
    end.movePosition(QTextCursor::End);
    end.insertText(sender()->objectName());
}

void FfreeSelect::Command1_Click()
{
    if (Text1->toPlainText().isEmpty()) {
        msgBox(QStringLiteral("请输入你要查询的SQL语句"));
        return;
    }
    // The statement goes to the server exactly as typed.
    if (!openRs(Text1->toPlainText()))
        return;   // refused or cancelled: the server's message was shown, rsstate is false
    if (!rsstate) {
        // no result set: what the server did
        msgBox(serverReport(rs));
        return;
    }
    if (rs.recordCount() > 0)
        msgBox(QStringLiteral("查询结果已显示在修改区域！！"));
    else
        msgBox(QStringLiteral("你所查询的信息不存在！！"));
    bindGrid();
}

void FfreeSelect::Command2_Click()
{
    Text1->clear();
}

void FfreeSelect::Command3_Click()
{
    goBack();
}

}  // namespace quillmere::forms
