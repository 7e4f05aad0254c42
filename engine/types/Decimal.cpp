#include "engine/types/Decimal.h"

#include "engine/Convert.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace quillmere::engine::types {

DecimalForm decimalForm(const SqlType& t) {
    switch (t.id) {
    case TypeId::Numeric: return t.precision <= 18 ? DecimalForm::Scaled64 : DecimalForm::Scaled128;
    case TypeId::Money:
    case TypeId::SmallMoney: return DecimalForm::Scaled64;
    default: return DecimalForm::None;
    }
}

int decimalScale(const SqlType& t) {
    switch (t.id) {
    case TypeId::Numeric: return t.scale;
    case TypeId::Money:
    case TypeId::SmallMoney: return 4;
    default: return 0;
    }
}

bool heldScaled(const SqlType& t) {
    auto form = decimalForm(t);
    return form == DecimalForm::Scaled128 || (form == DecimalForm::Scaled64 && decimalScale(t) > 0);
}

Int128 pow10i(int n) {
    static const auto table = [] {
        struct T { Int128 p[39]; } t{};
        t.p[0] = 1;
        for (int i = 1; i <= 38; ++i) t.p[i] = t.p[i - 1] * 10;
        return t;
    }();
    return table.p[n < 0 ? 0 : n > 38 ? 38 : n];
}

int digitCount(Int128 v) {
    const auto u = v < 0 ? -static_cast<unsigned __int128>(v) : static_cast<unsigned __int128>(v);
    int n = 0;
    while (n < 39 && u >= static_cast<unsigned __int128>(pow10i(n))) ++n;
    return n;
}

void encodeWide(Int128 v, unsigned char out[16]) {
    auto u = static_cast<unsigned __int128>(v) ^ (static_cast<unsigned __int128>(1) << 127);
    for (int i = 15; i >= 0; --i) {
        out[i] = static_cast<unsigned char>(u & 0xFF);
        u >>= 8;
    }
}

std::string encodeWide(Int128 v) {
    unsigned char bytes[16];
    encodeWide(v, bytes);
    return std::string(reinterpret_cast<const char*>(bytes), 16);
}

bool decodeWide(std::string_view bytes, Int128& v) {
    if (bytes.size() != 16) return false;
    unsigned __int128 u = 0;
    for (unsigned char c : bytes) u = (u << 8) | c;
    v = static_cast<Int128>(u ^ (static_cast<unsigned __int128>(1) << 127));
    return digitCount(v) <= 38;  // 16 bytes that hold no decimal are none
}

std::optional<Int128> rescale(Int128 v, int from, int to, bool truncate) {
    if (to == from) return v;
    if (to > from) {
        Int128 f = pow10i(to - from), r;
        if (to - from > 38 || __builtin_mul_overflow(v, f, &r)) return std::nullopt;
        return r;
    }
    if (from - to > 38) return Int128{0};
    Int128 f = pow10i(from - to);
    Int128 q = v / f, rem = v % f;
    if (!truncate) {  // half or more away from zero (on magnitudes: doubling may overflow)
        const Int128 away = rem < 0 ? -rem : rem;
        if (away != 0 && away >= f - away) q += rem < 0 ? -1 : 1;
    }
    return q;
}

std::optional<Int128> mulDiv(Int128 x, Int128 y, Int128 d, bool truncate) {
    using U = unsigned __int128;
    if (d == 0) return std::nullopt;
    const bool negative = (x < 0) != (y < 0) != (d < 0);
    auto magnitude = [](Int128 v) { return v < 0 ? -static_cast<U>(v) : static_cast<U>(v); };
    const U a = magnitude(x), b = magnitude(y), m = magnitude(d);
    // the 256-bit product hi:lo of a and b, from 64-bit halves
    const U mask = (static_cast<U>(1) << 64) - 1;
    const U a0 = a & mask, a1 = a >> 64, b0 = b & mask, b1 = b >> 64;
    const U p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const U middle = (p00 >> 64) + (p01 & mask) + (p10 & mask);
    U lo = (p00 & mask) | (middle << 64);
    U hi = p11 + (p01 >> 64) + (p10 >> 64) + (middle >> 64);
    // long division by m, one bit at a time (m < 2^127, so the remainder shifted fits)
    U q = 0, rem = 0;
    for (int i = 255; i >= 0; --i) {
        const U bit = i >= 128 ? (hi >> (i - 128)) & 1 : (lo >> i) & 1;
        rem = (rem << 1) | bit;
        if (q >> 127) return std::nullopt;  // the quotient leaves 128 bits
        q <<= 1;
        if (rem >= m) {
            rem -= m;
            q |= 1;
        }
    }
    if (!truncate && rem >= m - rem) ++q;  // half or more: away from zero
    if (q >> 127) return std::nullopt;
    return negative ? -static_cast<Int128>(q) : static_cast<Int128>(q);
}

std::string decimalText(Int128 v, int scale) {
    bool negative = v < 0;
    auto u = negative ? -static_cast<unsigned __int128>(v) : static_cast<unsigned __int128>(v);
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(u % 10)));
        u /= 10;
    } while (u != 0);
    if (scale > 0) {
        if (static_cast<int>(digits.size()) <= scale)
            digits.insert(0, static_cast<std::size_t>(scale) - digits.size() + 1, '0');
        digits.insert(digits.size() - static_cast<std::size_t>(scale), 1, '.');
    }
    return negative ? "-" + digits : digits;
}

bool parseScaled(std::string_view s, int scale, Int128& v) {
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    Int128 acc = 0;
    int fraction = -1, significant = 0;
    bool any = false, roundUp = false;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c == '.' && fraction < 0) { fraction = 0; continue; }
        if (c < '0' || c > '9') return false;
        any = true;
        if (fraction >= 0 && fraction >= scale) {  // past the scale: only the first digit rounds
            if (fraction == scale) roundUp = c >= '5';
            ++fraction;
            continue;
        }
        if (acc != 0 || c != '0') ++significant;
        if (significant > 38) return false;
        acc = acc * 10 + (c - '0');
        if (fraction >= 0) ++fraction;
    }
    if (!any) return false;
    int have = fraction < 0 ? 0 : std::min(fraction, scale);
    for (; have < scale; ++have) {
        if (__builtin_mul_overflow(acc, Int128{10}, &acc)) return false;
    }
    if (roundUp) ++acc;
    if (digitCount(acc) > 38) return false;
    v = negative ? -acc : acc;
    return true;
}

std::optional<Int128> scaledOf(const ValueView& v, const SqlType& t, int scale) {
    switch (v.kind) {
    case ValueKind::Integer:
        return rescale(v.integer, decimalForm(t) == DecimalForm::Scaled64 ? decimalScale(t) : 0, scale);
    case ValueKind::Blob: {
        Int128 x;
        if (decimalForm(t) != DecimalForm::Scaled128 || !decodeWide(v.bytes, x)) return std::nullopt;
        return rescale(x, decimalScale(t), scale);
    }
    case ValueKind::Real: {
        if (!std::isfinite(v.real) || std::fabs(v.real) >= 1e38) return std::nullopt;
        char buf[400];
        auto res = std::to_chars(buf, buf + sizeof buf, v.real, std::chars_format::fixed);
        Int128 x;
        if (res.ec != std::errc() || !parseScaled(std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)), scale, x))
            return std::nullopt;
        return x;
    }
    default: return std::nullopt;
    }
}

Value decimalValue(Int128 v, const SqlType& t) {
    if (decimalForm(t) == DecimalForm::Scaled128) return Value::fromBlob(encodeWide(v));
    return Value::fromInteger(static_cast<std::int64_t>(v));
}

Value heldAs(const Value& v, const SqlType& t) {
    auto form = decimalForm(t);
    if (form == DecimalForm::None || v.isNull()) return v;
    if ((form == DecimalForm::Scaled64 && v.kind == ValueKind::Integer) ||
        (form == DecimalForm::Scaled128 && v.kind == ValueKind::Blob && v.bytes.size() == 16))
        return v;
    auto r = convertValue(v, SqlType{}, t, ConversionContext::Cast);
    if (auto* held = std::get_if<Value>(&r)) return *held;
    return v;
}

double decimalToDouble(Int128 v, int scale) {
    if (scale == 0) return static_cast<double>(v);
    // the double nearest the decimal, as reading its text gives
    return std::strtod(decimalText(v, scale).c_str(), nullptr);
}

}  // namespace quillmere::engine::types
