// The search of a search-and-modify form whose first row goes into the form's
// modify area.
#pragma once

#include <QString>

#include <functional>

namespace quillmere::forms {

class TaskForm;

// Opens `statement` into the form's rs. When it found rows, says
// "查询结果已显示在修改区域！！" and calls `copy`, which fills the modify area
// from rs's current (first) row; else says `notFound`. The grid then shows
// the rows either way. False, with nothing more done, when the server refused
// the statement (its message was shown, rsstate says rs is closed).
bool searchIntoArea(TaskForm& form, const QString& statement, const QString& notFound,
                    const std::function<void()>& copy);

}  // namespace quillmere::forms
