// What every test suite needs to set up a database the way the program does:
// the project's own scripts, split into batches by the tool's GO splitter, and
// the embedded connection string. No Qt, no GoogleTest.
#pragma once

#include <string>
#include <vector>

namespace quillmere::testsupport {

// A file of the source tree, e.g. "db/schema.sql"; empty when it cannot be read.
std::string sourceFile(const std::string& relativePath);

// The batches of a script, split at GO lines as quillmere-sqlcmd splits them
// ("GO n" repeats its batch n times); blank batches are left out.
std::vector<std::string> scriptBatches(const std::string& script);

// The connection string the server login builds for the embedded engine.
std::string embeddedConnectionString(const std::string& database);

}  // namespace quillmere::testsupport
