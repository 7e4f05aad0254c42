// The open differences from SQL Server listed in KNOWN_FAULTS.md, one
// disabled test each: run them with --gtest_also_run_disabled_tests, and move
// a case into its area's file (without the prefix) once it passes.
#include "Conformance.h"

namespace qmconf {
namespace {

TEST_F(Conformance, DISABLED_ManyTablesInOneQuery) {
    setup({"create table s (id int)", "insert s values (1)"});
    std::string sql = "select count(*) from s s0";
    for (int i = 1; i < 70; ++i) sql += ", s s" + std::to_string(i);
    EXPECT_EQ(transcript(sql), "[1] (1)");
}

}  // namespace
}  // namespace qmconf
