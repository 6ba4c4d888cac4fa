// The G.711 encoder by its properties, against the library's own decoding
// (every code loaded through the library in a clip), never against another
// encoder.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "media/g711_encoder.h"
#include "media_checks.h"
#include "temp_dir.h"

namespace adlib_test {
namespace {

using adlib_tool::EncodeALaw;
using adlib_tool::EncodeMuLaw;

struct Law {
    const char* name;
    int formatTag;
    std::uint8_t (*encode)(std::int16_t);
};

const Law kLaws[] = {{"alaw", 6, EncodeALaw}, {"mulaw", 7, EncodeMuLaw}};

// The library's value of every code: a clip of the 256 codes in order,
// loaded whole; the library places code i's value at sample 2i.
std::array<int, 256> LibraryValues(const Law& law) {
    std::vector<unsigned char> wave = {'R', 'I', 'F', 'F', 36 + 0, 1, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                       16, 0, 0, 0, static_cast<unsigned char>(law.formatTag), 0, 1, 0,
                                       0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0, 1, 0, 8, 0, 'd', 'a', 't', 'a', 0, 1, 0, 0};
    for (int code = 0; code < 256; ++code) wave.push_back(static_cast<unsigned char>(code));
    TempDir folder;
    const Delivered delivered = DeliverClip(folder.Write("codes.wav", wave));
    EXPECT_EQ(delivered.result, 0);
    std::array<int, 256> values{};
    if (delivered.samples.size() != 512) {
        ADD_FAILURE() << law.name << ": the library delivered " << delivered.samples.size() << " samples";
        return values;
    }
    for (int code = 0; code < 256; ++code) values[code] = delivered.samples[2 * code];
    return values;
}

// The step of a code's segment, in 16-bit units, from its bits alone.
int Step(const Law& law, int code) {
    if (law.formatTag == 6) {
        const int segment = ((code ^ 0x55) >> 4) & 7;
        return segment <= 1 ? 16 : 16 << (segment - 1);
    }
    const int segment = ((~code) >> 4) & 7;
    return 8 << segment;
}

TEST(G711Encoder, ToolExpansionIsTheLibrarys) {
    for (const Law& law : kLaws) {
        const std::array<int, 256> values = LibraryValues(law);
        for (int code = 0; code < 256; ++code) {
            const int tool = law.formatTag == 6 ? adlib_tool::ExpandALaw(static_cast<std::uint8_t>(code))
                                                : adlib_tool::ExpandMuLaw(static_cast<std::uint8_t>(code));
            EXPECT_EQ(tool, values[code]) << law.name << " code " << code;
        }
    }
}

// Decoded by the library's rule and encoded again, every code gives
// itself back. The one exception is mu-law's negative zero (0x7F): it
// decodes to 0, as positive zero (0xFF) does, and 0 is encoded as 0xFF.
TEST(G711Encoder, EveryCodeDecodedAndEncodedGivesItselfBack) {
    for (const Law& law : kLaws) {
        const std::array<int, 256> values = LibraryValues(law);
        for (int code = 0; code < 256; ++code) {
            const int expected = law.formatTag == 7 && code == 0x7F ? 0xFF : code;
            EXPECT_EQ(law.encode(static_cast<std::int16_t>(values[code])), expected) << law.name << " code " << code;
        }
    }
}

// A code's decision interval is the step of its segment centred on its
// value: [value - step/2, value + step/2 - 1]. Mu-law's two zero codes
// share one interval, split by sign; the outermost codes also take every
// input beyond them (overload). The intervals must cover the 16-bit range
// once, and every input must get the code whose interval holds it.
TEST(G711Encoder, EveryInputGetsTheCodeWhoseDecisionIntervalHoldsIt) {
    for (const Law& law : kLaws) {
        const std::array<int, 256> values = LibraryValues(law);
        std::vector<int> owner(65536, -1);
        int lowest = 0, highest = 0;
        for (int code = 0; code < 256; ++code) {
            if (values[code] < values[lowest]) lowest = code;
            if (values[code] > values[highest]) highest = code;
        }
        for (int code = 0; code < 256; ++code) {
            const int step = Step(law, code);
            int from = values[code] - step / 2;
            int to = values[code] + step / 2 - 1;
            if (law.formatTag == 7 && code == 0xFF) from = 0;
            if (law.formatTag == 7 && code == 0x7F) to = -1;
            if (code == lowest) from = -32768;
            if (code == highest) to = 32767;
            for (int x = from; x <= to; ++x) {
                ASSERT_GE(x, -32768) << law.name << " code " << code;
                ASSERT_LE(x, 32767) << law.name << " code " << code;
                ASSERT_EQ(owner[x + 32768], -1) << law.name << ": input " << x << " in the intervals of codes "
                                                << owner[x + 32768] << " and " << code;
                owner[x + 32768] = code;
            }
        }
        int mismatches = 0;
        for (int x = -32768; x <= 32767; ++x) {
            ASSERT_NE(owner[x + 32768], -1) << law.name << ": input " << x << " is in no interval";
            if (law.encode(static_cast<std::int16_t>(x)) != owner[x + 32768] && ++mismatches <= 5)
                ADD_FAILURE() << law.name << ": input " << x << " got code " << int(law.encode(static_cast<std::int16_t>(x)))
                              << ", its interval is code " << owner[x + 32768] << "'s";
        }
        EXPECT_EQ(mismatches, 0) << law.name;
    }
}

}  // namespace
}  // namespace adlib_test
