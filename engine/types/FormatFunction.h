// FORMAT(value, format [, culture]): .NET format strings over numbers and dates.
#pragma once

#include "engine/types/DateTime.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3_context;
struct sqlite3_value;

namespace quillmere::engine::types {

struct Culture;

// en-US, zh-CN (also "en", "zh", "zh-Hans", any case) and the invariant culture
// ("iv"); nullptr for any other name.
const Culture* findCulture(std::string_view name);
const Culture& invariantCulture();
// Whether name is a culture .NET knows: a language code, an optional script and an
// optional region ("de", "de-DE", "sr-Latn-RS", "es-419"), or "iv". FORMAT refuses any
// other name with 9818; a known culture the engine does not format gives NULL.
bool knownCulture(std::string_view name);
// The culture FORMAT takes when none is given: the session's language, 简体中文.
const Culture& defaultCulture();

// A number to format: an integer exactly, anything else as a double (15 significant
// digits, as .NET rounds a double before formatting it). bits: the integer type's width
// for X (two's complement of a negative value).
struct FormatNumber {
    bool integer = false;
    std::int64_t i = 0;
    double d = 0;
    int bits = 32;
};

// Standard formats (N, C, P, D, X, F, E, G with an optional precision) and custom
// patterns ("0.00", "#,##0", "0.0%", sections "pos;neg;zero", quoted literals).
// nullopt where .NET refuses the format (FORMAT then gives NULL).
std::optional<std::string> formatNumber(const FormatNumber& v, std::string_view format, const Culture& c);

// Standard formats (d D f F g G M Y t T s u O) and custom patterns (yyyy, MM, MMMM,
// dd, ddd, HH, hh, mm, ss, fff, tt, quoted literals, '/' and ':' separators).
std::optional<std::string> formatDateTime(const DateTimeParts& p, std::string_view format, const Culture& c);

// A time value the way .NET writes a TimeSpan: standard formats c, t, T, g, G and
// custom patterns (d, hh, mm, ss, fffffff, FFFFFFF, quoted or \-escaped literals);
// nullopt where .NET refuses the format (any other unescaped character, 'tt', 'HH').
std::optional<std::string> formatTimeSpan(const DateTimeParts& p, std::string_view format, const Culture& c);

// tsql_format(value, format, 'type' [, culture]): NULL for a NULL value or format, a
// format .NET refuses, or a culture the engine does not format; 9818 for a culture
// .NET does not know.
void sqliteFormat(sqlite3_context* ctx, int argc, sqlite3_value** argv);

}  // namespace quillmere::engine::types
