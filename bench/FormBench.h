// Benchmarks of forms: a form's button that runs a statement, from the click to
// the grid's first paint with the new rows (offscreen, in the program's own main
// window), beside the record set's own open of the same statement and raw SQLite
// doing the same read into the same row storage, in the same run.
//
// Every form benchmark of the program shares one fixture: one application, the
// main window, one database made from db/schema.sql with 100,000 students, 10
// courses and their 1,000,000 selections, Module1::cnn opened on it once, and
// message and busy boxes answered by script.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace quillmere::forms {
class TaskForm;
}

namespace quillmere::bench {

inline constexpr int kFormStudents = 100'000;
inline constexpr int kFormCourses = 10;
inline constexpr std::int64_t kFormScoreRows = std::int64_t{kFormStudents} * kFormCourses;

// One button of one form and what it reads.
struct FormCase {
    QString form;             // the form's registered name, e.g. "FSelectInfoView"
    QString button;           // the button's object name
    const char* statement;    // what the button sends, for the record set's own open
    const char* rawSql;       // the same read in SQLite's own terms, on the engine's tables
    std::int64_t rows;        // the rows the grid shows afterwards
    QStringList messages;     // the boxes one click shows (each answered OK)
    std::function<void(forms::TaskForm&)> prepare = {};   // after the form is loaded (e.g. typing)
};

// Registers <prefix>_<form> (the click to the first paint), <prefix>_Recordset and
// <prefix>_RawSqlite, each reporting the median of repetitions of one run, the
// rows, the storage and peak resident bytes per row. The case must outlive the run.
bool registerFormBenchmarks(const char* prefix, const FormCase& c);

}  // namespace quillmere::bench
