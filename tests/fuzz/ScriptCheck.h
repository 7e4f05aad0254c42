// Runs a T-SQL script (batches separated by GO lines) on a fresh copy of the sample
// database and checks what must hold after any input: the session still answers,
// SQLite's transaction agrees with @@TRANCOUNT, and no message shows SQLite's own
// text. Shared by the fuzz target and the test that replays its reproducers.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace quillmere::fuzz {

class ScriptCheck {
public:
    // sourceDir: the project's top folder (db/schema.sql, db/sample-data.sql);
    // workDir: a folder of this process's own, emptied first.
    ScriptCheck(const std::filesystem::path& sourceDir, const std::filesystem::path& workDir);

    // Runs the script; returns an empty text when every check holds, else what failed.
    std::string run(std::string_view script);

private:
    std::filesystem::path work_, data_, sample_;
};

}  // namespace quillmere::fuzz
