// Every allocation the library makes is refused in turn, one per run of a
// scenario, until a run meets none. The call that met the refusal must say
// ADLIB_ERR_NO_MEMORY and leave the state its failure path promises; every
// other call must give what it gives without the refusal; and each run must
// give back every block and close every stream it took.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "adlib.h"
#include "platform/fault_injection.h"
#include "catalog_fixture.h"
#include "clip_checks.h"
#include "temp_dir.h"
#include "wave_fixture.h"

namespace adlib_reliability {
namespace {

namespace fi = adlib::fault_injection;
using adlib_test::ClipName;
using adlib_test::MakeRecord;
using adlib_test::PatternBytes;
using adlib_test::TempDir;
using adlib_test::WaveBytes;
using adlib_test::WaveChunk;
using adlib_test::WaveFormat;

// Runs one library call within a scenario run whose refused request is
// `refused_`; tells whether the refusal fell inside this call.
class FailurePoint {
public:
    explicit FailurePoint(std::uint64_t refused) : refused_(refused) {}

    // Returns the ordinal, counted from this call's first request, of the
    // refused request when it fell inside the call (after expecting
    // ADLIB_ERR_NO_MEMORY), else 0 (after expecting `expected`).
    std::uint64_t Run(const std::string& what, std::int32_t expected,
                      const std::function<std::int32_t()>& call) {
        const std::uint64_t before = fi::AllocationsRequested();
        const bool alreadyRefused = fi::FailureInjected();
        const std::int32_t result = call();
        if (!alreadyRefused && fi::FailureInjected()) {
            EXPECT_EQ(result, ADLIB_ERR_NO_MEMORY) << what;
            return refused_ - before;
        }
        EXPECT_EQ(result, expected) << what;
        return 0;
    }

private:
    std::uint64_t refused_;
};

using Scenario = std::function<void(FailurePoint&)>;

// Runs the scenario refusing its 1st, 2nd, ... request; returns how many
// requests a run without refusal makes.
std::uint64_t RefuseEachAllocation(const Scenario& scenario) {
    for (std::uint64_t refused = 1; refused < 10000; ++refused) {
        SCOPED_TRACE("refused allocation " + std::to_string(refused));
        const std::int64_t heldBefore = fi::BlocksHeld();
        const int descriptorsBefore = OpenDescriptorCount();
        ADLIB_FreeAudioItems();
        fi::FailAllocation(refused);
        FailurePoint point(refused);
        scenario(point);
        ADLIB_FreeAudioItems();
        const bool metRefusal = fi::FailureInjected();
        fi::FailAllocation(0);
        EXPECT_EQ(fi::BlocksHeld(), heldBefore) << "blocks leaked";
        EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore) << "stream left open";
        if (!metRefusal) return refused - 1;
        if (::testing::Test::HasFailure()) return 0;  // one broken run says enough
    }
    ADD_FAILURE() << "scenario never completed";
    return 0;
}

struct Format {
    const char* label;
    WaveFormat fmt;
    std::vector<WaveChunk> between;  // chunks between "fmt " and "data"
    Bytes samples;
    std::uint32_t request;  // streamed request size
};

std::vector<Format> Formats() {
    WaveFormat mulawWithExtra = adlib_test::MuLawFormat();
    mulawWithExtra.extra = {0, 0};
    return {{"pcm", adlib_test::PcmFormat(), {}, PatternBytes(64, 1), 10},
            {"alaw", adlib_test::ALawFormat(), {}, PatternBytes(33, 2), 12},
            {"mulaw", mulawWithExtra, {adlib_test::OtherChunk("fact", {33, 0, 0, 0})}, PatternBytes(33, 3), 12}};
}

Bytes FileOf(const Format& format) {
    return WaveBytes(adlib_test::WaveWithChunks(format.fmt, format.between, format.samples));
}

bool SameBytes(const unsigned char* block, const Bytes& expected) {
    return std::memcmp(block, expected.data(), expected.size()) == 0;
}

bool AllUntouched(const Bytes& buffer) {
    for (unsigned char byte : buffer) {
        if (byte != kUntouched) return false;
    }
    return true;
}

// The PCM of a whole load of `path`.
Bytes LoadWhole(const std::string& path) {
    AudioClip clip = SentinelClip();
    if (ADLIB_LoadAudio(path.c_str(), &clip, 1) != ADLIB_OK) {
        ADD_FAILURE() << "cannot load " << path;
        return {};
    }
    Bytes block(clip.pcmBuffer, clip.pcmBuffer + clip.pcmLength);
    ADLIB_ClearAudio(&clip);
    return block;
}

std::vector<Bytes> StreamSegments(const std::string& path, std::uint32_t request) {
    AudioClip clip = SentinelClip();
    EXPECT_EQ(ADLIB_LoadAudio(path.c_str(), &clip, 0), ADLIB_OK);
    std::vector<Bytes> segments;
    for (std::uint32_t done = 0; done < clip.pcmLength; done += request) {
        Bytes buffer(request, kUntouched);
        EXPECT_EQ(ADLIB_GetAudioSegment(&clip, request, buffer.data()), ADLIB_OK);
        segments.push_back(buffer);
    }
    ADLIB_ClearAudio(&clip);
    return segments;
}

void ExpectEmptiedByFailedLoad(const AudioClip& clip) {
    EXPECT_EQ(clip.stream, nullptr);
    EXPECT_EQ(clip.pcmBuffer, nullptr);
}

// The "fmt " body is the first request of every load; when it is refused
// the reader has written nothing. Any later refusal comes after the reader
// filled the clip.
void ExpectReaderFields(const AudioClip& clip, std::uint64_t refusedInLoad, std::uint16_t formatTag,
                        std::uint32_t pcmLength) {
    if (refusedInLoad == 1) {
        EXPECT_EQ(clip.formatTag, kSentinelTag);
        EXPECT_EQ(clip.pcmLength, kSentinelLength);
        EXPECT_EQ(clip.position, kSentinelPosition);
    } else {
        EXPECT_EQ(clip.formatTag, formatTag);
        EXPECT_EQ(clip.pcmLength, pcmLength);
        EXPECT_EQ(clip.position, 0);
    }
}

class AllocationFailure : public ::testing::Test {
protected:
    TempDir dir_;
};

TEST_F(AllocationFailure, WholeLoadOfEachFormat) {
    for (const Format& format : Formats()) {
        SCOPED_TRACE(format.label);
        const std::string path = ClipName(dir_.Write(std::string(format.label) + ".wav", FileOf(format)));
        const Bytes reference = LoadWhole(path);
        const std::uint64_t points = RefuseEachAllocation([&](FailurePoint& point) {
            AudioClip clip = SentinelClip();
            const std::uint64_t refused =
                point.Run("whole load", ADLIB_OK, [&] { return ADLIB_LoadAudio(path.c_str(), &clip, 1); });
            if (refused != 0) {
                ExpectEmptiedByFailedLoad(clip);
                ExpectReaderFields(clip, refused, format.fmt.tag, static_cast<std::uint32_t>(reference.size()));
                return;
            }
            ASSERT_EQ(clip.pcmLength, reference.size());
            EXPECT_EQ(clip.stream, nullptr);
            EXPECT_TRUE(SameBytes(clip.pcmBuffer, reference));
            ADLIB_ClearAudio(&clip);
        });
        // "fmt " body and the clip's block; G.711 adds the scratch block.
        EXPECT_EQ(points, format.fmt.tag == 1 ? 2u : 3u);
    }
}

TEST_F(AllocationFailure, StreamedDeliveryOfEachFormat) {
    for (const Format& format : Formats()) {
        SCOPED_TRACE(format.label);
        const std::string path = ClipName(dir_.Write(std::string(format.label) + ".wav", FileOf(format)));
        const std::vector<Bytes> reference = StreamSegments(path, format.request);
        const std::uint64_t points = RefuseEachAllocation([&](FailurePoint& point) {
            AudioClip clip = SentinelClip();
            const std::uint64_t refused =
                point.Run("streamed load", ADLIB_OK, [&] { return ADLIB_LoadAudio(path.c_str(), &clip, 0); });
            if (refused != 0) {
                ExpectEmptiedByFailedLoad(clip);
                ExpectReaderFields(clip, refused, format.fmt.tag, 0);
                return;
            }
            for (std::size_t i = 0; i < reference.size(); ++i) {
                Bytes buffer(format.request, kUntouched);
                const std::string what = "segment " + std::to_string(i);
                if (point.Run(what, ADLIB_OK, [&] {
                        return ADLIB_GetAudioSegment(&clip, format.request, buffer.data());
                    }) != 0) {
                    // Nothing read, nothing written: asking again delivers
                    // exactly what the refused request would have.
                    EXPECT_TRUE(AllUntouched(buffer)) << what;
                    EXPECT_NE(clip.stream, nullptr);
                    EXPECT_EQ(ADLIB_GetAudioSegment(&clip, format.request, buffer.data()), ADLIB_OK);
                }
                EXPECT_EQ(buffer, reference[i]) << what;
            }
            ADLIB_ClearAudio(&clip);
        });
        // The "fmt " body, then one scratch block per G.711 request.
        EXPECT_EQ(points, format.fmt.tag == 1 ? 1u : 1u + reference.size());
    }
}

// Catalogue load and reference loads of every kind, in one sequence as an
// engine makes them.
TEST_F(AllocationFailure, CatalogueAndReferenceLoads) {
    std::vector<Format> formats = Formats();
    dir_.Write("voice.wav", FileOf(formats[2]));
    dir_.Write("numbered.wav", FileOf(formats[1]));
    dir_.Write("plain.wav", FileOf(formats[0]));
    const TempDir elsewhere;
    const std::string absoluteName = ClipName(elsewhere.Write("far.wav", FileOf(formats[0])));
    adlib_test::WriteCatalog(dir_, {{MakeRecord(7, "Voice", "voice.wav"),
                                     MakeRecord(9, "Numbered", "numbered.wav"),
                                     MakeRecord(11, "Far", absoluteName)}});

    struct Reference {
        const char* text;
        std::int32_t whole;
        std::int32_t result;
        const char* file;  // the file it loads, for the reference output
    };
    const std::vector<Reference> references = {
        {"@VOICE", 1, ADLIB_OK, "voice.wav"},   {"#9", 1, ADLIB_OK, "numbered.wav"},
        {"#9", 0, ADLIB_OK, "numbered.wav"},    {"plain.wav", 1, ADLIB_OK, "plain.wav"},
        {"@far", 1, ADLIB_OK, nullptr},         {"@nobody", 1, ADLIB_ERR_NAME_UNRESOLVED, nullptr},
    };
    const std::string directory = dir_.str();
    ASSERT_EQ(ADLIB_LoadAudioItems(directory.c_str()), ADLIB_OK);
    std::vector<Bytes> expected;
    for (const Reference& reference : references) {
        expected.push_back(reference.file == nullptr ? LoadWhole(absoluteName)
                                                     : LoadWhole(ClipName(dir_.path() / reference.file)));
    }
    ADLIB_FreeAudioItems();

    const std::uint64_t points = RefuseEachAllocation([&](FailurePoint& point) {
        if (point.Run("catalogue load", ADLIB_OK, [&] { return ADLIB_LoadAudioItems(directory.c_str()); }) != 0) {
            EXPECT_EQ(ADLIB_GetAudioItemCount(), 0);
            AudioClip clip = SentinelClip();
            const AudioClip before = clip;
            EXPECT_EQ(ADLIB_LoadAudioEx("@voice", &clip, 1), ADLIB_ERR_NAME_UNRESOLVED);
            EXPECT_TRUE(SameClip(clip, before));
            // The directory was stored before the refusal: relative names
            // are completed against it.
            EXPECT_EQ(ADLIB_LoadAudio("plain.wav", &clip, 1), ADLIB_OK);
            ADLIB_ClearAudio(&clip);
            // Not loaded, so a new load is not refused as a second one.
            EXPECT_EQ(ADLIB_LoadAudioItems(directory.c_str()), ADLIB_OK);
            return;
        }
        for (std::size_t i = 0; i < references.size(); ++i) {
            const Reference& reference = references[i];
            const std::string what = std::string(reference.text) + (reference.whole ? " whole" : " streamed");
            AudioClip clip = SentinelClip();
            const AudioClip before = clip;
            if (point.Run(what, reference.result,
                          [&] { return ADLIB_LoadAudioEx(reference.text, &clip, reference.whole); }) != 0) {
                ExpectEmptiedByFailedLoad(clip);
                return;
            }
            if (reference.result == ADLIB_ERR_NAME_UNRESOLVED) {
                EXPECT_TRUE(SameClip(clip, before)) << what;
                continue;
            }
            if (reference.whole != 0) {
                ASSERT_EQ(clip.pcmLength, expected[i].size()) << what;
                EXPECT_TRUE(SameBytes(clip.pcmBuffer, expected[i])) << what;
            } else {
                Bytes buffer(clip.pcmLength, kUntouched);
                if (point.Run(what + " segment", ADLIB_OK, [&] {
                        return ADLIB_GetAudioSegment(&clip, clip.pcmLength, buffer.data());
                    }) != 0) {
                    EXPECT_TRUE(AllUntouched(buffer)) << what;
                    ADLIB_ClearAudio(&clip);
                    return;
                }
                EXPECT_EQ(buffer, expected[i]) << what;
            }
            ADLIB_ClearAudio(&clip);
        }
    });
    // Catalogue image; PCM loads 2 each, G.711 whole loads 3, the G.711
    // streamed load 1 plus its one request.
    EXPECT_EQ(points, 1u + 3 + 3 + 2 + 2 + 2);
}

}  // namespace
}  // namespace adlib_reliability
