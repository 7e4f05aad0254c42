// Table value constructors ((VALUES ...) AS v (a, b)), CROSS/OUTER APPLY, inline and
// multi-statement table-valued functions, PIVOT/UNPIVOT, and MERGE.
#include "tests/conformance/Conformance.h"

namespace qmconf {
namespace {

class TableSources : public Conformance {
protected:
    void SetUp() override {
        Conformance::SetUp();
        setup({"create table s (id int primary key, name varchar(10))", "insert s values (1, 'a'), (2, 'bb'), (3, 'ccc')",
               "create table sc (sid int, mark int)", "insert sc values (1, 70), (1, 90), (2, 60), (1, 80)"});
    }
};

TEST_F(TableSources, ValueConstructors) {
    check({
        {"select v.a from (values (1), (2)) v(a) order by a desc", "[2;1] (2)"},
        {"select count(*), max(b), sum(a) from (values (1, 'x'), (2, 'yy'), (3, null)) as v (a, b)", "[3,yy,6] W8153 (1)"},
        // each column takes the type of highest precedence among its rows
        {"select a from (values (1), (2.5)) v(a) order by a", "[1.0;2.5] (2)"},
        {"select a + 1 from (values ('1'), (2)) v(a) order by 1", "[2;3] (2)"},
        {"select a from (values (null), (null)) v(a)", "[NULL;NULL] (2)"},
        {"select b + '!' from (values (1, 'x'), (2, N'y')) v(a, b) order by a", "[x!;y!] (2)"},
        {"declare @x int = 7; select v.a from (values (@x), (@x + 1), ((select max(id) from s))) v(a) order by a",
         "[3;7;8] (3)"},
        // in joins, common tables and INSERT ... SELECT
        {"select s.name, v.t from s join (values (1, 'one'), (3, 'three')) v(id, t) on v.id = s.id order by s.id",
         "[a,one;ccc,three] (2)"},
        {"with c as (select * from (values (1), (2), (3)) v(n)) select sum(n) from c", "[6] (1)"},
        {"insert s select * from (values (5, 'e'), (6, 'f')) v(id, name); select count(*) from s", "(2) [5] (1)"},
        // a derived table's column list renames its columns
        {"select x, y from (select id, name from s where id = 1) t(x, y)", "[1,a] (1)"},
    });
}

TEST_F(TableSources, ValueConstructorErrors) {
    check({
        {"select * from (values (1), (2, 3)) v(a, b)", "E10709"},
        {"select * from (values (1), (2)) v", "E8155"},
        {"select * from (values (1, 2)) v(a)", "E8158"},
        {"select * from (values (1)) v(a, b)", "E8159"},
        {"select * from (values (1), ('x')) v(a)", "E245"},
        {"select * from (select 1) t", "E8155"},
        {"select * from (select 1 a, 2 b) t(x)", "E8158"},
        {"select * from (values (nosuch)) v(a)", "E207"},
    });
}

TEST_F(TableSources, CrossAndOuterApply) {
    check({
        {"select s.id, x.n from s cross apply (select count(*) n from s i where i.id <= s.id) x order by s.id",
         "[1,1;2,2;3,3] (3)"},
        // TOP and ORDER BY inside keep their meaning per outer row
        {"select s.id, x.mark from s cross apply (select top 2 mark from sc where sc.sid = s.id order by mark desc) x "
         "order by s.id, x.mark desc",
         "[1,90;1,80;2,60] (3)"},
        {"select s.id, x.mark from s outer apply (select top 1 mark from sc where sc.sid = s.id order by mark) x "
         "order by s.id",
         "[1,70;2,60;3,NULL] (3)"},
        // an aggregate over no rows is still one row
        {"select s.id, x.total from s cross apply (select sum(mark) total from sc where sc.sid = s.id) x order by s.id",
         "[1,240;2,60;3,NULL] (3)"},
        {"select s.id, x.g from s cross apply (select sid g from sc where sc.sid = s.id group by sid having count(*) > 1) x",
         "[1,1] (1)"},
        // WHERE, GROUP BY and ORDER BY outside it
        {"select x.parity, count(*) from s cross apply (select case when s.id % 2 = 0 then 'even' else 'odd' end parity) x "
         "where s.id > 0 group by x.parity order by x.parity",
         "[even,1;odd,2] (2)"},
        {"select s.id, u.k, u.v from s cross apply (values ('id', s.id), ('len', len(s.name))) u(k, v) "
         "where s.id = 3 order by u.k",
         "[3,id,3;3,len,3] (2)"},
        {"select * from s cross apply (select 1 one) x where s.id = 2", "[2,bb,1] (1)"},
        {"select count(*) from s a cross apply s b", "[9] (1)"},
        {"select a.id, y.c from s a cross apply (select count(*) c from sc where sc.sid = a.id) x "
         "cross apply (select x.c * 10 c) y order by a.id",
         "[1,30;2,10;3,0] (3)"},
        {"select * from s cross apply (select nosuch) x", "E207"},
        {"select * from s cross apply (select count(*) from sc) x", "E8155"},
    });
}

TEST_F(TableSources, NewerQueryForms) {
    setup({"delete s where id = 3"});
    check({
        {"select v.a from (values (1), (2)) v(a) order by a desc", "[2;1] (2)"},
        {"select s.id, x.n from s cross apply (select count(*) n from s i where i.id <= s.id) x order by s.id",
         "[1,1;2,2] (2)"},
        {"merge s as t using (select 1 id, 'zz' name) src on t.id = src.id "
         "when matched then update set name = src.name when not matched then insert (id, name) values (src.id, src.name);",
         "(1)"},
    });
}

class TableFunctions : public TableSources {
protected:
    void SetUp() override {
        TableSources::SetUp();
        setup({"create function dbo.marks (@sid int) returns table as return (select mark from sc where sid = @sid)",
               "create function upto (@n int, @prefix varchar(5) = 'n') returns table with schemabinding as\n"
               "return select id, @prefix + name as label from dbo.s where id <= @n",
               "create function dbo.atLeast (@m int) returns table as return (select mark from dbo.marks(1) where mark >= @m)",
               "create function dbo.evens () returns table as return (with e as (select id from s where id % 2 = 0) "
               "select id from e)"});
    }
};

TEST_F(TableFunctions, CalledInFrom) {
    check({
        {"select count(*) from dbo.marks(1)", "[3] (1)"},
        {"select count(*) from dbo.marks(2)", "[1] (1)"},  // the same plan, another argument
        {"select marks.mark from marks(2)", "[60] (1)"},
        {"select label from dbo.upto(2, 'x') order by id", "[xa;xbb] (2)"},
        {"select label from dbo.upto(1, default)", "[na] (1)"},
        {"declare @k int = 3, @p varchar(5) = '#'; select max(label) from dbo.upto(@k - 1, @p)", "[#bb] (1)"},
        {"select count(*) from dbo.marks('1')", "[3] (1)"},
        {"select * from dbo.evens()", "[2] (1)"},
        {"select t.x, y from dbo.upto(1, 'n') as t (x, y)", "[1,na] (1)"},
        // one function inside another, and inside a view
        {"select count(*) from dbo.atLeast(80)", "[2] (1)"},
        {"create view top2 as select label from dbo.upto(2, 'v')", ""},
        {"select label from top2 order by label", "[va;vbb] (2)"},
        // joined, and in a correlated subquery
        {"select s.name, m.mark from s join dbo.marks(1) m on m.mark > 85 order by s.id", "[a,90;bb,90;ccc,90] (3)"},
        {"select s.id, (select count(*) from dbo.marks(s.id)) from s order by s.id", "[1,3;2,1;3,0] (3)"},
        // under APPLY the arguments are the left row's columns
        {"select s.id, m.mark from s cross apply dbo.marks(s.id) m order by s.id, m.mark",
         "[1,70;1,80;1,90;2,60] (4)"},
        {"select s.id, m.mark from s outer apply dbo.marks(s.id) as m where s.id > 1 order by s.id",
         "[2,60;3,NULL] (2)"},
        {"select s.id, u.label from s cross apply dbo.upto(s.id - 1, s.name) u order by s.id, u.id",
         "[2,bba;3,ccca;3,cccbb] (3)"},
    });
}

TEST_F(TableFunctions, DefinitionsChange) {
    check({
        {"select case when object_id('upto', 'IF') > 0 then 1 else 0 end, object_id('upto', 'FN'), "
         "(select type from sys.objects where name = 'marks'), (select type_desc from sys.objects where name = 'marks')",
         "[1,NULL,IF,SQL_INLINE_TABLE_VALUED_FUNCTION] (1)"},
        // a failed ALTER leaves the function as it was
        {"alter function dbo.marks (@sid int) returns table as return (select mark from nosuch)", "E208"},
        {"alter function dbo.marks (@sid int) returns table as return (select mark * 2 as mark from sc where sid = @sid)",
         ""},
        {"select max(mark) from dbo.marks(1)", "[180] (1)"},
        {"drop function dbo.evens; select * from dbo.evens()", "E208"},
        {"create or alter function dbo.evens (@x int) returns table as return select @x as x", ""},
        {"select x from evens(5)", "[5] (1)"},
    });
}

TEST_F(TableFunctions, Errors) {
    check({
        {"select * from dbo.marks()", "E313"},
        {"select * from dbo.marks(1, 2)", "E8144"},
        {"select * from dbo.nosuch(1)", "E208"},
        {"select * from s(1)", "E215"},
        {"select dbo.marks(1)", "E4121"},
        {"select * from s, dbo.marks(s.id)", "E4104"},
        {"print 'x'; select * from dbo.marks(@undeclared)", "E137"},
        {"select nosuch from dbo.marks(1)", "E207"},
        // checked when created: columns named, objects known, only its parameters
        {"create function dbo.bad (@n int) returns table as return (select @n + 1)", "E4511"},
        {"create function dbo.bad (@n int) returns table as return (select id from nosuch)", "E208"},
        {"create function dbo.bad (@n int) returns table as return (select @m as x)", "E137"},
        {"select object_id('bad')", "[NULL] (1)"},
    });
}

// Multi-statement table-valued functions (RETURNS @t TABLE): the body fills its table.
class StatementFunctions : public TableSources {
protected:
    void SetUp() override {
        TableSources::SetUp();
        setup({"create function dbo.tm (@n int, @suffix varchar(5) = '!') returns @t table (id int primary key, "
               "label varchar(15)) as\nbegin insert @t select id, name + @suffix from s where id <= @n;\n"
               "if @n > 2 insert @t values (99, 'many'); return end",
               "create function dbo.tc (@v varchar(10)) returns @r table (a int not null, n int) as begin "
               "declare @x int = cast(@v as int); insert @r values (@x, 0); insert @r select mark, 1 from sc where sid = @x; "
               "update @r set n = 2 where a = 90; delete @r where a = 80; return; end"});
    }
};

TEST_F(StatementFunctions, CreatedCalledChanged) {
    check({
        {"select * from dbo.tm(2, 'x') order by id", "[1,ax;2,bbx] (2)"},
        {"select count(*) from tm(3, default)", "[4] (1)"},
        {"declare @k int = 1, @p varchar(5) = '#'; select label from dbo.tm(@k + 1, @p) where id > 1", "[bb#] (1)"},
        {"select * from dbo.tm(0, default)", "[] (0)"},
        {"select count(*) from dbo.tm(null, null)", "[0] (1)"},
        {"select label from dbo.tm(1, null)", "[NULL] (1)"},
        // typed as the return table declares: label compares as varchar does
        {"select id from dbo.tm(2, default) where label = 'A!  '", "[1] (1)"},
        {"select len(label), count(*) from dbo.tm(3, '') group by len(label) order by 1", "[1,1;2,1;3,1;4,1] (4)"},
        {"select s.name, t.label from s join dbo.tm(2, '?') as t on t.id = s.id order by s.id desc", "[bb,bb?;a,a?] (2)"},
        {"select s.id, (select count(*) from dbo.tm(s.id, default)) from s order by s.id", "[1,1;2,2;3,4] (3)"},
        {"select s.id, t.label from s cross apply dbo.tm(s.id - 1, s.name) t order by s.id, t.id",
         "[2,abb;3,accc;3,bbccc] (3)"},
        {"select s.id, t.label from s outer apply dbo.tm(s.id - 1, default) as t where s.id < 3 order by s.id",
         "[1,NULL;2,a!] (2)"},
        // the caller's table variables beside the function's; a scalar function's, called row by row
        {"declare @c table (id int); insert @c select id from dbo.tm(3, default); select count(*), max(id) from @c",
         "(4) [4,99] (1)"},
        // ... and of the same name as the function's, which hides the caller's while it runs
        {"declare @t table (id int); insert @t values (1), (3); "
         "select x.label from @t c cross apply dbo.tm(c.id, '') x order by x.id; select count(*) from @t",
         "(2) [a;a;bb;ccc;many] (5) [2] (1)"},
        {"declare @t table (x int); insert @t select id from dbo.tm(2, default); select * from @t order by x",
         "(2) [1;2] (2)"},
        {"create procedure pt as begin declare @t table (y varchar(5)); insert @t values ('a'), ('b'); "
         "select count(*) from @t end",
         ""},
        {"declare @t table (x int); insert @t values (1); exec pt; select count(*) from @t", "(1) (2) [2] (1) [1] (1)"},
        {"create function dbo.cnt (@n int) returns int as begin declare @t table (a int); "
         "insert @t select id from s where id <= @n; return (select count(*) from @t) end",
         ""},
        {"select id, dbo.cnt(id) from s order by id", "[1,1;2,2;3,3] (3)"},
        // one function inside another, and inside a view
        {"create function dbo.tn (@n int) returns @u table (id int) as begin "
         "insert @u select id from dbo.tm(@n, default) where id < 10 return end",
         ""},
        {"select count(*) from dbo.tn(3)", "[3] (1)"},
        {"create view vt as select label from dbo.tm(2, '.')", ""},
        {"select * from vt order by label", "[a.;bb.] (2)"},
        {"select case when object_id('tm', 'TF') > 0 then 1 else 0 end, object_id('tm', 'FN'), "
         "(select type from sys.objects where name = 'tm'), (select type_desc from sys.objects where name = 'tm')",
         "[1,NULL,TF,SQL_TABLE_VALUED_FUNCTION] (1)"},
        // a function stays scalar, inline or multi-statement
        {"alter function dbo.tm (@n int, @suffix varchar(5)) returns table as return select 1 as x", "E2010"},
        {"alter function dbo.cnt (@n int) returns @t table (a int) as begin return end", "E2010"},
        {"select count(*) from dbo.tm(1, default)", "[1] (1)"},
        {"alter function dbo.tm (@n int, @suffix varchar(5) = '') returns @t table (id int, label varchar(15), "
         "twice int) as begin insert @t select id, name, id * 2 from s where id = @n return end",
         ""},
        {"select twice, label from dbo.tm(2, default)", "[4,bb] (1)"},
        {"drop view vt; drop function dbo.tn; drop function dbo.tm; select * from dbo.tm(1, default)", "E208"},
        {"select object_id('tm')", "[NULL] (1)"},
    });
}

// Calls inside data changes (the body runs while the change's statement does), and two
// functions whose tables share a name in one query.
TEST_F(StatementFunctions, InDataChanges) {
    check({
        {"update s set name = t.label from s join dbo.tm(2, '+') t on t.id = s.id; select name from s order by id",
         "(2) [a+;bb+;ccc] (3)"},
        {"insert s select id + 10, label from dbo.tm(1, default); select count(*) from s", "(1) [4] (1)"},
        {"delete s from s join dbo.tm(3, default) t on s.id = t.id + 10; select count(*) from s", "(1) [3] (1)"},
        {"merge s using dbo.tm(3, '') as t on s.id = t.id when matched then update set name = t.label "
         "when not matched then insert values (t.id, t.label);",
         "(4)"},
        {"select id, name from s where id > 3", "[99,many] (1)"},
        {"create function dbo.tw (@n int) returns @t table (x varchar(5), y int) as begin "
         "insert @t values ('k', @n) return end",
         ""},
        {"select t.id, w.x, w.y from dbo.tm(2, default) t cross join dbo.tw(7) w cross apply dbo.tw(t.id) v "
         "where v.y = t.id order by t.id",
         "[1,k,7;2,k,7] (2)"},
        // a rollback takes the function's table away (or brings it back) between calls
        {"begin tran; select count(*) from dbo.tm(2, default); rollback; select count(*) from dbo.tm(3, default)",
         "[2] (1) [4] (1)"},
    });
}

TEST_F(StatementFunctions, Errors) {
    check({
        {"select * from dbo.tc('1') order by n, a", "[1,0;70,1;90,2] (3)"},
        // an error inside the body is the calling statement's
        {"select * from dbo.tc('x'); print 'next'", "E245"},
        {"select a from dbo.tc(null); print 'next'", "E515 P:next"},
        {"create function dbo.dup () returns @t table (a int primary key) as begin "
         "insert @t values (1); insert @t values (1) return end",
         ""},
        {"declare @t table (a int); insert @t values (5); select * from @t cross join dbo.dup(); print 'next'",
         "(1) E2627 P:next"},
        {"select * from dbo.tm(1)", "E313"},
        {"select * from dbo.tm(1, 'a', 2)", "E8144"},
        {"select dbo.tm(1, 'x')", "E4121"},
        {"select nosuch from dbo.tm(1, default)", "E207"},
        // checked when created: only its parameters and its table; RETURN takes no value
        {"create function dbo.bad () returns @t table (a int) as begin insert @t values (@m) return end", "E137"},
        {"create function dbo.bad () returns @t table (a int) as begin return 1 end", "E178"},
        {"create function dbo.bad () returns @t table (a int) as begin insert @t values (1) end", "E455"},
        {"create function dbo.bad (@n int) returns int as begin declare @r int = @n; set @r = @r + 1 end", "E455"},
        // nothing outside the function changes, and nothing goes to the client
        {"create function dbo.bad () returns @t table (a int) as begin insert s values (9, 'x') return end", "E443"},
        {"create function dbo.bad () returns @t table (a int) as begin if 1 = 1 begin update s set name = 'y' end return end",
         "E443"},
        {"create function dbo.bad () returns @t table (a int) as begin raiserror('no', 16, 1) return end", "E443"},
        {"create function dbo.bad (@n int) returns int as begin print 'x' return @n end", "E443"},
        {"create function dbo.bad (@n int) returns int as begin set nocount on return @n end", "E443"},
        {"create function dbo.bad () returns @t table (a int) as begin insert @t values (rand()) return end", "E443"},
        {"create function dbo.bad () returns @t table (a int) as begin select id from s return end", "E444"},
        {"create function dbo.bad () returns @t table (a int) as begin insert @t exec p return end", "E443"},
        {"select object_id('bad')", "[NULL] (1)"},
        {"create procedure p as select 1", ""},
        {"create function dbo.tx () returns @t table (a int) as begin exec p return end", ""},
        {"select * from dbo.tx(); print 'next'", "E557 P:next"},
    });
}

TEST_F(TableSources, PivotAndUnpivot) {
    setup({"create table w (id int, q1 int, q2 int, q3 int)", "insert w values (1, 10, null, 30), (2, 5, 6, 7)"});
    check({
        {"select [1], [2] from (select id, name from s) x pivot (max(name) for id in ([1], [2])) p", "[a,bb] W8153 (1)"},
        // the source's other columns group the rows and come first
        {"select * from (select sid, mark, 'k' as kind from sc) x pivot (max(mark) for sid in ([1], [2])) p",
         "[k,90,60] W8153 (1)"},
        {"select sid, [70], [90] from sc pivot (count(mark) for mark in ([70], [90])) as p order by sid",
         "[1,1,1;2,0,0] W8153 (2)"},
        {"select * from sc pivot (sum(mark) for sid in ([1], [2], [3])) p", "[240,60,NULL] W8153 (1)"},
        {"select * from (select name, id from s) x pivot (sum(id) for name in ([a], [BB], [zz])) p",
         "[1,2,NULL] W8153 (1)"},
        {"select id, q, v from w unpivot (v for q in (q1, q2, q3)) u order by id, q",
         "[1,q1,10;1,q3,30;2,q1,5;2,q2,6;2,q3,7] (5)"},
        {"select * from w unpivot (v for q in (q1, q3)) as u where id = 1 order by q", "[1,NULL,q1,10;1,NULL,q3,30] (2)"},
        {"select u.q, sum(u.v) from (select q1, q2 from w) x unpivot (v for q in (q1, q2)) u group by u.q order by u.q",
         "[q1,15;q2,6] (2)"},
        {"select * from (select 1 a, 'x' b) t unpivot (v for k in (a, b)) u", "E8167"},
        {"select * from sc pivot (max(nosuch) for sid in ([1])) p", "E207"},
        {"select * from sc pivot (max(mark) for sid in ([1], [x])) p", "E8114"},
        {"select * from w unpivot (v for q in (q1, nosuch)) u", "E207"},
    });
}

class Merge : public Conformance {
protected:
    void SetUp() override {
        Conformance::SetUp();
        setup({"create table t (id int primary key, v varchar(10) not null)",
               "insert t values (1, 'a'), (2, 'b'), (3, 'c')",
               "create table src (id int, v varchar(10))", "insert src values (2, 'bx'), (3, 'C'), (4, 'D')"});
    }
};

TEST_F(Merge, Actions) {
    check({
        // all three kinds of clause; @@ROWCOUNT counts every row changed
        {"merge t using src on t.id = src.id when matched and t.v <> src.v then update set v = src.v "
         "when not matched by target then insert (id, v) values (src.id, src.v) "
         "when not matched by source then delete; select @@rowcount; select id, v from t order by id",
         "(3) [3] (1) [2,bx;3,c;4,D] (3)"},
        {"merge into t as x using (values (2, 'b2'), (9, 'z')) v (id, v) on x.id = v.id "
         "when matched then delete when not matched then insert values (v.id, v.v); select id, v from t order by id",
         "(2) [3,c;4,D;9,z] (3)"},
        {"merge t using src on t.id = src.id when not matched by source and t.id > 5 then update set v = t.v + '-' "
         "when matched and src.id = 4 then update set t.v = lower(src.v); select id, v from t order by id",
         "(2) [3,c;4,d;9,z-] (3)"},
        {"with c (id, v) as (select id, v + v from src where id = 3) merge t using c on t.id = c.id "
         "when matched then update set v = c.v; select v from t where id = 3",
         "(1) [CC] (1)"},
        {"declare @k int = 3; merge t using (select @k id) s on t.id = s.id when matched then delete; select count(*) from t",
         "(1) [2] (1)"},
        {"merge t using src on 1 = 0 when matched then delete;", "(0)"},
    });
}

TEST_F(Merge, KeysCheckedWhenTheStatementEnds) {
    check({
        // two rows swap their keys: unique again once both have their new values
        {"merge t using (values (1, 2), (2, 1)) m (a, b) on t.id = m.a when matched then update set id = m.b; "
         "select id, v from t order by id",
         "(2) [1,b;2,a;3,c] (3)"},
        {"merge t using (values (1, 5), (2, 5)) m (a, b) on t.id = m.a when matched then update set id = m.b;", "E2627"},
        {"merge t using (values (1, 3)) m (a, b) on t.id = m.a when matched then update set id = m.b "
         "when not matched by source then delete; select id, v from t order by id",
         "(3) [3,b] (1)"},
    });
}

TEST_F(Merge, OutputAndTriggers) {
    setup({"create table lg (m varchar(20))",
           "create trigger t_ins on t after insert as insert lg select 'ins ' + cast(count(*) as varchar) from inserted",
           "create trigger t_upd on t after update as insert lg select 'upd ' + cast(count(*) as varchar) "
           "from inserted i join deleted d on i.id = d.id",
           "create trigger t_del on t after delete as insert lg select 'del ' + cast(count(*) as varchar) from deleted"});
    check({
        // each AFTER trigger fires once, for all the rows of its action
        {"merge t using src on t.id = src.id when matched then update set v = src.v + '!' "
         "when not matched then insert values (src.id, src.v) when not matched by source then delete; "
         "select m from lg order by m",
         "(1) (1) (1) (4) [del 1;ins 1;upd 2] (3)"},
        {"declare @o table (a nvarchar(10), i int, d int, nv varchar(10), ov varchar(10)); delete lg; "
         "merge t using (values (2, 'x'), (5, 'y')) v (id, v) on t.id = v.id "
         "when matched then update set v = v.v when not matched then insert values (v.id, v.v) "
         "output $action, inserted.id, deleted.id, inserted.v, deleted.v into @o; select * from @o order by a",
         "(3) (1) (1) (2) [INSERT,5,NULL,y,NULL;UPDATE,2,2,x,bx!] (2)"},
        // OUTPUT rows come as the statement runs, before its triggers
        {"merge t using (values (5)) v (id) on t.id = v.id when matched then delete output $action, deleted.*;",
         "[DELETE,5,y] (1) (1)"},
    });
}

TEST_F(Merge, InProceduresAndTriggers) {
    setup({"create proc pm @k int as merge t using (select @k id, 'p' v) s on t.id = s.id "
           "when matched then update set v = s.v when not matched then insert values (s.id, s.v);",
           "create proc outerp as exec pm 7", "create table audit (id int, v varchar(10))",
           "create trigger t_aud on t after insert as "
           "merge audit using inserted i on audit.id = i.id when not matched then insert values (i.id, i.v);"});
    check({
        // the same plan at two nesting levels; the INSERT trigger fires for the action the
        // statement names, also when it inserts no row
        {"exec pm 1; exec outerp; exec pm 7; select id, v from t order by id",
         "(0) (1) (1) (1) (0) (1) [1,p;2,b;3,c;7,p] (4)"},
        {"select id, v from audit", "[7,p] (1)"},
    });
}

TEST_F(Merge, AllOrNothing) {
    check({
        // the insert fails after the update ran: nothing of the statement stays
        {"merge t using src on t.id = src.id when matched then update set v = 'changed' "
         "when not matched then insert values (src.id, null); select id, v from t order by id",
         "E515 [1,a;2,b;3,c] (3)"},
        // a target row paired with two source rows
        {"insert src values (2, 'again'); merge t using src on t.id = src.id when matched then update set v = src.v;",
         "(1) E8672"},
        {"select count(*) from t where v = 'again'", "[0] (1)"},
        {"merge t using src on t.id = src.id when not matched then insert values (src.id, src.v);", "(1)"},
    });
}

// TOP (n) keeps n of the pairs the clauses act on (unordered: the cases count them)
TEST_F(Merge, Top) {
    check({
        {"merge top (1) t using src on t.id = src.id when matched then update set v = 'q'; "
         "select count(*) from t where v = 'q'",
         "(1) [1] (1)"},
        {"merge top (50) percent t using (values (1), (2), (3)) m (id) on t.id = m.id when matched then delete; "
         "select count(*) from t",
         "(2) [1] (1)"},
        {"declare @n int = 0; merge top (@n) t using src on t.id = src.id when not matched then insert values (src.id, 'n');",
         "(0)"},
        {"merge top (2) t using (values (4), (5), (6)) m (id) on t.id = m.id when not matched then insert values (m.id, 'n'); "
         "select count(*) from t",
         "(2) [3] (1)"},
        {"merge top (-1) t using src on t.id = src.id when matched then delete;", "E1014"},
    });
}

// Through a view: the rows of its one base table, the columns it names mapped to that table's
TEST_F(Merge, IntoViews) {
    setup({"create view tv as select id, v from t", "create view tw as select v, id, v + '!' w from t where id < 3"});
    check({
        {"merge tv using (values (1, 'z'), (8, 'h')) m (id, v) on tv.id = m.id "
         "when matched then update set v = m.v + tv.v when not matched then insert values (m.id, m.v); "
         "select id, v from t order by id",
         "(2) [1,za;2,b;3,c;8,h] (4)"},
        // the view's own columns and filter decide the pairs: row 3 is not one of its rows
        {"merge tw as x using (values (1, 'a!'), (2, 'b!'), (3, 'c!')) m (id, w) on x.id = m.id and x.w = m.w "
         "when matched then delete when not matched then insert (id, v) values (m.id, m.w); "
         "select id, v from t order by id",
         "E2627 [1,za;2,b;3,c;8,h] (4)"},
        {"merge tw as x using (values (1, 'za!'), (2, 'b!'), (9, 'n')) m (id, w) on x.id = m.id and x.w = m.w "
         "when matched then delete when not matched then insert (id, v) values (m.id, m.w); "
         "select id, v from t order by id",
         "(3) [3,c;8,h;9,n] (3)"},
        {"merge tw using (values (1)) m (id) on tw.id = m.id when matched then update set w = 'x';", "E4406"},
        {"merge tw using (values (7, 'x')) m (id, v) on tw.id = m.id when not matched then insert values (m.v, m.id, 'y');",
         "E4406"},
        {"merge tv using (values (1)) m (id) on tv.id = m.id when matched then update set nosuch = 1;", "E207"},
    });
    // WITH CHECK OPTION: every row written through the view stays one of its rows
    setup({"create view tc as select id, v from t where id < 10 with check option"});
    check({
        {"merge tc using (values (3, 'x'), (11, 'y')) m (id, v) on tc.id = m.id "
         "when matched then update set v = m.v when not matched then insert values (m.id, m.v);",
         "E550"},
        {"merge tc using (values (3, 12)) m (id, k) on tc.id = m.id when matched then update set id = m.k;", "E550"},
        {"merge tc using (values (3, 4)) m (id, k) on tc.id = m.id when matched then update set id = m.k; "
         "select id, v from t order by id",
         "(1) [4,c;8,h;9,n] (3)"},
    });
}

// OUTPUT reads the source's columns of the pair each row came from
TEST_F(Merge, OutputSourceColumns) {
    check({
        {"merge t using (values (3, 'c3'), (5, 'e'), (6, 'f')) v (id, w) on t.id = v.id "
         "when matched then update set v = v.w when not matched then insert values (v.id, upper(v.w)) "
         "output $action, v.id, v.w, inserted.v, deleted.v;",
         "[UPDATE,3,c3,c3,c;INSERT,5,e,E,NULL;INSERT,6,f,F,NULL] (3)"},
        {"declare @o table (i int, w varchar(10)); "
         "with c as (select id, v from src) merge t using c join src x on x.id = c.id + 1 on t.id = c.id "
         "when matched then delete when not matched by source and t.id < 2 then update set v = 'gone' "
         "output isnull(c.id, -1), isnull(x.v, deleted.v) into @o; select * from @o order by i",
         "(3) [-1,a;2,C;3,D] (3)"},
    });
}

// WITH ... MERGE: the common tables are in scope for the source, joined or not
TEST_F(Merge, CommonTablesAndJoinedSources) {
    check({
        {"with c as (select id from src where id > 2) merge t using c join src x on x.id = c.id on t.id = c.id "
         "when matched then update set v = x.v + '#' when not matched then insert values (c.id, lower(x.v)); "
         "select id, v from t order by id",
         "(2) [1,a;2,b;3,C#;4,d] (4)"},
        {"with c as (select 2 id) merge t using c join t x on x.id = c.id on t.id = c.id when matched then delete; "
         "select count(*) from t",
         "(1) [3] (1)"},
        {"with a as (select 1 k), b as (select k + 4 k from a) merge t using a cross join b on t.id = b.k "
         "when not matched then insert values (b.k, cast(a.k as varchar));",
         "(1)"},
    });
}

TEST_F(Merge, Errors) {
    check({
        // the terminating semicolon is required: nothing of the batch runs
        {"print 'before'; merge t using src on t.id = src.id when matched then delete", "E10713"},
        {"merge t using src on t.id = src.id when matched then update set v = 'x' when matched then update set v = 'y';",
         "E10714"},
        {"merge t using src on t.id = src.id when matched then insert values (1, 'x');", "E10711"},
        {"merge t using src on id = src.id when matched then delete;", "E209"},
        {"merge t using src on t.id = src.nosuch when matched then delete;", "E207"},
        {"merge t using nosuch n on t.id = n.id when matched then delete;", "E208"},
        {"merge t using src on t.id = src.id when not matched then insert (id) values (src.id, src.v);", "E110"},
        {"merge t using src on t.id = src.id when matched then update set v = 1 / 0;", "E8134"},
        {"select count(*) from t", "[3] (1)"},
    });
}

}  // namespace
}  // namespace qmconf
