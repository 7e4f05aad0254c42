#include "forms/common/FieldText.h"

#include "db/Recordset.h"
#include "forms/common/SqlText.h"

namespace quillmere::forms {

QString fieldText(const db::Recordset& set, const QString& column)
{
    if (!set.isOpen() || set.eof() || set.bof())
        return {};
    const int index = set.fieldIndex(toSql(column));
    if (index < 0)
        return {};
    if (set.field(index).isNull())
        return {};
    QString text = fromDb(set.fieldText(index));
    switch (set.fieldInfo(index).type.id) {
    case engine::TypeId::DateTime:
    case engine::TypeId::SmallDateTime:
    case engine::TypeId::DateTime2:
    case engine::TypeId::Date:
        // "yyyy-mm-dd hh:mi:ss.mmm": a date at midnight shows as its first ten
        // characters, the way the date check takes it back. A time of day is
        // kept, so that saving the area unchanged can never turn it into midnight.
        if (text.mid(10).trimmed().isEmpty() || text.mid(10).trimmed() == QLatin1String("00:00:00.000")
            || text.mid(10).trimmed() == QLatin1String("00:00:00"))
            return text.left(10);
        return text;
    case engine::TypeId::Char:
    case engine::TypeId::NChar:
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        return text;
    default:
        return text;
    }
}

}  // namespace quillmere::forms
