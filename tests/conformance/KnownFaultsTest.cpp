// The open differences from SQL Server listed in KNOWN_FAULTS.md, one
// disabled test each: run them with --gtest_also_run_disabled_tests, and move
// a case into its area's file (without the prefix) once it passes.
#include "Conformance.h"

namespace qmconf {
namespace {

TEST_F(Conformance, DISABLED_ExactDecimalDigits) {
    check({
        {"select cast(12345678901234.5678 as numeric(18,4)) + 0.0001", "[12345678901234.5679] (1)"},
        {"create table m (v numeric(18,2)); insert m values (1234567890123456.78); select v from m",
         "(1) [1234567890123456.78] (1)"},
        {"select cast('12345678901234567890' as numeric(20,0)), cast(922337203685477.5807 as money)",
         "[12345678901234567890,922337203685477.5807] (1)"},
    });
}

TEST_F(Conformance, DISABLED_MergeTopAndViewTargets) {
    setup({"create table s (id int primary key, name varchar(10))", "insert s values (1, 'a'), (2, 'b')",
           "create view sv as select id, name from s"});
    check({
        {"merge top (1) s using (values (1), (2)) v (id) on s.id = v.id when matched then delete;", "(1)"},
        {"merge sv using (values (1, 'z')) v (id, name) on sv.id = v.id when matched then update set name = v.name;",
         "(1)"},
        {"with c as (select 2 id) merge s using c join s x on x.id = c.id on s.id = c.id when matched then delete;",
         "(1)"},
        {"merge s using (values (3, 'c')) v (id, name) on s.id = v.id when not matched then insert values (v.id, v.name) "
         "output v.id, inserted.id;",
         "[3,3] (1)"},
    });
}

TEST_F(Conformance, DISABLED_MultiStatementTableFunctions) {
    setup({"create table s (id int primary key, name varchar(10))", "insert s values (1, 'a'), (2, 'b')"});
    check({
        {"create function dbo.tm (@n int) returns @t table (a int) as begin insert @t select id from s where id <= @n "
         "return end",
         ""},
        {"select count(*) from dbo.tm(1)", "[1] (1)"},
    });
}

TEST_F(Conformance, DISABLED_ManyTablesInOneQuery) {
    setup({"create table s (id int)", "insert s values (1)"});
    std::string sql = "select count(*) from s s0";
    for (int i = 1; i < 70; ++i) sql += ", s s" + std::to_string(i);
    EXPECT_EQ(transcript(sql), "[1] (1)");
}

TEST_F(Conformance, DISABLED_CursorPositioning) {
    setup({"create table s (id int, name varchar(10))", "insert s values (1, 'a'), (2, 'b'), (3, 'c')"});
    check({
        {"declare c3 cursor for select id from s where id = 2 for update; declare @i int; open c3; "
         "fetch next from c3 into @i; update s set name = 'B' where current of c3; close c3; deallocate c3; "
         "select name from s where id = 2",
         "(1) [B] (1)"},
    });
}

}  // namespace
}  // namespace qmconf
