// Values and SQL Server types of the literals a batch's lexer lifted out.
#pragma once

#include "engine/Convert.h"
#include "engine/SqlType.h"
#include "engine/Value.h"
#include "engine/lex/Lexer.h"

#include <string>
#include <vector>

namespace quillmere::engine::parse {

struct Literals {
    std::vector<Value> values;
    std::vector<SqlType> types;

    // A literal converted into the type its place in a statement wants, kept for the
    // next run of the same text (a stored module's body runs many times). The result
    // depends on the literal, the target, the context and the session's date order.
    struct Converted {
        int slot;
        SqlType to;
        ConversionContext context;
        std::string dateOrder;
        Value value;
    };
    mutable std::vector<Converted> converted;

    const Value* findConverted(int slot, const SqlType& to, ConversionContext context,
                               const std::string& dateOrder) const {
        for (const auto& c : converted)
            if (c.slot == slot && c.context == context && c.to == to && c.dateOrder == dateOrder) return &c.value;
        return nullptr;
    }
};

void decodeLiterals(std::string_view src, const lex::LexResult& lexed, Literals& out);

}  // namespace quillmere::engine::parse
