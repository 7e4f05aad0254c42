// The CREATE texts of the shipped schema (db/schema.sql), for checking what the
// code panels show against what ships.
#pragma once

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace quillmere::test {

// The batch of db/schema.sql that creates the named view, procedure or
// trigger: from CREATE to the line before its "GO", each line ending in CR LF.
// Empty when the schema creates no such object.
inline QString schemaDefinition(const QString& object)
{
    QFile file(QStringLiteral(QM_SOURCE_DIR "/db/schema.sql"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    static const QRegularExpression go(QStringLiteral("^GO\\r?\\n"), QRegularExpression::MultilineOption);
    static const QRegularExpression head(
        QStringLiteral("^CREATE\\s+(VIEW|PROCEDURE|TRIGGER)\\s+(\\[?dbo\\]?\\.)?\\[?([A-Za-z0-9_]+)"));
    for (QString batch : text.split(go)) {
        // Comment lines between two batches belong to neither.
        while (batch.startsWith(QStringLiteral("--")))
            batch = batch.mid(batch.indexOf(QLatin1Char('\n')) + 1);
        const QRegularExpressionMatch m = head.match(batch);
        if (m.hasMatch() && m.captured(3).compare(object, Qt::CaseInsensitive) == 0)
            return batch;
    }
    return {};
}

}  // namespace quillmere::test
