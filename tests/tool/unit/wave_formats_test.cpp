// The tool's words and headers for the delivered formats, held to the
// library's own rules: each accepted kind is named with the rate and depth
// the rules accept, and the canonical header declares the delivered rate
// and bytes a second.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/wave_formats.h"
#include "base/wave_header.h"
#include "rules/wave_rules.h"

namespace adlib_tool {
namespace {

struct Kind {
    std::uint16_t tag;
    std::uint32_t rate;
    std::uint16_t bits;
    const char* word;
    const char* rateText;  // as the names give the rate
};

const Kind kKinds[] = {
    {kWaveTagPcm, adlib::kDeliveredRate, 16, "pcm16", "16 kHz"},
    {kWaveTagALaw, adlib::kG711Rate, 8, "alaw", "8 kHz"},
    {kWaveTagMuLaw, adlib::kG711Rate, 8, "mulaw", "8 kHz"},
};

TEST(WaveFormats, EachAcceptedKindIsNamedAsTheRulesAcceptIt) {
    std::set<std::string> words;
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.word);
        EXPECT_TRUE(adlib::FormatAccepted(kind.tag, kind.rate, kind.bits));
        EXPECT_FALSE(adlib::FormatAccepted(kind.tag, kind.rate * 2, kind.bits));
        EXPECT_EQ(FormatWord(kind.tag), std::string(kind.word));
        words.insert(FormatWord(kind.tag));
        EXPECT_NE(AcceptedFormatName(kind.tag).find(kind.rateText), std::string::npos) << AcceptedFormatName(kind.tag);
        EXPECT_NE(WrittenFormatName(kind.tag).find(kind.rateText), std::string::npos) << WrittenFormatName(kind.tag);
        EXPECT_EQ(WaveFormatName(kind.tag, kind.rate, kind.bits).find(std::to_string(kind.rate) + " Hz"), 0u)
            << WaveFormatName(kind.tag, kind.rate, kind.bits);
    }
    EXPECT_EQ(words.size(), 3u);
    EXPECT_EQ(FormatWord(3), std::string());  // IEEE float: not a kind the library accepts
}

TEST(WaveFormats, TheCanonicalHeaderDeclaresTheDeliveredFormat) {
    const std::string header = CanonicalWavHeader(32000);
    ASSERT_EQ(header.size(), 44u);
    const auto* bytes = reinterpret_cast<const unsigned char*>(header.data());
    EXPECT_EQ(adlib::ReadLe16(bytes + 20), adlib::kTagPcm);
    EXPECT_EQ(adlib::ReadLe16(bytes + 22), 1);  // mono
    EXPECT_EQ(adlib::ReadLe32(bytes + 24), adlib::kDeliveredRate);
    EXPECT_EQ(adlib::ReadLe32(bytes + 28), adlib::kDeliveredBytesPerSecond);
    EXPECT_EQ(adlib::ReadLe16(bytes + 34), 16);
    EXPECT_EQ(adlib::ReadLe32(bytes + 40), 32000u);
    EXPECT_TRUE(adlib::FormatAccepted(adlib::ReadLe16(bytes + 20), adlib::ReadLe32(bytes + 24), adlib::ReadLe16(bytes + 34)));
}

}  // namespace
}  // namespace adlib_tool
