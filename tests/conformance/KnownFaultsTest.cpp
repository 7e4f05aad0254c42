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

TEST_F(Conformance, DISABLED_ManyTablesInOneQuery) {
    setup({"create table s (id int)", "insert s values (1)"});
    std::string sql = "select count(*) from s s0";
    for (int i = 1; i < 70; ++i) sql += ", s s" + std::to_string(i);
    EXPECT_EQ(transcript(sql), "[1] (1)");
}

}  // namespace
}  // namespace qmconf
