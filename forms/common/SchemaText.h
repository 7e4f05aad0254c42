// The CREATE texts of the database's views, procedures and triggers as the
// shipped schema (db/schema.sql, built into the program) holds them, and the
// text of a code panel's listing box put together from its parts.
#pragma once

#include <QString>
#include <QStringList>

namespace quillmere::forms {

// The CREATE text of the named view, procedure or trigger (the name without
// "dbo.", in any letter case): its lines separated by CR LF and the last one
// ended by CR LF, without the "GO" that follows it in the script. Empty when
// the schema holds no such object.
QString schemaDefinition(const QString& name);

// The parts one after another, each starting on a line of its own; every line
// ends with CR LF, the last one too (line ends inside a part become CR LF).
QString panelText(const QStringList& parts);

namespace detail {
extern const char kSchemaScript[];
extern const int kSchemaScriptSize;
}  // namespace detail

}  // namespace quillmere::forms
