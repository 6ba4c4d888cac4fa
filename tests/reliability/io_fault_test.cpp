// Files that end early, that are not files, that cannot be opened or that
// shrink while a clip streams from them. Each gives a defined result code
// and defined output: the bytes the file supplied and zeros after them.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "adlib.h"
#include "clip_checks.h"
#include "fixture_bytes.h"
#include "scratch_dir.h"

namespace adlib_reliability {
namespace {

namespace fs = std::filesystem;

struct WaveFixture {
    const char* label;
    WaveSpec shape;
    std::uint32_t request;  // streamed request size; G.711 ones leave a remainder
};

std::vector<WaveFixture> WaveFixtures() {
    WaveSpec pcm;
    pcm.data = PatternBytes(24, 11);
    WaveSpec pcmWithList = pcm;
    pcmWithList.beforeData = {{"LIST", {'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T', 2, 0, 0, 0, 'x', 0}}};
    WaveSpec alaw;
    alaw.tag = 6;
    alaw.rate = 8000;
    alaw.bits = 8;
    alaw.data = PatternBytes(9, 12);
    WaveSpec mulaw = alaw;
    mulaw.tag = 7;
    mulaw.fmtSize = 18;
    mulaw.beforeData = {{"fact", {9, 0, 0, 0}}};
    mulaw.data = PatternBytes(9, 13);
    return {{"pcm", pcm, 10}, {"pcm with LIST", pcmWithList, 7}, {"alaw", alaw, 10}, {"mulaw fact", mulaw, 14}};
}

std::int32_t ResultOfCut(const WaveImage& image, std::size_t length) {
    if (length < image.formatFieldsEnd) return ADLIB_ERR_UNSUPPORTED_FORMAT;
    if (length < image.samplesStart) return ADLIB_ERR_NO_DATA_CHUNK;
    return ADLIB_OK;
}

std::uint32_t PcmLengthOf(const WaveSpec& shape) {
    const auto stored = static_cast<std::uint32_t>(shape.data.size());
    return shape.tag == 1 ? stored : 4 * stored;
}

// One request past the end of the data shows that reading on yields zeros.
std::size_t StreamedTotal(const WaveFixture& fixture) {
    return PcmLengthOf(fixture.shape) + fixture.request;
}

void ExpectFailedLoad(const AudioClip& clip, std::int32_t result, const WaveSpec& shape) {
    EXPECT_EQ(clip.stream, nullptr);
    EXPECT_EQ(clip.pcmBuffer, nullptr);
    EXPECT_EQ(clip.formatTag, result == ADLIB_ERR_NO_DATA_CHUNK ? shape.tag : kSentinelTag);
    EXPECT_EQ(clip.pcmLength, kSentinelLength);
}

// Every prefix of every fixture, through the header and into the samples,
// loaded whole and streamed.
TEST(IoFaultTruncation, EveryPrefixOfEachWaveFile) {
    const ScratchDir dir;
    for (const WaveFixture& fixture : WaveFixtures()) {
        SCOPED_TRACE(fixture.label);
        const WaveImage image = BuildWave(fixture.shape);
        const std::string name = AbsoluteName(dir.Write("full.wav", image.bytes));

        AudioClip clip = SentinelClip();
        ASSERT_EQ(ADLIB_LoadAudio(name.c_str(), &clip, 1), ADLIB_OK);
        const Bytes fullWhole(clip.pcmBuffer, clip.pcmBuffer + clip.pcmLength);
        ADLIB_ClearAudio(&clip);
        clip = SentinelClip();
        ASSERT_EQ(ADLIB_LoadAudio(name.c_str(), &clip, 0), ADLIB_OK);
        const Bytes fullStreamed = StreamAll(&clip, fixture.request, StreamedTotal(fixture));
        ADLIB_ClearAudio(&clip);

        const int descriptors = OpenDescriptorCount();
        for (std::size_t length = 0; length <= image.bytes.size(); ++length) {
            SCOPED_TRACE("first " + std::to_string(length) + " bytes");
            const std::string cut = AbsoluteName(
                dir.Write("cut.wav", Bytes(image.bytes.begin(), image.bytes.begin() + static_cast<std::ptrdiff_t>(length))));
            const std::int32_t expected = ResultOfCut(image, length);
            const std::size_t present = length > image.samplesStart ? length - image.samplesStart : 0;

            clip = SentinelClip();
            ASSERT_EQ(ADLIB_LoadAudio(cut.c_str(), &clip, 1), expected);
            if (expected != ADLIB_OK) {
                ExpectFailedLoad(clip, expected, fixture.shape);
            } else {
                ASSERT_EQ(clip.pcmLength, PcmLengthOf(fixture.shape));
                EXPECT_EQ(Bytes(clip.pcmBuffer, clip.pcmBuffer + clip.pcmLength),
                          CutDelivery(fullWhole, fixture.shape.tag, present));
                ADLIB_ClearAudio(&clip);
            }

            clip = SentinelClip();
            ASSERT_EQ(ADLIB_LoadAudio(cut.c_str(), &clip, 0), expected);
            if (expected != ADLIB_OK) {
                ExpectFailedLoad(clip, expected, fixture.shape);
                continue;
            }
            const Bytes streamed = StreamAll(&clip, fixture.request, StreamedTotal(fixture));
            ADLIB_ClearAudio(&clip);
            ASSERT_EQ(streamed.size(), fullStreamed.size());
            EXPECT_EQ(streamed, CutStream(fullStreamed, fixture.shape.tag, fixture.request, present));
        }
        EXPECT_EQ(OpenDescriptorCount(), descriptors);
    }
}

// Every prefix of a catalogue with three records and bytes behind them:
// only the whole records present count, and lookups never reach further.
TEST(IoFaultTruncation, EveryPrefixOfACatalogue) {
    const ScratchDir dir;
    const std::vector<CatalogEntry> entries = {{1, "one", "one.wav"}, {2, "two", "two.wav"}, {3, "three", "three.wav"}};
    const Bytes catalog = BuildCatalog(entries, -1, 5);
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
            EXPECT_EQ(ADLIB_GetAudioItemByID(entries[static_cast<std::size_t>(i)].id, &record), present);
            EXPECT_EQ(ADLIB_GetAudioItemByName(entries[static_cast<std::size_t>(i)].name.c_str(), &record), present);
            char realName[ADLIB_PATH_BUFFER];
            const std::string reference = "@" + entries[static_cast<std::size_t>(i)].name;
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
            EXPECT_EQ(ADLIB_LoadAudio(AbsoluteName(file).c_str(), &clip, whole), ADLIB_ERR_OPEN_FAILED);
            EXPECT_EQ(clip.stream, nullptr);
            EXPECT_EQ(clip.pcmBuffer, nullptr);
            EXPECT_EQ(clip.formatTag, kSentinelTag);
            EXPECT_EQ(OpenDescriptorCount(), descriptors);
        }
    }

    ScratchDir dir_;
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
    const fs::path clip = dir_.Write("clip.wav", BuildWave(WaveSpec{}).bytes);
    const fs::path catalog = dir_.Write("audiocfg.dat", BuildCatalog({}));
    fs::permissions(clip, fs::perms::none);
    fs::permissions(catalog, fs::perms::none);
    ExpectCatalogueRefused(dir_.path());
    ExpectClipRefused(clip);
}

// A catalogue whose size cannot be found (a pipe cannot seek) is refused
// like a block that cannot be allocated, with nothing left open.
TEST(IoFaultUnsizable, CatalogueThatIsAPipe) {
    const ScratchDir dir;
    const fs::path pipe = dir.path() / "audiocfg.dat";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Holding both ends keeps the library's open from waiting for a writer.
    const int holder = open(pipe.c_str(), O_RDWR);
    ASSERT_GE(holder, 0);
    const int descriptors = OpenDescriptorCount();
    ADLIB_FreeAudioItems();
    EXPECT_EQ(ADLIB_LoadAudioItems(dir.str().c_str()), ADLIB_ERR_NO_MEMORY);
    EXPECT_EQ(ADLIB_GetAudioItemCount(), 0);
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
    close(holder);
}

#endif  // !_WIN32

// The file loses its samples after a streamed load: every byte the file no
// longer supplies is delivered as zero. The stream's buffer may still hold
// what it read with the header, so the zeros begin at most that far in.
TEST(IoFaultShrinking, FileTruncatedWhileStreaming) {
    constexpr std::uint32_t kRequest = 4096;
    const ScratchDir dir;
    for (const std::uint16_t tag : {1, 7}) {
        SCOPED_TRACE("tag " + std::to_string(tag));
        WaveSpec shape;
        if (tag != 1) {
            shape.tag = tag;
            shape.rate = 8000;
            shape.bits = 8;
        }
        shape.data = PatternBytes(64 * 1024, tag);
        const WaveImage image = BuildWave(shape);
        const fs::path file = dir.Write("shrinking.wav", image.bytes);
        AudioClip clip = SentinelClip();
        ASSERT_EQ(ADLIB_LoadAudio(AbsoluteName(file).c_str(), &clip, 0), ADLIB_OK);
        const Bytes fullStreamed = [&] {
            AudioClip reference = SentinelClip();
            EXPECT_EQ(ADLIB_LoadAudio(AbsoluteName(dir.Write("reference.wav", image.bytes)).c_str(), &reference, 0),
                      ADLIB_OK);
            Bytes all = StreamAll(&reference, kRequest, clip.pcmLength);
            ADLIB_ClearAudio(&reference);
            return all;
        }();

        constexpr std::size_t kKept = 1000;
        fs::resize_file(file, image.samplesStart + kKept);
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
