// libFuzzer entry: every input is a script of batches separated by GO lines.
#include "tests/fuzz/ScriptCheck.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

quillmere::fuzz::ScriptCheck& checker() {
    static std::unique_ptr<quillmere::fuzz::ScriptCheck> c = [] {
        auto dir = std::filesystem::temp_directory_path() / ("qm-fuzz-" + std::to_string(::getpid()));
        return std::make_unique<quillmere::fuzz::ScriptCheck>(QM_SOURCE_DIR, dir);
    }();
    return *c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 64 * 1024) return -1;
    std::string problem = checker().run(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!problem.empty()) {
        std::fprintf(stderr, "check failed: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
