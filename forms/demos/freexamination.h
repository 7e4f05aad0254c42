// Make-up examination notices kept by the triggers on score: the grades of
// score on the left, the notices of reexamination on the right, an add, edits
// and deletions sent in one batch, and a panel with the triggers' definitions.
#pragma once

#include "forms/common/TaskForm.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace quillmere {

class freexamination : public forms::TaskForm {
    Q_OBJECT
public:
    freexamination();

    // The second grid's statement text, record set and flag.
    QString sql1;
    db::Recordset rs1;
    bool rsstate1 = false;
    forms::DataGrid* DataGrid2;

    QLabel* Label4;
    QGroupBox* Frame1;
    QLabel* Label1;
    QComboBox* Combo2;
    QLabel* Label2;
    QComboBox* Combo1;
    QLabel* Label3;
    QLineEdit* Text3;
    QPushButton* Command7;
    QPushButton* Command1;
    QPushButton* Command3;
    QPushButton* Command4;
    QPushButton* Command6;
    QPushButton* Command8;
    QPushButton* Command5;
    QGroupBox* Frame2;
    QPushButton* Command2;
    QGroupBox* Frame3;
    QGroupBox* Frame6;
    QPushButton* Command13;
    QPushButton* Command14;
    QGroupBox* Frame4;
    QPushButton* Command9;
    QPushButton* Command10;
    QPushButton* Command11;
    QPushButton* Command12;
    QGroupBox* Frame5;
    QPlainTextEdit* CREATEinsert;
    QPlainTextEdit* CREATEdelete;
    QPlainTextEdit* CREATEupdate1;
    QPlainTextEdit* CREATEUpdate2;
    QPlainTextEdit* textADD;

    void Form_Load() override;

    void Command7_Click();   // 显示学生选课记录
    void Command8_Click();   // 显示补考记录表信息
    void Command1_Click();   // 增加一条学生不及格的记录
    void Command3_Click();   // 修改: sends the pending changes
    void Command4_Click();   // 删除: marks the current row
    void Command6_Click();   // 取消: drops the pending changes
    void Command5_Click();   // 返回
    void Command9_Click();   // the trigger panel's buttons
    void Command10_Click();
    void Command11_Click();
    void Command12_Click();
    void Command13_Click();
    void Command14_Click();

private:
    QList<QWidget*> panelBoxes() const;
};

}  // namespace quillmere
