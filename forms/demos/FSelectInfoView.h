// Course selections and grades handled through the two views: listing,
// finding and adding through VIEW_CourseSelectionProgramInformation; finding,
// modifying and deleting through VIEW_Scort; and a code panel with the
// handlers' listings and the views' definitions.
#pragma once

#include "forms/common/TaskForm.h"

#include <QList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace quillmere {

namespace forms {
class LineShape;
}

class FSelectInfoView : public forms::TaskForm {
    Q_OBJECT
public:
    FSelectInfoView();
    void Form_Load() override;

    // Per-row deletions of the two bulk deletions, and the modify's own set.
    db::Recordset rs1;
    db::Recordset rs2;
    db::Recordset rsUpdate;

    QLabel* Label1;
    QGroupBox* Frame1;
    QComboBox* Combo1;   // course numbers
    QComboBox* Combo2;   // student numbers
    QLineEdit* Text5;    // grade to add
    QLineEdit* Text2;    // student number to look up
    QLineEdit* Text4;    // student name to look up
    QLineEdit* Text6;    // course name to look up
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;
    QPushButton* Command4;
    QPushButton* Command5;
    QPushButton* Command6;

    QGroupBox* Frame2;
    QLineEdit* Text7;    // student number of the selection worked on
    QLineEdit* Text8;    // its course number
    QLineEdit* Text9;    // its grade
    QCheckBox* Check1;
    QCheckBox* Check2;
    QPushButton* cmdUpdata;
    QPushButton* cmdSelect;
    QLineEdit* Text10;   // student number to delete
    QLineEdit* Text11;   // course number to delete
    QPushButton* cmdDelete;
    QPushButton* cmddeleteALL;
    QPushButton* cmdDeleteCno;
    QLabel* lbOLDsno;    // the student number of the last find that found rows
    QLabel* lbOldcno;    // its course number

    QPushButton* Command17;
    QGroupBox* Frame3;
    QList<QPlainTextEdit*> listings;   // Text12 .. Text21

private:
    void makeQueryFrame();
    void makeModifyFrame();
    void makeCodePanel();
    QList<QWidget*> listingBoxes() const;
    void fillListings();

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    void copyFirstRow();
    void cmdSelect_Click();
    void cmdUpdata_Click();
    bool confirmDelete(const QPushButton* button);
    void cmdDelete_Click();
    void cmddeleteALL_Click();
    void cmdDeleteCno_Click();
    void deleteEach(const QString& list, const QString& deleteFront, const QString& deleteBack,
                    db::Recordset& each, const QString& done, const QString& remaining);
    void Command17_Click();
};

}  // namespace quillmere
