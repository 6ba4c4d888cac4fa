// Clip delivery: streamed and whole loads of all three formats, the shapes
// of odd requests, clearing, and the rule that every output byte the file
// did not supply is zero. Ends with the real files made by sox and ffmpeg.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "adlib.h"
#include "temp_dir.h"
#include "wave_fixture.h"

namespace adlib_test {
namespace {

constexpr unsigned char kUnwritten = 0xEE;

struct FormatCase {
    const char* label;
    WaveFormat format;
};

const FormatCase kFormats[] = {{"pcm", PcmFormat()}, {"a-law", ALawFormat()}, {"mu-law", MuLawFormat()}};

// A streamed clip that is cleared at the end of the test, whatever failed.
class StreamedClip {
public:
    explicit StreamedClip(const std::string& name) : result(ADLIB_LoadAudio(name.c_str(), &clip, 0)) {}
    ~StreamedClip() { ADLIB_ClearAudio(&clip); }
    StreamedClip(const StreamedClip&) = delete;
    StreamedClip& operator=(const StreamedClip&) = delete;

    // One request into a buffer of `bytes` bytes that starts out unwritten;
    // returns the whole buffer.
    Bytes Request(std::uint32_t bytes) {
        Bytes out(bytes, kUnwritten);
        EXPECT_EQ(ADLIB_GetAudioSegment(&clip, bytes, out.data()), ADLIB_OK);
        return out;
    }

    AudioClip clip{};
    std::int32_t result;
};

// The block of a whole load, copied out, with the clip cleared again.
Bytes LoadWhole(const std::string& name) {
    AudioClip clip{};
    const std::int32_t result = ADLIB_LoadAudio(name.c_str(), &clip, 1);
    EXPECT_EQ(result, ADLIB_OK);
    EXPECT_EQ(clip.stream, nullptr);
    Bytes block;
    if (result == ADLIB_OK && clip.pcmBuffer != nullptr) block.assign(clip.pcmBuffer, clip.pcmBuffer + clip.pcmLength);
    ADLIB_ClearAudio(&clip);
    return block;
}

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// G.711 values as delivered: each followed by the mean with the next one,
// the last one repeated.
std::vector<std::int16_t> Doubled(const std::vector<std::int16_t>& values) {
    std::vector<std::int16_t> samples;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::int32_t next = i + 1 < values.size() ? values[i + 1] : values[i];
        samples.push_back(values[i]);
        samples.push_back(static_cast<std::int16_t>((values[i] + next) / 2));
    }
    return samples;
}

class Delivery : public ::testing::Test {
protected:
    std::string Write(const WaveDescription& wave) { return WriteWave(dir_, "clip.wav", wave); }
    TempDir dir_;
};

TEST_F(Delivery, PcmPassesThroughByteForByteInAnyRequestSizes) {
    const Bytes stored = {0x01, 0x80, 0xFF, 0x7F, 0x00, 0x00, 0x34, 0x12, 0xCD, 0xAB, 0x99};
    const std::string name = Write(CanonicalWave(PcmFormat(), stored));

    StreamedClip streamed(name);
    ASSERT_EQ(streamed.result, ADLIB_OK);
    EXPECT_EQ(streamed.clip.pcmBuffer, nullptr);
    EXPECT_EQ(streamed.clip.pcmLength, stored.size());
    Bytes delivered;
    for (std::uint32_t bytes : {0u, 3u, 1u, 0u, 4u, 3u}) delivered = Concat(delivered, streamed.Request(bytes));
    EXPECT_EQ(delivered, stored);

    EXPECT_EQ(LoadWhole(name), stored);
}

TEST_F(Delivery, G711WholeHoldsMeansWhereSegmentsRepeat) {
    struct Case {
        WaveFormat format;
        std::vector<std::int16_t> whole;
        std::vector<std::int16_t> inTwoRequests;
    };
    const Case cases[] = {
        {MuLawFormat(), {716, 0, -716, -716}, {716, 716, -716, -716}},
        {ALawFormat(), {8, 0, -8, -8}, {8, 8, -8, -8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.tag);
        const std::string name = Write(CanonicalWave(c.format, {0xD5, 0x55}));
        EXPECT_EQ(SamplesOf(LoadWhole(name)), c.whole);

        StreamedClip streamed(name);
        ASSERT_EQ(streamed.result, ADLIB_OK);
        EXPECT_EQ(streamed.clip.pcmLength, 8u);
        const Bytes first = streamed.Request(4);
        EXPECT_EQ(SamplesOf(Concat(first, streamed.Request(4))), c.inTwoRequests);
    }
}

// A long clip loads whole as one block, however the library reads it: the
// mean at every place, the last value alone repeated. The value of each
// code comes from a clip of all 256 codes, whose even samples hold them.
TEST_F(Delivery, LongG711ClipWholeHasTheMeanAtEveryPlace) {
    Bytes everyCode(256);
    for (std::size_t i = 0; i < everyCode.size(); ++i) everyCode[i] = static_cast<unsigned char>(i);
    const Bytes stored = PatternBytes(300001, 7);
    for (const WaveFormat& format : {MuLawFormat(), ALawFormat()}) {
        SCOPED_TRACE(format.tag);
        const std::vector<std::int16_t> table = SamplesOf(LoadWhole(Write(CanonicalWave(format, everyCode))));
        ASSERT_EQ(table.size(), 512u);
        std::vector<std::int16_t> values;
        for (unsigned char code : stored) values.push_back(table[2 * std::size_t{code}]);
        EXPECT_EQ(SamplesOf(LoadWhole(Write(CanonicalWave(format, stored)))), Doubled(values));
    }
}

// A G.711 request delivers whole code expansions only: below four bytes it
// consumes nothing and writes nothing; of seven it writes four.
TEST_F(Delivery, G711RequestsDeliverWholeCodesOnly) {
    for (const WaveFormat& format : {MuLawFormat(), ALawFormat()}) {
        SCOPED_TRACE(format.tag);
        StreamedClip streamed(Write(CanonicalWave(format, {0xD5, 0x55})));
        ASSERT_EQ(streamed.result, ADLIB_OK);
        for (std::uint32_t bytes : {0u, 1u, 2u, 3u}) EXPECT_EQ(streamed.Request(bytes), Bytes(bytes, kUnwritten));

        const Bytes seven = streamed.Request(7);
        const std::int16_t first = format.tag == 7 ? 716 : 8;
        EXPECT_EQ(SamplesOf(Bytes(seven.begin(), seven.begin() + 4)), (std::vector<std::int16_t>{first, first}));
        EXPECT_EQ(Bytes(seven.begin() + 4, seven.end()), Bytes(3, kUnwritten));
        EXPECT_EQ(SamplesOf(streamed.Request(4)), (std::vector<std::int16_t>{static_cast<std::int16_t>(-first),
                                                                              static_cast<std::int16_t>(-first)}));
    }
}

TEST_F(Delivery, EmptyDataChunkWholeGivesABlockAndClearingTwiceIsHarmless) {
    for (const FormatCase& format : kFormats) {
        SCOPED_TRACE(format.label);
        AudioClip clip{};
        ASSERT_EQ(ADLIB_LoadAudio(Write(CanonicalWave(format.format, {})).c_str(), &clip, 1), ADLIB_OK);
        EXPECT_EQ(clip.stream, nullptr);
        EXPECT_NE(clip.pcmBuffer, nullptr);
        EXPECT_EQ(clip.pcmLength, 0u);
        for (int round = 0; round < 2; ++round) {
            ADLIB_ClearAudio(&clip);
            EXPECT_EQ(clip.stream, nullptr);
            EXPECT_EQ(clip.pcmBuffer, nullptr);
            EXPECT_EQ(clip.formatTag, format.format.tag);
            EXPECT_EQ(clip.pcmLength, 0u);
            EXPECT_EQ(clip.position, 0);
        }
    }
}

TEST_F(Delivery, ClearingAStreamedClipClosesItOnce) {
    AudioClip clip{};
    ASSERT_EQ(ADLIB_LoadAudio(Write(CanonicalWave(MuLawFormat(), {1, 2, 3})).c_str(), &clip, 0), ADLIB_OK);
    ASSERT_NE(clip.stream, nullptr);
    ADLIB_ClearAudio(&clip);
    ADLIB_ClearAudio(&clip);
    EXPECT_EQ(clip.stream, nullptr);
    EXPECT_EQ(clip.pcmBuffer, nullptr);
    EXPECT_EQ(clip.formatTag, 7);
    EXPECT_EQ(clip.pcmLength, 12u);
}

TEST_F(Delivery, UnresolvedReferenceLeavesEveryFieldAsItWas) {
    ADLIB_FreeAudioItems();  // no catalogue: no "@" or "#" reference resolves
    unsigned char heldBlock[4] = {};
    AudioClip clip{};
    clip.stream = reinterpret_cast<std::FILE*>(heldBlock);  // never used: the load stops before it
    clip.pcmBuffer = heldBlock;
    clip.formatTag = 0x5EED;
    clip.pcmLength = 0xDEADBEEF;
    clip.position = -3;
    const AudioClip before = clip;
    for (const char* reference : {"@nothing", "#7"}) {
        for (std::int32_t whole : {0, 1}) {
            EXPECT_EQ(ADLIB_LoadAudioEx(reference, &clip, whole), ADLIB_ERR_NAME_UNRESOLVED) << reference;
            EXPECT_EQ(clip.stream, before.stream);
            EXPECT_EQ(clip.pcmBuffer, before.pcmBuffer);
            EXPECT_EQ(clip.formatTag, before.formatTag);
            EXPECT_EQ(clip.pcmLength, before.pcmLength);
            EXPECT_EQ(clip.position, before.position);
        }
    }
}

// Every output byte that the file did not supply is zero.
class ZeroFill : public Delivery {};

TEST_F(ZeroFill, DataSizeBeyondTheFile) {
    struct Case {
        const char* label;
        WaveFormat format;
        Bytes stored;            // what the file holds of the data
        std::uint32_t claimed;   // the data size it states
        Bytes delivered;         // the clip's pcmLength bytes
    };
    const Bytes pcm = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    const auto padded = [](Bytes bytes, std::size_t length) {
        bytes.resize(length, 0);
        return bytes;
    };
    // Three codes read expand as a block of three; the two missing are zero.
    const Case cases[] = {
        {"pcm", PcmFormat(), pcm, 16, padded(pcm, 16)},
        {"mu-law", MuLawFormat(), {0xD5, 0x55, 0x80}, 5, padded(BytesOf({716, 0, -716, 15704, 32124, 32124}), 20)},
        {"a-law", ALawFormat(), {0xD5, 0x55, 0x80}, 5, padded(BytesOf({8, 0, -8, 2748, 5504, 5504}), 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string name = Write(CanonicalWave(c.format, c.stored, c.claimed));
        EXPECT_EQ(LoadWhole(name), c.delivered);

        StreamedClip streamed(name);
        ASSERT_EQ(streamed.result, ADLIB_OK);
        ASSERT_EQ(streamed.clip.pcmLength, c.delivered.size());
        EXPECT_EQ(streamed.Request(streamed.clip.pcmLength), c.delivered);
        EXPECT_EQ(streamed.Request(8), Bytes(8, 0)) << "reading on past the end";
    }
}

TEST_F(ZeroFill, ReadingOnPastTheEndInSmallRequests) {
    for (const FormatCase& format : kFormats) {
        SCOPED_TRACE(format.label);
        StreamedClip streamed(Write(CanonicalWave(format.format, {0xD5, 0x55})));
        ASSERT_EQ(streamed.result, ADLIB_OK);
        (void)streamed.Request(streamed.clip.pcmLength);
        for (std::uint32_t bytes : {1u, 4u, 6u}) {
            const std::uint32_t defined = format.format.tag == 1 ? bytes : bytes / 4 * 4;
            Bytes expected(defined, 0);
            expected.resize(bytes, kUnwritten);
            EXPECT_EQ(streamed.Request(bytes), expected) << bytes;
        }
    }
}

// Resident memory in KiB where the host tells it (Linux), otherwise none.
std::optional<long> ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
        status.ignore(1 << 12, '\n');
    }
    return std::nullopt;
}

// A tiny file that claims a gigabyte loads whole: the real bytes, then
// zeros, without the library touching memory in proportion to the claim.
TEST_F(ZeroFill, WholeLoadOfAGigabyteClaim) {
    constexpr std::uint32_t kGiB = 1u << 30;
    struct Case {
        const char* label;
        WaveFormat format;
        std::uint32_t claimed;
        Bytes head;  // what the two stored bytes deliver
    };
    const Case cases[] = {
        {"pcm", PcmFormat(), kGiB, {0xD5, 0x55}},
        {"mu-law", MuLawFormat(), kGiB / 4, BytesOf({716, 0, -716, -716})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string name = Write(CanonicalWave(c.format, {0xD5, 0x55}, c.claimed));
        const std::optional<long> residentBefore = ResidentKiB();
        AudioClip clip{};
        ASSERT_EQ(ADLIB_LoadAudio(name.c_str(), &clip, 1), ADLIB_OK);
        ASSERT_EQ(clip.pcmLength, kGiB);
        ASSERT_NE(clip.pcmBuffer, nullptr);
        const std::optional<long> residentAfter = ResidentKiB();

        const unsigned char* block = clip.pcmBuffer;
        EXPECT_EQ(Bytes(block, block + c.head.size()), c.head);
        const auto allZero = [block](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) {
                if (block[i] != 0) return false;
            }
            return true;
        };
        EXPECT_TRUE(allZero(c.head.size(), 1 << 16));
        for (std::size_t probe = std::size_t{1} << 20; probe < kGiB; probe += std::size_t{97} << 20) {
            EXPECT_TRUE(allZero(probe, probe + 64)) << probe;
        }
        EXPECT_TRUE(allZero(kGiB - (1 << 16), kGiB));
        if (residentBefore && residentAfter) {
            // A fill of the block would make a gigabyte resident.
            EXPECT_LT(*residentAfter - *residentBefore, 256L * 1024);
        }
        ADLIB_ClearAudio(&clip);
    }
}

// A request on a clip with no open stream reads nothing and zeroes the
// defined part of out.
TEST_F(ZeroFill, SegmentWithoutAStream) {
    struct Case {
        std::int32_t formatTag;
        std::uint32_t bytes;
        std::uint32_t zeroed;
    };
    const Case cases[] = {{1, 10, 10}, {1, 0, 0}, {6, 10, 8}, {7, 10, 8}, {7, 3, 0}, {7, 4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tag " << c.formatTag << ", " << c.bytes << " bytes");
        AudioClip clip{};
        clip.formatTag = c.formatTag;
        Bytes out(c.bytes, kUnwritten);
        EXPECT_EQ(ADLIB_GetAudioSegment(&clip, c.bytes, out.data()), ADLIB_OK);
        Bytes expected(c.zeroed, 0);
        expected.resize(c.bytes, kUnwritten);
        EXPECT_EQ(out, expected);
    }

    // A whole clip has closed its stream: a request reads nothing either.
    AudioClip whole{};
    ASSERT_EQ(ADLIB_LoadAudio(Write(CanonicalWave(MuLawFormat(), {0xD5, 0x55})).c_str(), &whole, 1), ADLIB_OK);
    Bytes out(8, kUnwritten);
    EXPECT_EQ(ADLIB_GetAudioSegment(&whole, 8, out.data()), ADLIB_OK);
    EXPECT_EQ(out, Bytes(8, 0));
    EXPECT_EQ(SamplesOf(Bytes(whole.pcmBuffer, whole.pcmBuffer + 8)), (std::vector<std::int16_t>{716, 0, -716, -716}));
    ADLIB_ClearAudio(&whole);
}

// Files made by sox and ffmpeg (tests/data/make-data.sh), against what sox
// itself decodes from them.
struct RealFile {
    const char* label;
    const char* wave;
    const char* soxDecoding;  // at the file's own rate
    std::int32_t formatTag;
    long sampleOffset;        // behind the 18-byte "fmt " body and "fact", or behind "LIST"
    std::uint32_t request;    // streamed request size
};

class RealFiles : public ::testing::TestWithParam<RealFile> {};

TEST_P(RealFiles, LoadAsSoxDecodesThem) {
    const RealFile& file = GetParam();
    const std::string name = ClipName(TestDataFile(file.wave));
    const Bytes sox = ReadTestData(file.soxDecoding);
    const bool g711 = file.formatTag != 1;
    const std::uint32_t codeCount = static_cast<std::uint32_t>(sox.size() / 2);

    StreamedClip streamed(name);
    ASSERT_EQ(streamed.result, ADLIB_OK);
    EXPECT_EQ(streamed.clip.formatTag, file.formatTag);
    EXPECT_EQ(std::ftell(streamed.clip.stream), file.sampleOffset);
    ASSERT_EQ(streamed.clip.pcmLength, g711 ? codeCount * 4 : sox.size());

    const Bytes expectedWhole = g711 ? BytesOf(Doubled(SamplesOf(sox))) : sox;
    EXPECT_EQ(LoadWhole(name), expectedWhole);

    // Streamed, each request is expanded by itself.
    Bytes expectedStreamed, delivered;
    const std::uint32_t perRequest = g711 ? file.request / 4 * 2 : file.request;  // source bytes of sox's output
    for (std::uint32_t done = 0; done < streamed.clip.pcmLength; done += file.request) {
        const std::uint32_t bytes = std::min(file.request, streamed.clip.pcmLength - done);
        delivered = Concat(delivered, streamed.Request(bytes));
        const std::size_t from = g711 ? done / 4 * 2 : done;
        const Bytes slice(sox.begin() + static_cast<std::ptrdiff_t>(from),
                          sox.begin() + static_cast<std::ptrdiff_t>(std::min(sox.size(), from + perRequest)));
        expectedStreamed = Concat(expectedStreamed, g711 ? BytesOf(Doubled(SamplesOf(slice))) : slice);
    }
    EXPECT_EQ(delivered, expectedStreamed);
}

INSTANTIATE_TEST_SUITE_P(Sox, RealFiles,
                         ::testing::Values(RealFile{"MuLawWithFact", "mulaw-8k-fact.wav", "mulaw-8k-fact.s16", 7, 58, 100},
                                           RealFile{"ALawWithFact", "alaw-8k-fact.wav", "alaw-8k-fact.s16", 6, 58, 100},
                                           RealFile{"PcmWithList", "pcm16-16k-list.wav", "pcm16-16k-list.s16", 1, 78,
                                                    333}),
                         [](const ::testing::TestParamInfo<RealFile>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace adlib_test
