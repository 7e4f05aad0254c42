// Decimal and money arithmetic: result types, scales and comparisons.
#include "tests/conformance/Conformance.h"

namespace qmconf {
namespace {

// Decimal results are brought to their type's scale at every step, so sums and
// products of decimals compare equal to the decimal they stand for.
TEST_F(Conformance, DecimalResultsAtTheirScale) {
    setup({"create table z (v numeric(10,2), m money)", "insert z values (0.1, 0.1), (0.2, 0.2)"});
    check({
        {"select 1.0 / 3 * 3, 2.0 / 3, -2.0 / 3", "[0.999999999999,0.666666666666,-0.666666666666] (1)"},
        {"select cast(0.1 as numeric(10,1)) + cast(0.2 as numeric(10,1)) - cast(0.3 as numeric(10,1))", "[0.0] (1)"},
        {"select case when cast(0.1 as numeric(5,1)) * 3 = 0.3 then 1 else 0 end", "[1] (1)"},
        {"select case when sum(v) = 0.3 then 1 else 0 end, case when sum(m) = 0.3 then 1 else 0 end from z",
         "[1,1] (1)"},
        {"select count(*) from z where v + 0.2 = 0.3", "[1] (1)"},
        {"select 0.15 * 0.5, cast(-0.5 as numeric(3,1)) * 0.3, cast(10 as money) / 3", "[0.075,-0.15,3.3333] (1)"},
        {"select sum(v) over (order by v) from z order by v", "[0.10;0.30] (2)"},
        // the filter leaves 0.1 alone
        {"select case when sum(v) = 0.3 then 1 else 0 end, count(*) from z where v + 0.2 = 0.3", "[0,1] (1)"},
        {"select cast(2.5 as numeric(3,1)) * cast(2.5 as numeric(3,1)), cast(123.456 as numeric(10,3)) % 1, 10.5 % 3",
         "[6.25,0.456,1.5] (1)"},
        {"select cast(-0.125 as numeric(5,3)) * cast(1 as numeric(2,1)), 0.25 * -0.5", "[-0.1250,-0.125] (1)"},
        // conversion to a smaller scale rounds half away from zero
        {"select cast(2.345 as numeric(5,2)), cast(-2.345 as numeric(5,2)), cast(2.675 as numeric(5,2)), "
         "cast(1.00005 as money), cast(-1.00005 as money)",
         "[2.35,-2.35,2.68,1.0001,-1.0001] (1)"},
        {"select cast(999.95 as numeric(4,1))", "E8115"},
        {"create table q (v numeric(6,2)); insert q values (1.005), (2.675); "
         "select v, v * 2, v / 3, v % 1 from q order by v",
         "(2) [1.01,2.02,0.3366666666666,0.01;2.68,5.36,0.8933333333333,0.68] (2)"},
        // past 38 digits
        {"select cast(99999 as numeric(5,0)) * 100000 * 100000 * 100000 * 100000 * 100000 * 100000 * 100000 * 100000",
         "E8115"},
        {"select cast(1 as numeric(38,0)) * 10000000000000000000000000000000000000 * 10", "E8115"},
    });
}

// Decimals are held exactly (scaled integers; past 18 digits 128-bit): every digit of
// numeric(38,s) and money survives storage, arithmetic, sums, keys and ordering.
TEST_F(Conformance, ExactDecimalDigits) {
    check({
        {"select cast(12345678901234.5678 as numeric(18,4)) + 0.0001", "[12345678901234.5679] (1)"},
        {"create table m (v numeric(18,2)); insert m values (1234567890123456.78); select v from m",
         "(1) [1234567890123456.78] (1)"},
        {"select cast('12345678901234567890' as numeric(20,0)), cast(922337203685477.5807 as money)",
         "[12345678901234567890,922337203685477.5807] (1)"},
        {"select cast(0.1 as decimal(38,30)) * 3", "[0.3000000000000000000] (1)"},
        {"select cast(922337203685477.5807 as money) - 0.0007, cast(-922337203685477.5808 as money)",
         "[922337203685477.5800,-922337203685477.5808] (1)"},
        {"select cast(922337203685477.5807 as money) + cast(0.0001 as money)", "E8115"},
        {"create table b (v numeric(18,2)); insert b values (9999999999999999.99), (0.01); select sum(v), avg(v) from b",
         "(2) [10000000000000000.00,5000000000000000.000000] (1)"},
        {"create table n (v numeric(18,2)); insert n values (12345678901234567.0)", "E8115"},
        {"declare @d numeric(20,5) = 123456789012345.12345; set @d = @d * 2; select @d, -@d",
         "[246913578024690.24690,-246913578024690.24690] (1)"},
        {"select cast(cast(-12345678901234567.89 as numeric(19,2)) as varchar(30)), "
         "cast(cast(-12345678901234567.89 as numeric(19,2)) as bigint)",
         "[-12345678901234567.89,-12345678901234567] (1)"},
        {"select 12345678901234567890123456789.123456789 / 3",
         "[4115226300411522630041152263.041152263] (1)"},
        // products and quotients whose way passes 128 bits
        {"select cast(12345678901234.5678901234 as numeric(38,10)) * cast(98765432109.8765432101 as numeric(38,10)), "
         "cast(-12345678901234.5678901234 as numeric(38,10)) * cast(98765432109.8765432101 as numeric(38,10))",
         "[1219326311370217952250886.023324,-1219326311370217952250886.023324] (1)"},
        {"select cast(1000000000000000000000000000000 as numeric(38,0)) / cast(0.5 as numeric(38,30))",
         "[2000000000000000000000000000000.000000] (1)"},
    });
}

// Values of different scales and kinds meet as the server compares them.
TEST_F(Conformance, DecimalsMeetAcrossScales) {
    setup({"create table k (v numeric(20,2) primary key, w numeric(5,1), m money)",
           "insert k values (12345678901234567.01, 1.5, 2.5), (12345678901234567.02, -0.5, 0.1), (-1.50, 1.5, -3)"});
    check({
        {"select v from k order by v desc", "[12345678901234567.02;12345678901234567.01;-1.50] (3)"},
        {"select count(distinct w), count(*) from k where v > 12345678901234567", "[2,2] (1)"},
        {"select w, count(*) from k group by w order by w", "[-0.5,1;1.5,2] (2)"},
        {"select m from k where m < w order by m", "[-3.0000] (1)"},
        {"select count(*) from k where v = -1.5 and w = 1.50 and m = -3", "[1] (1)"},
        {"select case when cast(1.10 as numeric(5,2)) = cast(1.1 as numeric(3,1)) then 1 else 0 end, "
         "case when cast(2.5 as money) = 2.50 then 1 else 0 end, case when cast(0.5 as float) < 0.75 then 1 else 0 end",
         "[1,1,1] (1)"},
        {"select min(v), max(v), min(m), max(w) from k", "[-1.50,12345678901234567.02,-3.0000,1.5] (1)"},
        {"select 1 union all select 2.50 union all select cast(3 as money) order by 1", "[1.0000;2.5000;3.0000] (3)"},
        {"select coalesce(null, w, 2), isnull(m, 1), iif(w > 0, w, m) from k where v < 0", "[1.5,-3.0000,1.5000] (1)"},
        {"select w * m, w + v, m / 4 from k where v < 0", "[-4.50000,0.00,-0.7500] (1)"},
        {"select abs(cast(-1.25 as numeric(5,2))), round(cast(2.675 as numeric(5,3)), 2), "
         "floor(cast(-1.5 as numeric(3,1))), ceiling(cast(1.0001 as money))",
         "[1.25,2.680,-2,2.0000] (1)"},
        {"select power(2.0, 10), power(cast(1.5 as money), 2), power(2.00, -100.0)", "[1024.0,2.2500,0.00] (1)"},
        {"select a from (values (1), (2.5), (12345678901234567890.5)) v(a) order by a",
         "[1.0;2.5;12345678901234567890.5] (3)"},
        {"insert k (v) values (12345678901234567.01)", "E2627"},
        {"select count(*) from k where v in (-1.5, 12345678901234567.02) and w in (1.5, 2) and m not in (1, 2.5)",
         "[1] (1)"},
        {"select case w when 1.5 then 'a' when -0.5 then 'b' end, case m when 2.5 then 1 when -3 then 2 end from k order by v",
         "[a,2;a,1;b,NULL] (3)"},
        {"select count(*) from k where w in (select m from k) or m in (select w + 1 from k)", "[1] (1)"},
        {"select count(*) from k where w like '1.5%' or m like '-3.00' or v like '%.02'", "[3] (1)"},
        {"declare @d numeric(6,2) = 0; while @d < 1 set @d = @d + 0.25; print @d; print cast(@d as varchar(10)) + 'x'",
         "P:1.00 P:1.00x"},
        {"create table idt (id numeric(20,0) identity primary key, x int); insert idt (x) values (1), (2); "
         "select id from idt where id = scope_identity() or id = @@identity",
         "(2) [2] (1)"},
    });
}

}  // namespace
}  // namespace qmconf
