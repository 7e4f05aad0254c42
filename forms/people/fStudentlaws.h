// Student search and modification: finds students by number, name or years of
// entry, loads the first one found into the modify area, changes every column
// of it (the number too) or deletes it; edits many rows in the grid and saves
// them in one batch; a code panel shows the handlers' source.
#pragma once

#include "forms/common/TaskForm.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace quillmere {

class fStudentlaws : public forms::TaskForm {
    Q_OBJECT
    // From TaskForm: the statement text `QString sql`, the record set
    // `db::Recordset rs` that `DataGrid1` shows (batch optimistic: grid edits
    // stay pending until saved) and its flag `bool rsstate`; the speciality
    // check opens a record set of its own (countOf).
public:
    fStudentlaws();

    void Form_Load() override;

    QLabel* Label1;
    QGroupBox* Frame1;
    QLabel* Label2;
    QLineEdit* Text1;
    QPushButton* Command1;
    QPushButton* Command5;
    QGroupBox* Frame2;
    QLabel* Label3;
    QLineEdit* Text2;
    QPushButton* Command2;
    QPushButton* Command10;
    QGroupBox* Frame3;
    QLabel* Label4;
    QLineEdit* Text3;
    QLabel* Label5;
    QLineEdit* Text4;
    QPushButton* Command3;
    QPushButton* Command11;
    QGroupBox* Frame4;
    QLabel* Label6;
    QLineEdit* Text5;
    QCheckBox* Check1;
    QLabel* Label7;
    QLineEdit* Text6;
    QLabel* Label8;
    QLineEdit* Text7;
    QLabel* Label9;
    QLineEdit* Text8;
    QLabel* Label10;
    QComboBox* Combo1;
    QLabel* Label11;
    QLineEdit* Text10;
    QPushButton* Command4;
    QPushButton* Command12;
    QPushButton* cmdDelete;
    QPushButton* Command13;
    QPushButton* cmdDelete1;
    QLabel* LBOld;
    QGroupBox* Frame5;
    QPushButton* Command6;
    QPushButton* Command14;
    QPushButton* Command7;
    QPushButton* Command9;
    QPushButton* Command8;
    QPushButton* Command15;
    QPushButton* Command16;
    QGroupBox* Frame6;
    QPlainTextEdit* Text11;
    QPlainTextEdit* Text12;
    QPlainTextEdit* Text13;
    QPlainTextEdit* Text14;
    QPlainTextEdit* Text15;
    QPlainTextEdit* Text16;
    QPlainTextEdit* Text17;

    void Command1_Click();      // 查询 by number
    void Command2_Click();      // 查询 by name
    void Command3_Click();      // 查询 by years of entry
    void Command4_Click();      // 修改
    void cmdDelete_Click();     // 删除
    void cmdDelete1_Click();    // 返回
    void Command6_Click();      // 批修改
    void Command7_Click();      // 全部取消
    void Command8_Click();      // 全部显示
    void Command9_Click();      // 删除 (batch)
    void Command16_Click();     // 隐藏代码

private:
    // Shows a search's result in the grid and its first row in the modify area.
    void showFound(const QString& statement);
    QList<QWidget*> listings() const;
};

}  // namespace quillmere
