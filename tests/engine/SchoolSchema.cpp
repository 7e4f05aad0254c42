#include "Harness.h"

#include <fstream>
#include <sstream>

namespace qmtest {

// The school database as the program ships it: db/schema.sql itself.
std::string schoolSchema() {
    std::ifstream in(std::string(QM_SOURCE_DIR) + "/db/schema.sql", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace qmtest
