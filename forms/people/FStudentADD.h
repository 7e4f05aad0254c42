// Student entry: adds one student at a time to `student`, after checking the
// number and name, the birthday, the speciality and the number's uniqueness,
// and lists the students; a code panel shows the handlers' source.
#pragma once

#include "forms/common/TaskForm.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace quillmere {

class FStudentADD : public forms::TaskForm {
    Q_OBJECT
    // From TaskForm: the statement text `QString sql`, the record set
    // `db::Recordset rs` that `DataGrid1` shows and its flag `bool rsstate`;
    // each existence check opens a record set of its own (countOf).
public:
    FStudentADD();

    void Form_Load() override;

    QLabel* Label1;
    QGroupBox* Frame1;
    QLabel* Label2;
    QLineEdit* Textsno;
    QLabel* Label3;
    QLineEdit* Textsname;
    QLabel* Label4;
    QComboBox* Combossex;
    QLabel* Label5;
    QLineEdit* Textsbirthday;
    QLabel* Label6;
    QComboBox* Combo1;
    QLabel* Label7;
    QLineEdit* Textinyear;
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;
    QGroupBox* Frame3;
    QPushButton* Command4;
    QPushButton* Command5;
    QPushButton* Command6;
    QPushButton* Command7;
    QGroupBox* Frame2;
    QPlainTextEdit* Text1;
    QPlainTextEdit* Text2;
    QPlainTextEdit* Text3;

    void Command1_Click();   // 添加
    void Command2_Click();   // 全显示
    void Command3_Click();   // 返回
    void Command4_Click();   // 页面代码公共变量
    void Command5_Click();   // 增加
    void Command6_Click();   // 显示
    void Command7_Click();   // 隐藏代码
};

}  // namespace quillmere
