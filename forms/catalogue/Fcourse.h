// The course table: new courses are added after a teacher and a duplicate
// check, with a credit of digits only; the rest is edited in the grid and
// saved, dropped or deleted in a batch.
#pragma once

#include "forms/common/TaskForm.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quillmere {

class Fcourse : public forms::TaskForm {
    Q_OBJECT
public:
    Fcourse();

    QLabel* Label1;
    QGroupBox* Frame1;
    QLabel* Label2;
    QLineEdit* Text1;
    QLabel* Label6;
    QLabel* Label3;
    QLineEdit* Text2;
    QLabel* Label7;
    QLabel* Label4;
    QLineEdit* Text3;
    QLabel* Label8;
    QLabel* Label5;
    QComboBox* Combo1;
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;
    QGroupBox* Frame2;
    QPushButton* cmdUpdata;
    QPushButton* cmdDelete;
    QPushButton* cmdCancel;

    void Form_Load() override;
    void Command1_Click();
    void Command2_Click();
    void cmdUpdata_Click();
    void cmdDelete_Click();
    void cmdCancel_Click();
    void Command3_Click();
};

}  // namespace quillmere
