// Statement forms: compound assignment, variables assigned by UPDATE, TOP with an
// expression or a subquery, names with an empty part.
#include "tests/conformance/Conformance.h"

#include <chrono>

namespace qmconf {
namespace {

TEST_F(Conformance, CompoundAssignmentOfVariables) {
    check({
        {"declare @v int = 17; set @v += 3; set @v -= 1; set @v *= 2; set @v /= 4; print @v", "P:9"},
        {"declare @v int = 17; set @v %= 5; print @v", "P:2"},
        {"declare @v int = 12; set @v &= 10; print @v; set @v |= 1; print @v; set @v ^= 15; print @v",
         "P:8 P:9 P:6"},
        {"declare @s varchar(10) = 'ab'; set @s += 'cd'; print @s", "P:abcd"},
        {"declare @v int = 7; set @v /= 2; print @v", "P:3"},
        {"declare @v int = 1; set @v += 'x'", "E245"},
        {"declare @v int; set @v += 1; select @v", "[NULL] (1)"},
        {"set @undeclared += 1", "E137"},
    });
}

TEST_F(Conformance, CompoundAssignmentInSelectAndUpdate) {
    setup({"create table t (id int primary key, a int, s varchar(10))",
           "insert t values (1, 10, 'x'), (2, 20, 'y'), (3, 30, null)"});
    check({
        {"declare @n int = 0; select @n += a from t; select @n", "(3) [60] (1)"},
        {"declare @n int = 100; select @n -= a from t where id < 3; select @n", "(2) [70] (1)"},
        {"declare @s varchar(20) = ''; select @s += s from t where s is not null order by id; select @s",
         "(2) [xy] (1)"},
        {"declare @m int = 255; select @m &= a from t where id = 2; select @m", "(1) [20] (1)"},
        {"update t set a += 1, s += '!' where id <= 2; select a, s from t order by id",
         "(2) [11,x!;21,y!;30,NULL] (3)"},
        {"update t set a *= 2 where id = 3; update t set a %= 7 where id = 3; select a from t where id = 3",
         "(1) (1) [4] (1)"},
        {"update t set a |= 1, id -= 0 where id = 3; select a from t where id = 3", "(1) [5] (1)"},
        {"update t set a ^= 5 where id = 3; select a from t where id = 3", "(1) [0] (1)"},
        {"update t set a += 'x'", "E245"},
    });
}

TEST_F(Conformance, UpdateAssignsVariables) {
    setup({"create table p (id int, score int, name varchar(5))",
           "insert p values (1, 140, 'a'), (2, 10, 'b'), (3, 5, 'c')", "create table plog (n int)",
           "create trigger p_upd on p after update as insert plog select count(*) from inserted"});
    check({
        // @v = col = expr: the column's new value
        {"declare @v int; update p set @v = score = score + 1 where id = 1; select @v, score from p where id = 1",
         "(1) (1) [141,141] (1)"},
        // @v = col: the value before the change; a variable alone still updates (and counts) the rows
        {"declare @o int; update p set @o = score, score = 0 where id = 2; select @o, score from p where id = 2",
         "(1) (1) [10,0] (1)"},
        {"declare @n varchar(5); update p set @n = name where id = 3; select @n, count(*) from plog",
         "(1) (1) [c,3] (1)"},
        // a variable read in its own expression accumulates over the rows
        {"declare @t int = 0; update p set @t = @t + id; select @t", "(1) (3) [6] (1)"},
        {"declare @t int = 0; update p set @t += id where id > 1; select @t", "(1) (2) [5] (1)"},
        {"declare @w int = 9; update p set @w = id where id = 99; select @w", "(1) (0) [9] (1)"},
        {"declare @v int; update top (1) p set @v = id, score = 1 where id = 3; select @v", "(1) (1) [3] (1)"},
        {"declare @v int; update p set @v = 'x' where id = 1", "E245"},
        {"update p set @nosuch = 1", "E137"},
    });
}

TEST_F(Conformance, TopWithExpressionOrSubquery) {
    setup({"create table t (a int)", "insert t values (1), (2), (3), (4)"});
    check({
        {"select top (select count(*) - 2 from t) a from t order by a", "[1;2] (2)"},
        {"declare @k int = 1; select top (@k + 2) a from t order by a desc", "[4;3;2] (3)"},
        {"select top (select count(*) from t where a < 0) a from t", "[] (0)"},
        {"declare @k int = -1; select top (@k) a from t", "E1014"},
        {"delete top (select 1) from t where a > 2; select count(*) from t", "(1) [3] (1)"},
        {"update top (select count(*) from t where a < 2) t set a = 0 where a > 0; select count(*) from t where a = 0",
         "(1) [1] (1)"},
        {"insert top (2) into t select a + 10 from t; select count(*) from t where a >= 10", "(2) [2] (1)"},
    });
}

TEST_F(Conformance, DmlTopOnTableWithTriggers) {
    setup({"create table d (v int)", "insert d values (1), (1), (2)", "create table dlog (n int, o int)",
           "create trigger d_chg on d after delete, update as "
           "insert dlog select (select count(*) from inserted), (select count(*) from deleted)"});
    check({
        {"delete top (1) from d where v = 1; select count(*) from d", "(1) (1) [2] (1)"},
        {"update top (1) d set v = 5 where v < 5; select n, o from dlog order by n, o", "(1) (1) [0,1;1,1] (2)"},
        {"declare @n int = 2; update top (@n) d set v = v + 1; select sum(v) from d", "(1) (2) [9] (1)"},
        {"delete top (0) from d", "(1) (0)"},
    });
}

// TOP (n) PERCENT of a data change takes n percent of the rows it would change,
// rounded up; n is a float between 0 and 100 (1031), a row count is never negative (1014).
TEST_F(Conformance, TopPercentInDataChanges) {
    setup({"create table t (a int)", "insert t values (1), (2), (3), (4), (5), (6), (7), (8), (9), (10)",
           "create table u (a int)"});
    check({
        {"begin tran; update top (25) percent t set a = 0; select count(*) from t where a = 0; rollback",
         "(3) [3] (1)"},
        {"begin tran; delete top (10) percent from t where a > 5; select count(*) from t; rollback", "(1) [9] (1)"},
        {"begin tran; delete top (0) percent from t; delete top (100) percent t; rollback", "(0) (10)"},
        {"begin tran; declare @p float = 33.4; update top (@p) percent t set a = -a; select count(*) from t where a < 0; "
         "rollback",
         "(4) [4] (1)"},
        {"begin tran; delete top (select 50) percent from t where a > 2; select count(*) from t; rollback", "(4) [6] (1)"},
        {"begin tran; declare @v int = 0; update top (20) percent t set @v = @v + 1; select @v; rollback", "(2) [2] (1)"},
        {"begin tran; insert top (50) percent into u select a from t where a <= 5; select count(*) from u; rollback",
         "(3) [3] (1)"},
        {"begin tran; insert top (2) into u values (1), (2), (3); select count(*) from u; rollback", "(2) [2] (1)"},
        {"begin tran; insert top (50) percent u (a) values (1), (2), (3); select count(*) from u; rollback",
         "(2) [2] (1)"},
        {"begin tran; declare @n int = 0; insert top (@n) into u values (7); select count(*) from u; rollback",
         "(0) [0] (1)"},
        {"update top (101) percent t set a = 0", "E1031"},
        {"delete top (-1) percent from t", "E1031"},
        {"declare @p float = 100.5; insert top (@p) percent into u select a from t", "E1031"},
        {"select top 150 percent a from t", "E1031"},
        {"declare @n int = -1; delete top (@n) from t", "E1014"},
        {"insert top (-2) into u values (1)", "E1014"},
        {"select count(*) from t; select count(*) from u", "[10] (1) [0] (1)"},
    });
}

TEST_F(Conformance, TopPercentOnTableWithTriggers) {
    setup({"create table d (v int)", "insert d values (1), (2), (3), (4)", "create table dlog (n int, o int)",
           "create trigger d_chg on d after delete, update as "
           "insert dlog select (select count(*) from inserted), (select count(*) from deleted)"});
    check({
        {"update top (50) percent d set v = v + 10; select n, o from dlog", "(1) (2) [2,2] (1)"},
        {"delete top (30) percent from d where v < 10; select count(*) from d", "(1) (1) [3] (1)"},
    });
}

TEST_F(Conformance, NamesWithEmptySchemaPart) {
    setup({"create table ..e (a int)"});
    check({
        {"insert ..e values (1); insert Conf..e values (2); select count(*) from dbo.e", "(1) (1) [2] (1)"},
        {"select e.a from ..e where a = 1", "[1] (1)"},
        {"update Conf..e set a = 3 where a = 2; delete from ..e where a = 1; select a from e", "(1) (1) [3] (1)"},
        {"select count(*) from ..nosuch", "E208"},
        {"drop table ..e; select count(*) from e", "E208"},
    });
}

}  // namespace
}  // namespace qmconf

namespace qmconf {
namespace {

TEST_F(Conformance, OutputClause) {
    setup({"create table s (id int identity primary key, name varchar(10), n int default 0)",
           "insert s (name) values ('a'), ('b')"});
    check({
        {"insert s (name) output inserted.id, inserted.name, inserted.n values ('c'), ('d')", "[3,c,0;4,d,0] (2)"},
        {"update s set name = upper(name), n += 5 output deleted.name as old, inserted.name, inserted.n * 2 "
         "where id = 2",
         "[b,B,10] (1)"},
        {"delete s output deleted.* where id in (3, 4)", "[3,c,0;4,d,0] (2)"},
        {"delete s output deleted.id where id = 99", "[] (0)"},
        {"insert s (name) output inserted.name + '!' as x select name from s where id = 1", "[a!] (1)"},
        {"insert s (name) output deleted.id values ('q')", "E4104"},
        {"create table s2 (id int primary key, name varchar(10)); insert s2 output inserted.id values (5, 'e')",
         "[5] (1)"},
        {"delete s2 output deleted.name where id = 5", "[e] (1)"},
        {"update s set n = 1 output nosuch.n where id = 1", "E4104"},
    });
}

TEST_F(Conformance, OutputIntoTables) {
    setup({"create table s (id int identity primary key, name varchar(10))", "insert s (name) values ('a'), ('b')",
           "create table lg (k int primary key, what varchar(20))", "insert lg values (5, 'taken')"});
    check({
        {"declare @log table (id int, nm varchar(10)); "
         "update s set name = name + 'x' output inserted.id, deleted.name into @log where id <= 2; "
         "delete s output deleted.id, deleted.name into @log (id, nm) where id = 1; "
         "select id, nm from @log order by nm",
         "(2) (1) [1,a;1,ax;2,b] (3)"},
        {"insert s (name) output inserted.id, 'new ' + inserted.name into lg values ('c'); select what from lg where k = 3",
         "(1) [new c] (1)"},
        // a row the OUTPUT target refuses undoes the statement
        {"insert s (name) output inserted.id + 1, inserted.name into lg values ('d'); select count(*) from s",
         "E2627 [2] (1)"},
        {"update s set name = 'y' output inserted.id into nosuch where id = 2", "E208"},
    });
}

}  // namespace
}  // namespace qmconf

namespace qmconf {
namespace {

TEST_F(Conformance, GotoAndLabels) {
    check({
        {"goto skip; print 'no'; skip: print 'yes'", "P:yes"},
        {"declare @i int = 0; again: set @i += 1; if @i < 3 goto again; print @i", "P:3"},
        {"declare @i int = 0; while 1 = 1 begin set @i += 1; if @i = 2 goto done end; done: print @i", "P:2"},
        {"begin try goto out; print 'no' end try begin catch print 'caught' end catch; out: print 'yes'", "P:yes"},
        {"if 1 = 1 begin print 'a'; goto Later; print 'b' end; print 'c'; later: print 'd'", "P:a P:d"},
        {"print 'a'; goto nowhere", "E133"},
        {"l1: print 1; L1: print 2", "E132"},
    });
    setup({"create proc jumps @n int as begin if @n > 0 goto big; print 'small'; return; big: print 'big' end"});
    check({{"exec jumps 1; exec jumps 0", "P:big P:small"}});
}

// Errors found while the batch compiles: none of its statements runs.
TEST_F(Conformance, CompileErrorsRunNothing) {
    setup({"create table t (a int)"});
    check({
        {"print 'a'; break", "E135"},
        {"print 'a'; if 1 = 1 continue", "E136"},
        {"while 1 = 0 break; print 'ok'", "P:ok"},
        {"insert t values (1); select @x", "E137"},
        {"insert t values (1); declare @a int; declare @a int", "E134"},
        {"insert t values (1); declare @t table (a int); declare @T int", "E134"},
        {"insert t values (1); set @y = 1", "E137"},
        {"insert t values (1); update t set @v = a", "E137"},
        {"insert t values (1); select @z = a from t", "E137"},
        {"select count(*) from t", "[0] (1)"},
        // declared above in the text, though not run: the server compiles it
        {"declare @i int = 0; while @i < 3 begin declare @j int; set @j = isnull(@j, 0) + 1; set @i += 1 end; print @j",
         "P:3"},
        {"create trigger tr on t after insert, update, Insert as print 1", "E1034"},
        {"create proc p1 @a int as begin print @a; select @b end", "E137"},
        {"exec p1 1", "E2812"},
        {"create proc p2 @a int as begin declare @a int end", "E134"},
        {"exec sp_executesql N'print @p', N'@p int', @p = 5", "P:5"},
    });
}

// A comparison or other predicate is not a value: in a select item, SET, DECLARE, VALUES,
// PRINT or an operand it is a syntax error at its operator, and nothing of the batch runs.
// Conditions keep them, also inside CASE WHEN, IIF and parentheses.
TEST_F(Conformance, PredicatesAreNotValues) {
    setup({"create table t (a int)"});
    check({
        {"print 'x'; select cast(0.1 as numeric(5,1)) * 3 = 0.3", "E102"},
        {"print 'x'; select a from t where a = 1 + (a = 1)", "E102"},
        {"print 'x'; select 1 between 0 and 2", "E156"},
        {"print 'x'; select a is null from t", "E156"},
        {"print 'x'; declare @v int = 1 > 0", "E102"},
        {"print 'x'; insert t values (1 = 1)", "E102"},
        {"print 'x'; update t set a = a in (1)", "E156"},
        {"print 'x'; select x = not 1", "E156"},
        {"print 'x'; select exists (select 1)", "E156"},
        {"select a = 1, 'b' = 2, case when 1 = 1 then 3 end, iif(1 = 2, 4, 5), case 1 when 1 then 6 end",
         "[1,2,3,5,6] (1)"},
        {"if (1 = 1) and not (2 = 3 or 1 in (select a from t)) print 'y'", "P:y"},
        {"select count(*) from t where (select 1) + 1 = 2 and exists (select 1 where 1 = 1)", "[0] (1)"},
    });
}

// Column names of tables that exist are checked when the batch is compiled: an unknown
// or ambiguous column, or a qualifier naming no table, runs nothing of the batch. A table
// that does not exist yet, or that the batch creates or alters, is resolved when its
// statement runs.
TEST_F(Conformance, BatchCompiledAsAWhole) {
    setup({"create table e (id int)", "create table f (id int, v int)"});
    check({
        {"print 'before'; select nosuch from e; print 'after'", "E207"},
        {"insert e values (1); select id from e, f", "E209"},
        {"insert e values (1); select x.id from e", "E4104"},
        {"select count(*) from e", "[0] (1)"},
        // nested in blocks, conditions and branches that would not run
        {"print 'a'; if 1 = 0 begin update f set nosuch = 1 end", "E207"},
        {"print 'a'; if exists (select nosuch from e) print 'b'", "E207"},
        {"print 'a'; begin try delete e where nosuch = 1 end try begin catch print 'c' end catch", "E207"},
        {"declare @v int = 1; print 'a'; while @v < 1 select @v = nosuch from f", "E207"},
        // deferred: tables that do not exist yet, or that the batch defines
        {"print 'a'; select nosuch from not_yet", "P:a E208"},
        {"create table g (a int); insert g values (1); select a from g", "(1) [1] (1)"},
        {"print 'a'; alter table e add w int; select w from e", "P:a [] (0)"},
        {"print 'a'; select id into #tmp from e; select nosuch from #tmp", "P:a (0) E207"},
        {"print 'a'; drop table g; select a from g", "P:a E208"},
        {"with c as (select id from e) select id from c; print 'b'", "[] (0) P:b"},
        {"print 'a'; with c as (select id from e) select nosuch from c", "E207"},
        {"declare @t table (a int); print 'a'; select nosuch from @t", "P:a E207"},
    });
}

}  // namespace
}  // namespace qmconf

namespace qmconf {
namespace {

TEST_F(Conformance, MoreBuiltins) {
    setup({"create table tt (a int)", "create table nest (n int)",
           "create trigger tg on tt after insert as insert nest select trigger_nestlevel()"});
    check({
        {"select patindex('%b_d%', 'abcde'), patindex('%[0-9]%', 'ab3')", "[2,3] (1)"},
        {"select stuff('abcdef', 2, 3, 'X')", "[aXef] (1)"},
        {"select isdate('2007-02-30'), isdate('2007-02-28'), isdate('x')", "[0,1,0] (1)"},
        {"select choose(2, 'a', 'b', 'c'), try_cast('x' as int), try_convert(int, '12')", "[b,NULL,12] (1)"},
        {"select eomonth('2007-02-10'), datefromparts(2007, 3, 4)", "[2007-02-28,2007-03-04] (1)"},
        {"select eomonth('2008-01-31', 1), eomonth(cast('2007-12-05' as datetime), -1), eomonth(null)",
         "[2008-02-29,2007-11-30,NULL] (1)"},
        {"select concat_ws('-', 'a', null, 'b'), pi() * 0", "[a-b,0] (1)"},
        {"select object_name(object_id('tt')), object_name(-5)", "[tt,NULL] (1)"},
        {"select trigger_nestlevel()", "[0] (1)"},
        {"insert tt values (1); select n from nest", "(1) (1) [1] (1)"},
    });
}

// System views have fixed negative ids that OBJECT_ID, OBJECT_NAME and the catalog views agree on.
TEST_F(Conformance, SystemObjectNames) {
    setup({"create table t (id int identity not null, v varchar(5))", "create table tables (x int)",
           "create view vv as select v from t", "create procedure pp as select 1"});
    check({
        {"select object_name(object_id('sys.tables')) + ''", "[tables] (1)"},
        {"select case when object_id('sys.objects') < 0 then 'neg' end, object_name(object_id('INFORMATION_SCHEMA.COLUMNS')), "
         "object_name(object_id('[sys].[all_objects]')), object_name(object_id('Conf.sys.columns'))",
         "[neg,COLUMNS,all_objects,columns] (1)"},
        {"select case when object_id('sys.tables') = object_id('SYS.TABLES') and object_id('sysobjects') = "
         "object_id('sys.sysobjects') and object_id('dbo.sysobjects') = object_id('sysobjects') then 'same' end",
         "[same] (1)"},
        {"select object_id('sys.nosuch'), object_id('sys.t'), object_id('information_schema.t')", "[NULL,NULL,NULL] (1)"},
        {"select object_name(object_id('tables')), case when object_id('tables') > 0 and object_id('sys.tables') < 0 "
         "then 'apart' end",
         "[tables,apart] (1)"},
        {"select name, type, type_desc, schema_id from sys.all_objects where object_id = object_id('sys.views')",
         "[views,V ,VIEW,4] (1)"},
        {"select name, schema_id from sys.all_objects where object_id in (object_id('t'), object_id('INFORMATION_SCHEMA.TABLES')) "
         "order by name",
         "[t,1;TABLES,3] (2)"},
        {"select object_id('sys.tables', 'U'), object_name(object_id('sys.tables', 'V')), object_name(object_id('t', 'U')), "
         "object_id('t', 'V'), object_name(object_id('vv', 'v')), object_id('vv', 'U'), object_name(object_id('pp', 'P '))",
         "[NULL,tables,t,NULL,vv,NULL,pp] (1)"},
        {"select count(*) from sys.objects where object_id < 0", "[0] (1)"},
        {"select count(*) from sys.system_objects where object_id >= 0 or object_name(object_id) <> name", "[0] (1)"},
        {"select c.name, c.column_id, c.is_nullable, c.is_identity from sys.columns c where c.object_id = object_id('t') "
         "order by c.column_id",
         "[id,1,0,1;v,2,1,0] (2)"},
        {"select o.name from sys.all_objects o join sys.columns c on c.object_id = o.object_id where c.name = 'v'",
         "[t] (1)"},
    });
}

}  // namespace
}  // namespace qmconf

namespace qmconf {
namespace {

// Keys are unique when the statement ends, not after each row (SQLite's own check).
TEST_F(Conformance, KeyUpdatesCheckedAtStatementEnd) {
    setup({"create table p (id int primary key)", "insert p values (1), (2), (3)",
           "create table u (a int unique)", "insert u values (1), (2)"});
    check({
        {"update p set id = id + 1; select id from p order by id", "(3) [2;3;4] (3)"},
        {"update u set a = 3 - a; select a from u order by a", "(2) [1;2] (2)"},
        {"update p set id = 6 - id; select id from p order by id", "(3) [2;3;4] (3)"},
        {"update p set id = 3 where id > 2; select id from p order by id", "E2627 [2;3;4] (3)"},
        {"update u set a = 5", "E2627"},
    });
    Recorder r = run("update p set id = id + 1 where id < 4");
    ASSERT_EQ(r.errors(), std::vector<int>{2627});
    EXPECT_NE(r.messages[0].text.find("重复键值为 (4)"), std::string::npos) << r.messages[0].text;
}

TEST_F(Conformance, KeyUpdatesOfEveryKind) {
    setup({"create table k (a int, b varchar(5), primary key (a, b))", "insert k values (1, 'x'), (1, 'y'), (2, 'x')",
           "create table s (code varchar(5) primary key, n int check (n < 10))",
           "insert s values ('a', 1), ('b', 2), ('c', 3)", "create table ix (v int)", "create unique index ix_v on ix (v)",
           "insert ix values (1), (2)", "create table kids (pid int references s(code) on update cascade, note int)",
           "create table plog (ins int, del int)",
           "create trigger s_upd on s after update as insert plog select (select count(*) from inserted), "
           "(select count(*) from deleted)"});
    check({
        // composite key, one part swapped
        {"update k set b = case b when 'x' then 'y' else 'x' end where a = 1; select a, b from k order by a, b",
         "(2) [1,x;1,y;2,x] (3)"},
        {"update k set b = 'x'", "E2627"},
        // text key rotated; the AFTER trigger sees every row once; the CHECK holds for the final values
        {"update s set code = case code when 'a' then 'b' when 'b' then 'c' else 'a' end, n = n + 1; "
         "select code, n from s order by code; select ins, del from plog",
         "(1) (3) [a,4;b,2;c,3] (3) [3,3] (1)"},
        {"update s set code = case code when 'a' then 'B' when 'b' then 'A' else code end; select code from s order by n",
         "(1) (3) [A;c;B] (3)"},
        {"update s set n = n + 6, code = code + 'x'", "E547"},
        // a unique index
        {"update ix set v = 3 - v; select v from ix order by v", "(2) [1;2] (2)"},
        {"update ix set v = 7", "E2601"},
        // inside a transaction rolled back
        {"begin tran; update ix set v = v + 1; rollback; select v from ix order by v", "(2) [1;2] (2)"},
    });
}

// Key columns that are also foreign keys: the references hold for the final values.
TEST_F(Conformance, KeyUpdatesOfReferencingColumns) {
    setup({"create table co (c int primary key)", "insert co values (1), (2)",
           "create table sc (s int, c int references co(c), primary key (s, c))",
           "insert sc values (1, 1), (1, 2), (2, 1)"});
    check({
        {"update sc set c = 3 - c where s = 1; select s, c from sc order by s, c", "(2) [1,1;1,2;2,1] (3)"},
        // a duplicate is reported as one, not as the reference its transient value breaks
        {"update sc set c = 2 where s = 1", "E2627"},
        {"update sc set c = c + 1 where s = 1", "E547"},
        {"update sc set s = 3 - s where c = 1; select s, c from sc order by s, c", "(2) [1,1;1,2;2,1] (3)"},
        {"select s, c from sc order by s, c", "[1,1;1,2;2,1] (3)"},
    });
}

}  // namespace
}  // namespace qmconf

namespace qmconf {
namespace {

// Rows changed by ON DELETE / ON UPDATE actions fire the AFTER triggers of their table,
// with inserted and deleted holding them.
TEST_F(Conformance, CascadedChangesFireChildTriggers) {
    setup({"create table p (id int primary key)", "insert p values (1), (2), (3), (4)",
           "create table c (id int primary key, pid int references p(id) on update cascade on delete cascade)",
           "insert c values (10, 1), (11, 1), (30, 3)",
           "create table n (cid int references c(id) on delete set null, v int)", "insert n values (30, 1), (10, 2)",
           "create table lg (what varchar(10), ins int, del int, s int)",
           "create trigger c_d on c after delete as insert lg select 'c del', (select count(*) from inserted), "
           "(select count(*) from deleted), (select sum(id) from deleted)",
           "create trigger c_u on c after update as insert lg select 'c upd', (select count(*) from inserted), "
           "(select count(*) from deleted), (select sum(pid) from inserted)",
           "create trigger n_u on n after update as insert lg select 'n upd', (select count(*) from inserted), "
           "(select count(*) from deleted), (select sum(v) from inserted where cid is null)"});
    check({
        {"update p set id = 5 where id = 1; select what, ins, del, s from lg", "(1) (1) [c upd,2,2,10] (1)"},
        {"delete lg; update p set id = 6 where id = 2; select count(*) from lg", "(1) (1) [0] (1)"},
        // a cascaded delete, and the SET NULL it causes one level further
        {"delete lg; delete p where id = 3; select what, ins, del, s from lg order by what",
         "(0) (1) (1) (1) [c del,0,1,30;n upd,1,1,1] (2)"},
        {"delete lg; delete p where id = 4; select count(*) from lg", "(2) (1) [0] (1)"},
        {"select id, pid from c order by id; select cid, v from n order by v", "[10,5;11,5] (2) [NULL,1;10,2] (2)"},
        // keys shifted (checked at the end of the statement): the children's rows before and after
        {"delete lg; update p set id = id + 1; select what, ins, del, s from lg; select pid from c order by id",
         "(0) (1) (2) [c upd,2,2,12] (1) [6;6] (2)"},
    });
}

// UPDATE(column) and COLUMNS_UPDATED() say which columns the firing statement sets,
// whether or not it changed a row.
TEST_F(Conformance, UpdateFunctionInTriggers) {
    setup({"create table b (id int primary key, v int, note varchar(10))", "insert b values (1, 10, null)",
           "create trigger b_upd on b after update as "
           "begin if update(v) print 'v changed' else print 'other column' end",
           "create trigger b_mask on b after insert, update, delete as "
           "print case columns_updated() when 0x00 then '0' when 0x02 then '2' when 0x04 then '4' "
           "when 0x06 then '6' when 0x07 then '7' else '?' end + case when update(NOTE) then 'y' else 'n' end",
           "create view bv as select id, v as vv from b"});
    check({
        {"update b set v = 11", "P:v changed P:2n (1)"},
        {"update b set note = 'n'", "P:other column P:4y (1)"},
        {"update b set v = v where 1 = 0", "P:v changed P:2n (0)"},
        {"declare @x int; update b set @x = v, note = 'm', v = 3 where id = 1", "P:v changed P:6y (1)"},
        // through a view the view's column stands for its base column
        {"update bv set vv = 3", "P:v changed P:2n (1)"},
        {"insert b (id) values (2)", "P:7y (1)"},
        {"delete b where id = 2", "P:0n (1)"},
    });
    check({
        {"select 1 where update(v)", "E156"},
        {"select columns_updated()", "[NULL] (1)"},
    });
}

}  // namespace
}  // namespace qmconf

namespace qmconf {
namespace {

TEST_F(Conformance, CollateClause) {
    setup({"create table s (grp char(1), nm varchar(10))", "insert s values ('x', 'Ab'), ('X', 'ab ')"});
    check({
        {"select count(*) from s where grp = 'X' collate Chinese_PRC_CS_AS", "[1] (1)"},
        {"select count(*) from s where grp = 'X' collate Chinese_PRC_CI_AS", "[2] (1)"},
        {"select count(*) from s where nm collate Latin1_General_BIN = 'ab'", "[1] (1)"},
        {"select count(*) from s where nm = 'AB' collate SQL_Latin1_General_CP1_CS_AS", "[0] (1)"},
        {"select count(*) from s where 'a' collate Chinese_PRC_CS_AS < 'b'", "[2] (1)"},
        {"select nm collate Chinese_PRC_CI_AS from s where grp = 'x' collate Chinese_PRC_BIN", "[Ab] (1)"},
        {"select 1 collate Chinese_PRC_CS_AS", "E447"},
        {"select 'a' collate nosuch", "E448"},
    });
}

}  // namespace
}  // namespace qmconf

namespace qmconf {
namespace {

TEST_F(Conformance, SetDateformat) {
    check({
        {"set dateformat dmy; select cast('01/02/2007' as datetime)", "[2007-02-01 00:00:00.000] (1)"},
        {"select cast('13/02/07' as datetime), cast('2007-02-13' as datetime)",
         "[2007-02-13 00:00:00.000,2007-02-13 00:00:00.000] (1)"},
        {"declare @d datetime = '31/12/2006'; select @d", "[2006-12-31 00:00:00.000] (1)"},
        {"set dateformat mdy; select cast('01/02/2007' as datetime)", "[2007-01-02 00:00:00.000] (1)"},
        {"select cast('13/02/2007' as datetime)", "E242"},
        {"set dateformat ydm; select cast('07/13/02' as datetime)", "[2007-02-13 00:00:00.000] (1)"},
        {"declare @f varchar(3) = 'DMY'; set dateformat @f; select cast('05/04/2007' as datetime)",
         "[2007-04-05 00:00:00.000] (1)"},
        {"set dateformat xyz", "E2741"},
    });
    // another session keeps its own
    auto other = anotherSession();
    ASSERT_TRUE(other);
    EXPECT_EQ(runOn(*other, "select cast('01/02/2007' as datetime)").transcript, "[2007-01-02 00:00:00.000] (1)");
    EXPECT_EQ(transcript("select cast('01/02/2007' as datetime)"), "[2007-02-01 00:00:00.000] (1)");
}

// A literal stored into a column of another type is read in the date order in force
// when the statement runs, also in a procedure or trigger run again under another.
TEST_F(Conformance, LiteralDatesFollowTheDateformatOfEachRun) {
    setup({"create table d (id int, t datetime)", "create table e (id int)",
           "create proc pd @id int as insert d values (@id, '01/02/2007')",
           "create trigger te on e for insert as insert d select id, '03/04/2007' from inserted"});
    check({
        {"set dateformat dmy; exec pd 1; insert e values (3); set dateformat mdy; exec pd 2; "
         "insert e values (4); select id, t from d order by id",
         "(1) (1) (1) (1) (1) (1) [1,2007-02-01 00:00:00.000;2,2007-01-02 00:00:00.000;"
         "3,2007-04-03 00:00:00.000;4,2007-03-04 00:00:00.000] (4)"},
        {"set dateformat dmy; insert d values (5, '05/06/2007'); set dateformat mdy; "
         "insert d values (6, '05/06/2007'); select t from d where id > 4 order by id",
         "(1) (1) [2007-06-05 00:00:00.000;2007-05-06 00:00:00.000] (2)"},
    });
}

}  // namespace
}  // namespace qmconf

namespace qmconf {
namespace {

// FOR XML PATH joins the rows into one string: the pre-2017 string aggregation with STUFF.
TEST_F(Conformance, ForXmlPath) {
    setup({"create table s (id int primary key, name varchar(10))", "insert s values (1, 'a'), (2, 'b&<c>')"});
    check({
        {"select stuff((select ',' + name from s order by id for xml path('')), 1, 1, '')", "[a,b&amp;&lt;c&gt;] (1)"},
        // named columns become elements, each row the PATH element; a NULL column is left out
        {"select (select id, name as n from s where id = 1 for xml path('r'))", "[<r><id>1</id><n>a</n></r>] (1)"},
        {"select (select id, null as n from s order by id desc for xml path)",
         "[<row><id>2</id></row><row><id>1</id></row>] (1)"},
        {"select (select name from s where id > 5 for xml path(''))", "[NULL] (1)"},
        {"select s.id, stuff((select '; ' + i.name from s i where i.id <= s.id order by i.id for xml path('')), 1, 2, '') "
         "from s order by s.id",
         "[1,a;2,a; b&amp;&lt;c&gt;] (2)"},
    });
}

// WAITFOR DELAY waits, and a bad time string is error 148.
TEST_F(Conformance, WaitforDelay) {
    auto started = std::chrono::steady_clock::now();
    check({
        {"waitfor delay '00:00:00.20'; select 1", "[1] (1)"},
        {"declare @d varchar(12) = '00:00:00.010'; waitfor delay @d; print 'done'", "P:done"},
        {"waitfor delay 'soon'; print 'after'", "E148 P:after"},
        {"waitfor delay '25:00'", "E148"},
    });
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(200));
}

// What the engine does not run is refused by name before anything of the batch runs.
TEST_F(Conformance, UnsupportedStatementsNamed) {
    setup({"create table s (id int primary key, name varchar(10))", "insert s values (1, 'a')"});
    const char* batches[] = {
        "print 'x'; select id from s for xml auto",
        "print 'x'; select (select id from s for xml path(''), type)",
    };
    const char* names[] = {"FOR XML", "TYPE"};
    for (std::size_t i = 0; i < std::size(batches); ++i) {
        Recorder r = run(batches[i]);
        EXPECT_EQ(r.transcript, "E40517") << batches[i];
        ASSERT_FALSE(r.messages.empty());
        EXPECT_NE(r.messages[0].text.find(names[i]), std::string::npos) << r.messages[0].text;
    }
    // MERGE and APPLY run; their keywords stay usable as names
    check({
        {"print 'x'; merge s as t using (select 1 id, 'zz' name) src on t.id = src.id "
         "when matched then update set name = src.name;",
         "P:x (1)"},
        {"print 'x'; select s.id, x.n from s cross apply (select count(*) n from s i where i.id <= s.id) x",
         "P:x [1,1] (1)"},
        {"print 'x'; select s.id, x.n from s outer apply (select top 1 i.id n from s i where i.id > 1) x",
         "P:x [1,NULL] (1)"},
        {"declare @merge int = 1; select @merge as merge, name as apply from s", "[1,zz] (1)"},
    });
}

// What the engine cannot do at run time is refused by name too, and leaves nothing behind.
TEST_F(Conformance, UnsupportedDefinitionsNamed) {
    setup({"create table s (id int primary key, name varchar(10))",
           "create table k (sid int references s(id) on delete cascade)"});
    struct {
        const char* batch;
        const char* name;
    } cases[] = {
        {"begin tran; alter table s add extra int", "ALTER TABLE"},
    };
    for (const auto& c : cases) {
        Recorder r = run(c.batch);
        EXPECT_EQ(r.transcript, "E40517") << c.batch;
        ASSERT_FALSE(r.messages.empty());
        EXPECT_NE(r.messages[0].text.find(c.name), std::string::npos) << r.messages[0].text;
    }
    check({{"select @@trancount; rollback", "[1] (1)"},
           {"alter table s add extra int; insert s (id, extra) values (1, 5); "
            "select object_id('tm'), extra from s",
            "(1) [NULL,5] (1)"}});
}

}  // namespace
}  // namespace qmconf
