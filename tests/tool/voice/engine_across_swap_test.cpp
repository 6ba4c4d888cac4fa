// What an engine gets while a build replaces the voice it uses, as
// docs/embedding.md says it: one load of the catalogue reads one version
// whole; a clip already open keeps its version to its end; the catalogue
// does not hold the clips, so a catalogue kept across the replacement
// opens the new version's clip for the same item (and for one the new
// version dropped, whatever its path holds) until the engine loads the
// catalogue again.
#include <gtest/gtest.h>

#include <vector>

#include "catalog_fixture.h"
#include "voice_fixture.h"

namespace adlib_test {
namespace {

namespace fs = std::filesystem;

// Windows does not let a folder with an open file be renamed away.
#if !defined(_WIN32)

// The bytes a clip delivers: whole, or streamed to its end.
std::vector<unsigned char> Delivered(AudioClip& clip) {
    if (clip.pcmBuffer) return std::vector<unsigned char>(clip.pcmBuffer, clip.pcmBuffer + clip.pcmLength);
    std::vector<unsigned char> bytes(clip.pcmLength);
    for (std::uint32_t at = 0; at < clip.pcmLength;) {
        const std::uint32_t piece = std::min<std::uint32_t>(4096, clip.pcmLength - at);
        EXPECT_EQ(ADLIB_GetAudioSegment(&clip, piece, bytes.data() + at), ADLIB_OK);
        at += piece;
    }
    return bytes;
}

class EngineAcrossSwap : public RecordingsTest {};

TEST_F(EngineAcrossSwap, AKeptCatalogueOpensTheNewVersionsClipsUntilItIsLoadedAgain) {
    const fs::path second = WriteText(recordings_ / "second.manifest", "1\tword\tgoodbye.wav\tword.wav\n");
    ASSERT_NO_FATAL_FAILURE(BuildVoiceFrom("first.manifest",
                                           "1\tword\twelcome.wav\tword.wav\n"
                                           "2\tgone\tgoodbye.wav\tgone.wav\n", {}));

    ASSERT_EQ(ADLIB_LoadAudioItems(voice_.string().c_str()), ADLIB_OK);
    AudioClip oldWhole{}, oldStream{};
    ASSERT_EQ(ADLIB_LoadAudioEx("@word", &oldWhole, 1), ADLIB_OK);
    ASSERT_EQ(ADLIB_LoadAudioEx("@word", &oldStream, 0), ADLIB_OK);
    const std::vector<unsigned char> oldWord = Delivered(oldWhole);

    // The voice is replaced while the catalogue is loaded and a clip open.
    const ToolRun rebuilt = Build(second, voice_);
    ASSERT_EQ(rebuilt.status, 0) << rebuilt.err;

    // The open stream delivers the version it was opened from, whole.
    EXPECT_EQ(Delivered(oldStream), oldWord);
    // The kept catalogue still lists both items, but opens clips by path:
    // the same item now plays the new version's clip, and the dropped one
    // whatever its path holds now (here the file the build kept, unlisted).
    EXPECT_EQ(ADLIB_GetAudioItemCount(), 2);
    AudioClip kept{};
    ASSERT_EQ(ADLIB_LoadAudioEx("@word", &kept, 1), ADLIB_OK);
    const std::vector<unsigned char> newWord = Delivered(kept);
    EXPECT_NE(newWord, oldWord);
    AudioClip dropped{};
    EXPECT_EQ(ADLIB_LoadAudioEx("@gone", &dropped, 1), ADLIB_OK);
    ADLIB_ClearAudio(&dropped);
    fs::remove(voice_ / "gone.wav");
    EXPECT_EQ(ADLIB_LoadAudioEx("@gone", &dropped, 1), ADLIB_ERR_OPEN_FAILED);
    ADLIB_ClearAudio(&kept);
    ADLIB_ClearAudio(&dropped);
    ADLIB_ClearAudio(&oldWhole);
    ADLIB_ClearAudio(&oldStream);

    // Loaded again, the catalogue and its clips are one version.
    ADLIB_FreeAudioItems();
    ASSERT_EQ(ADLIB_LoadAudioItems(voice_.string().c_str()), ADLIB_OK);
    EXPECT_EQ(ADLIB_GetAudioItemCount(), 1);
    AudioClip reloaded{};
    ASSERT_EQ(ADLIB_LoadAudioEx("@word", &reloaded, 1), ADLIB_OK);
    EXPECT_EQ(Delivered(reloaded), newWord);
    EXPECT_EQ(ADLIB_LoadAudioEx("@gone", &dropped, 1), ADLIB_ERR_NAME_UNRESOLVED);
    ADLIB_ClearAudio(&reloaded);
    ADLIB_FreeAudioItems();
}

#endif

}  // namespace
}  // namespace adlib_test
