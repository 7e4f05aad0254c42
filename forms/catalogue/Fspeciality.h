// The speciality table: new specialities are added after a department and a
// duplicate check; the rest is edited in the grid and saved, dropped or
// deleted in a batch.
#pragma once

#include "forms/common/TaskForm.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quillmere {

class Fspeciality : public forms::TaskForm {
    Q_OBJECT
public:
    Fspeciality();

    QLabel* Label1;
    QGroupBox* Frame1;
    QLabel* Label2;
    QLineEdit* Text1;
    QLabel* Label3;
    QLineEdit* Text2;
    QLabel* Label4;
    QComboBox* Combo1;
    QPushButton* cmdADD;
    QPushButton* cmdAllShow;
    QPushButton* cmdBack;
    QGroupBox* Frame2;
    QPushButton* cmdUpdata;
    QPushButton* cmdDelete;
    QPushButton* cmdCancel;

    void Form_Load() override;
    void cmdADD_Click();
    void cmdAllShow_Click();
    void cmdUpdata_Click();
    void cmdDelete_Click();
    void cmdCancel_Click();
    void cmdBack_Click();
};

}  // namespace quillmere
