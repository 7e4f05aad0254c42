// The school database: the triggers' edge cases, the views, the procedures and
// sp_helptext, on a database built from the same CREATE texts the program shows.
#include "Harness.h"

namespace qmtest {
namespace {

class School : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        script(schoolSchema());
        script(
            "insert into dpartment values('01','计算机系','')\n"
            "insert into dpartment values('02','数学系',null)\n"
            "insert into speciality values('01001','软件工程','01')\n"
            "insert into speciality values('02001','应用数学','02')\n"
            "insert into student values('2001001','张三','男','1986-10-1','01001','2001')\n"
            "insert into student values('2001002','李四','女','1985-2-28','01001','2001')\n"
            "insert into student values('2001003','王五','男','1986-1-1','02001','2001')\n"
            "insert into student values('2001004','赵六','男','1986-1-1',null,'2001')\n"
            "insert into teacher(tno,tname,tsex,tbirthday,prof,dpno) values('t01','刘老师','女','1960-5-5','教授','01')\n"
            "insert into teacher(tno,tname,tsex,tbirthday,prof,dpno) values('t02','陈老师','男','1970-5-5','讲师','02')\n"
            "insert into course values('1','数据库','4','t01')\n"
            "insert into course values('2','高等数学','','t02')\n"
            "insert into course values('3','操作系统','3','t01')\n");
    }
    std::vector<std::string> notices(const std::string& sno) {
        return column("select cno from reexamination where sno='" + sno + "' order by cno");
    }
};

TEST_F(School, InsertGrade59AddsOneNoticeWithSpecialityAndDate) {
    auto s = ok("Insert Into score(sno,cno,gmark) values('2001001','1','59')");
    auto r = ok("select * from reexamination");
    ASSERT_EQ(r.sets[0].rows.size(), 1u);
    EXPECT_EQ(r.sets[0].text(0, 0), "软件工程            ");
    EXPECT_EQ(r.sets[0].text(0, 1), "2001001");
    EXPECT_EQ(r.sets[0].text(0, 2), "1");
    EXPECT_EQ(r.sets[0].text(0, 3), "2007-03-20 00:00:00.000");
    // the trigger's own row count comes first, at nesting level 1
    ASSERT_GE(s.events.size(), 2u);
    EXPECT_EQ(s.events.back().kind, Event::RowCount);
    EXPECT_EQ(s.events.back().nestLevel, 0);
}

TEST_F(School, InsertGrade60AddsNone) {
    ok("Insert Into score(sno,cno,gmark) values('2001001','1','60')");
    EXPECT_TRUE(notices("2001001").empty());
}

TEST_F(School, InsertThroughJoinViewGoesIntoScoreAndFiresTrigger) {
    auto s = ok("Insert Into VIEW_CourseSelectionProgramInformation(sno,cno,gmark) values('2001002','2','45')");
    EXPECT_EQ(scalar("select gmark from score where sno='2001002' and cno='2'"), "45");
    EXPECT_EQ(notices("2001002"), (std::vector<std::string>{"2"}));
}

TEST_F(School, StudentWithoutSpecialityGetsNoticeWithNullName) {
    ok("Insert Into score(sno,cno,gmark) values('2001004','1','30')");
    auto r = ok("select spname from reexamination where sno='2001004'");
    ASSERT_EQ(r.sets[0].rows.size(), 1u);
    EXPECT_TRUE(r.sets[0].rows[0][0].isNull());
}

TEST_F(School, RaisingGradeAbove60RemovesEveryNoticeOfTheStudent) {
    ok("Insert Into score(sno,cno,gmark) values('2001001','1','59')");
    ok("Insert Into score(sno,cno,gmark) values('2001001','2','40')");
    ASSERT_EQ(notices("2001001").size(), 2u);
    ok(" update  VIEW_Scort set sno = '2001001',cno ='1',gmark = '61' where cno = '1'and sno = '2001001'");
    EXPECT_TRUE(notices("2001001").empty());
}

TEST_F(School, RaisingGradeToExactly60RemovesNothing) {
    ok("Insert Into score(sno,cno,gmark) values('2001001','1','59')");
    ok("update score set gmark = '60' where sno='2001001' and cno='1'");
    EXPECT_EQ(notices("2001001").size(), 1u);
}

TEST_F(School, DeletingFailingSelectionRemovesItsNotice) {
    ok("Insert Into score(sno,cno,gmark) values('2001001','1','59')");
    ok("Insert Into score(sno,cno,gmark) values('2001002','1','50')");
    ok("delete  VIEW_Scort   where  sno = '2001001' and cno='1'");
    EXPECT_TRUE(notices("2001001").empty());
    EXPECT_EQ(notices("2001002").size(), 1u);
    // a passing grade leaves the notices alone
    ok("Insert Into score(sno,cno,gmark) values('2001002','2','80')");
    ok("delete score where sno='2001002' and cno='2'");
    EXPECT_EQ(notices("2001002").size(), 1u);
}

TEST_F(School, MultiRowStatementsFireOnceWithAllRows) {
    ok("create table trigger_log (n int, total numeric(18,0))");
    ok("create trigger score_log on score for update as insert into trigger_log select count(*), sum(gmark) from inserted");
    ok("insert into score values('2001001','1',70),('2001002','1',80),('2001003','1',90)");
    auto s = ok("update score set gmark = gmark + 1 where cno = '1'");
    EXPECT_EQ(s.counts.back(), 3);
    auto r = ok("select n, total from trigger_log");
    ASSERT_EQ(r.sets[0].rows.size(), 1u);
    EXPECT_EQ(r.sets[0].text(0, 0), "3");
    EXPECT_EQ(r.sets[0].text(0, 1), "243");
}

TEST_F(School, SingleRowTriggerReadingSeveralRowsFailsWith512AndRollsBack) {
    ok("insert into score values('2001001','1',50),('2001002','1',50)");
    auto s = run("delete score where cno = '1'");
    EXPECT_EQ(s.errorNumbers(), (std::vector<int>{512}));
    EXPECT_EQ(s.messages[0].procedure, "deletescore_trig");
    EXPECT_EQ(scalar("select count(*) from score"), "2");
}

TEST_F(School, ProceduresReturnTheirResultSets) {
    ok("insert into score values('2001001','1',75),('2001001','2',76),('2001002','1',80)");
    auto r = ok("exec No_s_avg_sea");
    ASSERT_EQ(r.sets.size(), 1u);
    EXPECT_EQ(r.sets[0].columns[0].name, "sno");
    EXPECT_EQ(r.sets[0].columns[1].name, "avgSpno");
    EXPECT_EQ(r.sets[0].columns[1].type.name(), "numeric(38,6)");
    EXPECT_EQ(r.sets[0].text(0, 1), "75.500000");
    auto one = ok("exec s_avg_sea '2001001'");
    EXPECT_EQ(one.sets[0].columns[1].name, "");
    EXPECT_EQ(one.sets[0].text(0, 1), "75.500000");
    auto none = ok("exec s_avg_sea '9999999'");
    ASSERT_EQ(none.sets.size(), 1u);
    EXPECT_EQ(none.sets[0].columns.size(), 2u);
    EXPECT_TRUE(none.sets[0].rows.empty());
    // too-long argument is cut to char(7)
    EXPECT_EQ(ok("exec s_avg_sea '2001001xx'").sets[0].rows.size(), 1u);
    EXPECT_EQ(ok("exec c_avg_sea '1'").sets[0].text(0, 1), "77.500000");
    EXPECT_EQ(ok("exec sp_avg_sea '01001'").sets[0].rows.size(), 2u);
    auto sp = ok("exec No_sp_avg_sea");
    EXPECT_EQ(sp.sets[0].columns.size(), 3u);
    auto dp = ok("exec dp_avg_sea '01'");
    EXPECT_EQ(dp.sets[0].columns[1].name, "dpno");
    ok("exec No_dp_avg_sea");
    ok("exec No_c_avg_sea");
    ok("No_c_avg_sea");
    ok("exec s_avg_sea @sno='2001001'");
}

TEST_F(School, ProcedureErrors) {
    EXPECT_EQ(run("exec nosuch_proc").errorNumbers(), (std::vector<int>{2812}));
    EXPECT_EQ(run("exec s_avg_sea").errorNumbers(), (std::vector<int>{201}));
    EXPECT_EQ(run("exec s_avg_sea '1', '2'").errorNumbers(), (std::vector<int>{8144}));
    EXPECT_EQ(run("exec s_avg_sea @x='1'").errorNumbers(), (std::vector<int>{8145}));
}

TEST_F(School, HelpTextReturnsTheStoredLines) {
    auto r = ok("sp_helptext 'updatescore_trig'");
    ASSERT_EQ(r.sets.size(), 1u);
    EXPECT_EQ(r.sets[0].columns[0].name, "Text");
    ASSERT_EQ(r.sets[0].rows.size(), 12u);
    EXPECT_EQ(r.sets[0].rows[0][0].bytes, "CREATE TRIGGER updatescore_trig  ON score\r\n");
    EXPECT_EQ(r.sets[0].rows[6][0].bytes, "\r\n");
    EXPECT_EQ(r.sets[0].rows[11][0].bytes, "gmark<60)        \r\n");
    auto v = ok("exec sp_helptext VIEW_Scort");
    EXPECT_EQ(v.sets[0].rows.size(), 4u);
    EXPECT_EQ(run("sp_helptext 'nothing'").errorNumbers(), (std::vector<int>{15009}));
}

TEST_F(School, ViewsSelectAndRefuseMultiTableChanges) {
    ok("insert into score values('2001001','1',75)");
    auto r = ok("select * from  VIEW_CourseSelectionProgramInformation where sname = '张三'");
    ASSERT_EQ(r.sets[0].rows.size(), 1u);
    EXPECT_EQ(r.sets[0].columns[3].name, "cname");
    EXPECT_EQ(r.sets[0].columns[3].baseTable, "course");
    EXPECT_EQ(r.sets[0].text(0, 3), "数据库");
    auto d = run("delete VIEW_CourseSelectionProgramInformation where sno='2001001'");
    EXPECT_EQ(d.errorNumbers(), (std::vector<int>{4405}));
    EXPECT_NE(d.messages[0].text.find("VIEW_CourseSelectionProgramInformation"), std::string::npos);
    auto u = run("update VIEW_CourseSelectionProgramInformation set sname='x', gmark=1 where sno='2001001'");
    EXPECT_EQ(u.errorNumbers(), (std::vector<int>{4405}));
    // one base table is fine
    ok("update VIEW_CourseSelectionProgramInformation set gmark=88 where sno='2001001'");
    EXPECT_EQ(scalar("select gmark from score"), "88");
}

TEST_F(School, KeysAndReferencesAreEnforced) {
    auto dup = run("insert into student values('2001001','x','男','1986-1-1','01001','2001')");
    EXPECT_EQ(dup.errorNumbers(), (std::vector<int>{2627}));
    EXPECT_NE(dup.messages[0].text.find("(2001001)"), std::string::npos) << dup.messages[0].text;
    ASSERT_EQ(dup.messages.size(), 2u);
    EXPECT_EQ(dup.messages[1].text, "语句已终止。");
    auto fk = run("Insert Into score(sno,cno,gmark) values('2001001','9','70')");
    EXPECT_EQ(fk.errorNumbers(), (std::vector<int>{547}));
    EXPECT_NE(fk.messages[0].text.find("FK_score_course"), std::string::npos) << fk.messages[0].text;
    ok("insert into score values('2001001','1',70)");
    auto parent = run("Delete student where sno='2001001'");
    EXPECT_EQ(parent.errorNumbers(), (std::vector<int>{547}));
    EXPECT_NE(parent.messages[0].text.find("DELETE"), std::string::npos);
    // key change cascades to score
    ok("update student set sno='2009999' where sno='2001001'");
    EXPECT_EQ(scalar("select sno from score"), "2009999");
    auto nn = run("insert into student(sname) values('无学号')");
    EXPECT_EQ(nn.errorNumbers(), (std::vector<int>{515}));
}


TEST_F(School, EveryStatementFormOfTheFormsRuns) {
    const char* forms[] = {
        "select * from student where sno='2001001'",
        "select * from student where sno ='2001001'",
        "select * from student where sname ='张三'",
        "select * from student where inyear between '2000' and '2002'",
        "select count(*) from student where sno='2001001'",
        "select count(*) from speciality  where spno='01001'",
        "select sno from student ",
        "select spno from speciality ",
        "select * from teacher where tno ='t01'",
        "select * from teacher where tname ='刘老师'",
        "select * from teacher where dpno ='01'",
        "select count(*) from teacher where tno = 't01'",
        "select * from dpartment where dpno ='01'",
        "select * from dpartment where dpname ='数学系'",
        "select count(*) from dpartment where dpno='03'",
        "insert into dpartment values('03','物理系','')",
        "Delete dpartment  where dpno='03'",
        "insert into speciality values('03001','物理学','02')",
        "insert into course values('4','编译原理','','t01')",
        "select count(*) from course where cno='4'",
        "insert into teacher(tno,tname,tsex,tbirthday,prof,dpno) values('t03','孙老师','男','1975-7-7','副教授','01')",
        "Delete teacher where tno='t03'",
        "insert into student values('2001009','新生','女','1987-3-3','01001','')",
        "Delete student where sno='2001009'",
        "Insert Into score(sno,cno,gmark) values('2001001','1','88')",
        "select count(*) from score where sno='2001001'",
        "select count(*) from score where cno='1'",
        "select * from  score  where sno='2001001'",
        "select * from  score ",
        "select * from  VIEW_CourseSelectionProgramInformation where sno = '2001001'",
        "select * from  VIEW_CourseSelectionProgramInformation where cname = '数据库'",
        "select * from VIEW_Scort where sno='2001001'",
        "select * from VIEW_Scort where cno='1'",
        "select cno  from VIEW_Scort where sno='2001001'",
        "select sno from VIEW_Scort where cno='1'",
        "select * from  reexamination",
        "select * from reexamination where sno='2001001'",
        "insert into userSystem (userid,userpwd,userRule)   values('admin','123','管理员')",
        "select * from userSystem where userID = 'ADMIN' and userPWD = '123' and userRule = '管理员'",
        "select * from  userSystem ",
        "delete  VIEW_Scort   where cno='1'",
        "exec s_avg_sea '2001001'",
        "exec c_avg_sea '1'",
        "exec sp_avg_sea '01001'",
        "exec dp_avg_sea '01'",
        "exec No_sp_avg_sea",
        "exec No_dp_avg_sea",
    };
    for (const char* sql : forms) {
        SCOPED_TRACE(sql);
        ok(sql);
    }
    // the user table is read without regard to case, as the forms spell it both ways
    EXPECT_EQ(scalar("select userRule from userSystem where userid = 'admin'"), "管理员");
    EXPECT_EQ(scalar("select ccredit from course where cno = '4'"), "0");
}


TEST_F(School, InsteadOfTriggersTakeTheStatementsPlace) {
    // a join view made insertable by a trigger that writes both tables
    ok("create view v_student_major as select s.sno, s.sname, p.spno, p.spname from student s join speciality p on p.spno = s.spno");
    ok("create trigger v_student_major_ins on v_student_major instead of insert as\n"
       "insert into speciality select distinct spno, spname, '01' from inserted where spno not in (select spno from speciality)\n"
       "insert into student(sno, sname, spno) select sno, sname, spno from inserted");
    auto r = ok("insert into v_student_major values ('2001100', '新同学', '09001', '人工智能'), ('2001101', '又一位', '09001', '人工智能')");
    ASSERT_FALSE(r.counts.empty());
    EXPECT_EQ(r.counts.back(), 2);
    EXPECT_EQ(scalar("select spname from speciality where spno = '09001'"), "人工智能            ");
    EXPECT_EQ(scalar("select count(*) from student where spno = '09001'"), "2");
    // on a table: the trigger decides what happens to deleted rows
    ok("create table archive (sno char(7), sname varchar(20))");
    ok("create trigger keep_students on student instead of delete as\n"
       "insert into archive select sno, sname from deleted\n"
       "delete student where sno in (select sno from deleted)");
    ok("delete student where sno = '2001101'");
    EXPECT_EQ(scalar("select sname from archive"), "又一位");
    EXPECT_EQ(scalar("select count(*) from student where sno = '2001101'"), "0");
    ok("create trigger no_renames on speciality instead of update as print 'refused'");
    auto u = ok("update speciality set spname = 'x' where spno = '09001'");
    ASSERT_FALSE(u.messages.empty());
    EXPECT_EQ(u.messages[0].text, "refused");
    EXPECT_EQ(scalar("select spname from speciality where spno = '09001'"), "人工智能            ");
    EXPECT_EQ(run("create trigger second_one on speciality instead of update as print 1").errorNumbers().size(), 1u);
}

TEST_F(School, DeleteThroughViewNeedsOneBaseTableInItsFrom) {
    ok("Insert Into score(sno,cno,gmark) values('2001001','1','59')");
    ok("Insert Into score(sno,cno,gmark) values('2001002','1','50')");
    ok("Insert Into score(sno,cno,gmark) values('2001003','2','90')");
    // every column comes from score, but the FROM names more than one table
    ok("create view scores_of_students as select score.* from score join student on student.sno = score.sno");
    ok("create view scores_with_course as select s.sno, s.cno, s.gmark from score s, course c where c.cno = s.cno");
    ok("create view scores_in_derived as select d.sno, d.cno from (select score.sno, score.cno from score "
       "inner join course on course.cno = score.cno) d");
    ok("create view over_joined as select sno, cno from scores_of_students");
    struct Case {
        const char* sql;
        std::vector<int> errors;
    } refused[] = {
        {"delete scores_of_students where sno = '2001001'", {4405}},
        {"delete from scores_of_students", {4405}},
        {"delete scores_with_course where cno = '2'", {4405}},
        {"delete scores_in_derived", {4405}},
        {"delete over_joined where sno = '2001002'", {4405}},
        // insert and update name columns of one base table: allowed
        {"update scores_of_students set gmark = 91 where sno = '2001003'", {}},
    };
    for (const auto& c : refused) {
        RecordingSink r = run(c.sql);
        EXPECT_EQ(r.errorNumbers(), c.errors) << c.sql << "\n" << r.allText();
        if (!c.errors.empty()) {
            ASSERT_FALSE(r.messages.empty()) << c.sql;
            EXPECT_NE(r.messages[0].text.find("不可更新，因为修改会影响多个基表"), std::string::npos) << c.sql;
        }
    }
    EXPECT_EQ(scalar("select gmark from score where sno = '2001003'"), "91");
    // nothing was deleted
    EXPECT_EQ(column("select sno + ':' + cno from score order by sno"),
              (std::vector<std::string>{"2001001:1", "2001002:1", "2001003:2"}));
    EXPECT_EQ(notices("2001001").size(), 1u);
    // one base table: the delete goes through and fires score's delete trigger
    auto d = run("delete  VIEW_Scort   where  sno = '2001001' and cno='1'");
    EXPECT_TRUE(d.errorNumbers().empty()) << d.allText();
    EXPECT_TRUE(notices("2001001").empty());
    EXPECT_EQ(notices("2001002").size(), 1u);
    EXPECT_EQ(column("select sno from score order by sno"), (std::vector<std::string>{"2001002", "2001003"}));
}

}  // namespace
}  // namespace qmtest
