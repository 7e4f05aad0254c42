// Exact decimals: numeric(p,s), money and smallmoney as integers scaled by 10^s.
//
// How a value of such a type is held, in the SQLite file, in a statement and in
// a Value (the type says which; see engine/Value.h):
//   numeric(p,s) with p <= 18, money, smallmoney   INTEGER  value * 10^s (money: s = 4)
//   numeric(p,s) with p > 18                       BLOB     16 bytes: value * 10^s as a
//                                                  128-bit integer, big-endian, sign bit
//                                                  flipped, so that memcmp orders as numbers
// Within one type SQLite's own comparisons, sorting, grouping, keys and indexes then
// work on exact values; operands of different scales are brought to one type first.
// A REAL met where a decimal is expected is the plain value (files written before
// decimals were exact, numbers from other clients).
#pragma once

#include "engine/SqlType.h"
#include "engine/Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace quillmere::engine::types {

using Int128 = __int128;

enum class DecimalForm { None, Scaled64, Scaled128 };

// How values of type t are held; None for every type that is not exact decimal.
DecimalForm decimalForm(const SqlType& t);
// The scale of an exact decimal type (money: 4); 0 for anything else.
int decimalScale(const SqlType& t);
// Values of t are held scaled or as 128 bits, not as plain numbers (numeric(p,0) up to
// 18 digits is held as a plain integer).
bool heldScaled(const SqlType& t);

// 10^n for 0 <= n <= 38.
Int128 pow10i(int n);
// Number of decimal digits of |v| (0 has none).
int digitCount(Int128 v);

std::string encodeWide(Int128 v);
void encodeWide(Int128 v, unsigned char out[16]);
// false when bytes is not a 16-byte value of at most 38 digits
bool decodeWide(std::string_view bytes, Int128& v);

// v (scaled by from) at scale to: rounded half away from zero, or cut toward zero.
// nullopt when the result leaves 128 bits.
std::optional<Int128> rescale(Int128 v, int from, int to, bool truncate = false);

// x * y / d through a 256-bit product, exactly: rounded half away from zero, or cut
// toward zero; nullopt when d is 0 or the result leaves 128 bits.
std::optional<Int128> mulDiv(Int128 x, Int128 y, Int128 d, bool truncate);

// "-123.4500" for v = -1234500, scale 4.
std::string decimalText(Int128 v, int scale);

// Parses "[+-]digits[.digits]" into v scaled by scale (rounded half away from zero).
// false when it is not such a number or does not fit 38 digits.
bool parseScaled(std::string_view text, int scale, Int128& v);

// The exact value a Value holds as a number of type t, scaled by scale: integers
// and decimals exactly, a REAL through its shortest decimal text. nullopt for
// NULL, text, or a value that does not fit.
std::optional<Int128> scaledOf(const ValueView& v, const SqlType& t, int scale);

// The Value of type t (an exact decimal type) for v scaled by t's scale; the caller
// has checked the precision.
Value decimalValue(Int128 v, const SqlType& t);

// A value handed in for type t (a parameter from a client) as t holds it: a REAL,
// a text or a plain integer given for a decimal type is converted; anything else,
// or a value that does not convert, is left as it is.
Value heldAs(const Value& v, const SqlType& t);

// A decimal value as a double (for float arithmetic and functions of floats).
double decimalToDouble(Int128 v, int scale);

}  // namespace quillmere::engine::types
