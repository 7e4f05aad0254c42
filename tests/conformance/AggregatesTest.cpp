// Aggregates in every form: DISTINCT inside them, over windows, their result
// types, STRING_AGG, and the 8153 warning for the NULLs they skip.
#include "tests/conformance/Conformance.h"

namespace qmconf {
namespace {

TEST_F(Conformance, DistinctAggregates) {
    setup({"create table s (id int, m money, n numeric(10,2), name varchar(5))",
           "insert s values (1, 1.5, 1.25, 'a'), (2, 2.5, 2.50, 'A'), (2, 2.5, 2.50, 'b'), (4, 4, 4.00, 'b ')"});
    check({
        {"select sum(distinct id), avg(distinct id), count(distinct id) from s", "[7,2,3] (1)"},
        {"select min(distinct id), max(distinct id), count_big(distinct id), sum(all id) from s", "[1,4,3,9] (1)"},
        {"select sum(distinct m), avg(distinct m) from s", "[8.0000,2.6666] (1)"},
        {"select sum(distinct n), avg(distinct n) from s", "[7.75,2.583333] (1)"},
        // text compares under the column's collation: 'a' = 'A', 'b' = 'b '
        {"select count(distinct name) from s", "[2] (1)"},
        {"select id, count(distinct m) from s group by id order by id", "[1,1;2,1;4,1] (3)"},
        {"select sum(distinct id) over () from s", "E10759"},
    });
}

TEST_F(Conformance, WindowedAggregates) {
    setup({"create table w (g char(1), v int, m money)",
           "insert w values ('a', 1, 1.5), ('a', 2, null), ('b', 5, 2.25), ('b', 6, 3)"});
    check({
        {"select g, v, sum(v) over (partition by g) from w order by g, v", "[a,1,3;a,2,3;b,5,11;b,6,11] (4)"},
        {"select v, sum(v) over (order by v) from w order by v", "[1,1;2,3;5,8;6,14] (4)"},
        {"select v, sum(v) over (partition by g order by v desc) from w order by v", "[1,3;2,2;5,11;6,6] (4)"},
        {"select v, sum(v) over (order by v rows between 1 preceding and current row) from w order by v",
         "[1,1;2,3;5,7;6,11] (4)"},
        {"select v, avg(v) over (partition by g), count(*) over (partition by g), max(v) over (partition by g) "
         "from w order by v",
         "[1,1,2,2;2,1,2,2;5,5,2,6;6,5,2,6] (4)"},
        {"select v, sum(m) over (partition by g), avg(m) over (partition by g) from w order by v",
         "[1,1.5000,1.5000;2,1.5000,1.5000;5,5.2500,2.6250;6,5.2500,2.6250] W8153 (4)"},
        {"select v, count(m) over (order by v) from w order by v", "[1,1;2,1;5,2;6,3] W8153 (4)"},
        {"select sum(v) over () from w where v = 1", "[1] (1)"},
        {"select g, sum(v), sum(sum(v)) over () from w group by g order by g", "[a,3,14;b,11,14] (2)"},
    });
}

TEST_F(Conformance, AverageAndSumResultTypes) {
    setup({"create table t (ti tinyint, si smallint, i int, bi bigint, n numeric(10,2), m money, sm smallmoney, "
           "f float, r real)",
           "insert t values (1, 1, 1, 1, 2.50, 2.5, 2.5, 2.5, 2.5), (2, 2, 2, 2, 3.33, 3.3333, 3.3333, 3.25, 3.5)"});
    check({
        {"select avg(ti), avg(si), avg(i), avg(bi) from t", "[1,1,1,1] (1)"},
        {"select avg(n), avg(m), avg(sm) from t", "[2.915000,2.9166,2.9166] (1)"},
        {"select avg(f), avg(r) from t", "[2.875,3] (1)"},
        {"select sum(ti), sum(bi), sum(n), sum(m), sum(sm), sum(r) from t", "[3,3,5.83,5.8333,5.8333,6] (1)"},
        {"select avg(-i), sum(-i) from t", "[-1,-3] (1)"},
        {"select sum(i) from t where i > 5", "[NULL] (1)"},
        {"select avg(cast(1 as bit)) from t", "E8117"},
        {"select sum(getdate()) from t", "E8117"},
    });
    struct Typ {
        const char* select;
        const char* type;
    } types[] = {
        {"select avg(ti) from t", "int"},           {"select avg(bi) from t", "bigint"},
        {"select avg(n) from t", "numeric(38,6)"}, {"select avg(m) from t", "money"},
        {"select avg(sm) from t", "money"},        {"select avg(r) from t", "float"},
        {"select sum(si) from t", "int"},          {"select sum(n) from t", "numeric(38,2)"},
        {"select sum(sm) from t", "money"},        {"select string_agg(i, ',') from t", "nvarchar(4000)"},
    };
    for (const auto& c : types) {
        Recorder r = run(c.select);
        ASSERT_EQ(r.sets.size(), 1u) << c.select << "\n" << r.allText();
        EXPECT_EQ(r.sets[0].columns.at(0).type.name(), c.type) << c.select;
    }
}

TEST_F(Conformance, SumOverflow) {
    setup({"create table o (i int, b bigint)", "insert o values (2147483647, 9000000000000000000), (1, 300000000000000000)"});
    check({
        {"select sum(i) from o", "E8115"},
        {"select sum(cast(i as bigint)) from o", "[2147483648] (1)"},
        {"select sum(b) from o", "E8115"},
        {"select sum(i) from o where i = 1", "[1] (1)"},
    });
}

TEST_F(Conformance, StringAgg) {
    setup({"create table s (id int, name varchar(10), grp char(1), nm nvarchar(5))",
           "insert s values (1, 'a', 'x', N'甲'), (2, 'b', 'x', N'乙'), (3, null, 'y', null), (4, 'd', 'y', N'丁')"});
    check({
        {"select string_agg(name, ',') within group (order by id) from s", "[a,b,d] (1)"},
        {"select string_agg(name, '+') within group (order by id desc) from s", "[d+b+a] (1)"},
        {"select grp, string_agg(name, '-') within group (order by name desc) from s group by grp order by grp",
         "[x,b-a;y,d] (2)"},
        {"select string_agg(id, '|') within group (order by id) from s", "[1|2|3|4] (1)"},
        {"select string_agg(nm, N'、') within group (order by grp desc, id) from s", "[丁、甲、乙] (1)"},
        {"select string_agg(name, ',') from s where id > 10", "[NULL] (1)"},
        {"select string_agg(name, ',') over (partition by grp) from s", "E4113"},
        {"select sum(id) within group (order by id) from s", "E156"},
        {"select string_agg(replicate('x', 5000), ',') from s", "E9829"},
    });
    std::string x(5000, 'x');
    EXPECT_EQ(transcript("select string_agg(cast(replicate('x', 5000) as varchar(max)), ',') within group (order by id) "
                         "from s"),
              "[" + x + "," + x + "," + x + "," + x + "] (1)");
}

TEST_F(Conformance, NullEliminatedWarning) {
    setup({"create table n (i int, c varchar(5), m money, k int not null)",
           "insert n values (1, 'a', 1, 1), (null, null, null, 2)"});
    check({
        {"select avg(i) from n", "[1] W8153 (1)"},
        {"select count(*), count(k), sum(k), max(k) from n", "[2,2,3,2] (1)"},
        {"select count(i), max(c), min(m) from n", "[1,a,1.0000] W8153 (1)"},
        {"select count(distinct i) from n", "[1] W8153 (1)"},
        {"select sum(i) from n where i is not null", "[1] (1)"},
        {"select k, sum(i) from n group by k order by k", "[1,1;2,NULL] W8153 (2)"},
        {"declare @x int; select @x = sum(i) from n; select @x", "W8153 (1) [1] (1)"},
        {"select count(*) from n where i is null", "[1] (1)"},
        {"create table sums (s int); insert sums select sum(i) from n; update sums set s = (select count(m) from n)",
         "W8153 (1) W8153 (1)"},
    });
}

}  // namespace
}  // namespace qmconf
