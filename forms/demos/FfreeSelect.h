// Free SQL query: any statement typed into the statement box runs on the shared
// connection unchanged; eight buttons append a table's name to the statement.
#pragma once

#include "forms/common/TaskForm.h"

class QPlainTextEdit;
class QPushButton;

namespace quillmere::forms {

class FfreeSelect : public TaskForm {
    Q_OBJECT
public:
    FfreeSelect();
    void Form_Load() override;

    QPlainTextEdit* Text1 = nullptr;

private slots:
    void TableButton_Click();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
};

}  // namespace quillmere::forms
