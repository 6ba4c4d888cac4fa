// Files that end early, that are not files, that cannot be opened, that
// shrink while a clip streams from them, or whose host calls fail. Each
// gives a defined result code and defined output: the bytes the file
// supplied and zeros after them.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "adlib.h"
#if !defined(_WIN32)
#include "platform/fault_injection.h"
#endif
#include "catalog_fixture.h"
#include "clip_checks.h"
#include "temp_dir.h"
#include "wave_fixture.h"

namespace adlib_reliability {
namespace {

namespace fs = std::filesystem;
#if !defined(_WIN32)
namespace fi = adlib::fault_injection;
#endif
using adlib_test::ChunkBodyOffset;
using adlib_test::ClipName;
using adlib_test::PatternBytes;
using adlib_test::TempDir;
using adlib_test::WaveBytes;
using adlib_test::WaveChunk;
using adlib_test::WaveDescription;
using adlib_test::WaveFormat;

struct WaveFixture {
    const char* label;
    WaveFormat format;
    std::vector<WaveChunk> between;  // chunks between "fmt " and "data"
    Bytes samples;
    std::uint32_t request;  // streamed request size; G.711 ones leave a remainder
};

std::vector<WaveFixture> WaveFixtures() {
    const WaveChunk list = adlib_test::OtherChunk("LIST", {'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T', 2, 0, 0, 0, 'x', 0});
    WaveFormat mulawWithExtra = adlib_test::MuLawFormat();
    mulawWithExtra.extra = {0, 0};
    return {{"pcm", adlib_test::PcmFormat(), {}, PatternBytes(24, 11), 10},
            {"pcm with LIST", adlib_test::PcmFormat(), {list}, PatternBytes(24, 11), 7},
            {"alaw", adlib_test::ALawFormat(), {}, PatternBytes(9, 12), 10},
            {"mulaw fact", mulawWithExtra, {adlib_test::OtherChunk("fact", {9, 0, 0, 0})}, PatternBytes(9, 13), 14}};
}

WaveDescription WaveOf(const WaveFixture& fixture) {
    return adlib_test::WaveWithChunks(fixture.format, fixture.between, fixture.samples);
}

// The first sample byte: the body of "data", the last chunk.
std::size_t SamplesStart(const WaveDescription& wave) { return ChunkBodyOffset(wave, wave.chunks.size() - 1); }

std::int32_t ResultOfCut(const WaveDescription& wave, std::size_t length) {
    // Behind the 16 "fmt " body bytes the reader tests.
    const std::size_t formatFieldsEnd = ChunkBodyOffset(wave, 0) + 16;
    if (length < formatFieldsEnd) return ADLIB_ERR_UNSUPPORTED_FORMAT;
    if (length < SamplesStart(wave)) return ADLIB_ERR_NO_DATA_CHUNK;
    return ADLIB_OK;
}

std::uint32_t PcmLengthOf(const WaveFixture& fixture) {
    const auto stored = static_cast<std::uint32_t>(fixture.samples.size());
    return fixture.format.tag == 1 ? stored : 4 * stored;
}

// One request past the end of the data shows that reading on yields zeros.
std::size_t StreamedTotal(const WaveFixture& fixture) {
    return PcmLengthOf(fixture) + fixture.request;
}

void ExpectFailedLoad(const AudioClip& clip, std::int32_t result, std::uint16_t formatTag) {
    EXPECT_EQ(clip.stream, nullptr);
    EXPECT_EQ(clip.pcmBuffer, nullptr);
    EXPECT_EQ(clip.formatTag, result == ADLIB_ERR_NO_DATA_CHUNK ? formatTag : kSentinelTag);
    EXPECT_EQ(clip.pcmLength, kSentinelLength);
}

// Every prefix of every fixture, through the header and into the samples,
// loaded whole and streamed.
TEST(IoFaultTruncation, EveryPrefixOfEachWaveFile) {
    const TempDir dir;
    for (const WaveFixture& fixture : WaveFixtures()) {
        SCOPED_TRACE(fixture.label);
        const WaveDescription wave = WaveOf(fixture);
        const Bytes file = WaveBytes(wave);
        const std::size_t samplesStart = SamplesStart(wave);
        const std::string name = ClipName(dir.Write("full.wav", file));

        AudioClip clip = SentinelClip();
        ASSERT_EQ(ADLIB_LoadAudio(name.c_str(), &clip, 1), ADLIB_OK);
        const Bytes fullWhole(clip.pcmBuffer, clip.pcmBuffer + clip.pcmLength);
        ADLIB_ClearAudio(&clip);
        clip = SentinelClip();
        ASSERT_EQ(ADLIB_LoadAudio(name.c_str(), &clip, 0), ADLIB_OK);
        const Bytes fullStreamed = StreamAll(&clip, fixture.request, StreamedTotal(fixture));
        ADLIB_ClearAudio(&clip);

        const int descriptors = OpenDescriptorCount();
        for (std::size_t length = 0; length <= file.size(); ++length) {
            SCOPED_TRACE("first " + std::to_string(length) + " bytes");
            const std::string cut =
                ClipName(dir.Write("cut.wav", Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length))));
            const std::int32_t expected = ResultOfCut(wave, length);
            const std::size_t present = length > samplesStart ? length - samplesStart : 0;

            clip = SentinelClip();
            ASSERT_EQ(ADLIB_LoadAudio(cut.c_str(), &clip, 1), expected);
            if (expected != ADLIB_OK) {
                ExpectFailedLoad(clip, expected, fixture.format.tag);
            } else {
                ASSERT_EQ(clip.pcmLength, PcmLengthOf(fixture));
                EXPECT_EQ(Bytes(clip.pcmBuffer, clip.pcmBuffer + clip.pcmLength),
                          CutDelivery(fullWhole, fixture.format.tag, present));
                ADLIB_ClearAudio(&clip);
            }

            clip = SentinelClip();
            ASSERT_EQ(ADLIB_LoadAudio(cut.c_str(), &clip, 0), expected);
            if (expected != ADLIB_OK) {
                ExpectFailedLoad(clip, expected, fixture.format.tag);
                continue;
            }
            const Bytes streamed = StreamAll(&clip, fixture.request, StreamedTotal(fixture));
            ADLIB_ClearAudio(&clip);
            ASSERT_EQ(streamed.size(), fullStreamed.size());
            EXPECT_EQ(streamed, CutStream(fullStreamed, fixture.format.tag, fixture.request, present));
        }
        EXPECT_EQ(OpenDescriptorCount(), descriptors);
    }
}

// Every prefix of a catalogue with three records and bytes behind them:
// only the whole records present count, and lookups never reach further.
TEST(IoFaultTruncation, EveryPrefixOfACatalogue) {
    const TempDir dir;
    const std::vector<AudioItemRecord> records = {adlib_test::MakeRecord(1, "one", "one.wav"),
                                                  adlib_test::MakeRecord(2, "two", "two.wav"),
                                                  adlib_test::MakeRecord(3, "three", "three.wav")};
    const Bytes catalog = adlib_test::CatalogBytes({records, {}, {0xE0, 0xE1, 0xE2, 0xE3, 0xE4}});
    const std::string directory = dir.str();
    for (std::size_t length = 0; length <= catalog.size(); ++length) {
        SCOPED_TRACE("first " + std::to_string(length) + " bytes");
        dir.Write("audiocfg.dat", Bytes(catalog.begin(), catalog.begin() + static_cast<std::ptrdiff_t>(length)));
        ADLIB_FreeAudioItems();
        ASSERT_EQ(ADLIB_LoadAudioItems(directory.c_str()), ADLIB_OK);
        const std::int32_t count = length < 2 ? 0 : static_cast<std::int32_t>(std::min<std::size_t>(3, (length - 2) / 290));
        EXPECT_EQ(ADLIB_GetAudioItemCount(), count);

        for (std::int32_t i = 0; i < 3; ++i) {
            AudioItemRecord record;
            std::memset(&record, kUntouched, sizeof record);
            AudioItemRecord untouched = record;
            const std::int32_t present = i < count ? 1 : 0;
            EXPECT_EQ(ADLIB_GetAudioItem(i, &record), present);
            if (present == 1) {
                EXPECT_EQ(std::memcmp(&record, &catalog[2 + 290 * static_cast<std::size_t>(i)], 290), 0);
            } else {
                EXPECT_EQ(std::memcmp(&record, &untouched, sizeof record), 0);
            }
            const AudioItemRecord& written = records[static_cast<std::size_t>(i)];
            EXPECT_EQ(ADLIB_GetAudioItemByID(written.id, &record), present);
            EXPECT_EQ(ADLIB_GetAudioItemByName(written.name, &record), present);
            char realName[ADLIB_PATH_BUFFER];
            const std::string reference = "@" + std::string(written.name);
            EXPECT_EQ(ADLIB_GetRealName(reference.c_str(), realName), present);
        }
        ADLIB_FreeAudioItems();
    }
}

// Paths that name something other than a readable file. As root a file
// with no permission bits still opens, so that case is skipped there.
class IoFaultUnopenable : public ::testing::Test {
protected:
    void ExpectCatalogueRefused(const fs::path& directory) {
        ADLIB_FreeAudioItems();
        EXPECT_EQ(ADLIB_LoadAudioItems(directory.string().c_str()), ADLIB_ERR_OPEN_FAILED);
        EXPECT_EQ(ADLIB_GetAudioItemCount(), 0);
    }

    void ExpectClipRefused(const fs::path& file) {
        for (std::int32_t whole : {0, 1}) {
            AudioClip clip = SentinelClip();
            const int descriptors = OpenDescriptorCount();
            EXPECT_EQ(ADLIB_LoadAudio(ClipName(file).c_str(), &clip, whole), ADLIB_ERR_OPEN_FAILED);
            EXPECT_EQ(clip.stream, nullptr);
            EXPECT_EQ(clip.pcmBuffer, nullptr);
            EXPECT_EQ(clip.formatTag, kSentinelTag);
            EXPECT_EQ(OpenDescriptorCount(), descriptors);
        }
    }

    TempDir dir_;
};

TEST_F(IoFaultUnopenable, DirectoryWhereAFileIsExpected) {
    fs::create_directory(dir_.path() / "audiocfg.dat");
    fs::create_directory(dir_.path() / "clip.wav");
    ExpectCatalogueRefused(dir_.path());
    ExpectClipRefused(dir_.path() / "clip.wav");
}

// Links, permission bits and pipes are POSIX file-system notions.
#if !defined(_WIN32)
TEST_F(IoFaultUnopenable, LinkLoopAndPathThroughAFile) {
    fs::create_directory_symlink("loop", dir_.path() / "loop");
    const fs::path plain = dir_.Write("plain", {1, 2, 3});
    fs::create_symlink("self.wav", dir_.path() / "self.wav");
    ExpectCatalogueRefused(dir_.path() / "loop");
    ExpectCatalogueRefused(plain);
    ExpectClipRefused(dir_.path() / "self.wav");
    ExpectClipRefused(plain / "clip.wav");
}

TEST_F(IoFaultUnopenable, FileWithoutReadPermission) {
    if (geteuid() == 0) GTEST_SKIP() << "root opens files whatever their permission bits";
    const fs::path clip = dir_.Write("clip.wav", WaveBytes(adlib_test::CanonicalWave(adlib_test::PcmFormat(), {})));
    const fs::path catalog = adlib_test::WriteCatalog(dir_, {});
    fs::permissions(clip, fs::perms::none);
    fs::permissions(catalog, fs::perms::none);
    ExpectCatalogueRefused(dir_.path());
    ExpectClipRefused(clip);
}

// A catalogue whose size cannot be found (a pipe cannot seek) is no file
// that can be read whole: refused as a catalogue that cannot be opened,
// with nothing left open.
TEST(IoFaultUnsizable, CatalogueThatIsAPipe) {
    const TempDir dir;
    const fs::path pipe = dir.path() / "audiocfg.dat";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Holding both ends keeps the library's open from waiting for a writer.
    const int holder = open(pipe.c_str(), O_RDWR);
    ASSERT_GE(holder, 0);
    const int descriptors = OpenDescriptorCount();
    ADLIB_FreeAudioItems();
    EXPECT_EQ(ADLIB_LoadAudioItems(dir.str().c_str()), ADLIB_ERR_OPEN_FAILED);
    EXPECT_EQ(ADLIB_GetAudioItemCount(), 0);
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
    close(holder);
}

// Every host call of the file layer refused in turn, one per run of a
// scenario, until a run meets none. A refusal among the four calls that
// open a file is a file that cannot be opened; a refused read, seek or
// tell breaks the stream where it stood, so a clip load must give what the
// file cut off at that byte gives; a refused seek or tell while the
// catalogue is measured is a catalogue whose size cannot be found; a whole
// load that cannot learn the file's size still loads it. Every run must
// give back every block and close every descriptor it took.
class IoFaultHostCalls : public ::testing::Test {
protected:
    // Runs the scenario refusing its 1st, 2nd, ... host call; returns the
    // names of the calls refused, in order, one per run.
    static constexpr std::uint64_t kOpeningCalls = 4;

    static std::vector<std::string> RefuseEachCall(const std::function<void(std::uint64_t)>& scenario) {
        std::vector<std::string> refused;
        for (std::uint64_t ordinal = 1; ordinal < 10000; ++ordinal) {
            SCOPED_TRACE("refused host call " + std::to_string(ordinal));
            const std::int64_t blocks = fi::BlocksHeld();
            const int descriptors = OpenDescriptorCount();
            fi::FailHostCall(ordinal);
            scenario(ordinal);
            const fi::RefusedHostCall* call = fi::HostCallRefused();
            const fi::RefusedHostCall seen = call != nullptr ? *call : fi::RefusedHostCall{nullptr, -1};
            fi::FailHostCall(0);
            EXPECT_EQ(fi::BlocksHeld(), blocks) << "blocks leaked";
            EXPECT_EQ(OpenDescriptorCount(), descriptors) << "descriptor left open";
            if (seen.name == nullptr) return refused;
            refused.emplace_back(seen.name);
            if (::testing::Test::HasFailure()) return refused;  // one broken run says enough
        }
        ADD_FAILURE() << "scenario never completed";
        return refused;
    }

    // Where a refused stream call leaves the file: cut at the call's
    // position. -1 for a refusal that no stream saw.
    static std::int64_t CutAt() {
        const fi::RefusedHostCall* call = fi::HostCallRefused();
        return call != nullptr ? call->offset : -1;
    }

    TempDir dir_;
};

// The cut-file fixtures, and two that take other paths: a chunk too large
// to be read past, which is sought over, and a clip longer than one read
// of a whole load.
std::vector<WaveFixture> HostCallFixtures() {
    std::vector<WaveFixture> fixtures = WaveFixtures();
    fixtures.push_back({"alaw behind a large chunk", adlib_test::ALawFormat(),
                        {adlib_test::OtherChunk("JUNK", PatternBytes(10000, 14))}, PatternBytes(9, 15), 12});
    fixtures.push_back({"long mulaw", adlib_test::MuLawFormat(), {}, PatternBytes(300000, 16), 262144});
    return fixtures;
}

TEST_F(IoFaultHostCalls, ClipLoadsWholeAndStreamed) {
    for (const WaveFixture& fixture : HostCallFixtures()) {
        SCOPED_TRACE(fixture.label);
        const WaveDescription wave = WaveOf(fixture);
        const std::size_t samplesStart = SamplesStart(wave);
        const std::string name = ClipName(dir_.Write("clip.wav", WaveBytes(wave)));
        AudioClip clip = SentinelClip();
        ASSERT_EQ(ADLIB_LoadAudio(name.c_str(), &clip, 1), ADLIB_OK);
        const Bytes fullWhole(clip.pcmBuffer, clip.pcmBuffer + clip.pcmLength);
        ADLIB_ClearAudio(&clip);
        clip = SentinelClip();
        ASSERT_EQ(ADLIB_LoadAudio(name.c_str(), &clip, 0), ADLIB_OK);
        const Bytes fullStreamed = StreamAll(&clip, fixture.request, StreamedTotal(fixture));
        ADLIB_ClearAudio(&clip);

        for (const std::int32_t whole : {1, 0}) {
            SCOPED_TRACE(whole ? "whole" : "streamed");
            const std::vector<std::string> refused = RefuseEachCall([&](std::uint64_t ordinal) {
                AudioClip loaded = SentinelClip();
                const std::int32_t result = ADLIB_LoadAudio(name.c_str(), &loaded, whole);
                Bytes delivered;
                if (result == ADLIB_OK) {
                    delivered = whole ? Bytes(loaded.pcmBuffer, loaded.pcmBuffer + loaded.pcmLength)
                                      : StreamAll(&loaded, fixture.request, StreamedTotal(fixture));
                    ADLIB_ClearAudio(&loaded);
                }
                const std::int64_t cut = CutAt();
                if (ordinal <= kOpeningCalls) {
                    EXPECT_EQ(result, ADLIB_ERR_OPEN_FAILED);
                    ExpectFailedLoad(loaded, result, fixture.format.tag);
                    return;
                }
                const auto length = cut < 0 ? WaveBytes(wave).size() : static_cast<std::size_t>(cut);
                const std::int32_t expected = ResultOfCut(wave, length);
                ASSERT_EQ(result, expected);
                if (expected != ADLIB_OK) {
                    ExpectFailedLoad(loaded, result, fixture.format.tag);
                    return;
                }
                const std::size_t present = length > samplesStart ? length - samplesStart : 0;
                EXPECT_EQ(delivered, whole ? CutDelivery(fullWhole, fixture.format.tag, present)
                                           : CutStream(fullStreamed, fixture.format.tag, fixture.request, present));
            });
            // Opening takes four calls; what follows them differs by path.
            ASSERT_GE(refused.size(), kOpeningCalls + 1);
            EXPECT_EQ(std::vector<std::string>(refused.begin(), refused.begin() + kOpeningCalls),
                      (std::vector<std::string>{"open", "fstat", "fcntl", "fdopen"}));
        }
    }
}

TEST_F(IoFaultHostCalls, CatalogueLoad) {
    const std::vector<AudioItemRecord> records = {adlib_test::MakeRecord(1, "one", "one.wav"),
                                                  adlib_test::MakeRecord(2, "two", "two.wav")};
    adlib_test::WriteCatalog(dir_, {records});
    const std::string directory = dir_.str();
    ADLIB_FreeAudioItems();
    const std::vector<std::string> refused = RefuseEachCall([&](std::uint64_t) {
        const std::int32_t result = ADLIB_LoadAudioItems(directory.c_str());
        const fi::RefusedHostCall* call = fi::HostCallRefused();
        if (call == nullptr) {
            EXPECT_EQ(result, ADLIB_OK);
            EXPECT_EQ(ADLIB_GetAudioItemCount(), 2);
        } else if (std::string(call->name) == "fread") {
            // A read that fails is a file that ends there: no records.
            EXPECT_EQ(result, ADLIB_OK);
            EXPECT_EQ(ADLIB_GetAudioItemCount(), 0);
        } else {
            EXPECT_EQ(result, ADLIB_ERR_OPEN_FAILED);
            EXPECT_EQ(ADLIB_GetAudioItemCount(), 0);
        }
        ADLIB_FreeAudioItems();
    });
    EXPECT_EQ(refused, (std::vector<std::string>{"open", "fstat", "fcntl", "fdopen", "fseeko", "ftello", "fseeko",
                                                 "fread"}));
}

#endif  // !_WIN32

// The file loses its samples after a streamed load: every byte the file no
// longer supplies is delivered as zero. The stream's buffer may still hold
// what it read with the header, so the zeros begin at most that far in.
TEST(IoFaultShrinking, FileTruncatedWhileStreaming) {
    constexpr std::uint32_t kRequest = 4096;
    const TempDir dir;
    for (const std::uint16_t tag : {1, 7}) {
        SCOPED_TRACE("tag " + std::to_string(tag));
        const WaveDescription wave = adlib_test::CanonicalWave(
            tag == 1 ? adlib_test::PcmFormat() : adlib_test::MuLawFormat(), PatternBytes(64 * 1024, tag));
        const Bytes image = WaveBytes(wave);
        const fs::path file = dir.Write("shrinking.wav", image);
        AudioClip clip = SentinelClip();
        ASSERT_EQ(ADLIB_LoadAudio(ClipName(file).c_str(), &clip, 0), ADLIB_OK);
        const Bytes fullStreamed = [&] {
            AudioClip reference = SentinelClip();
            EXPECT_EQ(ADLIB_LoadAudio(ClipName(dir.Write("reference.wav", image)).c_str(), &reference, 0),
                      ADLIB_OK);
            Bytes all = StreamAll(&reference, kRequest, clip.pcmLength);
            ADLIB_ClearAudio(&reference);
            return all;
        }();

        constexpr std::size_t kKept = 1000;
        fs::resize_file(file, SamplesStart(wave) + kKept);
        const Bytes streamed = StreamAll(&clip, kRequest, clip.pcmLength);
        ADLIB_ClearAudio(&clip);
        ASSERT_EQ(streamed.size(), fullStreamed.size());

        // Find how many stored bytes still arrived: the request where the
        // delivery first departs from the full one holds the cut.
        std::size_t differing = 0;
        while (differing < streamed.size() && streamed[differing] == fullStreamed[differing]) ++differing;
        ASSERT_LT(differing, streamed.size()) << "the truncation was not seen at all";
        const std::size_t storedPerRequest = tag == 1 ? kRequest : kRequest / 4;
        const std::size_t firstOfRequest = differing / kRequest * storedPerRequest;
        const auto requestAt = static_cast<std::ptrdiff_t>(differing / kRequest * kRequest);
        const Bytes fullRequest(fullStreamed.begin() + requestAt, fullStreamed.begin() + requestAt + kRequest);
        const Bytes gotRequest(streamed.begin() + requestAt, streamed.begin() + requestAt + kRequest);
        std::size_t left = 0;
        while (left < storedPerRequest && gotRequest != CutDelivery(fullRequest, tag, left)) ++left;
        const std::size_t present = firstOfRequest + left;
        EXPECT_EQ(streamed, CutStream(fullStreamed, tag, kRequest, present)) << "not the stored bytes, then zeros";
        EXPECT_GE(present, kKept);
    }
}

}  // namespace
}  // namespace adlib_reliability
