// The CREATE texts built in from the shipped schema are the texts the database
// holds (sp_helptext on a database made from the same script), and a panel's
// text ends every line with CR LF.
#include "forms/common/Module1.h"
#include "forms/common/SchemaText.h"
#include "db/Recordset.h"
#include "tests/forms/support/FormTest.h"

#include <QObject>

using namespace quillmere;
using namespace quillmere::forms;

// Each text built into the program is checked against the text the server itself reports for the
// same object, in a database created from the same script.
class SchemaTextTest : public QObject {
    Q_OBJECT

    // The object's text as the database gives it back, line by line.
    static QString helpText(const QString& name)
    {
        // sp_helptext returns an object's definition as rows of text, each keeping its own line
        // end, so joining field 0 of every row with nothing between rebuilds the whole text.
        db::Recordset r;
        r.open(("sp_helptext '" + name + "'").toStdString(), Module1::cnn);
        QString text;
        for (; !r.eof(); r.moveNext())
            text += QString::fromStdString(r.fieldText(0));
        return text;
    }

private slots:
    // createDatabase returns an empty string on success and the error text otherwise, so a failed
    // build stops every test here with that text.
    void initTestCase() { QCOMPARE(test::createDatabase("SchemaTextTest"), QString()); }

    void definitionsAreWhatTheDatabaseHolds_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* n : {"VIEW_Scort", "VIEW_CourseSelectionProgramInformation", "s_avg_sea", "No_s_avg_sea",
                              "c_avg_sea", "No_c_avg_sea", "sp_avg_sea", "No_sp_avg_sea", "dp_avg_sea",
                              "No_dp_avg_sea", "insertUpdateDelete", "updatescore_trig", "deletescore_trig"})
            QTest::newRow(n) << QString(n);
    }
    // The text must start with "CREATE ", end with CR LF and contain no line that starts with the
    // GO batch separator. It must equal the server's text exactly, and an upper-case name must
    // find the same text.
    void definitionsAreWhatTheDatabaseHolds()
    {
        QFETCH(QString, name);
        const QString text = schemaDefinition(name);
        QVERIFY(text.startsWith("CREATE "));
        QVERIFY(text.endsWith("\r\n"));
        QVERIFY(!text.contains("\nGO"));
        QCOMPARE(text, helpText(name));
        QCOMPARE(schemaDefinition(name.toUpper()), text);   // names in any letter case
    }

    void exactTexts()
    {
        QCOMPARE(schemaDefinition("VIEW_Scort"),
                 QString("CREATE VIEW dbo.VIEW_Scort\r\nAS\r\nSELECT dbo.score.*\r\nFROM dbo.score\r\n"));
        const QString trigger = schemaDefinition("deletescore_trig");
        // value(3) is the fourth line; if the text has fewer lines it returns an empty QString, so
        // the comparison fails instead of reading out of range.
        QCOMPARE(trigger.split("\r\n").value(3), QString("           where sno=(select sno from deleted  "));
        QVERIFY(schemaDefinition("insertUpdateDelete").contains("\r\n\tselect @spname =spname from speciality where spno\r\n"));
    }

    void unknownNamesAndTables()
    {
        // A table name, a prefix of a view's name, the empty string and a schema name all yield an
        // empty string, the same as an unknown name.
        for (const char* n : {"nothing", "score", "VIEW_Scor", "", "dbo"})
            QCOMPARE(schemaDefinition(n), QString());
    }

    // Each part ends up followed by CR LF. A bare LF inside a part becomes CR LF, and an existing
    // CR LF is not doubled. For example {"a", "", "b"} gives "a\r\n\r\nb\r\n", and no parts give
    // "".
    void panelText_data()
    {
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<QString>("text");
        QTest::newRow("one line") << QStringList{"a"} << "a\r\n";
        QTest::newRow("line ends become CR LF") << QStringList{"a\nb"} << "a\r\nb\r\n";
        QTest::newRow("CR LF stays") << QStringList{"a\r\nb\r\n"} << "a\r\nb\r\n";
        QTest::newRow("parts on lines of their own") << QStringList{"f()\n{\n}", "---", "x\r\n"}
                                                     << "f()\r\n{\r\n}\r\n---\r\nx\r\n";
        QTest::newRow("empty part is an empty line") << QStringList{"a", "", "b"} << "a\r\n\r\nb\r\n";
        QTest::newRow("nothing") << QStringList{} << "";
    }
    void panelText()
    {
        QFETCH(QStringList, parts);
        QFETCH(QString, text);
        QCOMPARE(forms::panelText(parts), text);
    }
};

QM_FORMS_TEST_MAIN(SchemaTextTest)
#include "test_schematext.moc"
