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
        // "yyyy-mm-dd hh:mi:ss.mmm": the date is the first ten characters.
        return text.left(10);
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
