/*
 * Builds the speciality form: an entry frame with the speciality number, name and department combo
 * plus add, show-all and back buttons; a frame with save, delete and cancel-all buttons; and the
 * grid. Form_Load prepares rs and fills the combo with department numbers. Adding a row checks the
 * fields, the department and the number in that order before inserting. The other buttons hand rs
 * and the grid to the shared TaskForm and grid helpers.
 */
#include "forms/catalogue/Fspeciality.h"

#include "forms/common/Controls.h"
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

QUILLMERE_REGISTER_FORM(Fspeciality);

// The form's object name and caption go to TaskForm; the Label1 title repeats the caption in large
// type.
Fspeciality::Fspeciality() : TaskForm("Fspeciality", QStringLiteral("专业表信息"))
{
    setDesignSize(13005, 8820);
    const QColor green = rgb(0xC0FFC0);
    Label1 = makeTitle(this, "Label1", QStringLiteral("专业表信息"), {3240, 240, 6495, 615}, QStringLiteral("华文行楷"),
                       24, true);

    Frame1 = makeFrame(this, "Frame1", QString(), {2280, 960, 9015, 3375}, green);
    Label2 = makeLabel(Frame1, "Label2", QStringLiteral("专业号"), {1080, 600, 615, 375});
    // makeTextBox caps the typed speciality number at 5 characters and the name at 20.
    Text1 = makeTextBox(Frame1, "Text1", QString(), {1800, 480, 1935, 375}, 5);
    Label3 = makeLabel(Frame1, "Label3", QStringLiteral("专业名"), {5400, 600, 615, 375});
    Text2 = makeTextBox(Frame1, "Text2", QString(), {6240, 480, 1935, 375}, 20);
    Label4 = makeLabel(Frame1, "Label4", QStringLiteral("系部号"), {1080, 1560, 615, 375});
    // makeCombo makes this combo editable, so a department number not in the list can be typed;
    // cmdADD_Click therefore checks it against dpartment instead of trusting the list.
    Combo1 = makeCombo(Frame1, "Combo1", {}, QString(), {1920, 1440, 1575, 300});
    cmdADD = makeButton(Frame1, "cmdADD", QStringLiteral("添加"), {1200, 2400, 1695, 375}, green);
    cmdAllShow = makeButton(Frame1, "cmdAllShow", QStringLiteral("全显示"), {3360, 2400, 1935, 375}, green);
    cmdBack = makeButton(Frame1, "cmdBack", QStringLiteral("返回"), {5880, 2400, 1935, 375}, green);

    Frame2 = makeFrame(this, "Frame2", QString(), {2280, 4440, 9015, 975}, green);
    cmdUpdata = makeButton(Frame2, "cmdUpdata", QStringLiteral("修改"), {720, 360, 1575, 375}, green);
    cmdDelete = makeButton(Frame2, "cmdDelete", QStringLiteral("删除"), {3480, 360, 1575, 375}, green);
    cmdCancel = makeButton(Frame2, "cmdCancel", QStringLiteral("取消全部"), {6360, 360, 1575, 375}, green);

    DataGrid1 = makeGrid(this, "DataGrid1", {2280, 5520, 9015, 4815});

    connect(cmdADD, &QPushButton::clicked, this, &Fspeciality::cmdADD_Click);
    connect(cmdAllShow, &QPushButton::clicked, this, &Fspeciality::cmdAllShow_Click);
    connect(cmdBack, &QPushButton::clicked, this, &Fspeciality::cmdBack_Click);
    connect(cmdUpdata, &QPushButton::clicked, this, &Fspeciality::cmdUpdata_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &Fspeciality::cmdDelete_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &Fspeciality::cmdCancel_Click);
}

void Fspeciality::Form_Load()
{
    // No record set is open yet; rsstate stays false until a query opens rs, and deleteCurrentRow
    // is given it.
    rsstate = false;
    // The lock type is set before any statement opens rs, so every later query and the grid's
    // edits use batch optimistic locking.
    rs.setLockType(db::LockType::BatchOptimistic);
    fillCombo(Combo1, QStringLiteral("select dpno from dpartment "), QStringLiteral("dpno"));
}

void Fspeciality::cmdADD_Click()
{
    // The combo text is not checked here; a blank or unknown department is caught by the count
    // below.
    if (Text1->text().isEmpty() || Text2->text().isEmpty()) {
        msgBox(QStringLiteral("必须填写专业名与专业号！"));
        return;
    }
    // An empty optional means the count could not be taken; the add then stops without a message
    // of its own and without inserting.
    const std::optional<long long> departments =
        countOf(QStringLiteral("select count(*) from dpartment where dpno='") + sqlValue(Combo1->currentText())
                + QStringLiteral("'"));
    if (!departments)
        return;
    // The department number must already exist in dpartment, e.g. a count of 0 stops the add with
    // the department message.
    if (!(*departments > 0)) {
        msgBox(QStringLiteral("系部号不正确或不存在，请查正后输入！"));
        return;
    }
    // Only the speciality number must be unique: typing a number already stored gives a count of 1
    // and the duplicate message, while a repeated name is accepted.
    const std::optional<long long> duplicates =
        countOf(QStringLiteral("select count(*) from speciality  where spno='") + sqlValue(Text1->text())
                + QStringLiteral("'"));
    if (!duplicates)
        return;
    if (*duplicates > 0) {
        msgBox(QStringLiteral("数据重复！请重新输入"));
        return;
    }
    // The insert has no column list, so the three values must follow the speciality table's own
    // column order: number, name, department.
    if (!execSql(QStringLiteral("insert into speciality values('") + sqlValue(Text1->text()) + QStringLiteral("','")
                 + sqlValue(Text2->text()) + QStringLiteral("','") + sqlValue(Combo1->currentText())
                 + QStringLiteral("')")))
        return;
    msgBox(QStringLiteral("添加成功！"));
    // After a successful insert the grid shows only the new row, not the whole table.
    runSql(QStringLiteral("select * from  speciality where spno='") + sqlValue(Text1->text()) + QStringLiteral("'"));
}

void Fspeciality::cmdAllShow_Click() { runSql(QStringLiteral("select * from speciality ")); }

void Fspeciality::cmdUpdata_Click() { gridSave(); }

void Fspeciality::cmdDelete_Click() { deleteCurrentRow(rs, DataGrid1, rsstate); }

void Fspeciality::cmdCancel_Click() { gridCancel(); }

void Fspeciality::cmdBack_Click() { goBack(); }

}  // namespace quillmere
