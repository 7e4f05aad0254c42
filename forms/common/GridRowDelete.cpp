#include "forms/common/GridRowDelete.h"

#include "forms/common/Cancellable.h"
#include "forms/common/DataGrid.h"
#include "forms/common/DbMessage.h"
#include "forms/common/MessageBox.h"
#include "forms/common/Module1.h"

namespace quillmere::forms {

RowDelete deleteCurrentRow(db::Recordset& set, DataGrid* grid, bool state)
{
    if (msgBox(QStringLiteral("要删除吗？"), vbYesNo, QStringLiteral("删除记录")) != vbYes)
        return RowDelete::Declined;
    if (!state || !set.isOpen())
        return RowDelete::NoResult;
    if (set.bof() && set.eof()) {
        msgBox(QStringLiteral("没有记录存在！"));
        return RowDelete::NoRecord;
    }
    RowDelete outcome = RowDelete::Deleted;
    try {
        runCancellable(Module1::cnn, grid, [&set] {
            set.deleteCurrent();
            set.updateBatch();
        });
    } catch (const db::DbError& e) {
        showDbError(e);
        outcome = RowDelete::Refused;
    }
    if (grid)
        grid->refresh();
    return outcome;
}

}  // namespace quillmere::forms
