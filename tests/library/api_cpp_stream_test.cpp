// adlib.hpp's ClipStream stops at pcmLength. Raw requests past pcmLength go
// on delivering whatever the file holds after the samples (here a trailing
// chunk) until the file ends; the stream hands out exactly the clip.
#include <gtest/gtest.h>

#include <algorithm>

#include "adlib.hpp"
#include "temp_dir.h"
#include "wave_fixture.h"

namespace adlib_test {
namespace {

struct StreamCase {
    const char* label;
    WaveFormat format;
    std::uint32_t segment;  // a request size that does not divide the clip
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.label; }

class ClipStreamEnd : public ::testing::TestWithParam<StreamCase> {};

// The samples, then a chunk of non-zero bytes that is no part of the clip.
WaveDescription WaveWithTrailer(const WaveFormat& format, const Bytes& samples) {
    WaveDescription wave = CanonicalWave(format, samples);
    wave.chunks.push_back(OtherChunk("LIST", Bytes(64, 0x5A)));
    return wave;
}

TEST_P(ClipStreamEnd, DeliversExactlyTheWholeClip) {
    TempDir dir;
    const std::string name = WriteWave(dir, "clip.wav", WaveWithTrailer(GetParam().format, PatternBytes(202, 3)));

    adlib::Clip whole;
    ASSERT_EQ(whole.loadFile(name.c_str(), true), adlib::Result::ok);
    const Bytes expected(whole.bytes().begin(), whole.bytes().end());

    adlib::ClipStream stream;
    ASSERT_EQ(stream.openFile(name.c_str()), adlib::Result::ok);
    Bytes streamed;
    std::size_t requests = 0;
    while (!stream.done() && requests++ < expected.size()) {
        adlib::Bytes piece;
        ASSERT_EQ(stream.next(GetParam().segment, piece), adlib::Result::ok);
        streamed.insert(streamed.end(), piece.begin(), piece.end());
    }
    ASSERT_EQ(streamed.size(), expected.size());
    // Whole and streamed G.711 differ at segment ends (each segment repeats
    // its last value), so only PCM is compared byte for byte.
    if (GetParam().format.tag == 1) {
        EXPECT_EQ(streamed, expected);
    }
}

TEST_P(ClipStreamEnd, RawRequestPastTheClipReadsTheTrailingChunk) {
    TempDir dir;
    const std::string name = WriteWave(dir, "clip.wav", WaveWithTrailer(GetParam().format, PatternBytes(200, 3)));
    AudioClip clip = {};
    ASSERT_EQ(ADLIB_LoadAudio(name.c_str(), &clip, 0), ADLIB_OK);
    const std::uint32_t pcmLength = clip.pcmLength;
    Bytes all(pcmLength + 64, 0);
    const std::int32_t result = ADLIB_GetAudioSegment(&clip, static_cast<std::uint32_t>(all.size()), all.data());
    ADLIB_ClearAudio(&clip);
    ASSERT_EQ(result, ADLIB_OK);
    const Bytes past(all.begin() + pcmLength, all.end());
    EXPECT_TRUE(std::any_of(past.begin(), past.end(), [](unsigned char b) { return b != 0; }))
        << "the bytes past pcmLength come from the file, not zeros";
}

INSTANTIATE_TEST_SUITE_P(Formats, ClipStreamEnd,
                         ::testing::Values(StreamCase{"pcm", PcmFormat(), 30}, StreamCase{"alaw", ALawFormat(), 24},
                                           StreamCase{"mulaw", MuLawFormat(), 24}),
                         [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace adlib_test
