// Grade statistics computed on the server by eight stored procedures, four
// sections (by student, course, speciality, department) each with a keyed and
// an all-keys call, and a code panel listing each call with its procedure.
#pragma once

#include "forms/common/TaskForm.h"

class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace quillmere {

class Faccount : public forms::TaskForm {
    Q_OBJECT
public:
    Faccount();

    QLabel* Label1;
    QGroupBox* Frame1;
    QLabel* Label2;
    QLineEdit* Text1;
    QPushButton* cmdAccountSno;
    QPushButton* Command2;
    QPushButton* cmdnoaccount;
    QPushButton* Command3;
    QGroupBox* Frame2;
    QLabel* Label5;
    QLineEdit* Text2;
    QPushButton* cmdAccountCno;
    QPushButton* Command4;
    QPushButton* cmdnoAccountCno;
    QPushButton* Command5;
    QGroupBox* Frame3;
    QLabel* Label3;
    QLineEdit* Text3;
    QPushButton* cmdaccountSpno;
    QPushButton* Command6;
    QPushButton* cmdNoaccountspno;
    QPushButton* Command7;
    QGroupBox* Frame4;
    QLabel* Label4;
    QLineEdit* Text4;
    QPushButton* cmdAccountdp;
    QPushButton* Command8;
    QPushButton* cmdNoaccountdpno;
    QPushButton* Command9;
    QPushButton* Command1;
    QPushButton* Command10;
    QGroupBox* Frame5;
    QPlainTextEdit* Text5;
    QPlainTextEdit* Text6;
    QPlainTextEdit* Text7;
    QPlainTextEdit* Text8;
    QPlainTextEdit* Text9;
    QPlainTextEdit* Text10;
    QPlainTextEdit* Text11;
    QPlainTextEdit* Text12;

    void Form_Load() override;

    void cmdAccountSno_Click();
    void cmdnoaccount_Click();
    void cmdAccountCno_Click();
    void cmdnoAccountCno_Click();
    void cmdaccountSpno_Click();
    void cmdNoaccountspno_Click();
    void cmdAccountdp_Click();
    void cmdNoaccountdpno_Click();
    void Command1_Click();    // 返回
    void Command10_Click();   // 隐藏后台代码, also the Esc key

protected:
    // Esc clicks "隐藏后台代码", the form's cancel button.
    void keyPressEvent(QKeyEvent* e) override;

private:
    QList<QWidget*> listings() const;
};

}  // namespace quillmere
