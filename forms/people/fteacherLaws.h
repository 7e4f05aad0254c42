// Finding teachers by number, name or department, changing or deleting the one
// in the modify area, and editing the grid's rows in a batch.
#pragma once

#include "forms/common/TaskForm.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quillmere {

class fteacherLaws : public forms::TaskForm {
    Q_OBJECT
public:
    fteacherLaws();

    QLabel* Label1;
    QLineEdit* Text1;    // search by number
    QLineEdit* Text2;    // search by name
    QLineEdit* Text3;    // search by department
    QGroupBox* Frame4;   // the modify area
    QLineEdit* Text4;    // tno
    QCheckBox* Check1;   // 修改教师号
    QLineEdit* Text5;    // tname
    QLineEdit* Text6;    // tsex
    QLineEdit* Text7;    // tbirthday
    QLineEdit* Text9;    // prof
    QComboBox* Combo1;   // dpno
    QLineEdit* Text10;   // dpmaster, shown only
    QGroupBox* Frame5;   // 批量修改
    QLabel* lbold;       // the number of the teacher in the modify area, never shown

    void Form_Load() override;
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    void Command7_Click();
    void Command8_Click();
    void Command9_Click();
    void Command10_Click();

private:
    // A search: refuses an empty input box with `empty`, shows the rows of the
    // statement and copies the first one into the modify area.
    void search(QLineEdit* input, const QString& empty, const QString& statement);
};

}  // namespace quillmere
