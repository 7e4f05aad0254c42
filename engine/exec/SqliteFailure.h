// Helpers of the mapping from SQLite's failures to the server's errors
// (Engine::sqliteFailure, in SqliteFailure.cpp).
#pragma once

#include "engine/Session.h"

#include <string>
#include <vector>

namespace quillmere::engine::exec {

// A duplicate key as the server shows it in 2627 and 2601: "(1, abc)", from the
// first columns of a row.
std::string duplicateKey(const RowView& row, int columns, const std::vector<SqlType>& types);

}  // namespace quillmere::engine::exec
