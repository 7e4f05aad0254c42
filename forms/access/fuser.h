// The program's users (userSystem): adds a user from ID, password and role,
// lists all users, saves the grid's edits and deletes the grid's current row.
#pragma once

#include "forms/common/TaskForm.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace quillmere {

class fuser : public forms::TaskForm {
    Q_OBJECT
public:
    fuser();

    void Form_Load() override;

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();

    QLabel* Label1;
    QGroupBox* Frame1;
    QLineEdit* Text1;
    QLineEdit* Text2;
    QComboBox* Combo1;
};

}  // namespace quillmere
