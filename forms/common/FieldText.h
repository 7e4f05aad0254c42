// Reading a column of a record set's current row into a text box of a modify
// area, so that the box holds what its own checks accept and what a modify
// writes back unchanged.
#pragma once

#include <QString>

namespace quillmere::db {
class Recordset;
}

namespace quillmere::forms {

// The column's value in the current row as a box shows it: a date at midnight
// as its date alone ("1987-01-02", which the date check accepts), one with a
// time of day in full (the date check then asks for a date rather than the
// time being lost on saving), a
// fixed-width text (char, nchar) without the blanks that pad it, NULL as the
// empty text, anything else as the record set shows it. Empty when the set has
// no such column or no current row.
QString fieldText(const db::Recordset& set, const QString& column);

}  // namespace quillmere::forms
