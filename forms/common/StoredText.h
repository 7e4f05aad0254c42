// Texts the database itself keeps: the definitions of its views, procedures and
// triggers, as sp_helptext gives them, for the code panels that show them
// beside the handlers that use them.
#pragma once

#include <QString>

namespace quillmere::forms {

// The definition the database holds for a view, procedure or trigger: the
// rows of "exec sp_helptext" joined, line ends as stored (CR LF after every
// line, the last one included). Throws db::DbError when the server refuses,
// e.g. when there is no such object.
QString storedDefinition(const QString& object);

// The text with every line ending in CR LF, as the listing boxes hold their
// texts ("\n" and "\r\n" alike become "\r\n").
QString withCrLf(const QString& text);

}  // namespace quillmere::forms
