#include "forms/demos/FSelectInfoView.h"

#include "forms/common/Controls.h"
#include "forms/common/DataGrid.h"
#include "forms/common/LineShape.h"
#include "forms/common/Listings.h"
#include "forms/common/Mdi.h"
#include "forms/common/MessageBox.h"
#include "forms/common/DbMessage.h"
#include "forms/common/FieldText.h"
#include "forms/common/SqlText.h"
#include "forms/common/StoredText.h"
#include "forms/common/Style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace quillmere {

using namespace forms;

QUILLMERE_REGISTER_FORM(FSelectInfoView);

namespace {

const QColor kGreen = rgb(0xC0FFC0);

QString dashes(int n) { return QString(n, QLatin1Char('-')); }

// A listing box's text: the handlers' source, then the lines that follow it,
// then a definition; every line ends with CR LF.
QString listingText(const QString& source, const QStringList& lines = {}, const QString& definition = {})
{
    QString text = withCrLf(source) + QStringLiteral("\r\n");
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text + definition;
}

}  // namespace

FSelectInfoView::FSelectInfoView() : TaskForm("FSelectInfoView", QStringLiteral("视图的应用"))
{
    setDesignSize(15240, 10650);
    Label1 = makeTitle(this, "Label1", QStringLiteral("运用视图来对学生选课信息进行处理"), {1080, 120, 8775, 615},
                       QStringLiteral("华文行楷"), 24, true);
    makeQueryFrame();
    DataGrid1 = makeGrid(this, "DataGrid1", {240, 4320, 9735, 2415}, kGreen);
    makeModifyFrame();
    makeCodePanel();
}

void FSelectInfoView::makeQueryFrame()
{
    Frame1 = makeFrame(this, "Frame1", {}, {240, 960, 9735, 3255}, kGreen);
    makeLabel(Frame1, "Label2", QStringLiteral("学生号"), {240, 600, 615, 255});
    Combo2 = makeCombo(Frame1, "Combo2", {}, {}, {960, 600, 2295, 300});
    makeLabel(Frame1, "Label4", QStringLiteral("课程号"), {240, 1320, 615, 255});
    Combo1 = makeCombo(Frame1, "Combo1", {}, {}, {960, 1320, 2295, 300});
    makeLabel(Frame1, "Label6", QStringLiteral("成绩"), {360, 1920, 495, 255});
    Text5 = makeTextBox(Frame1, "Text5", {}, {960, 1800, 1575, 375});
    setDigitFilter(Text5);
    makeLabel(Frame1, "Label13", QStringLiteral("请输入数字"), {2640, 1920, 1095, 375});
    makeLine(Frame1, "Line1", 4080, 120, 4080, 2400);
    makeLabel(Frame1, "Label3", QStringLiteral("按学号查询"), {4680, 480, 975, 255});
    Text2 = makeTextBox(Frame1, "Text2", {}, {5760, 360, 2295, 375});
    Command3 = makeButton(Frame1, "Command3", QStringLiteral("查询"), {8160, 360, 735, 375}, kGreen);
    makeLabel(Frame1, "Label7", QStringLiteral("按姓名查询"), {4680, 1200, 975, 375});
    Text4 = makeTextBox(Frame1, "Text4", {}, {5760, 1080, 2295, 375});
    Command5 = makeButton(Frame1, "Command5", QStringLiteral("查询"), {8160, 1080, 735, 375}, kGreen);
    makeLabel(Frame1, "Label5", QStringLiteral("按课程名查询"), {4560, 1920, 1095, 255});
    Text6 = makeTextBox(Frame1, "Text6", {}, {5760, 1800, 2295, 375});
    Command4 = makeButton(Frame1, "Command4", QStringLiteral("查询"), {8160, 1800, 735, 375}, kGreen);
    Command2 = makeButton(Frame1, "Command2", QStringLiteral("添加学生选课信息"), {360, 2640, 1815, 375}, kGreen);
    Command1 = makeButton(Frame1, "Command1", QStringLiteral("显示全部"), {3480, 2640, 1695, 375}, kGreen);
    Command6 = makeButton(Frame1, "Command6", QStringLiteral("返回 "), {6600, 2640, 1935, 375}, kGreen);
    connect(Command1, &QPushButton::clicked, this, &FSelectInfoView::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &FSelectInfoView::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &FSelectInfoView::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &FSelectInfoView::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &FSelectInfoView::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &FSelectInfoView::Command6_Click);
}

void FSelectInfoView::makeModifyFrame()
{
    Frame2 = makeFrame(this, "Frame2", {}, {240, 6840, 9735, 3735}, kGreen);
    makeLabel(Frame2, "Label8", QStringLiteral("学号"), {120, 480, 975, 255}, Qt::AlignRight);
    Text7 = makeTextBox(Frame2, "Text7", {}, {1200, 360, 2175, 375}, 7);
    Check1 = makeCheck(Frame2, "Check1", QStringLiteral("修改学号"), {3600, 480, 1095, 255});
    setBackColor(Check1, kGreen);
    makeLabel(Frame2, "Label9", QStringLiteral("课程号"), {4920, 480, 975, 255}, Qt::AlignRight);
    Text8 = makeTextBox(Frame2, "Text8", {}, {6000, 360, 2175, 375}, 1);
    Check2 = makeCheck(Frame2, "Check2", QStringLiteral("修改课程"), {8280, 480, 1215, 255});
    setBackColor(Check2, kGreen);
    makeLabel(Frame2, "Label10", QStringLiteral("成绩"), {360, 1200, 735, 255}, Qt::AlignRight);
    Text9 = makeTextBox(Frame2, "Text9", {}, {1200, 1080, 2175, 375});
    setDigitFilter(Text9);
    cmdUpdata = makeButton(Frame2, "cmdUpdata", QStringLiteral("修改"), {3840, 1080, 1695, 375}, kGreen);
    cmdSelect = makeButton(Frame2, "cmdSelect", QStringLiteral("查询"), {6600, 1080, 1815, 375}, kGreen);
    makeLine(Frame2, "Line2", 120, 1560, 9600, 1560);
    makeLabel(Frame2, "Label11", QStringLiteral("请你填写要删除学号"), {120, 2160, 1695, 255});
    Text10 = makeTextBox(Frame2, "Text10", {}, {1920, 2040, 2175, 390}, 7);
    makeLabel(Frame2, "Label12", QStringLiteral("请你输入要删除课程号"), {4800, 2160, 1935, 255});
    Text11 = makeTextBox(Frame2, "Text11", {}, {6840, 2040, 2295, 375}, 1);
    cmdDelete = makeButton(Frame2, "cmdDelete", QStringLiteral("删除此学生此本课程"), {240, 2760, 2415, 375}, kGreen);
    cmddeleteALL =
        makeButton(Frame2, "cmddeleteALL", QStringLiteral("删除此学生所有选课信息"), {3000, 2760, 2535, 375}, kGreen);
    cmdDeleteCno =
        makeButton(Frame2, "cmdDeleteCno", QStringLiteral("删除所有选修这门课的所信息"), {6240, 2760, 2775, 375}, kGreen);
    connect(cmdSelect, &QPushButton::clicked, this, &FSelectInfoView::cmdSelect_Click);
    connect(cmdUpdata, &QPushButton::clicked, this, &FSelectInfoView::cmdUpdata_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &FSelectInfoView::cmdDelete_Click);
    connect(cmddeleteALL, &QPushButton::clicked, this, &FSelectInfoView::cmddeleteALL_Click);
    connect(cmdDeleteCno, &QPushButton::clicked, this, &FSelectInfoView::cmdDeleteCno_Click);

    // The remembered keys: opaque labels on the form, over the frame, never shown.
    for (auto [label, name, r] : {std::tuple{&lbOLDsno, "lbOLDsno", Tw{4320, 7200, 375, 375}},
                                  std::tuple{&lbOldcno, "lbOldcno", Tw{8520, 7320, 615, 375}}}) {
        *label = makeLabel(this, name, {}, r);
        (*label)->setAttribute(Qt::WA_TranslucentBackground, false);
        (*label)->setAutoFillBackground(true);
    }
}

void FSelectInfoView::makeCodePanel()
{
    Frame3 = makeFrame(this, "Frame3", {}, {10200, 960, 4935, 9615}, kGreen);
    Command17 = makeButton(this, "Command17", QStringLiteral("隐藏代码"), {10200, 840, 1335, 255}, kGreen);
    Command17->raise();   // its lower edge lies over the panel's top
    connect(Command17, &QPushButton::clicked, this, &FSelectInfoView::Command17_Click);

    const struct {
        const char* name;
        int top;
        double points;
        QPushButton* documents;
    } boxes[] = {
        {"Text12", 120, 12, Command2},     {"Text13", 120, 12, Command1},      {"Text14", 120, 12, Command3},
        {"Text15", 120, 12, Command5},     {"Text16", 120, 12, Command4},      {"Text17", 120, 14.25, cmdUpdata},
        {"Text18", 120, 12, cmdSelect},    {"Text19", 120, 12, cmdDelete},     {"Text20", 120, 14.25, cmddeleteALL},
        {"Text21", -1200, 14.25, cmdDeleteCno},
    };
    for (const auto& b : boxes) {
        QPlainTextEdit* box = makeListing(Frame3, b.name, {}, {0, b.top, 4935, 9495});
        box->setFont(cjkFont(QStringLiteral("宋体"), b.points));
        box->setAccessibleName(b.documents->text());   // the listing of that button's handler
        listings << box;
    }

    // The ">>" buttons, each beside (or, as a flat bar, under) the button whose listing it shows.
    const QColor yellowGreen = rgb(0xC0FFA0);
    const struct {
        const char* name;
        QWidget* frame;
        Tw place;
        QColor back;
    } shows[] = {
        {"Command7", Frame1, {2160, 2640, 375, 375}, kGreen},
        {"Command8", Frame1, {5160, 2640, 495, 375}, kGreen},
        {"Command9", Frame1, {8880, 360, 495, 375}, yellowGreen},
        {"Command10", Frame1, {8880, 1080, 495, 375}, yellowGreen},
        {"Command11", Frame1, {8880, 1800, 495, 375}, yellowGreen},
        {"Command12", Frame2, {5520, 1080, 495, 375}, kGreen},
        {"Command13", Frame2, {8400, 1080, 375, 375}, kGreen},
        {"Command14", Frame2, {240, 3240, 2415, 255}, kGreen},
        {"Command15", Frame2, {3000, 3240, 2535, 255}, kGreen},
        {"Command16", Frame2, {6240, 3240, 2775, 255}, kGreen},
    };
    for (int i = 0; i < 10; ++i) {
        QPushButton* b = makeButton(shows[i].frame, shows[i].name, QStringLiteral(">>"), shows[i].place, shows[i].back);
        QWidget* listing = listings[i];
        connect(b, &QPushButton::clicked, this, [this, listing] { showListing(Frame3, listingBoxes(), listing); });
        if (qstrcmp(shows[i].name, "Command10") == 0)
            b->setFont(cjkFont(QStringLiteral("宋体"), 12));
    }
}

QList<QWidget*> FSelectInfoView::listingBoxes() const { return {listings.begin(), listings.end()}; }

void FSelectInfoView::Form_Load()
{
    rsstate = false;
    rs.setLockType(db::LockType::BatchOptimistic);
    fillCombo(Combo1, QStringLiteral("select cno from course "), QStringLiteral("cno"));
    fillCombo(Combo2, QStringLiteral("select sno from student "), QStringLiteral("sno"));
    setupKeyChange(Check1, Text7, lbOLDsno);
    setupKeyChange(Check2, Text8, lbOldcno);
    fillListings();
    Command17_Click();
}

// The handlers' listings, and after some of them the definition of the view
// they use as the database holds it. The join view's long name shows broken
// after "Informa", at the width its definition was written at.
void FSelectInfoView::fillListings()
{
    QString joinView;
    QString scort;
    try {
        joinView = storedDefinition(QStringLiteral("VIEW_CourseSelectionProgramInformation"));
        joinView.replace(QStringLiteral("dbo.VIEW_CourseSelectionProgramInformation\r\n"),
                         QStringLiteral("dbo.VIEW_CourseSelectionProgramInforma\r\ntion\r\n"));
        scort = storedDefinition(QStringLiteral("VIEW_Scort"));
    } catch (const db::DbError& e) {   // told once; the listings keep their handlers
        showDbError(e);
    }
    const QString heading = QStringLiteral("以下为视图的定义");
    auto source = [](const char* handler, const char* helper = nullptr) {
        QStringList keys{QStringLiteral("FSelectInfoView::") + QLatin1String(handler)};
        if (helper)
            keys << QStringLiteral("FSelectInfoView::") + QLatin1String(helper);
        return sourceListing(keys);
    };
    const QString texts[] = {
        listingText(source("Command2_Click"), {dashes(19), heading, dashes(26)}, joinView),
        listingText(source("Command1_Click"), {dashes(19), heading, dashes(12)}, joinView),
        listingText(source("Command3_Click", "copyFirstRow")),
        listingText(source("Command5_Click", "copyFirstRow")),
        listingText(source("Command4_Click", "copyFirstRow")),
        listingText(source("cmdUpdata_Click"), {dashes(18), heading, dashes(18)}, scort),
        listingText(source("cmdSelect_Click"), {dashes(22)}, scort),
        listingText(source("cmdDelete_Click", "confirmDelete"), {dashes(20)}),
        listingText(source("cmddeleteALL_Click", "deleteEach")),
        listingText(source("cmdDeleteCno_Click", "deleteEach")),
    };
    for (int i = 0; i < listings.size(); ++i)
        listings[i]->setPlainText(texts[i]);
}

// --- the query frame ----------------------------------------------------------

void FSelectInfoView::Command1_Click()
{
    runSql(QStringLiteral("select * from  VIEW_CourseSelectionProgramInformation"));
}

void FSelectInfoView::Command3_Click()
{
    if (runSql(QStringLiteral("select * from  VIEW_CourseSelectionProgramInformation where sno = '")
               + sqlValue(Text2->text()) + QStringLiteral("'")))
        copyFirstRow();
}

void FSelectInfoView::Command5_Click()
{
    if (runSql(QStringLiteral("select * from  VIEW_CourseSelectionProgramInformation where sname = '")
               + sqlValue(Text4->text()) + QStringLiteral("'")))
        copyFirstRow();
}

void FSelectInfoView::Command4_Click()
{
    if (runSql(QStringLiteral("select * from  VIEW_CourseSelectionProgramInformation where cname = '")
               + sqlValue(Text6->text()) + QStringLiteral("'")))
        copyFirstRow();
}

// The first row found goes into the modification frame; with no row its boxes
// keep what they hold.
void FSelectInfoView::copyFirstRow()
{
    if (!rsstate || rs.eof())
        return;
    Text7->setText(fieldText(rs, QStringLiteral("sno")));
    Text8->setText(fieldText(rs, QStringLiteral("cno")));
    Text9->setText(fieldText(rs, QStringLiteral("gmark")));
}

void FSelectInfoView::Command2_Click()
{
    const QString sno = Combo2->currentText();
    const QString cno = Combo1->currentText();
    if (sno.isEmpty() || cno.isEmpty()) {
        msgBox(QStringLiteral("必须填写学号与课程号！"));
        return;
    }
    const std::optional<long long> students =
        countOf(QStringLiteral("select count(*) from student where sno='") + sqlValue(sno) + QStringLiteral("'"));
    if (!students)
        return;
    if (!(*students > 0)) {
        msgBox(QStringLiteral("学号不存在，请重新输入！"), vbExclamation, QStringLiteral("警告"));
        Combo1->setFocus();
        return;
    }
    const std::optional<long long> courses =
        countOf(QStringLiteral("select count(*) from course where cno='") + sqlValue(cno) + QStringLiteral("'"));
    if (!courses)
        return;
    if (!(*courses > 0)) {
        msgBox(QStringLiteral("课程号不存在，请重新输入！"), vbExclamation, QStringLiteral("警告"));
        Combo1->setFocus();
        return;
    }
    if (!noRecordYet(QStringLiteral("select count(*) from score where sno='") + sqlValue(sno)
                         + QStringLiteral("' and cno = '") + sqlValue(cno) + QStringLiteral("'"),
                     QStringLiteral("此学生此门课程已存在，请重新输入！"), Combo1, vbExclamation,
                     QStringLiteral("警告")))
        return;
    if (Text5->text().isEmpty())
        Text5->setText(QStringLiteral("0"));
    // Into score through the join view; the insert trigger writes a make-up
    // notice for a grade below 60.
    if (!execSql(QStringLiteral("Insert Into VIEW_CourseSelectionProgramInformation(sno,cno,gmark) values('")
                 + sqlValue(sno) + QStringLiteral("','") + sqlValue(cno) + QStringLiteral("','")
                 + sqlValue(Text5->text()) + QStringLiteral("')")))
        return;
    msgBox(QStringLiteral("添加成功！"));
    runSql(QStringLiteral("select * from  score  where sno='") + sqlValue(sno) + QStringLiteral("'"));
}

void FSelectInfoView::Command6_Click() { goBack(); }

// --- the modification frame ---------------------------------------------------

void FSelectInfoView::cmdSelect_Click()
{
    const QString sno = Text7->text();
    const QString cno = Text8->text();
    if (!runSql(QStringLiteral("select * from  VIEW_Scort where sno = '") + sqlValue(sno)
                + QStringLiteral("' or cno = '") + sqlValue(cno) + QStringLiteral("'")))
        return;
    if (!rs.eof()) {
        lbOLDsno->setText(sno);   // the keys searched for
        lbOldcno->setText(cno);
        copyFirstRow();
    }
}

// Changes the selection whose key is in Text7 and Text8, on a record set of its
// own: the grid keeps showing the rows from before until the next query.
void FSelectInfoView::cmdUpdata_Click()
{
    if (Text7->text().isEmpty() || Text8->text().isEmpty()) {
        msgBox(QStringLiteral("对不起请你输入要修改的学号与课程号"));
        return;
    }
    const QString sno = sqlValue(Text7->text());
    const QString cno = sqlValue(Text8->text());
    modifySql(QStringLiteral(" update  VIEW_Scort set sno = '") + sno + QStringLiteral("',cno ='") + cno
                  + QStringLiteral("',gmark = '") + sqlValue(Text9->text()) + QStringLiteral("' where cno = '") + cno
                  + QStringLiteral("'and sno = '") + sno + QStringLiteral("'"),
              rsUpdate);
}

// "真的要" + the button's caption + "吗？"; only Yes goes on.
bool FSelectInfoView::confirmDelete(const QPushButton* button)
{
    return msgBox(QStringLiteral("真的要") + button->text() + QStringLiteral("吗？"), vbYesNo,
                  QStringLiteral("删除记录"))
           == vbYes;
}

void FSelectInfoView::cmdDelete_Click()
{
    if (!confirmDelete(cmdDelete))
        return;
    const QString key = QStringLiteral("where cno='") + sqlValue(Text11->text()) + QStringLiteral("'and sno = '")
                        + sqlValue(Text10->text()) + QStringLiteral("'");
    if (!execSql(QStringLiteral("delete  VIEW_Scort   ") + key))
        return;
    msgBox(QStringLiteral("删除成功！"));
    runSql(QStringLiteral("select * from VIEW_Scort ") + key);
}

void FSelectInfoView::cmddeleteALL_Click()
{
    if (!confirmDelete(cmddeleteALL))
        return;
    const QString sno = sqlValue(Text10->text());
    deleteEach(QStringLiteral("select cno  from VIEW_Scort where sno='") + sno + QStringLiteral("'"),
               QStringLiteral("delete  VIEW_Scort   where  sno = '") + sno + QStringLiteral("' and cno = '"),
               QStringLiteral("'"), rs1, QStringLiteral("全部删除成功！"),
               QStringLiteral("select * from VIEW_Scort where sno='") + sno + QStringLiteral("'"));
}

void FSelectInfoView::cmdDeleteCno_Click()
{
    if (!confirmDelete(cmdDeleteCno))
        return;
    const QString cno = sqlValue(Text11->text());
    deleteEach(QStringLiteral("select sno from VIEW_Scort where cno='") + cno + QStringLiteral("'"),
               QStringLiteral("delete  VIEW_Scort   where cno='") + cno + QStringLiteral("' and sno = '"),
               QStringLiteral("'"), rs2, QStringLiteral("选择此门课程的信息已全部删除删除成功！"),
               QStringLiteral("select * from VIEW_Scort where cno='") + cno + QStringLiteral("'"));
}

// Lists the rows to delete in rs, then deletes them one statement per row
// through `each` (the triggers on score handle one row per statement), however
// many there are. When all are gone: the message, and the grid shows what
// remains. With no row listed nothing is deleted and nothing is said; a refused
// delete stops the loop after its message.
void FSelectInfoView::deleteEach(const QString& list, const QString& deleteFront, const QString& deleteBack,
                                 db::Recordset& each, const QString& done, const QString& remaining)
{
    if (!openRs(list))
        return;
    if (!rs.eof()) {
        const long long n = rs.recordCount();
        for (long long i = 0; i < n; ++i) {
            const QString statement = deleteFront + sqlValue(fromDb(rs.fieldText(0))) + deleteBack;
            rs.moveNext();
            if (!openSet(each, statement))
                return;
        }
        msgBox(done);
        runSql(remaining);
    }
    rsstate = rs.isOpen();
}

// --- the code panel -----------------------------------------------------------

void FSelectInfoView::Command17_Click()
{
    hideListings(listingBoxes());
    Frame3->setVisible(true);
}

}  // namespace quillmere
