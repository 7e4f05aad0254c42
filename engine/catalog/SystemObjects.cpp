#include "engine/catalog/SystemObjects.h"

#include "engine/lex/Lexer.h"

namespace quillmere::engine::catalog {

namespace {

constexpr SystemObject kSystemObjects[] = {
    {-385, "sys", "objects", false},
    {-386, "sys", "tables", false},
    {-387, "sys", "views", false},
    {-388, "sys", "procedures", false},
    {-389, "sys", "triggers", false},
    {-390, "sys", "all_objects", false},
    {-391, "sys", "system_objects", false},
    {-392, "sys", "columns", false},
    {-393, "sys", "sysobjects", true},
    {-394, "INFORMATION_SCHEMA", "TABLES", false},
    {-395, "INFORMATION_SCHEMA", "VIEWS", false},
    {-396, "INFORMATION_SCHEMA", "ROUTINES", false},
    {-397, "INFORMATION_SCHEMA", "COLUMNS", false},
};

}  // namespace

std::span<const SystemObject> systemObjects() { return kSystemObjects; }

const SystemObject* findSystemObject(std::string_view schema, std::string_view name) {
    for (const auto& o : kSystemObjects) {
        if (!lex::iequals(o.name, name)) continue;
        if (lex::iequals(o.schema, schema) || (o.compatibility && (schema.empty() || lex::iequals(schema, "dbo"))))
            return &o;
    }
    return nullptr;
}

const SystemObject* systemObjectById(std::int64_t id) {
    for (const auto& o : kSystemObjects)
        if (o.id == id) return &o;
    return nullptr;
}

int systemSchemaId(const SystemObject& o) { return o.schema == "sys" ? 4 : 3; }

}  // namespace quillmere::engine::catalog
