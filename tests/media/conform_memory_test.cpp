// conform from memory to memory (as the fuzz target runs it) makes the same
// clip as from a file to a file, and a failure hands out nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/conform.h"
#include "media_checks.h"
#include "temp_dir.h"

namespace adlib_test {
namespace {

using adlib_tool::ConformOptions;
using adlib_tool::ClipFormat;

TEST(ConformMemory, MemoryInAndOutMakeTheSameClipAsFiles) {
    TempDir folder;
    ConformOptions trimmedAlaw;
    trimmedAlaw.trim = true;
    trimmedAlaw.loudnessLufs = -20.0;
    trimmedAlaw.format = ClipFormat::ALaw;
    trimmedAlaw.formatChosen = true;
    ConformOptions plain;
    const std::pair<const char*, ConformOptions> cases[] = {
        {"sine-44k.ogg", plain},          {"sine-48k-24.flac", trimmedAlaw}, {"speech-like-44k.wav", trimmedAlaw},
        {"accepted-mulaw.wav", plain},    {"silence-16k.wav", trimmedAlaw},
    };
    for (const auto& [recording, options] : cases) {
        SCOPED_TRACE(recording);
        const std::string file = (folder.path() / "clip.wav").string();
        const adlib_tool::ConformResult onDisk = adlib_tool::ConformFile(Recording(recording), file, options);
        const std::vector<unsigned char> bytes = ReadFileBytes(Recording(recording));
        std::vector<std::uint8_t> clip;
        const adlib_tool::ConformResult inMemory =
            adlib_tool::Conform(adlib_tool::RecordingInput::Memory(recording, bytes.data(), bytes.size()),
                                adlib_tool::ClipOutput::Memory("clip", clip), options);
        const std::vector<unsigned char> written = ReadFileBytes(file);
        EXPECT_EQ(std::vector<unsigned char>(clip.begin(), clip.end()), written);
        EXPECT_EQ(inMemory.outputSamples, onDisk.outputSamples);
    }
}

TEST(ConformMemory, AFailureHandsOutNothing) {
    for (const char* recording : {"bad-ogg-page.ogg", "bad-truncated.flac", "bad-non-finite.wav", "bad-not-audio.wav"}) {
        SCOPED_TRACE(recording);
        const std::vector<unsigned char> bytes = ReadFileBytes(Recording(recording));
        std::vector<std::uint8_t> clip;
        EXPECT_THROW(adlib_tool::Conform(adlib_tool::RecordingInput::Memory(recording, bytes.data(), bytes.size()),
                                         adlib_tool::ClipOutput::Memory("clip", clip), ConformOptions()),
                     adlib_tool::ConformError);
        EXPECT_TRUE(clip.empty());
    }
}

}  // namespace
}  // namespace adlib_test
