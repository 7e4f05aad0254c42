// The system views the engine offers (sys.*, INFORMATION_SCHEMA.*), with the
// fixed negative object ids SQL Server gives its system objects, so OBJECT_ID,
// OBJECT_NAME and sys.all_objects agree about them. User objects have positive ids.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace quillmere::engine::catalog {

struct SystemObject {
    std::int64_t id;
    std::string_view schema;  // "sys" or "INFORMATION_SCHEMA"
    std::string_view name;    // as SQL Server spells it
    bool compatibility;       // an old-style view (sysobjects) found from any schema
};

std::span<const SystemObject> systemObjects();

// The system object schema.name names (any case); an empty schema finds only the
// compatibility views. nullptr when there is none.
const SystemObject* findSystemObject(std::string_view schema, std::string_view name);

const SystemObject* systemObjectById(std::int64_t id);

// The schema_id of a system object's schema in sys.all_objects.
int systemSchemaId(const SystemObject& o);

}  // namespace quillmere::engine::catalog
