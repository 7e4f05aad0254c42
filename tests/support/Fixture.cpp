#include "tests/support/Fixture.h"

#include "tools/sqlcmd/Batches.h"

#include <fstream>
#include <sstream>

namespace quillmere::testsupport {

std::string sourceFile(const std::string& relativePath)
{
    std::ifstream in(std::string(QM_SOURCE_DIR) + "/" + relativePath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> scriptBatches(const std::string& script)
{
    std::vector<std::string> out;
    for (const sqlcmd::Batch& b : sqlcmd::splitBatches(script)) {
        for (int i = 0; i < b.repeat; ++i)
            out.push_back(b.text);
    }
    return out;
}

std::string embeddedConnectionString(const std::string& database)
{
    return "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;Initial Catalog=" + database +
           ";Data Source=(embedded)";
}

}  // namespace quillmere::testsupport
