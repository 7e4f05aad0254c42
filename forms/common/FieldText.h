// Column values of a record set as a form's text boxes show them for editing,
// so that what a search copies into a modify area can be sent back unchanged.
#pragma once

#include "db/Recordset.h"

#include <QString>

namespace quillmere::forms {

// The named column of the set's current row as a text box shows it: NULL as
// the empty text; a char(n) column without the blanks that pad it; a date and
// time column whose time of day is midnight as yyyy-mm-dd ("1987-01-02", which
// the date check accepts), any other time of day in full.
QString fieldEditText(const db::Recordset& set, const QString& column);

}  // namespace quillmere::forms
