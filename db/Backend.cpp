#include "db/Backend.h"

#include <cctype>

namespace quillmere::db {

void Backend::rollback() noexcept {
    try {
        transaction(TransactionStep::Rollback);  // no transaction left to undo is of no interest here
    } catch (...) {
    }
}

std::string Backend::parameterMarker(int i) const {
    if (dialect.markerPrefix.empty()) return "?";
    return dialect.markerPrefix + std::to_string(i + 1);
}

std::string Backend::quoteIdentifier(std::string_view name) const {
    if (dialect.bareNames) {
        bool plain = !name.empty() && !std::isdigit(static_cast<unsigned char>(name[0]));
        for (char c : name)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) plain = false;
        if (plain) return std::string(name);
    }
    const std::string& close = dialect.closeQuote;
    std::string r = dialect.openQuote;
    for (char c : name) {
        r += c;
        if (close.size() == 1 && c == close[0]) r += c;
    }
    r += close;
    return r;
}

std::string Backend::quoteTable(const std::string& baseTable) const {
    return dialect.tablesAsWritten ? baseTable : quoteIdentifier(baseTable);
}

}  // namespace quillmere::db
