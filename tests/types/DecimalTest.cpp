// The exact decimal arithmetic under numeric and money: at the edges of 38 digits and
// 128 bits, where a slip would overflow or round the wrong way.
#include "engine/types/Decimal.h"

#include <gtest/gtest.h>

using namespace quillmere::engine;
using types::Int128;

namespace {

Int128 big(const char* digits) {
    Int128 v = 0;
    EXPECT_TRUE(types::parseScaled(digits, 0, v)) << digits;
    return v;
}

TEST(Decimal, RescaleRoundsHalfAwayFromZeroAtEveryWidth) {
    struct Case {
        Int128 v;
        int from, to;
        bool truncate;
        const char* out;
    } cases[] = {
        {125, 2, 1, false, "13"},
        {-125, 2, 1, false, "-13"},
        {-124, 2, 1, false, "-12"},
        {129, 2, 1, true, "12"},
        {-129, 2, 1, true, "-12"},
        // a remainder past half of 10^38: doubling it would leave 128 bits
        {big("99999999999999999999999999999999999999"), 38, 0, false, "1"},
        {-big("99999999999999999999999999999999999999"), 38, 0, false, "-1"},
        {big("49999999999999999999999999999999999999"), 38, 0, false, "0"},
        {big("50000000000000000000000000000000000000"), 38, 0, false, "1"},
        {7, 0, 38, false, "overflow"},
        {1, 0, 38, false, "100000000000000000000000000000000000000"},
    };
    for (const auto& c : cases) {
        auto r = types::rescale(c.v, c.from, c.to, c.truncate);
        EXPECT_EQ(r ? types::decimalText(*r, 0) : std::string("overflow"), c.out) << c.from << "->" << c.to;
    }
}

TEST(Decimal, TextIn38DigitsAndOut) {
    struct Case {
        const char* in;
        int scale;
        const char* out;  // at that scale; "" when it does not parse
    } cases[] = {
        {"2.675", 2, "2.68"},
        {"-2.675", 2, "-2.68"},
        {"0.004", 2, "0.00"},
        {"+1.5", 1, "1.5"},
        {"99999999999999999999999999999999999999", 0, "99999999999999999999999999999999999999"},
        {"999999999999999999999999999999999999999", 0, ""},  // 39 digits
        {"1.", 2, "1.00"},
        {".5", 1, "0.5"},
        {"1e5", 0, ""},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        Int128 v = 0;
        bool ok = types::parseScaled(c.in, c.scale, v);
        EXPECT_EQ(ok ? types::decimalText(v, c.scale) : std::string(), c.out) << c.in;
    }
    // 128-bit values keep their order as bytes
    std::string lo = types::encodeWide(-big("5")), mid = types::encodeWide(0), hi = types::encodeWide(big("12345678901234567890123"));
    EXPECT_LT(lo, mid);
    EXPECT_LT(mid, hi);
    Int128 back = 0;
    ASSERT_TRUE(types::decodeWide(hi, back));
    EXPECT_EQ(types::decimalText(back, 3), "12345678901234567890.123");
    // 16 bytes past 38 digits (the least 128-bit value among them) hold no decimal
    EXPECT_FALSE(types::decodeWide(std::string(16, '\0'), back));
    EXPECT_FALSE(types::decodeWide("short", back));
}

TEST(Decimal, MulDivThroughTwoHundredFiftySixBits) {
    const Int128 p38 = types::pow10i(38);
    // (10^37 * 10^37) / 10^36 = 10^38, past any 128-bit product
    auto r = types::mulDiv(types::pow10i(37), types::pow10i(37), types::pow10i(36), false);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, p38);
    EXPECT_EQ(types::decimalText(*types::mulDiv(-7, 3, 2, false), 0), "-11");  // -10.5 away from zero
    EXPECT_EQ(types::decimalText(*types::mulDiv(-7, 3, 2, true), 0), "-10");
    EXPECT_FALSE(types::mulDiv(p38, p38, 1, false));  // the quotient leaves 128 bits
    EXPECT_FALSE(types::mulDiv(1, 1, 0, false));
}

}  // namespace
