// The free query form running "select * from score" over the 1,000,000
// selections of the form benchmarks' database, from the click on "执行查询" to
// the grid's first paint, beside the record set's own open of the statement and
// raw SQLite reading the same rows (bench/FormBench.h).
#include "bench/FormBench.h"

#include "forms/common/TaskForm.h"

#include <QPlainTextEdit>

#include <stdexcept>

namespace {

using quillmere::bench::FormCase;
using quillmere::bench::kFormScoreRows;

constexpr const char* kStatement = "select * from score";

const FormCase kFreeSelect{
    QStringLiteral("FfreeSelect"),
    QStringLiteral("Command1"),
    kStatement,
    "SELECT sno, cno, gmark FROM score",
    kFormScoreRows,
    {QStringLiteral("查询结果已显示在修改区域！！")},
    // the statement typed into the form's text box
    [](quillmere::forms::TaskForm& form) {
        auto* text = form.findChild<QPlainTextEdit*>(QStringLiteral("Text1"));
        if (!text) throw std::runtime_error("FfreeSelect has no Text1");
        text->setPlainText(QString::fromUtf8(kStatement));
    },
};

[[maybe_unused]] const bool registered = quillmere::bench::registerFormBenchmarks("BM_FreeSelectScore1M", kFreeSelect);

}  // namespace
