// FORMAT: numbers and dates written the way .NET's format strings write them.
#include "engine/types/FormatFunction.h"

#include "engine/Errors.h"
#include "engine/types/SqliteFunctions.h"

#include <sqlite3.h>

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

namespace quillmere::engine::types {

struct Culture {
    std::string_view name;
    std::string_view currency;  // the symbol
    // patterns: 'n' the number, '$' the currency symbol
    std::string_view currencyPositive, currencyNegative, percentPositive, percentNegative;
    std::string_view dateSeparator;
    std::string_view shortDate, longDate, shortTime, longTime, monthDay, yearMonth;
    std::array<std::string_view, 12> months, monthsShort;
    std::array<std::string_view, 7> days, daysShort;  // Sunday first
    std::string_view am, pm;
};

namespace {

constexpr std::array<std::string_view, 12> kEnglishMonths = {"January", "February", "March",     "April",
                                                             "May",     "June",     "July",      "August",
                                                             "September", "October", "November", "December"};
constexpr std::array<std::string_view, 12> kEnglishMonthsShort = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 7> kEnglishDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                          "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 7> kEnglishDaysShort = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

const Culture kEnUs{"en-US", "$", "$n", "($n)", "n%", "-n%", "/", "M/d/yyyy", "dddd, MMMM d, yyyy", "h:mm tt",
                    "h:mm:ss tt", "MMMM d", "MMMM yyyy", kEnglishMonths, kEnglishMonthsShort, kEnglishDays,
                    kEnglishDaysShort, "AM", "PM"};

const Culture kZhCn{"zh-CN", "¥", "$n", "$-n", "n%", "-n%", "/", "yyyy/M/d", "yyyy'年'M'月'd'日'", "H:mm", "H:mm:ss",
                    "M'月'd'日'", "yyyy'年'M'月'",
                    {"一月", "二月", "三月", "四月", "五月", "六月", "七月", "八月", "九月", "十月", "十一月", "十二月"},
                    {"1月", "2月", "3月", "4月", "5月", "6月", "7月", "8月", "9月", "10月", "11月", "12月"},
                    {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"},
                    {"周日", "周一", "周二", "周三", "周四", "周五", "周六"},
                    "上午", "下午"};

const Culture kInvariant{"", "¤", "$n", "($n)", "n %", "-n %", "/", "MM/dd/yyyy", "dddd, dd MMMM yyyy", "HH:mm",
                         "HH:mm:ss", "MMMM dd", "yyyy MMMM", kEnglishMonths, kEnglishMonthsShort, kEnglishDays,
                         kEnglishDaysShort, "AM", "PM"};

bool iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// ---- numbers as decimal digit strings, rounded the way .NET rounds (half away from zero)

struct Digits {
    bool negative = false;
    std::string whole;  // no leading zeros; empty for zero
    std::string frac;
    bool zero() const { return whole.empty() && frac.find_first_not_of('0') == std::string::npos; }
};

void trimWhole(Digits& d) {
    std::size_t nz = d.whole.find_first_not_of('0');
    d.whole.erase(0, nz == std::string::npos ? d.whole.size() : nz);
}

Digits digitsOf(const FormatNumber& v) {
    Digits d;
    if (v.integer) {
        d.negative = v.i < 0;
        std::uint64_t u = d.negative ? 0 - static_cast<std::uint64_t>(v.i) : static_cast<std::uint64_t>(v.i);
        d.whole = std::to_string(u);
        trimWhole(d);
        return d;
    }
    d.negative = std::signbit(v.d) && v.d != 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v.d));  // 15 significant digits
    std::string text = buf;
    std::size_t e = text.find('e');
    std::string mantissa = text.substr(0, 1) + text.substr(2, e - 2);
    int point = std::atoi(text.c_str() + e + 1) + 1;  // digits before the decimal point
    if (point <= 0) {
        d.frac = std::string(static_cast<std::size_t>(-point), '0') + mantissa;
    } else if (point >= static_cast<int>(mantissa.size())) {
        d.whole = mantissa + std::string(static_cast<std::size_t>(point) - mantissa.size(), '0');
    } else {
        d.whole = mantissa.substr(0, static_cast<std::size_t>(point));
        d.frac = mantissa.substr(static_cast<std::size_t>(point));
    }
    trimWhole(d);
    while (!d.frac.empty() && d.frac.back() == '0') d.frac.pop_back();
    return d;
}

// Multiplies by 10^n (n > 0) or divides by 10^-n.
void shift(Digits& d, int n) {
    for (; n > 0; --n) {
        d.whole += d.frac.empty() ? '0' : d.frac.front();
        if (!d.frac.empty()) d.frac.erase(0, 1);
    }
    for (; n < 0; ++n) {
        d.frac.insert(d.frac.begin(), d.whole.empty() ? '0' : d.whole.back());
        if (!d.whole.empty()) d.whole.pop_back();
    }
    trimWhole(d);
}

// Keeps `places` fraction digits, rounding half away from zero.
void roundTo(Digits& d, std::size_t places) {
    if (d.frac.size() <= places) return;
    bool up = d.frac[places] >= '5';
    d.frac.resize(places);
    if (!up) return;
    std::string all = d.whole + d.frac;
    int i = static_cast<int>(all.size()) - 1;
    for (; i >= 0 && all[static_cast<std::size_t>(i)] == '9'; --i) all[static_cast<std::size_t>(i)] = '0';
    if (i < 0) all.insert(all.begin(), '1');
    else ++all[static_cast<std::size_t>(i)];
    d.whole = all.substr(0, all.size() - places);
    d.frac = all.substr(all.size() - places);
    trimWhole(d);
}

std::string grouped(const std::string& digits) {
    std::string r;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i && (digits.size() - i) % 3 == 0) r += ',';
        r += digits[i];
    }
    return r;
}

// The number with `places` decimals, grouped or not, without its sign.
std::string fixed(Digits d, std::size_t places, bool group) {
    roundTo(d, places);
    std::string whole = d.whole.empty() ? "0" : d.whole;
    std::string r = group ? grouped(whole) : whole;
    if (places) r += "." + d.frac + std::string(places - d.frac.size(), '0');
    return r;
}

// Puts n (and the currency symbol) into a pattern such as "($n)".
std::string pattern(std::string_view p, const std::string& n, std::string_view symbol) {
    std::string r;
    for (char ch : p) {
        if (ch == 'n') r += n;
        else if (ch == '$') r += symbol;
        else r += ch;
    }
    return r;
}

// Significant digits and the power of ten of the first: 1234.5 -> "12345", 3.
std::pair<std::string, int> significant(const Digits& d) {
    if (!d.whole.empty()) return {d.whole + d.frac, static_cast<int>(d.whole.size()) - 1};
    std::size_t first = d.frac.find_first_not_of('0');
    if (first == std::string::npos) return {"0", 0};
    return {d.frac.substr(first), -static_cast<int>(first) - 1};
}

// Rounds significant digits to n, half away from zero; the exponent moves on a carry.
void roundSignificant(std::string& digits, int& exponent, std::size_t n) {
    Digits d;
    d.whole = "1";  // a guard digit that takes the carry
    d.frac = digits;
    roundTo(d, n);
    if (d.whole == "2") {
        ++exponent;
        digits = "1" + d.frac.substr(0, n - 1);
    } else {
        digits = d.frac;
    }
    digits.resize(n, '0');
}

std::string scientific(const Digits& d, std::size_t places, char e, std::size_t expDigits, bool plus) {
    auto [digits, exponent] = significant(d);
    roundSignificant(digits, exponent, places + 1);
    std::string r = digits.substr(0, 1);
    if (places) r += "." + digits.substr(1);
    std::string ex = std::to_string(std::abs(exponent));
    if (ex.size() < expDigits) ex.insert(0, expDigits - ex.size(), '0');
    return r + e + (exponent < 0 ? "-" : plus ? "+" : "") + ex;
}

std::string general(const FormatNumber& v, const Digits& d, int precision, char e) {
    if (v.integer && precision <= 0) return d.whole.empty() ? "0" : d.whole;
    std::size_t n = precision > 0 ? static_cast<std::size_t>(precision) : 15;
    auto [digits, exponent] = significant(d);
    roundSignificant(digits, exponent, n);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    if (exponent < -5 || exponent >= static_cast<int>(n)) {
        Digits s;
        s.whole = digits.substr(0, 1);
        s.frac = digits.substr(1);
        return scientific(s, digits.size() - 1, e, 2, true);
    }
    Digits f;
    if (exponent >= 0) {
        f.whole = digits.substr(0, std::min(digits.size(), static_cast<std::size_t>(exponent) + 1));
        f.whole.resize(static_cast<std::size_t>(exponent) + 1, '0');
        if (digits.size() > f.whole.size()) f.frac = digits.substr(f.whole.size());
    } else {
        f.frac = std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    return fixed(f, f.frac.size(), false);
}

std::optional<std::string> standardNumber(const FormatNumber& v, char f, int precision, const Culture& c) {
    Digits d = digitsOf(v);
    auto places = [&](int fallback) { return static_cast<std::size_t>(precision < 0 ? fallback : precision); };
    std::string r;
    bool negative = d.negative;
    switch (std::toupper(static_cast<unsigned char>(f))) {
    case 'D':
        if (!v.integer) return std::nullopt;
        r = d.whole.empty() ? "0" : d.whole;
        if (r.size() < places(0)) r.insert(0, places(0) - r.size(), '0');
        return (negative ? "-" : "") + r;
    case 'X': {
        if (!v.integer) return std::nullopt;
        std::uint64_t u = static_cast<std::uint64_t>(v.i);
        if (v.bits < 64) u &= (std::uint64_t{1} << v.bits) - 1;
        char buf[32];
        std::snprintf(buf, sizeof buf, f == 'X' ? "%llX" : "%llx", static_cast<unsigned long long>(u));
        r = buf;
        if (r.size() < places(0)) r.insert(0, places(0) - r.size(), '0');
        return r;
    }
    case 'N':
    case 'F':
        r = fixed(d, places(2), std::toupper(static_cast<unsigned char>(f)) == 'N');
        break;
    case 'C':
        r = fixed(d, places(2), true);
        negative = negative && r.find_first_not_of("0.,") != std::string::npos;
        return pattern(negative ? c.currencyNegative : c.currencyPositive, r, c.currency);
    case 'P':
        shift(d, 2);
        r = fixed(d, places(2), true);
        negative = negative && r.find_first_not_of("0.,") != std::string::npos;
        return pattern(negative ? c.percentNegative : c.percentPositive, r, "");
    case 'E':
        r = scientific(d, places(6), f, 3, true);
        break;
    case 'G':
        r = general(v, d, precision, f == 'g' ? 'e' : 'E');
        break;
    default:
        return std::nullopt;
    }
    negative = negative && r.find_first_not_of("0.,eE+-") != std::string::npos;
    return (negative ? "-" : "") + r;
}

// ---- custom numeric patterns

struct NumberItem {
    enum Kind { Digit, Point, Group, Percent, Literal } kind;
    char placeholder = 0;  // '0' or '#'
    std::string text;
};

std::vector<std::string_view> sections(std::string_view f) {
    std::vector<std::string_view> r;
    std::size_t start = 0;
    char quote = 0;
    for (std::size_t i = 0; i < f.size(); ++i) {
        char ch = f[i];
        if (quote) {
            if (ch == quote) quote = 0;
        } else if (ch == '\'' || ch == '"') {
            quote = ch;
        } else if (ch == '\\') {
            ++i;
        } else if (ch == ';') {
            r.push_back(f.substr(start, i - start));
            start = i + 1;
        }
    }
    r.push_back(f.substr(start));
    return r;
}

std::vector<NumberItem> numberItems(std::string_view f) {
    std::vector<NumberItem> items;
    auto literal = [&](std::string_view t) {
        if (!items.empty() && items.back().kind == NumberItem::Literal) items.back().text += t;
        else items.push_back({NumberItem::Literal, 0, std::string(t)});
    };
    bool point = false;
    for (std::size_t i = 0; i < f.size(); ++i) {
        char ch = f[i];
        if (ch == '0' || ch == '#') items.push_back({NumberItem::Digit, ch, {}});
        else if (ch == '.' && !point) { point = true; items.push_back({NumberItem::Point, 0, {}}); }
        else if (ch == ',') items.push_back({NumberItem::Group, 0, {}});
        else if (ch == '%') items.push_back({NumberItem::Percent, 0, {}});
        else if (ch == '\\' && i + 1 < f.size()) literal(f.substr(++i, 1));
        else if (ch == '\'' || ch == '"') {
            std::size_t end = f.find(ch, i + 1);
            if (end == std::string_view::npos) end = f.size();
            literal(f.substr(i + 1, end - i - 1));
            i = end;
        } else if (ch != '.') literal(f.substr(i, 1));
    }
    return items;
}

std::string customNumber(Digits d, const std::vector<NumberItem>& items, bool sign) {
    std::size_t intCount = 0, firstZero = std::string::npos, fracCount = 0, fracZeros = 0, percents = 0;
    bool inFrac = false, group = false;
    int scale = 0;
    for (std::size_t k = 0; k < items.size(); ++k) {
        const NumberItem& it = items[k];
        if (it.kind == NumberItem::Point) inFrac = true;
        if (it.kind == NumberItem::Percent) ++percents;
        if (it.kind == NumberItem::Group && !inFrac) {
            // between digit placeholders: grouping; right before the point or the end: / 1000
            bool digitAfter = false;
            for (std::size_t j = k + 1; j < items.size() && items[j].kind != NumberItem::Point; ++j)
                digitAfter = digitAfter || items[j].kind == NumberItem::Digit;
            if (digitAfter && intCount) group = true;
            else if (!digitAfter && intCount) scale -= 3;
        }
        if (it.kind != NumberItem::Digit) continue;
        if (inFrac) {
            ++fracCount;
            if (it.placeholder == '0') fracZeros = fracCount;
        } else {
            if (it.placeholder == '0' && firstZero == std::string::npos) firstZero = intCount;
            ++intCount;
        }
    }
    shift(d, static_cast<int>(2 * percents) + scale);
    roundTo(d, fracCount);
    std::string whole = d.whole;
    std::size_t minWhole = firstZero == std::string::npos ? 0 : intCount - firstZero;
    if (whole.size() < minWhole) whole.insert(0, minWhole - whole.size(), '0');
    std::string frac = d.frac + std::string(fracCount - d.frac.size(), '0');
    while (frac.size() > fracZeros && frac.back() == '0') frac.pop_back();
    std::string r = sign && d.negative && !(whole.find_first_not_of('0') == std::string::npos &&
                                            frac.find_first_not_of('0') == std::string::npos)
                        ? "-"
                        : "";
    std::ptrdiff_t extra = static_cast<std::ptrdiff_t>(whole.size()) - static_cast<std::ptrdiff_t>(intCount);
    std::size_t intSeen = 0, fracSeen = 0;
    auto emitWhole = [&](std::ptrdiff_t from, std::ptrdiff_t to) {
        for (std::ptrdiff_t p = std::max<std::ptrdiff_t>(from, 0); p < to; ++p) {
            r += whole[static_cast<std::size_t>(p)];
            std::size_t left = whole.size() - static_cast<std::size_t>(p) - 1;
            if (group && left && left % 3 == 0) r += ',';
        }
    };
    inFrac = false;
    for (const NumberItem& it : items) {
        switch (it.kind) {
        case NumberItem::Digit:
            if (inFrac) {
                if (fracSeen < frac.size()) r += frac[fracSeen];
                ++fracSeen;
            } else {
                std::ptrdiff_t pos = extra + static_cast<std::ptrdiff_t>(intSeen);
                emitWhole(intSeen == 0 ? 0 : pos, pos + 1);
                ++intSeen;
            }
            break;
        case NumberItem::Point:
            inFrac = true;
            if (!frac.empty()) r += '.';
            break;
        case NumberItem::Percent: r += '%'; break;
        case NumberItem::Literal: r += it.text; break;
        case NumberItem::Group: break;
        }
    }
    return r;
}

// ---- dates

int weekday(const DateTimeParts& p) {  // 0 = Sunday
    std::int64_t days = daysFromCivil(p.year, p.month, p.day);
    return static_cast<int>(((days + 4) % 7 + 7) % 7);  // 1970-01-01 was a Thursday
}

std::string padded(long long v, std::size_t width) {
    std::string s = std::to_string(v);
    if (s.size() < width) s.insert(0, width - s.size(), '0');
    return s;
}

std::optional<std::string> customDate(const DateTimeParts& p, std::string_view f, const Culture& c) {
    std::string r;
    for (std::size_t i = 0; i < f.size();) {
        char ch = f[i];
        std::size_t n = 1;
        while (i + n < f.size() && f[i + n] == ch) ++n;
        int hour12 = p.hour % 12 == 0 ? 12 : p.hour % 12;
        switch (ch) {
        case 'd':
            r += n == 1 ? std::to_string(p.day) : n == 2 ? padded(p.day, 2)
                 : std::string(n == 3 ? c.daysShort[weekday(p)] : c.days[weekday(p)]);
            break;
        case 'M':
            r += n == 1 ? std::to_string(p.month) : n == 2 ? padded(p.month, 2)
                 : std::string(n == 3 ? c.monthsShort[p.month - 1] : c.months[p.month - 1]);
            break;
        case 'y': r += n == 1 ? std::to_string(p.year % 100) : padded(n == 2 ? p.year % 100 : p.year, n); break;
        case 'H': r += padded(p.hour, std::min<std::size_t>(n, 2)); break;
        case 'h': r += padded(hour12, std::min<std::size_t>(n, 2)); break;
        case 'm': r += padded(p.minute, std::min<std::size_t>(n, 2)); break;
        case 's': r += padded(p.second, std::min<std::size_t>(n, 2)); break;
        case 'f':
        case 'F': {
            if (n > 7) return std::nullopt;
            std::string digits = padded(p.fraction, 7).substr(0, n);
            if (ch == 'F') {
                while (!digits.empty() && digits.back() == '0') digits.pop_back();
                if (digits.empty() && !r.empty() && r.back() == '.') r.pop_back();
            }
            r += digits;
            break;
        }
        case 't': {
            std::string_view ampm = p.hour < 12 ? c.am : c.pm;
            r += n == 1 ? ampm.substr(0, ampm.empty() ? 0 : (static_cast<unsigned char>(ampm[0]) < 0x80 ? 1 : 3))
                        : ampm;
            break;
        }
        case '/':
            r += c.dateSeparator;
            n = 1;
            break;
        case '\'':
        case '"': {
            std::size_t end = f.find(ch, i + 1);
            if (end == std::string_view::npos) return std::nullopt;
            r += f.substr(i + 1, end - i - 1);
            n = end - i + 1;
            break;
        }
        case '\\':
            if (i + 1 >= f.size()) return std::nullopt;
            r += f[i + 1];
            n = 2;
            break;
        case '%': n = 1; break;
        default:
            r += f.substr(i, 1);
            n = 1;
            break;
        }
        i += n;
    }
    return r;
}

std::optional<std::string_view> standardDate(char f, const Culture& c, std::string& buffer) {
    switch (f) {
    case 'd': return c.shortDate;
    case 'D': return c.longDate;
    case 't': return c.shortTime;
    case 'T': return c.longTime;
    case 'f': buffer = std::string(c.longDate) + " " + std::string(c.shortTime); return buffer;
    case 'F': buffer = std::string(c.longDate) + " " + std::string(c.longTime); return buffer;
    case 'g': buffer = std::string(c.shortDate) + " " + std::string(c.shortTime); return buffer;
    case 'G': buffer = std::string(c.shortDate) + " " + std::string(c.longTime); return buffer;
    case 'M': case 'm': return c.monthDay;
    case 'Y': case 'y': return c.yearMonth;
    case 's': return "yyyy'-'MM'-'dd'T'HH':'mm':'ss";
    case 'u': return "yyyy'-'MM'-'dd HH':'mm':'ss'Z'";
    case 'O': case 'o': return "yyyy'-'MM'-'dd'T'HH':'mm':'ss'.'fffffff";
    default: return std::nullopt;
    }
}

// One custom TimeSpan item at f[i] (a run of one letter), appended to r; false where
// .NET refuses it. n: the run's length on return.
bool timeSpanItem(const DateTimeParts& p, std::string_view f, std::size_t i, std::size_t& n, std::string& r) {
    char ch = f[i];
    n = 1;
    while (i + n < f.size() && f[i + n] == ch) ++n;
    switch (ch) {
    case 'd': if (n > 8) return false; r += padded(0, n); return true;  // a time value has no days
    case 'h': if (n > 2) return false; r += padded(p.hour, n); return true;
    case 'm': if (n > 2) return false; r += padded(p.minute, n); return true;
    case 's': if (n > 2) return false; r += padded(p.second, n); return true;
    case 'f':
    case 'F': {
        if (n > 7) return false;
        std::string digits = padded(p.fraction, 7).substr(0, n);
        if (ch == 'F')
            while (!digits.empty() && digits.back() == '0') digits.pop_back();
        r += digits;
        return true;
    }
    default: return false;
    }
}

// A custom TimeSpan pattern: every character is a specifier, a quoted literal, a
// \-escaped one or %x (x one specifier); anything else makes .NET refuse the pattern.
std::optional<std::string> customTimeSpan(const DateTimeParts& p, std::string_view f) {
    std::string r;
    for (std::size_t i = 0; i < f.size();) {
        char ch = f[i];
        std::size_t n = 1;
        if (ch == '\'' || ch == '"') {
            std::size_t end = f.find(ch, i + 1);
            if (end == std::string_view::npos) return std::nullopt;
            r += f.substr(i + 1, end - i - 1);
            n = end - i + 1;
        } else if (ch == '\\') {
            if (i + 1 >= f.size()) return std::nullopt;
            r += f[i + 1];
            n = 2;
        } else if (ch == '%') {
            if (i + 1 >= f.size() || f[i + 1] == '%' || !timeSpanItem(p, f, i + 1, n, r)) return std::nullopt;
            ++n;
        } else if (!timeSpanItem(p, f, i, n, r)) {
            return std::nullopt;
        }
        i += n;
    }
    return r;
}

}  // namespace

std::optional<std::string> formatTimeSpan(const DateTimeParts& p, std::string_view format, const Culture&) {
    if (format.size() > 1) return customTimeSpan(p, format);
    std::string hms = padded(p.hour, 2) + ":" + padded(p.minute, 2) + ":" + padded(p.second, 2);
    std::string fraction = padded(p.fraction, 7);
    switch (format.empty() ? 'c' : format[0]) {
    case 'c':
    case 't':
    case 'T': return p.fraction ? hms + "." + fraction : hms;  // [d.]hh:mm:ss[.fffffff]
    case 'g': {  // [d:]h:mm:ss[.FFFFFFF]
        while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
        std::string r = std::to_string(p.hour) + hms.substr(2);
        return fraction.empty() ? r : r + "." + fraction;
    }
    case 'G': return "0:" + hms + "." + fraction;  // d:hh:mm:ss.fffffff
    default: return std::nullopt;
    }
}

const Culture& invariantCulture() { return kInvariant; }

bool knownCulture(std::string_view name) {
    // ISO 639-1 languages (and a few three-letter ones) that .NET carries cultures for
    static constexpr std::string_view kLanguages =
        " af am ar as az ba be bg bn bo br bs ca co cs cy da de dv el en es et eu fa fi fil fo fr fy ga gd gl gsw gu"
        " ha he hi hr hsb hu hy id ig ii is it iu ja ka kk kl km kn ko kok ky lb lo lt lv mi mk ml mn moh mr ms mt"
        " my nb ne nl nn no nso oc om or pa pl prs ps pt quz rm ro ru rw sa sah se si sk sl sma smj smn sms so sq sr"
        " sv sw syr ta te tg th ti tk tn tr tt tzm ug uk ur uz vi wo xh yo zh zu ";
    if (iequal(name, "iv") || iequal(name, "zh-CHS") || iequal(name, "zh-CHT")) return true;
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        std::size_t dash = name.find('-', start);
        parts.push_back(name.substr(start, dash == std::string_view::npos ? dash : dash - start));
        if (dash == std::string_view::npos) break;
        start = dash + 1;
    }
    auto all = [](std::string_view s, int (*test)(int)) {
        for (unsigned char c : s)
            if (!test(c)) return false;
        return !s.empty();
    };
    std::string language;
    for (unsigned char c : parts[0]) language += static_cast<char>(std::tolower(c));
    if (!all(parts[0], std::isalpha) || kLanguages.find(" " + language + " ") == std::string_view::npos) return false;
    std::size_t k = 1;
    if (k < parts.size() && parts[k].size() == 4 && all(parts[k], std::isalpha)) ++k;  // script: Latn, Hans
    if (k < parts.size() && ((parts[k].size() == 2 && all(parts[k], std::isalpha)) ||
                             (parts[k].size() == 3 && all(parts[k], std::isdigit))))
        ++k;  // region: DE, 419
    return k == parts.size();
}

const Culture* findCulture(std::string_view name) {
    if (iequal(name, "iv")) return &kInvariant;
    if (iequal(name, "en-US") || iequal(name, "en")) return &kEnUs;
    if (iequal(name, "zh-CN") || iequal(name, "zh") || iequal(name, "zh-Hans") || iequal(name, "zh-Hans-CN"))
        return &kZhCn;
    return nullptr;
}

const Culture& defaultCulture() { return kZhCn; }

std::optional<std::string> formatNumber(const FormatNumber& v, std::string_view format, const Culture& c) {
    if (format.empty()) format = "G";
    // a standard format: a letter and at most two digits of precision
    if (std::isalpha(static_cast<unsigned char>(format[0])) && format.size() <= 3 &&
        format.substr(1).find_first_not_of("0123456789") == std::string_view::npos) {
        int precision = format.size() > 1 ? std::atoi(std::string(format.substr(1)).c_str()) : -1;
        return standardNumber(v, format[0], precision, c);
    }
    std::vector<std::string_view> parts = sections(format);
    Digits d = digitsOf(v);
    std::string_view chosen = parts[0];
    bool sign = true;
    if (parts.size() >= 3 && d.zero() && !parts[2].empty()) chosen = parts[2];
    else if (parts.size() >= 2 && d.negative && !parts[1].empty()) {
        chosen = parts[1];
        sign = false;
    }
    return customNumber(d, numberItems(chosen), sign);
}

std::optional<std::string> formatDateTime(const DateTimeParts& p, std::string_view format, const Culture& c) {
    if (format.empty()) format = "G";
    std::string buffer;
    if (format.size() == 1) {
        auto standard = standardDate(format[0], c, buffer);
        if (!standard) return std::nullopt;
        return customDate(p, *standard, c);
    }
    return customDate(p, format, c);
}

void sqliteFormat(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    auto text = [](sqlite3_value* v) {
        const unsigned char* t = sqlite3_value_text(v);
        return std::string_view(t ? reinterpret_cast<const char*>(t) : "", static_cast<std::size_t>(sqlite3_value_bytes(v)));
    };
    const Culture* culture = &defaultCulture();
    if (argc > 3 && sqlite3_value_type(argv[3]) != SQLITE_NULL) {
        std::string_view name = text(argv[3]);
        culture = findCulture(name);
        if (!culture && !knownCulture(name)) {
            raiseSqliteError(ctx, makeError(9818, {name}));
            return;
        }
    }
    std::string format(text(argv[1]));
    std::string type(text(argv[2]));
    std::optional<std::string> r;
    if (culture && type.rfind("time", 0) == 0) {
        DateTimeParts parts;
        if (parseDateTime(text(argv[0]), parts) == DateParse::Ok) r = formatTimeSpan(parts, format, *culture);
    } else if (culture && (type.rfind("date", 0) == 0 || type.rfind("smalldatetime", 0) == 0 || type.rfind("time", 0) == 0)) {
        DateTimeParts parts;
        if (parseDateTime(text(argv[0]), parts) == DateParse::Ok) r = formatDateTime(parts, format, *culture);
    } else if (culture) {
        FormatNumber v;
        static const std::pair<std::string_view, int> kIntegers[] = {
            {"tinyint", 8}, {"smallint", 16}, {"int", 32}, {"bigint", 64}};
        for (const auto& [name, bits] : kIntegers)
            if (type == name && sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
                v.integer = true;
                v.i = sqlite3_value_int64(argv[0]);
                v.bits = bits;
            }
        if (!v.integer) v.d = sqlite3_value_double(argv[0]);
        r = formatNumber(v, format, *culture);
    }
    if (!r) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_text(ctx, r->data(), static_cast<int>(r->size()), SQLITE_TRANSIENT);
}

}  // namespace quillmere::engine::types
