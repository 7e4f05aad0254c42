// SELECT forms: TOP, DISTINCT, derived tables, subqueries, set operators,
// ORDER BY, GROUP BY/HAVING, joins; NULL semantics in predicates.
#include "Conformance.h"

namespace qmconf {
namespace {

class Queries : public Conformance {
protected:
    void SetUp() override {
        Conformance::SetUp();
        setup({"create table s (id int primary key, name varchar(10), grp char(1))",
               "insert s values (1, 'a', 'x'), (2, 'b', 'x'), (3, 'c', 'y'), (4, 'd', null)",
               "create table g (grp char(1), title varchar(10))",
               "insert g values ('x', 'ex'), ('z', 'zed')"});
    }
};

TEST_F(Queries, NullLogic) {
    check({
        {"select 1 where null = null", "[] (0)"},
        {"select 1 where not (null = 1)", "[] (0)"},
        {"select 1 where null is null", "[1] (1)"},
        {"select 1 where 1 in (1, null)", "[1] (1)"},
        {"select 1 where 1 not in (2, null)", "[] (0)"},
        {"select 1 where not (1 = 2 and null = 1)", "[1] (1)"},
        {"select 1 where 1 = 1 or null = 1", "[1] (1)"},
        {"select 1 + null, null * 0", "[NULL,NULL] (1)"},
        {"select count(*) from s where grp <> 'x'", "[1] (1)"},
        {"select count(*) from s where not grp = 'x'", "[1] (1)"},
        {"select count(*) from g where grp not in (select grp from s)", "[0] (1)"},
        {"select count(*) from g where grp not in (select grp from s where grp is not null)", "[1] (1)"},
        {"select count(*) from g where not exists (select * from s where s.grp = g.grp)", "[1] (1)"},
        {"select count(*) from s where grp between 'a' and 'x'", "[2] (1)"},
    });
}

TEST_F(Queries, TopDistinctAndOrdering) {
    check({
        {"select top 2 id from s order by id desc", "[4;3] (2)"},
        {"select top (2) id from s order by id", "[1;2] (2)"},
        {"declare @n int = 1; select top (@n) id from s order by id", "[1] (1)"},
        {"select top 1 with ties grp from s order by grp desc", "[y] (1)"},
        {"select top 2 with ties grp from s where grp is not null order by grp", "[x;x] (2)"},
        // WITH TIES keeps the rows that tie with the last one kept
        {"select top 1 with ties grp from s where grp is not null order by grp", "[x;x] (2)"},
        {"select top 1 with ties name from s order by grp desc", "[c] (1)"},
        {"select top 2 with ties upper(grp) from s order by 1 desc", "[Y;X;X] (3)"},
        {"select top 1 with ties grp, count(*) from s group by grp order by count(*) desc", "[x,2] (1)"},
        {"select top 50 percent with ties grp from s order by grp desc", "[y;x;x] (3)"},
        {"declare @n int = 2; select count(*) from (select top (@n) with ties id from s order by grp) t", "[3] (1)"},
        {"select distinct grp from s order by grp", "[NULL;x;y] (3)"},
        {"select grp from s order by grp desc, id", "[y;x;x;NULL] (4)"},
        {"select id as k from s order by k desc", "[4;3;2;1] (4)"},
        {"select name, id from s order by 2 desc", "[d,4;c,3;b,2;a,1] (4)"},
        {"select name from s order by id desc", "[d;c;b;a] (4)"},
        {"select id from s order by case when grp is null then 0 else 1 end, id desc", "[4;3;2;1] (4)"},
        {"select id from s order by 3", "E108"},
        {"select id from s order by id offset 1 rows fetch next 2 rows only", "[2;3] (2)"},
    });
}

TEST_F(Queries, SubqueriesAndDerivedTables) {
    check({
        {"select x.n from (select name as n, id from s) as x where x.id = 3", "[c] (1)"},
        {"select (select max(id) from s), (select name from s where id = 9)", "[4,NULL] (1)"},
        {"select name from s o where id = (select max(id) from s i where i.grp = o.grp) order by name", "[b;c] (2)"},
        {"select count(*) from s where exists (select * from g where g.grp = s.grp)", "[2] (1)"},
        {"select count(*) from s where grp in (select grp from g)", "[2] (1)"},
        {"select count(*) from s where id in (1, 3, 5)", "[2] (1)"},
        {"select count(*) from s where id > all (select id from s where id < 3)", "[2] (1)"},
        {"select count(*) from s where id = any (select id from s where id < 3)", "[2] (1)"},
        {"select count(*) from s where id < some (select id from s)", "[3] (1)"},
        {"select name, (select count(*) from s i where i.id <= o.id) from s o order by id", "[a,1;b,2;c,3;d,4] (4)"},
        {"select id from s where id = (select id from s)", "E512"},
        {"select * from (select id from s)", "E102"},
        {"select t.c from (select count(*) c from s) t", "[4] (1)"},
        {"select count(*) from (select 1 a) t", "[1] (1)"},
    });
}

TEST_F(Queries, SetOperators) {
    check({
        {"select grp from s union select grp from g order by grp", "[NULL;x;y;z] (4)"},
        {"select grp from s where grp = 'x' union all select grp from g where grp = 'x'", "[x;x;x] (3)"},
        {"select id from s union select 1 order by 1 desc", "[4;3;2;1] (4)"},
        {"select grp from s intersect select grp from g", "[x] (1)"},
        {"select grp from g except select grp from s", "[z] (1)"},
        {"select id, name from s union select 1", "E205"},
        {"select 1 union select '2' order by 1", "[1;2] (2)"},
    });
}

TEST_F(Queries, GroupingAndHaving) {
    check({
        {"select grp, count(*) from s group by grp order by grp", "[NULL,1;x,2;y,1] (3)"},
        {"select grp, count(*) c from s group by grp having count(*) > 1", "[x,2] (1)"},
        {"select grp from s group by grp having max(id) > 2 order by grp", "[NULL;y] (2)"},
        {"select count(*) from s having count(*) > 10", "[] (0)"},
        {"select count(*), sum(id) from s where 1 = 0", "[0,NULL] (1)"},
        {"select grp, count(*) from s where 1 = 0 group by grp", "[] (0)"},
        {"select grp, count(*) from s", "E8120"},
        {"select name from s group by grp", "E8120"},
        {"select upper(grp), count(*) from s where grp is not null group by upper(grp) order by 1", "[X,2;Y,1] (2)"},
        {"select id from s where count(*) > 1", "E147"},
    });
}

TEST_F(Queries, HavingWithoutGroupByMakesOneGroup) {
    check({
        {"select 1 from s having 1 = 1", "[1] (1)"},
        {"select count(*) from s having count(*) > 1", "[4] (1)"},
        {"select 'none' from s where 1 = 0 having 1 = 1", "[none] (1)"},
        {"select max(id) from s having min(id) = 2", "[] (0)"},
    });
}

TEST_F(Queries, ColumnNamesOfDerivedTablesAndViews) {
    check({
        {"select * from (select 1 as a, 2 as a) t", "E8156"},
        {"select t.a from (select id as a, name as A from s) t", "E8156"},
        {"select * from (select id, id from s) t", "E8156"},
        {"select * from (select s.id, g.grp, s.grp from s, g) t", "E8156"},
        {"select count(*) from (select id, count(*) from s group by id) t", "E8155"},
        {"with c as (select 1 a, 2 a) select * from c", "E8156"},
        {"with c as (select 1) select * from c", "E8155"},
        {"with c (x, y) as (select 1 a, 2 a) select x + y from c", "[3] (1)"},
        {"select a.id, b.id from (select id from s) a, (select id from s) b where a.id = 1 and b.id = 2",
         "[1,2] (1)"},
        {"select count(*) from s where exists (select id, id, 1 from s)", "[4] (1)"},
        {"create view v1 as select id, id as ID from s", "E4506"},
        {"create view v2 as select id, id + 1 from s", "E4511"},
        {"create view v3 (a, b) as select id, id from s", ""},
        {"select count(b) from v3", "[4] (1)"},
    });
    Recorder r = run("create view v4 as select id, 1 from s");
    ASSERT_FALSE(r.messages.empty());
    EXPECT_NE(r.messages[0].text.find(" 2 "), std::string::npos) << r.messages[0].text;
}

TEST_F(Queries, OrderByWhereItHasNoMeaning) {
    check({
        {"select distinct name from s order by id", "E145"},
        {"select distinct name from s order by upper(name)", "E145"},
        {"select distinct grp from s order by grp + 'z'", "E145"},
        {"select distinct name as n from s order by name desc", "[d;c;b;a] (4)"},
        {"select distinct s.name from s order by name desc", "[d;c;b;a] (4)"},
        {"select distinct * from g order by g.title", "[x,ex;z,zed] (2)"},
        {"select distinct name + 'x' from s where id < 3 order by name + 'x' desc", "[bx;ax] (2)"},
        {"select distinct id % 2 from s order by id % 2", "[0;1] (2)"},
        {"select distinct id % 2 from s order by id % 3", "E145"},
        {"select distinct name from s order by 1 desc", "[d;c;b;a] (4)"},
        {"create view bad as select id from s order by id", "E1033"},
        {"select * from (select id from s order by id) t", "E1033"},
        {"select count(*) from s where id in (select id from s order by id)", "E1033"},
        {"with c as (select id from s order by id) select count(*) from c", "E1033"},
        {"select (select top 1 id from s order by id desc)", "[4] (1)"},
        {"select t.id from (select id from s order by id offset 2 rows) t order by t.id", "[3;4] (2)"},
        {"create view good as select top 2 id from s order by id desc", ""},
        {"select id from good order by id", "[3;4] (2)"},
    });
}

TEST_F(Queries, PagingArgumentErrors) {
    check({
        {"select top 1 with ties id from s", "E1062"},
        {"select top 1 with ties grp from s order by grp desc", "[y] (1)"},
        {"select id from s order by id offset -1 rows", "E10742"},
        {"declare @o int = -2; select id from s order by id offset @o rows", "E10742"},
        {"select id from s order by id offset 0 rows fetch next 0 rows only", "E10744"},
        {"declare @f int = -1; select id from s order by id offset 1 rows fetch next @f rows only", "E10744"},
        {"declare @o int = 3, @f int = 5; select id from s order by id offset @o rows fetch next @f rows only",
         "[4] (1)"},
        {"select id from s order by id offset 9 rows", "[] (0)"},
    });
}

TEST_F(Queries, AliasesOnlyWhereTheServerAllowsThem) {
    check({
        {"select id as k from s order by k + 1", "E207"},
        {"select grp as g, count(*) from s group by g", "E207"},
        {"select id as k from s where k > 1", "E207"},
        {"select id from s group by id having k > 1", "E207"},
        {"select top 1 id from s order by 1 desc, id", "[4] (1)"},
        {"select id, name from s where id < 3 order by 2 desc, 1", "[2,b;1,a] (2)"},
    });
}

TEST_F(Queries, Joins) {
    check({
        {"select s.id, g.title from s join g on s.grp = g.grp order by s.id", "[1,ex;2,ex] (2)"},
        {"select s.id, g.title from s inner join g on g.grp = s.grp where s.id > 1", "[2,ex] (1)"},
        {"select s.id, g.title from s left join g on s.grp = g.grp order by s.id", "[1,ex;2,ex;3,NULL;4,NULL] (4)"},
        {"select s.id, g.title from s right outer join g on s.grp = g.grp order by g.title, s.id",
         "[1,ex;2,ex;NULL,zed] (3)"},
        {"select s.id, g.title from s full join g on s.grp = g.grp order by g.title, s.id",
         "[3,NULL;4,NULL;1,ex;2,ex;NULL,zed] (5)"},
        {"select count(*) from s cross join g", "[8] (1)"},
        {"select count(*) from s, g where s.grp = g.grp", "[2] (1)"},
        {"select count(*) from s a join s b on a.grp = b.grp", "[5] (1)"},
        {"select s.id from s left join g on s.grp = g.grp and g.title = 'none' where g.grp is null order by s.id",
         "[1;2;3;4] (4)"},
        {"select count(*) from s left join g on s.grp = g.grp where g.title = 'ex'", "[2] (1)"},
        {"select grp from s join g on s.grp = g.grp", "E209"},
        {"select s.nosuch from s", "E207"},
        {"select x.id from s", "E4104"},
        {"select * from s join g on s.grp = g.grp join s s2 on s2.id = s.id where s2.id = 1", "[1,a,x,x,ex,1,a,x] (1)"},
    });
}

TEST_F(Queries, CommonTableExpressionsWindowsAndCursors) {
    check({
        {"with c as (select id from s where id > 2) select count(*) from c", "[2] (1)"},
        {"with c (n) as (select 1 union all select n + 1 from c where n < 10) select sum(n) from c", "[55] (1)"},
        {"select id, row_number() over (order by id desc) from s order by id", "[1,4;2,3;3,2;4,1] (4)"},
        {"select grp, id, rank() over (partition by grp order by id) from s where grp is not null order by id",
         "[x,1,1;x,2,2;y,3,1] (3)"},
        {"select lag(id) over (order by id), lead(id) over (order by id) from s order by id",
         "[NULL,2;1,3;2,4;3,NULL] (4)"},
        {"select id from s order by id desc offset 0 rows fetch first 1 row only", "[4] (1)"},
        {"declare c cursor for select id from s where id < 3 order by id; declare @i int; open c; "
         "fetch next from c into @i; while @@fetch_status = 0 begin print @i; fetch next from c into @i end; "
         "close c; deallocate c",
         "P:1 P:2"},
        {"select 1 as [my col], 'x' 'alias', 2 as \"q\"", "[1,x,2] (1)"},
        {"select count(*) from s where name like '%' + 'b'", "[1] (1)"},
        {"select db_name(), count(*) from sys.tables where name = 's'", "[Conf,1] (1)"},
        {"select count(*) from information_schema.tables where table_name = 'G'", "[1] (1)"},
    });
}

// Scroll cursors move both ways; @@FETCH_STATUS is -1 outside the rows, and a move from
// there starts again from that end.
TEST_F(Conformance, ScrollCursors) {
    setup({"create table s (id int, name varchar(10))", "insert s values (1, 'a'), (2, 'b'), (3, 'c')"});
    const std::string open = "declare c4 scroll cursor for select id from s order by id; declare @i int; open c4; ";
    auto fetch = [](const char* how) {
        return std::string("fetch ") + how + " from c4 into @i; print cast(@@fetch_status as varchar) + ':' + "
               "isnull(cast(@i as varchar), '-'); ";
    };
    const struct {
        std::vector<const char*> moves;
        const char* expected;
    } cases[] = {
        {{"last", "first", "absolute 2"}, "P:0:3 P:0:1 P:0:2"},
        {{"prior", "next", "relative 2", "relative -1", "absolute -1"}, "P:-1:- P:0:1 P:0:3 P:0:2 P:0:3"},
        // past either end, then back from that end
        {{"absolute 4", "prior", "relative 5", "absolute 0", "next"}, "P:-1:- P:0:3 P:-1:3 P:-1:3 P:0:1"},
    };
    for (const auto& c : cases) {
        std::string batch = open;
        for (const char* m : c.moves) batch += fetch(m);
        EXPECT_EQ(transcript(batch + "close c4; deallocate c4"), c.expected) << batch;
    }
    check({
        {"declare c5 static cursor for select id from s order by id desc; open c5; fetch last from c5; close c5; "
         "deallocate c5",
         "[1] (1)"},
        {"declare c6 cursor for select id from s; open c6; fetch first from c6; close c6; deallocate c6", "E16911"},
        {"declare c7 cursor fast_forward for select id from s; open c7; fetch prior from c7; close c7; deallocate c7",
         "E16911"},
    });
}

// UPDATE / DELETE ... WHERE CURRENT OF change the row the cursor stands on, in the
// table the change names among the tables of the cursor's query.
TEST_F(Conformance, CursorPositioning) {
    setup({"create table s (id int, name varchar(10))", "insert s values (1, 'a'), (2, 'b'), (3, 'c')",
           "create table g (id int, tag varchar(5))", "insert g values (1, 'x'), (2, 'y')"});
    check({
        {"declare c3 cursor for select id from s where id = 2 for update; declare @i int; open c3; "
         "fetch next from c3 into @i; update s set name = 'B' where current of c3; close c3; deallocate c3; "
         "select name from s where id = 2",
         "(1) [B] (1)"},
        // deleting in a loop; the next fetch moves on
        {"declare d cursor for select id from s order by id; declare @i int; open d; fetch next from d into @i; "
         "while @@fetch_status = 0 begin if @i <> 2 delete s where current of d; fetch next from d into @i end; "
         "close d; deallocate d; select id, name from s order by id",
         "(1) (1) [2,B] (1)"},
        {"insert s values (1, 'a'), (3, 'c')", "(2)"},
        // GLOBAL, several columns, a second change of the same row, SET from the row itself
        {"declare g1 cursor global for select id, name from s where id = 3; open global g1; fetch next from global g1; "
         "update s set name = name + '!' where current of global g1; update s set name = upper(name) where current of g1; "
         "select name from s where id = 3",
         "[3,c] (1) (1) (1) [C!] (1)"},
        // a join: the change names which of its tables it changes
        {"declare j cursor for select s.id, g.tag from s join g on g.id = s.id where s.id = 2; open j; fetch next from j; "
         "update g set tag = 'z' where current of j; delete s where current of j; select * from g; "
         "select id, name from s order by id",
         "[2,y] (1) (1) (1) [1,x;2,z] (2) [1,a;3,C!] (2)"},
        // FOR UPDATE OF lists the columns a change may set
        {"declare u cursor for select id, name from s where id = 1 for update of name; open u; fetch next from u; "
         "update s set name = 'A' where current of u; select name from s where id = 1",
         "[1,a] (1) (1) [A] (1)"},
        // a positioned change rolls back with its transaction
        {"begin tran; declare r cursor for select id from s where id = 1; open r; fetch next from r; "
         "delete s where current of r; rollback; select count(*) from s",
         "[1] (1) (1) [2] (1)"},
    });
    // the errors: no such cursor, not open, read only, no current row, column or table not in the cursor
    const struct {
        const char* declare;
        const char* then;
        const char* expected;
    } errors[] = {
        {"", "update s set name = 'q' where current of nothere", "E16916"},
        {"declare e cursor for select id from s", "delete s where current of e", "E16917"},
        {"declare e cursor read_only for select id from s", "open e; fetch next from e; delete s where current of e",
         "[1] (1) E16929"},
        {"declare e cursor static for select id from s", "open e; fetch next from e; delete s where current of e",
         "[1] (1) E16929"},
        {"declare e insensitive cursor for select id from s", "open e; fetch next from e; delete s where current of e",
         "[1] (1) E16929"},
        {"declare e cursor for select id from s for read only",
         "open e; fetch next from e; delete s where current of e", "[1] (1) E16929"},
        {"declare e cursor for select distinct id from s", "open e; fetch next from e; delete s where current of e",
         "[1] (1) E16929"},
        {"declare e cursor for select count(*) from s", "open e; fetch next from e; delete s where current of e",
         "[2] (1) E16929"},
        {"declare e cursor for select id from s", "open e; delete s where current of e", "E16930"},
        {"declare e cursor for select id from s where id = 1",
         "declare @i int; open e; fetch next from e into @i; fetch next from e into @i; delete s where current of e",
         "E16930"},
        {"declare e cursor for select id from s where id = 1",
         "open e; fetch next from e; delete s where current of e; update s set name = 'q' where current of e",
         "[1] (1) (1) E16930"},
        {"declare e cursor for select id from s where id = 3",
         "open e; fetch next from e; delete s where id = 3; delete s where current of e", "[3] (1) (1) E16930"},
        {"declare e cursor for select id, name from s for update of name",
         "open e; fetch next from e; update s set id = 9 where current of e", "[1,A] (1) E16932"},
        {"declare e cursor for select id from s", "open e; fetch next from e; delete g where current of e",
         "[1] (1) E16933"},
    };
    for (const auto& e : errors) {
        std::string batch = std::string("begin tran; ") + (*e.declare ? e.declare + std::string("; ") : "") + e.then +
                            "; rollback";
        EXPECT_EQ(transcript(batch), e.expected) << batch;
    }
    // through views: the cursor's, the change's, or both
    setup({"create view sv as select id, name from s where id < 9", "create view gv as select count(*) n from s"});
    check({
        {"declare v cursor for select name from sv where id = 3; open v; fetch next from v; "
         "update sv set name = 'V' where current of v; update s set name = name + 'w' where current of v; "
         "select name from s where id = 3",
         "[C!] (1) (1) (1) [Vw] (1)"},
        {"declare v cursor for select id from s where id = 3; open v; fetch next from v; "
         "delete sv where current of v; select count(*) from s",
         "[3] (1) (1) [1] (1)"},
        {"declare v cursor for select n from gv; open v; fetch next from v; delete s where current of v",
         "[1] (1) E16929"},
        {"insert s values (3, 'c')", "(1)"},
    });
    // in a procedure, the loop and its changes as in a batch
    setup({"create proc marks as begin declare @i int; declare p cursor local for select id from s for update; "
           "open p; fetch next from p into @i; while @@fetch_status = 0 begin "
           "update s set name = name + cast(@i as varchar) where current of p; fetch next from p into @i; end; "
           "close p; deallocate p; end"});
    check({{"exec marks; select id, name from s order by id", "(1) (1) [1,A1;3,c3] (2)"}});
    // OUTPUT, AFTER and INSTEAD OF triggers see the one row
    setup({"create table lg (m varchar(30))",
           "create trigger s_upd on s after update as insert lg select 'upd ' + name from inserted",
           "create trigger s_del on s instead of delete as insert lg select 'del ' + name from deleted"});
    check({
        {"declare o cursor for select id from s order by id; open o; fetch next from o; fetch next from o; "
         "update s set name = 'o' output deleted.name, inserted.name where current of o; delete s where current of o; "
         "select m from lg order by m; select count(*) from s",
         "[1] (1) [3] (1) [c3,o] (1) (1) (1) (1) [del o;upd o] (2) [2] (1)"},
    });
    setup({"drop trigger s_del"});
    // cursor variables: SET @v = CURSOR gives one (a new one each time), used as a name is
    check({
        {"declare @c cursor, @i int; set @c = cursor for select id from s where id = 3; open @c; "
         "fetch next from @c into @i; update s set name = 'cv' where current of @c; close @c; "
         "set @c = cursor scroll for select id from s order by id; open @c; fetch last from @c; deallocate @c; "
         "select name from s where id = 3",
         "(1) (1) [3] (1) [cv] (1)"},
        {"declare @c cursor; open @c", "E16950"},
        // a procedure's cursor variable is its own
        {"create proc cvp as begin declare @c cursor, @i int; set @c = cursor for select id from s where id = 1; "
         "open @c; fetch next from @c into @i; update s set name = name + 'p' where current of @c; end",
         ""},
        {"declare @c cursor, @i int; set @c = cursor for select id from s where id = 3; open @c; "
         "fetch next from @c into @i; exec cvp; exec cvp; update s set name = name + 'b' where current of @c; "
         "select name from s order by id",
         "(1) (1) (1) (1) (1) (1) [A1pp;cvb] (2)"},
        {"declare @c cursor; set @c = cursor read_only for select id from s; open @c; fetch next from @c; "
         "delete s where current of @c",
         "[1] (1) E16929"},
    });
    // a row deleted through a keyset cursor is missing when fetched again
    check({{"declare k cursor keyset for select id from s order by id; declare @i int; open k; "
            "fetch first from k into @i; delete s where current of k; fetch first from k into @i; "
            "print cast(@@fetch_status as varchar); fetch next from k into @i; print @i",
            "(1) P:-2 P:3"}});
}

TEST_F(Conformance, TopPercent) {
    setup({"create table s (id int)", "insert s values (1), (2), (3), (4)"});
    check({
        {"select top 50 percent id from s order by id", "[1;2] (2)"},
        {"select top 30 percent id from s order by id", "[1;2] (2)"},
        {"select top 0 percent id from s", "[] (0)"},
    });
}

TEST_F(Conformance, UnionResultTypeByPrecedence) {
    check({
        {"select 'a' union select 1", "E245"},
        {"select 1 union select 'a'", "E245"},
    });
}

TEST_F(Conformance, RecursiveCteStopsAtMaxRecursion) {
    check({
        {"with c (n) as (select 1 union all select n + 1 from c) select count(*) from c", "E530"},
        {"with c (n) as (select 1 union all select n + 1 from c where n < 200) select count(*) from c", "E530"},
        {"with c (n) as (select 1 union all select n + 1 from c where n < 200) select count(*) from c "
         "option (maxrecursion 500)", "[200] (1)"},
    });
}

TEST_F(Conformance, LongUnionAll) {
    std::string sql = "select count(*) from (select 1 a";
    for (int i = 0; i < 1000; ++i) sql += " union all select 1";
    sql += ") t";
    EXPECT_EQ(transcript(sql), "[1001] (1)");
}

}  // namespace
}  // namespace qmconf
