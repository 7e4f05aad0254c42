/*
 * Prepares the test process's surroundings and builds each test's database on the shared
 * connection Module1::cnn. Two temporary directories live as function statics for the whole
 * process: one holds the data folder named by the environment, the other a copy of the source
 * images used as the program folder. createDatabase drops any old file of that name, creates and
 * opens the catalog, runs the shipped schema and then the extra statements. createDatabase,
 * execute and scalar turn database errors into returned text, so an empty string from
 * createDatabase or execute means success. EndRecorder counts end-program requests while it lives.
 */
#include "tests/forms/support/FormTest.h"

#include "db/Recordset.h"
#include "forms/common/Module1.h"
#include "forms/common/Program.h"
#include "tests/support/Fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace quillmere::test {

// A function-local static is created on first use and removed with its contents when the process
// exits, so every test in the process shares one folder.
static QTemporaryDir& dataDir()
{
    static QTemporaryDir d;
    return d;
}

static QTemporaryDir& progDir()
{
    static QTemporaryDir d;
    return d;
}

void prepareEnvironment()
{
    // The platform plugin is read when the application object is built, so this only takes effect
    // if it runs before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QByteArray data = dataDir().path().toUtf8();
    // The program's data folder is the quillmere subfolder, which is also where createDatabase
    // removes an old "<name>.db".
    qputenv("QUILLMERE_DATA_DIR", data + "/quillmere");
    qputenv("XDG_DATA_HOME", data);
    QDir().mkpath(dataDir().path() + "/quillmere");
}

void prepareProgramDir()
{
    // QM_SOURCE_DIR is a string literal joined at compile time. Only plain files are copied, and
    // QFile::copy leaves a target that already exists as it was.
    const QString from = QStringLiteral(QM_SOURCE_DIR "/image");
    const QString to = progDir().path() + "/image";
    QDir().mkpath(to);
    for (const QString& f : QDir(from).entryList(QDir::Files))
        QFile::copy(from + "/" + f, to + "/" + f);
    forms::setProgramDir(progDir().path());
}

QString programFolder() { return progDir().path(); }

// An empty catalog gives the connection used to issue CREATE DATABASE before any catalog exists.
static QString embedded(const QString& catalog)
{
    return QString::fromStdString(testsupport::embeddedConnectionString(catalog.toStdString()));
}

void closeConnection()
{
    if (Module1::cnn.isOpen())
        Module1::cnn.close();
}

// Runs the statements in order and stops at the first that fails; the ones before it stay done. An
// empty list returns empty text.
QString execute(const QStringList& statements)
{
    try {
        for (const QString& s : statements)
            Module1::cnn.execute(s.toStdString());
    } catch (const db::DbError& e) {
        return QString::fromStdString(e.text());
    }
    return {};
}

// For example, name "CancellableTest" removes ".../quillmere/CancellableTest.db", runs "CREATE
// DATABASE CancellableTest" on the catalog-less connection, then reopens on that catalog. Errors
// are prefixed "connect: " or "schema: ", but errors from `extra` come back unprefixed.
QString createDatabase(const QString& name, const QStringList& extra)
{
    using Module1::cnn;
    closeConnection();
    QFile::remove(dataDir().path() + "/quillmere/" + name + ".db");
    try {
        cnn.setConnectionString(embedded(QString()).toStdString());
        cnn.setCursorLocation(db::CursorLocation::Client);
        cnn.open();
        cnn.execute(("CREATE DATABASE " + name).toStdString());
        cnn.close();
        cnn.setConnectionString(embedded(name).toStdString());
        cnn.open();
    } catch (const db::DbError& e) {
        return QStringLiteral("connect: ") + QString::fromStdString(e.text());
    }
    // An empty text counts as a missing schema file.
    const std::string schema = testsupport::sourceFile("db/schema.sql");
    if (schema.empty())
        return QStringLiteral("no db/schema.sql");
    QStringList batches;
    for (const std::string& b : testsupport::scriptBatches(schema))
        batches << QString::fromStdString(b);
    if (QString err = execute(batches); !err.isEmpty())
        return QStringLiteral("schema: ") + err;
    return execute(extra);
}

// Returns the first field of the first row as text, or the markers "<no row>" or "<error …>", so a
// test can compare any outcome with one QCOMPARE.
QString scalar(const QString& sql)
{
    try {
        db::Recordset r;
        r.open(sql.toStdString(), Module1::cnn);
        if (!r.isOpen() || r.eof())
            return QStringLiteral("<no row>");
        return QString::fromStdString(r.fieldText(0));
    } catch (const db::DbError& e) {
        return QStringLiteral("<error %1>").arg(QString::fromStdString(e.text()));
    }
}

// The handler in place before is kept and put back by the destructor, so nested recorders unwind
// in reverse order.
EndRecorder::EndRecorder()
{
    previous_ = forms::setEndProgramHandler([this] { ++count_; });
}

EndRecorder::~EndRecorder() { forms::setEndProgramHandler(std::move(previous_)); }

}  // namespace quillmere::test
