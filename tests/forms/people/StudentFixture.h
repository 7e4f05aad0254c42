// The rows the student forms' tests start from.
#pragma once

#include <QStringList>

namespace quillmere::test {

// Two specialities, three students (two named 张三), a course, and a failed
// grade of the first student with its make-up notice (made by the trigger).
inline QStringList studentFixture()
{
    return {"insert into dpartment values ('01', '计算机系', null)",
            "insert into speciality values ('01001', '计算机科学与技术', '01')",
            "insert into speciality values ('01002', '软件工程', '01')",
            "insert into student values ('0401001', '张三', '男', '1987-01-02', '01001', '2004')",
            "insert into student values ('0401002', '李四', '女', '1986-10-1', '01002', '2005')",
            "insert into student values ('0401003', '张三', '女', '1988-05-20', '01001', '2006')",
            "insert into course values ('1', '数据库', 3, null)",
            "insert into score values ('0401001', '1', 55)"};
}

}  // namespace quillmere::test
