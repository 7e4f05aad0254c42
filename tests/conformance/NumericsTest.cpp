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

}  // namespace
}  // namespace qmconf
