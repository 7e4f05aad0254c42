// The rows of an applied query (CROSS/OUTER APPLY), handed from one SQLite
// expression to a table source on the right of the outer row:
//   qm_apply_pack(v0, v1, ...)     aggregate: the rows it is given, packed in one blob
//                                  with each value's storage class and bytes
//   qm_apply_rows(packed)          table-valued function: those rows again, in order,
//                                  as columns c0, c1, ... (kApplyColumns at most)
// SQLite lets a table-valued function's argument refer to the tables on its left,
// so FROM t CROSS JOIN qm_apply_rows((SELECT qm_apply_pack(...) FROM (<query over t>)))
// runs the query once for every row of t: a lateral join.
#pragma once

#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace quillmere::engine::types {

constexpr int kApplyColumns = 1024;

void registerApplyRows(sqlite3* db);

// Steps st to its end and packs its rows into out as qm_apply_pack packs them (empty:
// no rows). Returns the last sqlite3_step code (SQLITE_DONE when all went well).
int packRows(sqlite3_stmt* st, std::string& out);

}  // namespace quillmere::engine::types
