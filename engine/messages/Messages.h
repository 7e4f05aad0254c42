// The message catalogue for every layer of the engine (lex, parse, translate,
// catalog, types, exec): the public functions of engine/Errors.h, plus the
// mapping of SQLite's failures that carry no more than SQLite's text.
#pragma once

#include "engine/Errors.h"

#include <initializer_list>
#include <string_view>

namespace quillmere::engine {

// The message of a number with its arguments: the same as makeError.
inline Message qmError(int number, std::initializer_list<std::string_view> arguments = {}) {
    return makeError(number, arguments);
}

// The error for a failure SQLite reported with this text (for the SQL given): the
// server's error where SQLite hit one of its limits (1222 locks, 191 nesting, 8623
// too many parameters or tables, 701 memory) or refused an aggregate (147), else an
// internal error that does not show SQLite's own wording, which a SQL Server user
// would not understand. With the environment variable QUILLMERE_ENGINE_DEBUG set,
// SQLite's text and the SQL follow.
Message sqliteError(std::string_view sqliteText, std::string_view sql = {});

}  // namespace quillmere::engine
