// FSelectInfoView's "显示全部" over the 1,000,000 selections of the form
// benchmarks' database: "select * from  VIEW_CourseSelectionProgramInformation"
// joins score with student (100,000 rows) and course (10 rows). From the click to
// the grid's first paint, beside the record set's own open of the statement and
// raw SQLite reading the view's join (bench/FormBench.h).
#include "bench/FormBench.h"

namespace {

using quillmere::bench::FormCase;
using quillmere::bench::kFormScoreRows;

const FormCase kShowAll{
    QStringLiteral("FSelectInfoView"),
    QStringLiteral("Command1"),
    "select * from  VIEW_CourseSelectionProgramInformation",
    // the view's join in SQLite's own terms, on the engine's tables
    "SELECT score.sno, student.sname, score.cno, course.cname, score.gmark "
    "FROM course INNER JOIN score ON course.cno = score.cno "
    "INNER JOIN student ON score.sno = student.sno",
    kFormScoreRows,
    {},
};

[[maybe_unused]] const bool registered = quillmere::bench::registerFormBenchmarks("BM_ShowAllJoin1M", kShowAll);

}  // namespace
