#include "forms/common/FieldText.h"

#include "forms/common/SqlText.h"

#include <QRegularExpression>

namespace quillmere::forms {

QString fieldEditText(const db::Recordset& set, const QString& column)
{
    const std::string name = toSql(column);
    const int index = set.fieldIndex(name);
    if (index < 0)
        return fromDb(set.fieldText(name));   // the data layer reports the unknown column
    QString text = fromDb(set.fieldText(index));
    const engine::SqlType& type = set.fieldInfo(index).type;
    if (type.id == engine::TypeId::Char || type.id == engine::TypeId::NChar) {
        qsizetype end = text.size();
        while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
            --end;
        text.truncate(end);
    } else if (type.isDateTime()) {
        static const QRegularExpression midnight(
            QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})[ T]00:00(?::00(?:\\.0+)?)?$"));
        const auto m = midnight.match(text);
        if (m.hasMatch())
            text = m.captured(1);
    }
    return text;
}

}  // namespace quillmere::forms
