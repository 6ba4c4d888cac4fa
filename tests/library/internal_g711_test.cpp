// G.711 expansion and rate doubling, held to the standard's decoder rule
// (written here in its own form, not the library's), to sox's decoding of
// all 256 codes, and to the values and ranges that tell a wrong table.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "audio/g711.h"
#include "wave_fixture.h"

namespace adlib_test {
namespace {

enum class Law { A, Mu };

const char* LawName(Law law) { return law == Law::A ? "A-law" : "mu-law"; }

// The G.711 decoder outputs: A-law segment 0 gives 2q+1, segment s > 0
// gives (2q+33) << (s-1), in 13-bit units, so 16-bit values are 8 times
// that. Mu-law gives ((2q+33) << s) - 33 in 14-bit units, times 4. The
// stored A-law byte has its even bits inverted, the mu-law byte all bits.
std::int32_t RuleValue(Law law, std::uint8_t code) {
    if (law == Law::A) {
        const unsigned t = code ^ 0x55u;
        const unsigned s = (t >> 4) & 7u, q = t & 15u;
        const std::int32_t magnitude = 8 * static_cast<std::int32_t>(s == 0 ? 2 * q + 1 : (2 * q + 33) << (s - 1));
        return (code & 0x80u) ? magnitude : -magnitude;
    }
    const unsigned t = static_cast<std::uint8_t>(~code);
    const unsigned s = (t >> 4) & 7u, q = t & 15u;
    const std::int32_t magnitude = 4 * (static_cast<std::int32_t>((2 * q + 33) << s) - 33);
    return (code & 0x80u) ? magnitude : -magnitude;
}

std::int32_t LibraryValue(Law law, std::uint8_t code) {
    return law == Law::A ? adlib::ExpandALawByte(code) : adlib::ExpandMuLawByte(code);
}

void ExpandBlock(Law law, const std::uint8_t* codes, std::int32_t n, void* out) {
    if (law == Law::A) {
        adlib::ExpandALawBlock(codes, n, out);
    } else {
        adlib::ExpandMuLawBlock(codes, n, out);
    }
}

// What a block of codes must expand to, from the rule alone.
std::vector<std::int16_t> RuleBlock(Law law, const std::vector<std::uint8_t>& codes) {
    std::vector<std::int16_t> samples;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const std::int32_t here = RuleValue(law, codes[i]);
        const std::int32_t next = i + 1 < codes.size() ? RuleValue(law, codes[i + 1]) : here;
        samples.push_back(static_cast<std::int16_t>(here));
        samples.push_back(static_cast<std::int16_t>((here + next) / 2));
    }
    return samples;
}

std::vector<std::int16_t> LibraryBlock(Law law, const std::vector<std::uint8_t>& codes) {
    Bytes out(codes.size() * 4);
    ExpandBlock(law, codes.data(), static_cast<std::int32_t>(codes.size()), out.data());
    return SamplesOf(out);
}

class G711Law : public ::testing::TestWithParam<Law> {};

TEST_P(G711Law, EveryCodeFollowsTheRuleAndSoxAgrees) {
    const Law law = GetParam();
    const std::vector<std::int16_t> sox =
        SamplesOf(ReadTestData(law == Law::A ? "g711-codes-alaw.s16" : "g711-codes-mulaw.s16"));
    ASSERT_EQ(sox.size(), 256u);
    for (unsigned c = 0; c < 256; ++c) {
        SCOPED_TRACE(c);
        const auto code = static_cast<std::uint8_t>(c);
        EXPECT_EQ(LibraryValue(law, code), RuleValue(law, code));
        EXPECT_EQ(LibraryValue(law, code), sox[c]);
    }
}

TEST_P(G711Law, RangesSignsAndSteps) {
    const Law law = GetParam();
    std::set<std::int32_t> distinct;
    for (unsigned c = 0; c < 256; ++c) {
        SCOPED_TRACE(c);
        const std::int32_t value = LibraryValue(law, static_cast<std::uint8_t>(c));
        distinct.insert(value);
        const bool positiveCode = (c & 0x80u) != 0;
        if (law == Law::A) {
            EXPECT_GE(value < 0 ? -value : value, 8);
            EXPECT_LE(value < 0 ? -value : value, 32256);
            EXPECT_EQ(value % 8, 0);
            EXPECT_EQ(value > 0, positiveCode);
        } else {
            EXPECT_LE(value < 0 ? -value : value, 32124);
            EXPECT_EQ(value % 4, 0);
            EXPECT_EQ(value == 0, c == 0x7F || c == 0xFF);
            if (value != 0) {
                EXPECT_EQ(value > 0, positiveCode);
            }
        }
    }
    EXPECT_EQ(distinct.size(), law == Law::A ? 256u : 255u);
}

// Every ordered pair of codes: the mean is formed without overflow and
// the last sample repeats the second value.
TEST_P(G711Law, EveryPairOfCodesAsABlock) {
    const Law law = GetParam();
    for (unsigned a = 0; a < 256; ++a) {
        for (unsigned b = 0; b < 256; ++b) {
            const std::vector<std::uint8_t> codes = {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)};
            const std::vector<std::int16_t> got = LibraryBlock(law, codes);
            if (got != RuleBlock(law, codes)) {
                ADD_FAILURE() << LawName(law) << " codes " << a << ", " << b;
                return;
            }
        }
    }
}

// Blocks of every length across the vector widths, at every output
// alignment: exactly the 4n bytes are written, from the codes alone
// (the output's old contents never leak in), and nothing before or after.
TEST_P(G711Law, BlocksWriteExactlyTheirBytesAtAnyAlignment) {
    const Law law = GetParam();
    std::mt19937 random(20240611);
    constexpr std::size_t kGuard = 8;
    for (std::int32_t n = 1; n <= 100; ++n) {
        std::vector<std::uint8_t> codes(static_cast<std::size_t>(n));
        for (auto& code : codes) code = static_cast<std::uint8_t>(random());
        const std::vector<std::uint8_t> codesBefore = codes;
        const Bytes expected = BytesOf(RuleBlock(law, codes));
        for (std::size_t offset = 0; offset < 4; ++offset) {
            for (unsigned char fill : {0x00, 0xA5}) {
                SCOPED_TRACE(testing::Message() << LawName(law) << " n=" << n << " offset=" << offset);
                Bytes buffer(kGuard + offset + expected.size() + kGuard, fill);
                ExpandBlock(law, codes.data(), n, buffer.data() + kGuard + offset);
                const Bytes written(buffer.begin() + static_cast<std::ptrdiff_t>(kGuard + offset),
                                    buffer.end() - static_cast<std::ptrdiff_t>(kGuard));
                ASSERT_EQ(written, expected);
                for (std::size_t i = 0; i < kGuard + offset; ++i) ASSERT_EQ(buffer[i], fill);
                for (std::size_t i = buffer.size() - kGuard; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], fill);
                ASSERT_EQ(codes, codesBefore);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Laws, G711Law, ::testing::Values(Law::A, Law::Mu),
                         [](const ::testing::TestParamInfo<Law>& info) {
                             return std::string(info.param == Law::A ? "ALaw" : "MuLaw");
                         });

TEST(G711, TellingCodes) {
    struct Telling {
        std::uint8_t code;
        std::int16_t aLaw;
        std::int16_t muLaw;
    };
    const Telling table[] = {
        {0x00, -5504, -32124}, {0x2A, -32256, -5372}, {0x55, -8, -716}, {0x7F, -848, 0},
        {0x80, 5504, 32124},   {0xAA, 32256, 5372},   {0xD5, 8, 716},   {0xFF, 848, 0},
    };
    for (const Telling& row : table) {
        SCOPED_TRACE(static_cast<int>(row.code));
        EXPECT_EQ(adlib::ExpandALawByte(row.code), row.aLaw);
        EXPECT_EQ(adlib::ExpandMuLawByte(row.code), row.muLaw);
    }
}

TEST(G711, BlockCases) {
    struct BlockCase {
        Law law;
        std::vector<std::uint8_t> codes;
        std::vector<std::int16_t> samples;
    };
    const BlockCase cases[] = {
        {Law::Mu, {0xD5}, {716, 716}},
        {Law::Mu, {0xD5, 0x55}, {716, 0, -716, -716}},
        {Law::A, {0xFF, 0x7F}, {848, 0, -848, -848}},
        {Law::A, {0xAA, 0xAA}, {32256, 32256, 32256, 32256}},
        {Law::A, {0x2A, 0xAA}, {-32256, 0, 32256, 32256}},
        {Law::Mu, {0x80, 0x80}, {32124, 32124, 32124, 32124}},
        {Law::Mu, {0x00, 0x80}, {-32124, 0, 32124, 32124}},
        {Law::Mu, {0x00, 0x00}, {-32124, -32124, -32124, -32124}},
        {Law::Mu, {0x7F, 0xFF}, {0, 0, 0, 0}},
        {Law::A, {0x55, 0xD5}, {-8, 0, 8, 8}},
    };
    for (const BlockCase& block : cases) {
        SCOPED_TRACE(testing::Message() << LawName(block.law) << " block of " << block.codes.size());
        EXPECT_EQ(LibraryBlock(block.law, block.codes), block.samples);
    }
}

// w x y z in one block give W, (W+X)/2, X, (X+Y)/2, Y, (Y+Z)/2, Z, Z; in two
// blocks the end of the first repeats X instead of reaching for Y.
TEST(G711, EachBlockStandsAlone) {
    const std::vector<std::uint8_t> codes = {0x13, 0xA7, 0x55, 0xF0};
    for (Law law : {Law::A, Law::Mu}) {
        SCOPED_TRACE(LawName(law));
        const std::int32_t w = RuleValue(law, codes[0]), x = RuleValue(law, codes[1]);
        const std::int32_t y = RuleValue(law, codes[2]), z = RuleValue(law, codes[3]);
        const auto s = [](std::int32_t v) { return static_cast<std::int16_t>(v); };
        EXPECT_EQ(LibraryBlock(law, codes),
                  (std::vector<std::int16_t>{s(w), s((w + x) / 2), s(x), s((x + y) / 2), s(y), s((y + z) / 2), s(z),
                                             s(z)}));

        Bytes out(16);
        ExpandBlock(law, codes.data(), 2, out.data());
        ExpandBlock(law, codes.data() + 2, 2, out.data() + 8);
        EXPECT_EQ(SamplesOf(out), (std::vector<std::int16_t>{s(w), s((w + x) / 2), s(x), s(x), s(y), s((y + z) / 2),
                                                             s(z), s(z)}));
    }
}

}  // namespace
}  // namespace adlib_test
