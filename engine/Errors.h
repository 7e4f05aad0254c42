// SQL Server's error catalogue with the texts of a Chinese (Simplified) server
// (kept in engine/messages/Catalogue.cpp, the one place that words messages).
#pragma once

#include "engine/Message.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace quillmere::engine {

// Builds the message for an error number with its arguments substituted in the
// order of the template, e.g. makeError(208, {"studnet"}) ->
// {208, 16, 1, ..., "对象名 'studnet' 无效。"}. Severity and state as SQL Server gives them.
//
// Arguments are given in the order of SQL Server's English template, even where
// the Chinese sentence puts them in another order (2601, 547 ...). Missing
// arguments are left empty. Numbers the catalogue does not know give a message
// with severity 16 and a text naming the number.
//
// Arguments of each number (English order):
//   102 token               156 keyword              207 column       208 object
//   105 string              109/110/120/121/213 -    111 statement kind, e.g. "CREATE/ALTER PROCEDURE"
//   119 parameter position  134 variable             137 variable     141 -
//   147 -                   174 function, count      189 function, min, max
//   195 function name       201 procedure, parameter 209 column       217 -
//   241 -                   242 source type, target type
//   244 source type, value, target type              245 source type, value, target type
//   248 source type, value, target type              286 -            512 -
//   515 column, table (db.dbo.t), statement ("INSERT"/"UPDATE")
//   547 statement, constraint kind, constraint, database, table (dbo.t), column suffix
//       (", column 'sno'" or empty); statement "DELETE" with kind "REFERENCE" for a referenced parent
//   550 -   1205 process id   1222 -   1801 database   911 database
//   2601 object, index, key value ("(1)")   2627 kind ("PRIMARY KEY"), constraint, object, key value
//   2705 table, column   2714 object   2812 procedure   3609 -   3617 - (cancelled)   3621 -
//   3701 object kind ("表"/"视图"/"过程"/"触发器"/"数据库"), object   3726 object, referencing constraint
//   3902/3903 -   4060 database   4104 identifier   4403/4405/4406 view
//   402 type, type, operator   8114 source type, target type   8115 source ("expression"), target type
//   8116 type, function, position   8120 column   8134 -   8144 procedure   8145 parameter, procedure
//   8152 -   8153 -   8169 -   206 source type, target type   50000 free text (internal error)
//   9829 byte limit   10759 -   4113 function name   5701 database   15009 object, database
//   1767 foreign key, table   1776 referenced table, foreign key   8197 object
//   340 trigger, view   2111 object kind ("表"/"视图"), object   1913 index, table
//   1505 object, index (the index part is left out when empty)   3702 database
//   4902 object   1779 table   4924 column, table   5074 column   3728 constraint
//   4712 table   8106 table   16915/16916 cursor   16929/16930/16932/16933 -   16950 variable   40517 keyword or construct
//   8155 column position, derived table   8158/8159 derived table   8672 -   10709 -   10713 -
//   10710/10711 action ("UPDATE"), clause ("WHEN NOT MATCHED")   10712 clause   10714 clause, action
//   4506 column, view   4511 column number
//   8156 column, derived table   1759 column, table   271 column   215 object   4121 column, function (dbo.f)   8167 column
//   148 time string   16911 fetch orientation   266 count before, count after   8162 parameter   8178 parameterized query text, parameter
// The key value of 2601 and 2627 is optional: without it the sentence that shows it
// is left out.
Message makeError(int number, std::initializer_list<std::string_view> arguments = {});

// "语句已终止。" (3621), which follows 8152, 2627, 515, 547 and the like.
Message statementTerminated();

// How far an error reaches, as on the server: most errors end their statement and
// the batch goes on; conversion errors such as 245 abort the rest of the batch.
enum class ErrorScope { Statement, Batch };
ErrorScope errorScope(int number);

// A failure inside the engine that has no SQL Server number: 50000, severity 16,
// "内部错误：<detail>".
Message internalError(std::string_view detail);

// The engine's own reasons for an internal error, worded in the catalogue.
enum class InternalReason {
    Detail,                // {1}: a detail given by the caller (an exception's text)
    NoDatabase,            // no database selected
    GotoLimit,             // {1}: the limit of GOTO jumps in one batch
    WhileLimit,            // {1}: the limit of WHILE turns in one batch
    CreateFile,            // {1}: the database file that could not be made
    UnknownType,           // {1}: a type name the conversion functions do not know
    DiskFull,              // the disk is full
    CannotRun,             // a statement the embedded engine could not run
    UnsupportedStatement,  // a statement kind the executor has no case for
    UnknownException,      // a failure that gave no text at all
};
Message internalError(InternalReason reason, std::initializer_list<std::string_view> arguments = {});

// True where the catalogue words a number in our own Chinese because the server's
// text of it is not known to us (701, 8623, 10738, 9829, 10759, 4113).
bool hasOwnWording(int number);

}  // namespace quillmere::engine
