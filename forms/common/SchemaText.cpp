#include "forms/common/SchemaText.h"

#include <QRegularExpression>

namespace quillmere::forms {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The batches of the script, split at its "GO" lines, each with its own line ends.
QStringList batches()
{
    const QString script = QString::fromUtf8(detail::kSchemaScript, detail::kSchemaScriptSize);
    QStringList out;
    QString current;
    qsizetype start = 0;
    while (start < script.size()) {
        qsizetype end = script.indexOf(QLatin1Char('\n'), start);
        end = end < 0 ? script.size() : end + 1;
        const QString line = script.mid(start, end - start);
        if (line.trimmed().compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0) {
            out << current;
            current.clear();
        } else {
            current += line;
        }
        start = end;
    }
    if (!current.trimmed().isEmpty())
        out << current;
    return out;
}

}  // namespace

QString schemaDefinition(const QString& name)
{
    static const QRegularExpression create(
        QStringLiteral(R"(^CREATE\s+(?:VIEW|PROC|PROCEDURE|TRIGGER)\s+(?:\[?dbo\]?\.)?\[?(\w+))"),
        QRegularExpression::CaseInsensitiveOption);
    for (const QString& b : batches()) {
        const QRegularExpressionMatch m = create.match(b);
        if (m.hasMatch() && m.captured(1).compare(name, Qt::CaseInsensitive) == 0)
            return panelText({b});
    }
    return {};
}

QString panelText(const QStringList& parts)
{
    QString out;
    for (QString p : parts) {
        p.replace(kCrLf, QStringLiteral("\n"));
        p.replace(QLatin1Char('\n'), kCrLf);
        out += p;
        if (!p.endsWith(kCrLf))
            out += kCrLf;
    }
    return out;
}

}  // namespace quillmere::forms
