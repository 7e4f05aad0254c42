// SQLite's failures known only by their text, as the server's errors.
#include "engine/messages/Messages.h"

#include <cstdlib>

namespace quillmere::engine {

namespace {

struct TextRule {
    const char* words;  // a part of SQLite's message
    int number;         // the server's error for it
};

// SQLite's limits and refusals, and their counterparts on the server
constexpr TextRule kTextRules[] = {
    {"database is locked", 1222},
    {"database table is locked", 1222},
    {"parser stack overflow", 191},
    {"Expression tree is too large", 191},
    {"too many terms in compound", 191},
    {"too many arguments on function", 191},
    {"too many levels of trigger recursion", 191},
    {"too many SQL variables", 8623},
    {"too many columns", 8623},
    {"tables in a join", 8623},
    {"too many FROM clause terms", 8623},
    {"string or blob too big", 701},
    {"out of memory", 701},
    {"misuse of aggregate", 147},
    {"misuse of window", 147},
};

}  // namespace

Message sqliteError(std::string_view text, std::string_view sql) {
    for (const auto& rule : kTextRules)
        if (text.find(rule.words) != std::string_view::npos) return makeError(rule.number);
    Message m = internalError(text.find("disk is full") != std::string_view::npos ? InternalReason::DiskFull
                                                                                  : InternalReason::CannotRun);
    if (const char* debug = std::getenv("QUILLMERE_ENGINE_DEBUG"); debug && *debug) {
        m.text += " [";
        m.text.append(text);
        m.text += "] ";
        m.text.append(sql.substr(0, 300));
    }
    return m;
}

}  // namespace quillmere::engine
