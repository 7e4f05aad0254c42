// The delete button of a grid whose edits are sent in a batch, for forms that
// go on according to how it ended.
#pragma once

#include "db/Recordset.h"

namespace quillmere::forms {

class DataGrid;

enum class RowDelete {
    Declined,   // the question was not answered Yes
    NoResult,   // Yes, but no result is shown (the set is not open)
    NoRecord,   // Yes on an empty result: "没有记录存在！" was shown
    Deleted,    // the row and every other pending change reached the server
    Refused,    // the server refused the batch: its message was shown and the
                // changes stay pending until saved again or dropped
};

// Asks "要删除吗？" (Yes/No, title "删除记录") first, whatever the state. On Yes
// with a result shown: on an empty result shows "没有记录存在！"; otherwise
// marks the set's current row deleted and, without moving to another row,
// sends every pending change of the set. The grid is redrawn afterwards.
RowDelete deleteCurrentRow(db::Recordset& set, DataGrid* grid, bool state);

}  // namespace quillmere::forms
