// Replays every input the fuzzer once failed on (tests/fuzz/reproducers) with the
// same checks, built with the ordinary compiler: a fast regression test.
#include "tests/fuzz/ScriptCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(FuzzReproducers, EveryOneNowPasses) {
    fs::path dir = fs::path(QM_SOURCE_DIR) / "tests" / "fuzz" / "reproducers";
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file() && e.path().filename() != "README.md") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    quillmere::fuzz::ScriptCheck check(QM_SOURCE_DIR, fs::temp_directory_path() /
                                                          ("qm-fuzz-replay-" + std::to_string(::getpid())));
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        EXPECT_EQ(check.run(s.str()), "") << f.filename();
    }
    std::error_code ec;
    fs::remove_all(fs::temp_directory_path() / ("qm-fuzz-replay-" + std::to_string(::getpid())), ec);
}

}  // namespace
