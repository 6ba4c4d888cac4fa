// The WAVE header as ADLIB_LoadAudio sees it: every result code where it
// arises, and what each leaves in the clip record.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "adlib.h"
#include "temp_dir.h"
#include "wave_fixture.h"

namespace adlib_test {
namespace {

// Values a load must leave alone unless it has reason to write the field.
constexpr std::int32_t kTagSentinel = 0x5EED5EED;
constexpr std::uint32_t kLengthSentinel = 0xDEADBEEF;
constexpr std::int32_t kPositionSentinel = 0x0BADF00D;

const Bytes kFour = {1, 2, 3, 4};

// Offsets of the canonical layout.
constexpr long kCanonicalSamples = 44;
constexpr std::size_t kFmtSizeField = 16;
constexpr std::size_t kFmtBody = 20;
constexpr std::size_t kDataId = 36;
constexpr std::size_t kDataSizeField = 40;

// A clip record that still holds a stream and a block of the caller's: a
// load must forget both without closing or freeing them (the sanitizer
// build catches a close or free of either).
class HeldClip {
public:
    explicit HeldClip(const TempDir& dir) {
        decoyStream_ = std::fopen(dir.Write("decoy.bin", {0}).string().c_str(), "rb");
        clip.stream = decoyStream_;
        clip.pcmBuffer = decoyBlock_;
        clip.formatTag = kTagSentinel;
        clip.pcmLength = kLengthSentinel;
        clip.position = kPositionSentinel;
    }
    ~HeldClip() {
        ADLIB_ClearAudio(&clip);
        std::fclose(decoyStream_);
    }
    HeldClip(const HeldClip&) = delete;
    HeldClip& operator=(const HeldClip&) = delete;

    AudioClip clip{};

private:
    std::FILE* decoyStream_ = nullptr;
    unsigned char decoyBlock_[8] = {};
};

void ExpectEmptyAfterFailure(const AudioClip& clip, std::optional<std::int32_t> formatTag) {
    EXPECT_EQ(clip.stream, nullptr);
    EXPECT_EQ(clip.pcmBuffer, nullptr);
    EXPECT_EQ(clip.formatTag, formatTag.value_or(kTagSentinel));
    EXPECT_EQ(clip.pcmLength, kLengthSentinel);
    EXPECT_EQ(clip.position, kPositionSentinel);
}

WaveFormat Format(std::uint16_t tag, std::uint32_t rate, std::uint16_t bits, Bytes extra = {}) {
    return {tag, rate, bits, 1, extra};
}

WaveDescription Wave(std::vector<WaveChunk> chunks, std::optional<std::size_t> truncateTo = {}) {
    WaveDescription description;
    description.chunks = std::move(chunks);
    description.truncateTo = truncateTo;
    return description;
}

WaveDescription WithRiff(std::string riffId, std::optional<std::uint32_t> riffSize, std::string form = "WAVE") {
    WaveDescription description = CanonicalWave(PcmFormat(), kFour);
    description.riffId = std::move(riffId);
    description.riffSize = riffSize;
    description.form = std::move(form);
    return description;
}

Bytes U32(std::uint32_t value) {
    return {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
            static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
}

struct HeaderCase {
    const char* label;
    WaveDescription wave;
    std::int32_t result;
    std::optional<std::int32_t> formatTag;  // none: the sentinel stays
    std::uint32_t pcmLength = 0;            // on ADLIB_OK
    long sampleOffset = kCanonicalSamples;  // on ADLIB_OK: where the stream stands
};

const WaveChunk kPcmFmt = FormatChunk(PcmFormat());
const WaveChunk kMuLawFmt18 = FormatChunk(Format(7, 8000, 8, {0, 0}));

const HeaderCase kHeaderCases[] = {
    {"CanonicalPcm", CanonicalWave(PcmFormat(), kFour), ADLIB_OK, 1, 4},
    {"CanonicalALaw", CanonicalWave(ALawFormat(), kFour), ADLIB_OK, 6, 16},
    {"CanonicalMuLaw", CanonicalWave(MuLawFormat(), kFour), ADLIB_OK, 7, 16},
    {"TwoChannelsAccepted", Wave({FormatChunk({1, 16000, 16, 2, {}}), DataChunk(kFour)}), ADLIB_OK, 1, 4},
    {"RiffSizeZeroIgnored", WithRiff("RIFF", 0u), ADLIB_OK, 1, 4},
    {"RiffSizeTooSmallIgnored", WithRiff("RIFF", 4u), ADLIB_OK, 1, 4},
    {"RiffSizeHugeIgnored", WithRiff("RIFF", 0xFFFFFFFFu), ADLIB_OK, 1, 4},
    {"MuLawEighteenByteFmtAndFact",
     Wave({kMuLawFmt18, OtherChunk("fact", U32(4)), DataChunk(kFour)}), ADLIB_OK, 7, 16, 58},
    {"OddChunkSkippedByItsSize", Wave({kPcmFmt, OtherChunk("JUNK", {9, 9, 9}), DataChunk(kFour)}), ADLIB_OK, 1, 4,
     55},
    {"UpperCaseDataIsAnotherChunk", Wave({kPcmFmt, OtherChunk("DATA", {5, 6}), DataChunk(kFour)}), ADLIB_OK, 1, 4,
     54},
    {"DataSizeZero", CanonicalWave(PcmFormat(), {}), ADLIB_OK, 1, 0},
    {"DataSizeBeyondFile", CanonicalWave(PcmFormat(), kFour, 1000), ADLIB_OK, 1, 1000},
    {"MuLawDataSizeBeyondFile", CanonicalWave(MuLawFormat(), kFour, 1000), ADLIB_OK, 7, 4000},
    {"PcmLengthIsDataSizeUpToMax", CanonicalWave(PcmFormat(), kFour, 0xFFFFFFFF), ADLIB_OK, 1, 0xFFFFFFFF},
    {"ALawLengthWrapsAt2Pow30", CanonicalWave(ALawFormat(), kFour, 0x40000001), ADLIB_OK, 6, 4},
    {"MuLawLengthWrapsAtMax", CanonicalWave(MuLawFormat(), kFour, 0xFFFFFFFF), ADLIB_OK, 7, 0xFFFFFFFC},

    {"LowerCaseRiff", WithRiff("riff", {}), ADLIB_ERR_UNSUPPORTED_FORMAT, {}},
    {"FormNotWave", WithRiff("RIFF", {}, "WAVe"), ADLIB_ERR_UNSUPPORTED_FORMAT, {}},
    {"EmptyFile", Wave({kPcmFmt, DataChunk(kFour)}, 0), ADLIB_ERR_UNSUPPORTED_FORMAT, {}},
    {"FifteenBytes", Wave({kPcmFmt, DataChunk(kFour)}, 15), ADLIB_ERR_UNSUPPORTED_FORMAT, {}},
    {"ChunkBeforeFmt", Wave({OtherChunk("LIST", kFour), kPcmFmt, DataChunk(kFour)}), ADLIB_ERR_UNSUPPORTED_FORMAT,
     {}},
    {"UpperCaseFmtId", Wave({OtherChunk("FMT ", kPcmFmt.body), DataChunk(kFour)}), ADLIB_ERR_UNSUPPORTED_FORMAT, {}},
    {"PcmAt8000Hz", CanonicalWave(Format(1, 8000, 16), kFour), ADLIB_ERR_UNSUPPORTED_FORMAT, {}},
    {"PcmAt16001Hz", CanonicalWave(Format(1, 16001, 16), kFour), ADLIB_ERR_UNSUPPORTED_FORMAT, {}},
    {"PcmWith8Bits", CanonicalWave(Format(1, 16000, 8), kFour), ADLIB_ERR_UNSUPPORTED_FORMAT, {}},
    {"ALawAt16000Hz", CanonicalWave(Format(6, 16000, 8), kFour), ADLIB_ERR_UNSUPPORTED_FORMAT, {}},
    {"ALawWith16Bits", CanonicalWave(Format(6, 8000, 16), kFour), ADLIB_ERR_UNSUPPORTED_FORMAT, {}},
    {"MuLawAt16000Hz", CanonicalWave(Format(7, 16000, 8), kFour), ADLIB_ERR_UNSUPPORTED_FORMAT, {}},
    {"MuLawWith16Bits", CanonicalWave(Format(7, 8000, 16), kFour), ADLIB_ERR_UNSUPPORTED_FORMAT, {}},
    // Tags other than 1, 6 and 7 are refused rather than delivered as noise.
    {"Tag0", CanonicalWave(Format(0, 8000, 8), kFour), ADLIB_ERR_UNSUPPORTED_FORMAT, {}},
    {"Tag2", CanonicalWave(Format(2, 8000, 8), kFour), ADLIB_ERR_UNSUPPORTED_FORMAT, {}},
    {"Tag3", CanonicalWave(Format(3, 16000, 16), kFour), ADLIB_ERR_UNSUPPORTED_FORMAT, {}},
    {"TagExtensible", CanonicalWave(Format(0xFFFE, 16000, 16, Bytes(24, 0)), kFour), ADLIB_ERR_UNSUPPORTED_FORMAT,
     {}},
    {"TagWithMuLawLowByte", CanonicalWave(Format(0x0107, 8000, 8), kFour), ADLIB_ERR_UNSUPPORTED_FORMAT, {}},
    {"FmtSizeBelow16", Wave({FormatChunk(PcmFormat(), 14), DataChunk(kFour)}), ADLIB_ERR_UNSUPPORTED_FORMAT, {}},
    {"FmtSizeZero", Wave({FormatChunk(PcmFormat(), 0), DataChunk(kFour)}), ADLIB_ERR_UNSUPPORTED_FORMAT, {}},
    {"EndsRightAfterFmtId", Wave({kPcmFmt, DataChunk(kFour)}, kFmtSizeField), ADLIB_ERR_UNSUPPORTED_FORMAT, {}},
    {"EndsInsideFmtSizeField", Wave({kPcmFmt, DataChunk(kFour)}, kFmtSizeField + 2), ADLIB_ERR_UNSUPPORTED_FORMAT,
     {}},
    {"EndsBefore16FmtBodyBytes", Wave({kPcmFmt, DataChunk(kFour)}, kFmtBody + 15), ADLIB_ERR_UNSUPPORTED_FORMAT,
     {}},
    {"CutInsideFmtExtensionWrongRate", Wave({FormatChunk(Format(7, 16000, 8, {0, 0}))}, kFmtBody + 17),
     ADLIB_ERR_UNSUPPORTED_FORMAT, {}},

    {"CutInsideFmtExtension", Wave({kMuLawFmt18}, kFmtBody + 17), ADLIB_ERR_NO_DATA_CHUNK, 7},
    {"EndsBehindFmtBody", Wave({kPcmFmt}), ADLIB_ERR_NO_DATA_CHUNK, 1},
    {"EndsInsideDataId", Wave({kPcmFmt, DataChunk(kFour)}, kDataId + 2), ADLIB_ERR_NO_DATA_CHUNK, 1},
    {"EndsInsideDataSizeField", Wave({kPcmFmt, DataChunk(kFour)}, kDataSizeField + 2), ADLIB_ERR_NO_DATA_CHUNK, 1},
    {"EndsInsideOtherChunkSize", Wave({kPcmFmt, OtherChunk("LIST", kFour), DataChunk(kFour)}, kDataId + 6),
     ADLIB_ERR_NO_DATA_CHUNK, 1},
    {"NoDataChunk", Wave({FormatChunk(ALawFormat()), OtherChunk("LIST", kFour)}), ADLIB_ERR_NO_DATA_CHUNK, 6},
    {"DataIdInsideSkippedBody",
     Wave({kPcmFmt, OtherChunk("LIST", {'d', 'a', 't', 'a', 4, 0, 0, 0, 1, 2, 3, 4})}), ADLIB_ERR_NO_DATA_CHUNK, 1},
    // The next id is read at the pad byte: "\0dat", whose "size" runs past the end.
    {"PadByteAfterOddChunkMisread", Wave({kPcmFmt, OtherChunk("JUNK", {9, 9, 9, 0}, 3), DataChunk(kFour)}),
     ADLIB_ERR_NO_DATA_CHUNK, 1},
    {"ChunkSizePastEnd", Wave({kPcmFmt, OtherChunk("LIST", kFour, 1000), DataChunk(kFour)}), ADLIB_ERR_NO_DATA_CHUNK,
     1},
    // Sizes with the top bit set skip forward too: a seek taken as signed
    // would go back (or fail) and then find the "data" id right behind.
    {"ChunkSize2Pow31", Wave({kPcmFmt, OtherChunk("LIST", {}, 0x80000000), DataChunk(kFour)}),
     ADLIB_ERR_NO_DATA_CHUNK, 1},
    {"ChunkSizeMax", Wave({kPcmFmt, OtherChunk("LIST", {}, 0xFFFFFFFF), DataChunk(kFour)}), ADLIB_ERR_NO_DATA_CHUNK,
     1},
};

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const HeaderCase& header, std::ostream* out) { *out << header.label; }

std::string CaseName(const ::testing::TestParamInfo<HeaderCase>& info) { return info.param.label; }

class WaveHeader : public ::testing::TestWithParam<HeaderCase> {
protected:
    TempDir dir_;
};

TEST_P(WaveHeader, StreamedLoadLeavesTheClipAsTheHeaderSays) {
    const HeaderCase& header = GetParam();
    const std::string name = WriteWave(dir_, "clip.wav", header.wave);
    HeldClip held(dir_);
    AudioClip& clip = held.clip;

    ASSERT_EQ(ADLIB_LoadAudio(name.c_str(), &clip, 0), header.result);
    if (header.result != ADLIB_OK) {
        ExpectEmptyAfterFailure(clip, header.formatTag);
        return;
    }
    ASSERT_NE(clip.stream, nullptr);
    EXPECT_EQ(std::ftell(clip.stream), header.sampleOffset);
    EXPECT_EQ(clip.pcmBuffer, nullptr);
    EXPECT_EQ(clip.formatTag, header.formatTag.value());
    EXPECT_EQ(clip.pcmLength, header.pcmLength);
    EXPECT_EQ(clip.position, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, WaveHeader, ::testing::ValuesIn(kHeaderCases), CaseName);

// A whole load goes through the same reader: every header failure comes
// back unchanged, with nothing left open or allocated.
class WaveHeaderWhole : public WaveHeader {};

TEST_P(WaveHeaderWhole, FailsAlikeAndLeavesNothingOpen) {
    const HeaderCase& header = GetParam();
    const std::string name = WriteWave(dir_, "clip.wav", header.wave);
    HeldClip held(dir_);

    ASSERT_EQ(ADLIB_LoadAudio(name.c_str(), &held.clip, 1), header.result);
    ExpectEmptyAfterFailure(held.clip, header.formatTag);
}

std::vector<HeaderCase> FailingCases() {
    std::vector<HeaderCase> failing;
    for (const HeaderCase& header : kHeaderCases) {
        if (header.result != ADLIB_OK) failing.push_back(header);
    }
    return failing;
}

INSTANTIATE_TEST_SUITE_P(Failures, WaveHeaderWhole, ::testing::ValuesIn(FailingCases()), CaseName);

TEST(WaveOpen, FailureEmptiesTheClipAndWritesNothingElse) {
    TempDir dir;
    const std::string missing = ClipName(dir.path() / "missing.wav");
    const std::string directory = ClipName(dir.path());
    for (const std::string& name : {missing, directory}) {
        for (std::int32_t whole : {0, 1}) {
            SCOPED_TRACE(name + (whole ? " whole" : " streamed"));
            HeldClip held(dir);
            EXPECT_EQ(ADLIB_LoadAudio(name.c_str(), &held.clip, whole), ADLIB_ERR_OPEN_FAILED);
            ExpectEmptyAfterFailure(held.clip, {});
        }
    }
}

#if !defined(_WIN32)
// A 3 GiB chunk between "fmt " and "data" in a file of just over 3 GiB:
// the skip must land on the "data" chunk behind it and delivery read its
// samples there. With 32-bit file offsets (a 32-bit POSIX host without
// large-file support) the file would not even open. POSIX file systems
// keep the unwritten gap as a hole, so the file takes a few blocks of disk.
TEST(WaveBeyondTwoGigabytes, DataBehindA3GiBChunkIsFoundAndDelivered) {
    constexpr std::uint32_t kHugeSize = 0xC0000000u;
    const Bytes head = WaveBytes(Wave({kPcmFmt, OtherChunk("huge", {}, kHugeSize)}));
    Bytes tail = {'d', 'a', 't', 'a'};
    for (unsigned char byte : U32(4)) tail.push_back(byte);
    tail.insert(tail.end(), {0x11, 0x22, 0x33, 0x44});

    TempDir dir;
    const std::filesystem::path file = dir.path() / "huge.wav";
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
        out.seekp(static_cast<std::streamoff>(head.size()) + kHugeSize);
        out.write(reinterpret_cast<const char*>(tail.data()), static_cast<std::streamsize>(tail.size()));
        ASSERT_TRUE(out.good()) << "cannot write a sparse file of 3 GiB here";
    }
    const std::string name = ClipName(file);

    AudioClip streamed{};
    ASSERT_EQ(ADLIB_LoadAudio(name.c_str(), &streamed, 0), ADLIB_OK);
    EXPECT_EQ(streamed.pcmLength, 4u);
    unsigned char samples[4] = {};
    EXPECT_EQ(ADLIB_GetAudioSegment(&streamed, sizeof samples, samples), ADLIB_OK);
    EXPECT_EQ(Bytes(samples, samples + 4), (Bytes{0x11, 0x22, 0x33, 0x44}));
    ADLIB_ClearAudio(&streamed);

    AudioClip whole{};
    ASSERT_EQ(ADLIB_LoadAudio(name.c_str(), &whole, 1), ADLIB_OK);
    ASSERT_NE(whole.pcmBuffer, nullptr);
    EXPECT_EQ(Bytes(whole.pcmBuffer, whole.pcmBuffer + 4), (Bytes{0x11, 0x22, 0x33, 0x44}));
    ADLIB_ClearAudio(&whole);
}
#endif

}  // namespace
}  // namespace adlib_test
