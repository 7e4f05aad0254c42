#include "engine/exec/SqlFunctions.h"
#include "engine/types/Decimal.h"

#include "engine/Convert.h"
#include "engine/Errors.h"
#include "engine/catalog/SystemObjects.h"
#include "engine/lex/Lexer.h"
#include "engine/types/Text.h"
#include "engine/types/SqliteFunctions.h"
#include "engine/types/SqliteValue.h"
#include "engine/types/AggregateState.h"

#include <sqlite3.h>

#include <cctype>
#include <cstring>
#include <random>
#include <string_view>
#include <vector>

namespace quillmere::engine::exec {

namespace {

using types::resultValue;
using types::valueOf;

struct OneState {
    int count;
    sqlite3_value* value;
};

void oneStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
    types::AggregateState<OneState> s(ctx, true);
    if (!s) return;
    if (++s->count == 1) {
        s->value = sqlite3_value_dup(argv[0]);
    } else if (s->count == 2) {
        raiseSqliteError(ctx, makeError(512));
    }
}

void oneFinal(sqlite3_context* ctx) {
    types::AggregateState<OneState> s(ctx, false);
    if (!s || s->count == 0) {
        sqlite3_result_null(ctx);
        return;
    }
    if (s->count > 1) {
        raiseSqliteError(ctx, makeError(512));
    } else if (s->value) {
        sqlite3_result_value(ctx, s->value);
    }
    if (s->value) sqlite3_value_free(s->value);
    s->value = nullptr;
}

std::string quote(const char* name) {
    std::string r = "\"";
    for (const char* p = name; *p; ++p) {
        if (*p == '"') r.push_back('"');
        r.push_back(*p);
    }
    return r + "\"";
}

void nextIdentity(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto* st = static_cast<FunctionState*>(sqlite3_user_data(ctx));
    const char* table = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const char* column = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    std::int64_t seed = sqlite3_value_int64(argv[2]);
    std::int64_t inc = sqlite3_value_int64(argv[3]);
    if (!table || !column) {
        sqlite3_result_null(ctx);
        return;
    }
    std::string key = table;
    auto& slot = st->identities[key];
    std::int64_t next;
    if (slot.first != st->statementGeneration || slot.first == 0) {
        std::string sql = "SELECT max(" + quote(column) + ") FROM " + quote(table);
        sqlite3_stmt* q = nullptr;
        std::int64_t current = seed - inc;
        bool any = false;
        if (sqlite3_prepare_v2(st->db, sql.c_str(), -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW &&
            sqlite3_column_type(q, 0) != SQLITE_NULL) {
            current = sqlite3_column_int64(q, 0);
            types::Int128 wide = 0;  // a numeric(p,0) identity past 18 digits
            if (sqlite3_column_type(q, 0) == SQLITE_BLOB &&
                types::decodeWide(std::string_view(static_cast<const char*>(sqlite3_column_blob(q, 0)),
                                                   static_cast<std::size_t>(sqlite3_column_bytes(q, 0))),
                                  wide))
                current = static_cast<std::int64_t>(wide);
            any = true;
        }
        sqlite3_finalize(q);
        // Values handed out earlier in this session are not given again.
        if (slot.first != 0 && (!any || slot.second > current)) current = slot.second;
        next = current + inc;
    } else {
        next = slot.second + inc;
    }
    slot = {st->statementGeneration, next};
    st->lastIdentity = next;
    st->hasIdentity = true;
    sqlite3_result_int64(ctx, next);
}

// The parts of a written object name ("db.schema.name", brackets and quotes allowed).
std::vector<std::string> nameParts(std::string_view n) {
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < n.size(); ++i) {
        char c = n[i];
        if (c == '.') {
            parts.emplace_back();
        } else if (c == '[' || c == '"') {
            char close = c == '[' ? ']' : '"';
            for (++i; i < n.size(); ++i) {
                if (n[i] == close) {
                    if (i + 1 < n.size() && n[i + 1] == close) ++i;  // a doubled closing mark
                    else break;
                }
                parts.back() += n[i];
            }
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

// OBJECT_ID: a system view (sys.tables, INFORMATION_SCHEMA.COLUMNS, sysobjects) by
// its fixed negative id, any other name from the catalog; with a type ('U', 'V',
// 'P', 'TR', 'FN', 'IF', 'TF'), only an object of that type.
void objectId(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    auto* st = static_cast<FunctionState*>(sqlite3_user_data(ctx));
    const char* name = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    if (!name || (argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_NULL)) {
        sqlite3_result_null(ctx);
        return;
    }
    std::string type;
    if (argc > 1)
        for (const unsigned char* t = sqlite3_value_text(argv[1]); t && *t; ++t)
            if (*t != ' ') type += static_cast<char>(std::toupper(*t));
    std::vector<std::string> parts = nameParts(name);
    std::string n = parts.back();
    std::string schema = parts.size() >= 2 ? parts[parts.size() - 2] : std::string();
    bool systemSchema = lex::iequals(schema, "sys") || lex::iequals(schema, "information_schema");
    const catalog::SystemObject* so = catalog::findSystemObject(schema, n);
    if (so && !type.empty() && type != "V") so = nullptr;  // the system views are views
    if (systemSchema) {
        if (so) sqlite3_result_int64(ctx, so->id);
        else sqlite3_result_null(ctx);
        return;
    }
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(st->db, "SELECT id FROM qm_catalog WHERE name = ?1 AND (?2 = '' OR kind = ?2)", -1, &q, nullptr);
    sqlite3_bind_text(q, 1, n.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(q, 2, type.c_str(), -1, SQLITE_TRANSIENT);
    if (q && sqlite3_step(q) == SQLITE_ROW) sqlite3_result_int64(ctx, sqlite3_column_int64(q, 0));
    else if (so) sqlite3_result_int64(ctx, so->id);
    else sqlite3_result_null(ctx);
    sqlite3_finalize(q);
}

// OBJECT_NAME of a system view's id; NULL for any other id.
void systemObjectName(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const catalog::SystemObject* so =
        sqlite3_value_type(argv[0]) == SQLITE_NULL ? nullptr : catalog::systemObjectById(sqlite3_value_int64(argv[0]));
    if (so) sqlite3_result_text(ctx, so->name.data(), static_cast<int>(so->name.size()), SQLITE_STATIC);
    else sqlite3_result_null(ctx);
}

void newId(sqlite3_context* ctx, int, sqlite3_value**) {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    static const char* hex = "0123456789ABCDEF";
    std::string s;
    for (int i = 0; i < 32; ++i) {
        if (i == 8 || i == 12 || i == 16 || i == 20) s.push_back('-');
        s.push_back(hex[rng() & 15]);
    }
    sqlite3_result_text(ctx, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// Whether text converts to one of the number types, money included: a currency
// symbol and a sign (each may come first), digits with thousands commas and a
// decimal point, or a float's exponent (e or d). A lone sign, symbol, comma or
// point converts to money 0 and counts.
bool numericText(std::string_view s) {
    std::size_t i = 0;
    bool currency = false, sign = false;
    for (int k = 0; k < 2; ++k) {
        if (!currency) {
            for (std::string_view sym : {"$", "\\", "\xC2\xA5", "\xC2\xA3", "\xE2\x82\xAC", "\xEF\xBF\xA5"})
                if (s.substr(i, sym.size()) == sym) {
                    currency = true;
                    i += sym.size();
                    break;
                }
        }
        if (!sign && i < s.size() && (s[i] == '+' || s[i] == '-')) {
            sign = true;
            ++i;
        }
    }
    bool digits = false, comma = false, dot = false;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9') digits = true;
        else if (c == ',' && !dot) comma = true;
        else if (c == '.' && !dot) dot = true;
        else break;
    }
    if (i < s.size() && digits && !comma && !currency && std::strchr("eEdD", s[i])) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t from = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        if (i == from) return false;
    }
    return i == s.size() && (digits || comma || dot || currency || sign);
}

void isNumeric(sqlite3_context* ctx, int, sqlite3_value** argv) {
    int t = sqlite3_value_type(argv[0]);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
        sqlite3_result_int(ctx, 1);
        return;
    }
    if (t != SQLITE_TEXT) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    std::string s = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    std::size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
    if (b == std::string::npos) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    s = s.substr(b, e - b + 1);
    sqlite3_result_int(ctx, numericText(s) ? 1 : 0);
}

// qm_try_convert(v, 'to', 'from', style): TRY_CAST / TRY_CONVERT, NULL where CAST fails.
void tryConvert(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const char* to = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    const char* from = reinterpret_cast<const char*>(sqlite3_value_text(argv[2]));
    auto toType = SqlType::parse(to ? to : "");
    auto fromType = SqlType::parse(from ? from : "");
    if (!toType) {
        sqlite3_result_null(ctx);
        return;
    }
    auto r = convertValue(valueOf(argv[0]), fromType ? *fromType : SqlType{}, *toType, ConversionContext::Cast);
    if (auto* v = std::get_if<Value>(&r)) resultValue(ctx, *v);
    else sqlite3_result_null(ctx);
}

// Characters (code points) of a UTF-8 text.
std::vector<std::string> characters(std::string_view s) {
    std::vector<std::string> r;
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t b = i;
        types::nextCodePoint(s, i);
        if (i == b) ++i;
        r.emplace_back(s.substr(b, i - b));
    }
    return r;
}

// qm_stuff(s, start, length, insert)
void stuff(sqlite3_context* ctx, int, sqlite3_value** argv) {
    for (int i = 0; i < 4; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL && i < 3) {
            sqlite3_result_null(ctx);
            return;
        }
    auto chars = characters(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])));
    std::int64_t start = sqlite3_value_int64(argv[1]), len = sqlite3_value_int64(argv[2]);
    if (start < 1 || start > static_cast<std::int64_t>(chars.size()) || len < 0) {
        sqlite3_result_null(ctx);
        return;
    }
    const unsigned char* ins = sqlite3_value_text(argv[3]);
    std::string out;
    for (std::int64_t i = 0; i < start - 1; ++i) out += chars[i];
    if (ins) out += reinterpret_cast<const char*>(ins);
    for (std::int64_t i = start - 1 + len; i < static_cast<std::int64_t>(chars.size()); ++i) out += chars[i];
    sqlite3_result_text(ctx, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

// qm_patindex(pattern, s): first position where the LIKE pattern matches, 0 when none.
void patindex(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    std::string pattern = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    auto chars = characters(reinterpret_cast<const char*>(sqlite3_value_text(argv[1])));
    // the pattern's leading % is the search itself; the match must start here
    std::string anchored = pattern;
    if (!anchored.empty() && anchored[0] == '%') anchored.erase(0, 1);
    if (anchored.empty() || anchored.back() != '%') anchored += '%';
    std::string rest;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        rest.clear();
        for (std::size_t k = i; k < chars.size(); ++k) rest += chars[k];
        if (types::likeMatch(rest, anchored, 0, true)) {
            sqlite3_result_int64(ctx, static_cast<std::int64_t>(i) + 1);
            return;
        }
    }
    sqlite3_result_int(ctx, 0);
}

}  // namespace

void registerEngineFunctions(sqlite3* db, FunctionState* state) {
    state->db = db;
    sqlite3_create_function_v2(db, "qm_one", 1, SQLITE_UTF8, nullptr, nullptr, oneStep, oneFinal, nullptr);
    sqlite3_create_function_v2(db, "qm_next_identity", 4, SQLITE_UTF8, state, nextIdentity, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "qm_object_id", 1, SQLITE_UTF8, state, objectId, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "qm_object_id", 2, SQLITE_UTF8, state, objectId, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "qm_system_object_name", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               systemObjectName, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "qm_newid", 0, SQLITE_UTF8, nullptr, newId, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "qm_try_convert", 4, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, tryConvert, nullptr,
                               nullptr, nullptr);
    sqlite3_create_function_v2(db, "qm_stuff", 4, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, stuff, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "qm_patindex", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, patindex, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(db, "qm_isnumeric", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, isNumeric, nullptr,
                               nullptr, nullptr);
}

}  // namespace quillmere::engine::exec
