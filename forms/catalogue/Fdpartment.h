// The departments: adds a department after checking its number is new, lists
// them all, finds one by number or by name into the modify area, changes its
// number, name and memo (teachers and specialities follow a new number through
// the cascading keys), deletes it, and steps the grid's current row.
#pragma once

#include "forms/common/TaskForm.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace quillmere {

class Fdpartment : public forms::TaskForm {
    Q_OBJECT
public:
    Fdpartment();

    void Form_Load() override;

    void cmdADD_Click();
    void cmdAllShow_Click();
    void cmdFindNo_Click();
    void cmdFindName_Click();
    void cmdUpdata_Click();
    void cmdDelete_Click();
    void cmdMoveNext_Click();
    void Command1_Click();
    void cmdBack_Click();
    void cmdback1_Click();

    QLabel* Label1;
    QGroupBox* Frame1;
    QLineEdit* Text1;
    QLineEdit* Text2;
    QPlainTextEdit* Text3;
    QGroupBox* FrameFind;   // the query frame; its object name is the form's own, "Fdpartment"
    QLineEdit* Text4;
    QLineEdit* Text5;
    QGroupBox* Frame3;
    QLineEdit* Text6;
    QCheckBox* Check1;
    QLineEdit* Text7;
    QPlainTextEdit* Text8;
    QLabel* lbold;

private:
    // Both finds: the query, then the first row into the modify area.
    void findInto(const QString& statement);
};

}  // namespace quillmere
