#include "forms/common/StoredText.h"

#include "db/Recordset.h"
#include "forms/common/Module1.h"
#include "forms/common/SqlText.h"

namespace quillmere::forms {

QString storedDefinition(const QString& object)
{
    db::Recordset text;
    text.open(toSql(QStringLiteral("exec sp_helptext '") + sqlValue(object) + QStringLiteral("'")), Module1::cnn);
    std::string joined;
    if (text.isOpen()) {
        for (; !text.eof(); text.moveNext())
            joined += text.fieldText(0);
        text.close();
    }
    return fromDb(joined);
}

QString withCrLf(const QString& text)
{
    QString s = text;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return s;
}

}  // namespace quillmere::forms
