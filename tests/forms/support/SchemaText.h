// The CREATE texts of the shipped schema (db/schema.sql), for checking what the
// code panels show against what ships.
#pragma once

#include "tests/support/Fixture.h"

#include <QRegularExpression>
#include <QString>

namespace quillmere::test {

// The batch of db/schema.sql that creates the named view, procedure or
// trigger, as the GO splitter gives it (lines ending in CR LF). Empty when
// the schema creates no such object.
inline QString schemaDefinition(const QString& object)
{
    static const QRegularExpression head(
        QStringLiteral("^\\s*CREATE\\s+(VIEW|PROCEDURE|TRIGGER)\\s+(\\[?dbo\\]?\\.)?\\[?([A-Za-z0-9_]+)"));
    for (const std::string& b : testsupport::scriptBatches(testsupport::sourceFile("db/schema.sql"))) {
        const QString batch = QString::fromStdString(b);
        const QRegularExpressionMatch m = head.match(batch);
        if (m.hasMatch() && m.captured(3).compare(object, Qt::CaseInsensitive) == 0)
            return batch;
    }
    return {};
}

}  // namespace quillmere::test
