// INSERT/UPDATE/DELETE forms, row counts, @@ROWCOUNT, identity; CREATE/DROP
// TABLE with constraints and the errors they raise.
#include "Conformance.h"

namespace qmconf {
namespace {

class Dml : public Conformance {
protected:
    void SetUp() override {
        Conformance::SetUp();
        setup({"create table p (id int primary key, name varchar(10) not null, score int default 60 check (score >= 0))",
               "create table c (pid int references p(id), note varchar(5))",
               "insert into p (id, name, score) values (1, 'a', 70), (2, 'b', 80), (3, 'c', 90)",
               "insert c values (1, 'n1'), (1, 'n2'), (2, 'n3')"});
    }
};

TEST_F(Dml, InsertForms) {
    check({
        {"insert p values (4, 'd', 10)", "(1)"},
        {"insert into p (name, id) values ('e', 5)", "(1)"},
        {"select score from p where id = 5", "[60] (1)"},
        {"insert p (id, name, score) values (6, 'f', default)", "(1)"},
        {"select score from p where id = 6", "[60] (1)"},
        {"insert p values (7, 'g', 1), (8, 'h', 2), (9, 'i', 3)", "(3)"},
        {"insert p (id, name) select id + 100, upper(name) from p where id <= 2", "(2)"},
        {"insert p (id, name) select id, name from p where 1 = 0", "(0)"},
        {"select name from p where id > 100 order by id", "[A;B] (2)"},
        {"insert p values (10, 'j')", "E213"},
        {"insert p (id, name, score) values (11, 'k')", "E109"},
        {"insert p (id, name) values (11, 'k', 1)", "E110"},
        {"insert p (id, name, score) select id, name from p", "E120"},
        {"insert p (id, name) select id, name, score from p", "E121"},
        {"insert p (id, nosuch) values (12, 'x')", "E207"},
        {"insert nosuch values (1)", "E208"},
    });
}

TEST_F(Dml, ConstraintErrorsLeaveTheTableUnchanged) {
    check({
        {"insert p values (1, 'dup', 1)", "E2627"},
        {"insert p values (20, null, 1)", "E515"},
        {"insert p values (20, 'x', -1)", "E547"},
        {"insert c values (99, 'x')", "E547"},
        {"delete p where id = 1", "E547"},
        {"update p set id = 9 where id = 1", "E547"},
        {"insert c values (null, 'ok')", "(1)"},
        {"insert p values (20, 'ok', 1), (1, 'dup', 1)", "E2627"},
        {"update p set score = score - 75", "E547"},
        {"insert c values (3, 'toolong')", "E8152"},
        {"select count(*), sum(score) from p", "[3,240] (1)"},
        {"insert p (id, name) values (21, 'okay         ')", "(1)"},
    });
}

TEST_F(Dml, UpdateDeleteForms) {
    check({
        {"update p set score = score + 1 where id > 1", "(2)"},
        {"update p set score = score + 1 where id > 1; select @@rowcount", "(2) [2] (1)"},
        {"update p set score = 0 where 1 = 0; select @@rowcount", "(0) [0] (1)"},
        {"update p set name = c.note from p join c on c.pid = p.id where c.note = 'n3'", "(1)"},
        {"update x set x.score = 5 from p x where x.id = 3", "(1)"},
        {"select id, name, score from p order by id", "[1,a,70;2,n3,82;3,c,5] (3)"},
        {"update p set name = 'x', score = score * 2 where id = 1", "(1)"},
        {"update p set score = (select count(*) from c where c.pid = p.id)", "(3)"},
        {"select score from p order by id", "[2;1;0] (3)"},
        {"delete c from c join p on p.id = c.pid where p.name = 'x'", "(2)"},
        {"delete from c where note = 'n3'", "(1)"},
        {"delete c", "(0)"},
        {"delete p where id = 3", "(1)"},
        {"delete from p", "(2)"},
        {"select count(*) from p", "[0] (1)"},
    });
}

TEST_F(Dml, RowcountAfterOtherStatements) {
    check({
        {"select * from p; select @@rowcount", "[1,a,70;2,b,80;3,c,90] (3) [3] (1)"},
        {"declare @x int; set @x = 5; select @@rowcount", "[1] (1)"},
        {"declare @x int; select @x = id from p; select @@rowcount, @x", "(3) [3,3] (1)"},
    });
}

TEST_F(Conformance, StatementsAreAllOrNothing) {
    setup({"create table p (id int primary key, v int check (v > 0))", "insert p values (1, 1), (2, 2), (3, 3)",
           "create table v5 (s varchar(3))", "insert v5 values ('a')"});
    check({
        {"insert p values (10, 1), (11, -1); select count(*) from p", "E547 [3] (1)"},
        {"insert p select id + 100, v - 2 from p; select count(*) from p", "E547 [3] (1)"},
        {"update p set v = v - 2; select sum(v) from p", "E547 [6] (1)"},
        {"insert v5 select 'b' union all select 'abcd'; select count(*) from v5", "E8152 [1] (1)"},
        {"update p set id = id - 1; select id from p order by id", "(3) [0;1;2] (3)"},
    });
}

TEST_F(Conformance, StatementsSeeTheTableAsItWasBeforeThem) {
    setup({"create table s (id int, v int)", "insert s values (1, 10), (2, 20), (3, 30)",
           "create table c (id int, n int)", "insert c values (1, 0), (2, 0), (3, 0)"});
    check({
        {"update s set v = (select max(v) from s) + 1; select v from s order by id", "(3) [31;31;31] (3)"},
        {"insert s select id + 10, v from s; select count(*) from s", "(3) [6] (1)"},
        {"update c set n = (select count(*) from c c2 where c2.n = 0); select n from c order by id", "(3) [3;3;3] (3)"},
        {"update c set n = n + (select sum(n) from c); select n from c order by id", "(3) [12;12;12] (3)"},
        {"delete c where n >= (select max(n) from c); select count(*) from c", "(3) [0] (1)"},
    });
}

TEST_F(Conformance, IdentityColumns) {
    setup({"create table i (id int identity(1,1) primary key, v varchar(5))"});
    check({
        {"insert i (v) values ('a'), ('b'); select @@identity, scope_identity()", "(2) [2,2] (1)"},
        {"insert i values ('c'); select id, v from i order by id", "(1) [1,a;2,b;3,c] (3)"},
        {"insert i (id, v) values (10, 'x')", "E544"},
        {"delete i where id = 3; insert i (v) values ('d'); select max(id) from i", "(1) (1) [4] (1)"},
        {"select ident_current('i')", "[4] (1)"},
        {"set identity_insert i on; insert i (id, v) values (10, 'x'); set identity_insert i off; "
         "insert i (v) values ('y'); select max(id) from i",
         "(1) (1) [11] (1)"},
    });
}

TEST_F(Conformance, TableDefinitions) {
    check({
        {"create table t (a int)", ""},
        {"create table t (a int)", "E2714"},
        {"create table T (b int)", "E2714"},
        {"drop table nosuch", "E3701"},
        {"select * from nosuch", "E208"},
        {"drop table t; select * from t", "E208"},
        {"create table t (a int, a int)", "E2705"},
        {"create table t2 (a int constraint pk_t2 primary key, b int constraint uq_t2 unique, "
         "c int constraint ck_t2 check (c between 1 and 5), d char(2) constraint df_t2 default 'zz')",
         ""},
        {"insert t2 (a, b, c) values (1, 1, 1); select d from t2", "(1) [zz] (1)"},
        {"insert t2 (a, b, c) values (2, 1, 1)", "E2627"},
        {"insert t2 (a, c) values (4, 9)", "E547"},
        {"create table t3 (a int, b int, primary key (a, b)); insert t3 values (1, 1), (1, 2); insert t3 values (1, 1)",
         "(2) E2627"},
        {"if object_id('t2') is not null drop table t2; select object_id('t2')", "[NULL] (1)"},
        {"alter table t3 add c varchar(3) null; insert t3 values (2, 2, 'abc'); select c from t3 where a = 2",
         "(1) [abc] (1)"},
        // a NOT NULL column without a default joins only a table without rows
        {"alter table t3 add d int not null", "E4901"},
        // the rows there take the default of a NOT NULL column, NULL in a nullable one
        {"alter table t3 add d int not null default 7, e int null default 3; select sum(d), count(e) from t3",
         "[21,0] W8153 (1)"},
        {"create table t4 (a int); alter table t4 add b int not null; insert t4 values (1, 2); select b from t4",
         "(1) [2] (1)"},
        {"drop table if exists t3; drop table if exists t3", ""},
    });
}

// A computed column (name AS expression) takes its expression's type and is never written.
TEST_F(Conformance, ComputedColumns) {
    setup({"create table cc (id int identity primary key, a int, b as a * 2, n varchar(5), label as n + '!' persisted)"});
    check({
        {"insert cc (a, n) values (4, 'x'); insert cc values (5, 'y'); insert cc select 6, 'z'; "
         "select a, b, label from cc order by id",
         "(1) (1) (1) [4,8,x!;5,10,y!;6,12,z!] (3)"},
        {"update cc set a = 10 where id = 1; select b, label + '?' from cc where id = 1", "(1) [20,x!?] (1)"},
        {"insert cc (a, b) values (1, 2)", "E271"},
        {"insert cc values (1, 2, 'q', 'r')", "E213"},
        {"update cc set b = 3", "E271"},
        {"merge cc using (values (7)) v(a) on cc.a = v.a when matched then update set label = 'm';", "E271"},
        {"merge cc using (values (7, 'm')) v(a, n) on cc.a = v.a when not matched then insert (a, n) values (v.a, v.n); "
         "select b, label from cc where a = 7",
         "(1) [14,m!] (1)"},
        {"insert cc (a, n) output inserted.b, inserted.label values (8, 'o')", "[16,o!] (1)"},
        {"insert cc default values; select count(*), count(b) from cc", "(1) [6,5] W8153 (1)"},
        // copies and rebuilt tables: SELECT INTO makes plain columns, ALTER TABLE keeps them computed
        {"select * into cc2 from cc; update cc2 set b = 1 where id = 1; select b from cc2 where id = 1", "(6) (1) [1] (1)"},
        {"alter table cc add extra int; update cc set a = 1 where id = 1; select b, extra from cc where id = 1",
         "(1) [2,NULL] (1)"},
        {"alter table cc drop column extra; update cc set label = 'x'", "E271"},
        {"alter table cc add c3 as a + 100; select c3 from cc where id = 1", "[101] (1)"},
        {"declare @t table (a int, b as a + 1); insert @t values (1); select * from @t", "(1) [1,2] (1)"},
        {"create table ch (a int, b as a * 2, check (b < 10)); insert ch values (3); insert ch values (7)", "(1) E547"},
        {"create table pk (a int, b as a * 2 persisted primary key); insert pk values (1); insert pk values (1)",
         "(1) E2627"},
        {"create table c2 (a int, b as a * 2, c as b + 1)", "E1759"},
        // an INSTEAD OF trigger is given the values without the identity and computed columns
        {"create table io (id int identity, a int, b as a * 2)", ""},
        {"create trigger tio on io instead of insert as insert io (a) select a + 1 from inserted", ""},
        {"insert io values (7); select id, a, b from io", "(1) (1) [1,8,16] (1)"},
        // triggers see them; keys made unique only at the statement's end (the staged update) too
        {"create table k (id int primary key, d as id * 10)", ""},
        {"create trigger tk on k after update as select i.d, x.d from inserted i join deleted x on i.id = x.id + 1", ""},
        {"insert k (id) values (1), (3); update k set id = id + 1 where id < 2", "(2) [20,10] (1) (1)"},
        {"update k set id = id + 1; select id, d from k order by id", "[30,20;40,30] (2) (2) [3,30;4,40] (2)"},
    });
    // another connection types the columns when it reads the catalog from the file
    auto other = anotherSession();
    ASSERT_TRUE(other);
    EXPECT_EQ(runOn(*other, "select label + 'z', b / 4 from cc where id = 2").transcript, "[y!z,2] (1)");
}

TEST_F(Conformance, DefinitionAndRangeErrors) {
    check({
        {"create table bad (a int primary key, b int primary key)", "E8110"},
        {"create table bad (a int primary key, b int, primary key (b))", "E8110"},
        {"create table bad (a int, b int, primary key (a), constraint pk2 primary key (b))", "E8110"},
        {"create table bad3 (a varchar(9000))", "E131"},
        {"declare @v nvarchar(4001)", "E131"},
        {"select cast('a' as binary(8001))", "E131"},
        {"create table bad4 (a numeric(50,2))", "E2750"},
        {"select cast(1 as decimal(39))", "E2750"},
        {"create table fine (a varchar(8000), b nvarchar(4000), c numeric(38,2) primary key); select count(*) from fine",
         "[0] (1)"},
        {"select 1e400", "E168"},
        {"select -1e309", "E168"},
        {"select 1e300", "[1E+300] (1)"},
        {"select 1e300", "[1E+300] (1)"},
        {"select 1e400", "E168"},
        {"select char(300), nchar(-1), char(-1), char(65), nchar(20013)", "[NULL,NULL,NULL,A,中] (1)"},
        {"select datalength(space(2000000000)), datalength(space(9000)), space(-1)", "[8000,8000,NULL] (1)"},
    });
}

TEST_F(Conformance, ErrorAndRowcountAfterFailure) {
    setup({"create table p (id int primary key)", "insert p values (1)"});
    check({
        {"insert p values (1); select @@error", "E2627 [2627] (1)"},
        {"declare @e int, @r int; insert p values (1); select @e = @@error, @r = @@rowcount; select @e, @r",
         "E2627 (1) [2627,0] (1)"},
        {"declare @r int; insert p values (1); set @r = @@rowcount; select @r", "E2627 [0] (1)"},
        {"declare @i int; set @i = 1 / 0; if @@error <> 0 print 'failed'", "E8134 P:failed"},
    });
}

TEST_F(Conformance, UniqueAllowsOneNull) {
    setup({"create table u (a int unique)"});
    check({{"insert u values (null); insert u values (null)", "(1) E2627"}});
}

TEST_F(Conformance, IdentityInsert) {
    setup({"create table i (id int identity(1,1) primary key, v varchar(5))", "insert i (v) values ('a')"});
    check({
        {"set identity_insert i on; insert i (v) values ('z')", "E545"},
    });
}

}  // namespace
}  // namespace qmconf
