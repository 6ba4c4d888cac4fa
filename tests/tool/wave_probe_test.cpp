// The tool's WAVE probe, in the process, against the library on the same
// files: both walk a header by one walk (rules/wave_rules.h), over their own
// reads, so for every header the probe must reach the library's result,
// with words for a refusal and, where the samples are found, the "data"
// chunk that the library delivers.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "adlib.h"
#include "clip/wave_header_probe.h"
#include "rules/wave_rules.h"
#include "temp_dir.h"
#include "wave_fixture.h"

namespace adlib_test {
namespace {

// One header layout to probe. The label doubles as the GoogleTest case name, so it must be unique
// and hold only letters, digits and underscores.
struct ProbeCase {
    const char* what;
    WaveDescription wave;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ProbeCase. Without it a failure would print the parameter as raw bytes.
void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.what; }

// Takes the description by value, so one base wave can serve many cuts without being changed
// itself.
WaveDescription Cut(WaveDescription wave, std::size_t size) {
    wave.truncateTo = size;
    return wave;
}

// Lays out the chunks just as given, with no check for order or completeness, which is how the
// cases get a missing "data" or a "LIST" in front.
WaveDescription Chunks(std::vector<WaveChunk> chunks) {
    WaveDescription wave;
    wave.chunks = std::move(chunks);
    return wave;
}

// Only the two identifiers differ from a canonical file, so a refusal can come from nothing else.
WaveDescription Riff(const std::string& riffId, const std::string& form) {
    WaveDescription wave = CanonicalWave(PcmFormat(), Bytes(4, 0));
    wave.riffId = riffId;
    wave.form = form;
    return wave;
}

WaveFormat WithExtra(WaveFormat format, Bytes extra) {
    format.extra = std::move(extra);
    return format;
}

WaveFormat Stereo() {
    WaveFormat format = PcmFormat();
    format.channels = 2;
    return format;
}

const Bytes kSamples = {1, 2, 3, 4, 5, 6, 7, 8};
// Three bytes of content with no pad, so the next chunk starts at an odd distance: 8 + 3 = 11
// bytes on, against 12 for the padded one below.
const WaveChunk kOddList = OtherChunk("LIST", {'a', 'b', 'c'});
// The same with the pad byte that RIFF writers put behind an odd chunk.
const WaveChunk kPaddedList = OtherChunk("LIST", {'a', 'b', 'c', 0}, 3u);

// The cut sizes count from the start of the file. In a canonical header "fmt " begins at 12, its
// size at 16, its fields at 20, "data" at 36 and the data size at 40, so a cut at 42 leaves half
// of that size. In the case cut at 50, "fact" ends at 36 + 8 + 4 = 48, which leaves two bytes of
// the next chunk's header.
std::vector<ProbeCase> Cases() {
    const WaveDescription pcm = CanonicalWave(PcmFormat(), kSamples);
    return {
        {"Pcm", pcm},
        {"ALaw", CanonicalWave(ALawFormat(), kSamples)},
        {"MuLaw", CanonicalWave(MuLawFormat(), kSamples)},
        {"Empty", Cut(pcm, 0)},
        {"TwoBytes", Cut(pcm, 2)},
        {"NotRiff", Riff("RIFX", "WAVE")},
        {"EndsInRiffSize", Cut(pcm, 6)},
        {"EndsInForm", Cut(pcm, 10)},
        {"NotWave", Riff("RIFF", "AVI ")},
        {"ListFirst", Chunks({OtherChunk("LIST", Bytes(4, 0)), FormatChunk(PcmFormat()), DataChunk(kSamples)})},
        {"EndsInFmtId", Cut(pcm, 14)},
        {"EndsInFmtSize", Cut(pcm, 18)},
        {"FmtTooSmall", Chunks({FormatChunk(PcmFormat(), 14u), DataChunk(kSamples)})},
        {"EndsInFormatFields", Cut(pcm, 30)},
        {"PcmAt8k", CanonicalWave(WaveFormat{1, 8000, 16}, kSamples)},
        {"ALawAt16k", CanonicalWave(WaveFormat{6, 16000, 8}, kSamples)},
        {"Float", CanonicalWave(WaveFormat{3, 16000, 32}, kSamples)},
        {"Extensible", CanonicalWave(WaveFormat{0xFFFE, 16000, 16, 1, Bytes(24, 0)}, kSamples)},
        {"FmtLongerThanFile", Chunks({FormatChunk(PcmFormat(), 40u)})},
        {"FmtWithExtra", CanonicalWave(WithExtra(PcmFormat(), {0, 0}), kSamples)},
        {"FmtEndsTheFile", Chunks({FormatChunk(ALawFormat())})},
        {"NoData", Chunks({FormatChunk(ALawFormat()), OtherChunk("fact", Bytes(4, 0))})},
        {"TwoBytesBehindTheLastChunk",
         Cut(Chunks({FormatChunk(ALawFormat()), OtherChunk("fact", Bytes(4, 0)), OtherChunk("JUNK", {})}), 50)},
        {"ChunkPastEnd", Chunks({FormatChunk(PcmFormat()), OtherChunk("JUNK", Bytes(4, 0), 5000u), DataChunk(kSamples)})},
        {"EndsInChunkSize", Cut(Chunks({FormatChunk(PcmFormat()), OtherChunk("JUNK", Bytes(4, 0))}), 42)},
        {"EndsInDataSize", Cut(pcm, 42)},
        {"DataOverstated", CanonicalWave(PcmFormat(), kSamples, 1000u)},
        {"OddChunkWithoutPad", Chunks({FormatChunk(PcmFormat()), kOddList, DataChunk(kSamples)})},
        {"OddChunkWithPad", Chunks({FormatChunk(PcmFormat()), kPaddedList, DataChunk(kSamples)})},
        {"ChunksBeforeData",
         WaveWithChunks(MuLawFormat(), {OtherChunk("fact", {9, 0, 0, 0}), OtherChunk("LIST", Bytes(6, 1))}, kSamples)},
        {"TwoChannels", CanonicalWave(Stereo(), kSamples)},
    };
}

class WaveProbe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(WaveProbe, ReachesTheLibrarysResult) {
    TempDir dir;
    const std::string name = WriteWave(dir, "clip.wav", GetParam().wave);
    AudioClip clip{};
    const std::int32_t result = ADLIB_LoadAudio(name.c_str(), &clip, 0);
    // Copied out before the clear, because the comparison comes after it.
    const std::uint32_t pcmLength = clip.pcmLength;
    ADLIB_ClearAudio(&clip);

    const adlib_tool::WaveInspection inspection = adlib_tool::InspectWave(dir.path() / "clip.wav");
    EXPECT_EQ(inspection.expectedResult, result);
    // Checked in both directions: a refusal must have words, and an accepted file must have none.
    EXPECT_EQ(inspection.refusal.empty(), result == ADLIB_OK) << inspection.refusal;
    EXPECT_EQ(inspection.dataFound, result == ADLIB_OK);
    if (result == ADLIB_OK) {
        // Read after the clear, so this relies on ADLIB_ClearAudio leaving the tag in place.
        EXPECT_EQ(inspection.formatTag, clip.formatTag);
        // The probe holds the chunk's size, so it goes through the library's length rule before it
        // is compared with the clip's length.
        EXPECT_EQ(adlib::DeliveredLength(inspection.formatTag, inspection.dataSize), pcmLength);
    }
}

INSTANTIATE_TEST_SUITE_P(Headers, WaveProbe, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<ProbeCase>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace adlib_test
