/*
 * Runs a search-and-modify form's query into rs, copies the first row into the modify area when
 * rows came back, and rebinds the grid.
 */
#include "forms/common/AreaSearch.h"

#include "forms/common/MessageBox.h"
#include "forms/common/TaskForm.h"

namespace quillmere::forms {

bool searchIntoArea(TaskForm& form, const QString& statement, const QString& notFound,
                    const std::function<void()>& copy)
{
    if (!form.openRs(statement))
        return false;
    if (form.rs.recordCount() > 0) {
        msgBox(QStringLiteral("查询结果已显示在修改区域！！"));
        copy();
    } else {
        msgBox(notFound);
    }
    form.bindGrid();
    return true;
}

}  // namespace quillmere::forms
