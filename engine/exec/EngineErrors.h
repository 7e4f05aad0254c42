// Errors of the language core that the shared catalogue (engine/Errors.h) may
// not word: qmError() takes the catalogue's text when it has one, else the
// Chinese text below.
#pragma once

#include "engine/Errors.h"

#include <initializer_list>
#include <string_view>

namespace quillmere::engine {

Message qmError(int number, std::initializer_list<std::string_view> arguments = {});

// The error for a failure SQLite reported with this text (for the SQL given): the
// server's error where SQLite hit one of its limits (1222 locks, 191 nesting, 8623
// too many parameters or tables, 701 memory), else an internal error that does not
// show SQLite's own wording, which a SQL Server user would not understand. With the
// environment variable QUILLMERE_ENGINE_DEBUG set, SQLite's text and the SQL follow.
Message sqliteError(std::string_view sqliteText, std::string_view sql = {});

}  // namespace quillmere::engine
