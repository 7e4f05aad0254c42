// Adding teachers one at a time, with a code panel showing the form's handlers.
#pragma once

#include "forms/common/TaskForm.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace quillmere {

class FteacherADD : public forms::TaskForm {
    Q_OBJECT
public:
    FteacherADD();

    // From TaskForm: QString sql (the statement last built), db::Recordset rs
    // (its result, shown by DataGrid1) and bool rsstate (true while rs is open).
    bool dp = false;   // "是否主任": true when "是" is chosen; stored in dpmaster as 1 or 0

    QLabel* Label1;
    QGroupBox* Frame1;
    QLineEdit* Text1;       // tno
    QLineEdit* Text2;       // tname
    QComboBox* ComboTsex;   // tsex
    QLineEdit* Text3;       // tbirthday
    QLineEdit* Text4;       // prof
    QComboBox* Combo1;      // dpno
    QRadioButton* Option1;  // 是
    QRadioButton* Option2;  // 否
    QPushButton* cmdADD;
    QPushButton* cmdAllShow;
    QPushButton* cmdOut;
    QGroupBox* Frame3;
    QGroupBox* Frame2;
    QPlainTextEdit* Text6;
    QPlainTextEdit* Text7;
    QPlainTextEdit* Text8;

    void Form_Load() override;
    void cmdADD_Click();
    void cmdAllShow_Click();
    void cmdOut_Click();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();

private:
    QList<QWidget*> listings() const;
};

}  // namespace quillmere
