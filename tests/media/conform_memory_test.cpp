// conform from memory to memory (as the fuzz target runs it) makes the same
// clip as from a file to a file, and a failure hands out nothing. A build's
// way, a recording read whole beforehand into a clip file that is shown to
// its caller as written, makes that same clip too.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/wave_header.h"
#include "media/clip_writer.h"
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
    // The bad Ogg page lies near byte 4311 and the first unusable sample at frame 1000, so these
    // inputs begin well and turn bad later.
    for (const char* recording : {"bad-ogg-page.ogg", "bad-truncated.flac", "bad-non-finite.wav", "bad-not-audio.wav"}) {
        SCOPED_TRACE(recording);
        const std::vector<unsigned char> bytes = ReadFileBytes(Recording(recording));
        std::vector<std::uint8_t> clip;
        EXPECT_THROW(adlib_tool::Conform(adlib_tool::RecordingInput::Memory(recording, bytes.data(), bytes.size()),
                                         adlib_tool::ClipOutput::Memory("clip", clip), ConformOptions()),
                     adlib_tool::ConformError);
        // The vector started empty, so a partial clip left in it by the failed call would show
        // here.
        EXPECT_TRUE(clip.empty());
    }
}

// A 16 kHz 16-bit recording of `seconds` of a quiet sine with silence
// at both ends, so that --trim cuts it.
void WriteLongRecording(const std::filesystem::path& file, double seconds) {
    const auto frames = static_cast<std::uint32_t>(seconds * 16000);
    std::string bytes = adlib_tool::WaveHeader(1, 16000, 16, 2 * frames);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const bool sound = i > 16000 && i + 16000 < frames;
        const auto sample = static_cast<std::int16_t>(sound ? 8000 * std::sin(i * 0.05) : 0);
        bytes += static_cast<char>(sample & 0xFF);
        bytes += static_cast<char>((sample >> 8) & 0xFF);
    }
    std::ofstream(file, std::ios::binary) << bytes;
}

TEST(ConformMemory, AHeldRecordingAndAShownClipMakeTheSameClipAsFiles) {
    TempDir folder;
    // Long enough that its clip is streamed to the file, not held whole.
    const std::filesystem::path longTake = folder.path() / "long.wav";
    const double longSeconds = 2.0 + adlib_tool::ClipWriter::kHeldClipBytes / 32000.0;
    WriteLongRecording(longTake, longSeconds);
    // Headerless bytes that libsndfile reads by their name alone.
    const std::filesystem::path vox = folder.path() / "take.vox";
    std::ofstream(vox, std::ios::binary) << std::string(4001, '\x5a');
    ConformOptions trimmed;
    trimmed.trimBelowDbfs = -40.0;
    trimmed.trim = true;
    ConformOptions trimmedAlaw = trimmed;
    trimmedAlaw.format = ClipFormat::ALaw;
    trimmedAlaw.formatChosen = true;
    ConformOptions plain;
    const std::pair<std::string, ConformOptions> cases[] = {
        {Recording("sine-48k-24.flac"), plain},   {Recording("speech-like-44k.wav"), trimmedAlaw},
        {Recording("sine-44k.ogg"), trimmed},     {Recording("accepted-mulaw.wav"), plain},
        {longTake.string(), plain},               {longTake.string(), trimmed},
        {longTake.string(), trimmedAlaw},         {vox.string(), plain},
    };
    for (const auto& [recording, options] : cases) {
        SCOPED_TRACE(recording);
        const std::string byPath = (folder.path() / "by-path.wav").string();
        const std::string held = (folder.path() / "held.wav").string();
        const adlib_tool::ConformResult fromPath = adlib_tool::ConformFile(recording, byPath, options);
        const std::vector<unsigned char> bytes = ReadFileBytes(recording);
        std::optional<std::vector<unsigned char>> shown;
        const adlib_tool::ConformResult fromBytes = adlib_tool::ConformFile(
            adlib_tool::RecordingInput::ReadFile(recording, bytes.data(), bytes.size()),
            adlib_tool::ClipOutput::File(held, [&](const std::uint8_t* clip, std::size_t count) {
                shown.emplace(clip, clip + count);
            }),
            options);
        const std::vector<unsigned char> written = ReadFileBytes(held);
        EXPECT_EQ(written, ReadFileBytes(byPath));
        EXPECT_EQ(fromBytes.outputSamples, fromPath.outputSamples);
        EXPECT_EQ(fromBytes.sourceClippedRuns, fromPath.sourceClippedRuns);
        // Shown only when written in one piece; then as the file holds it.
        const bool streamed = written.size() > 44 + adlib_tool::ClipWriter::kHeldClipBytes;
        EXPECT_EQ(shown.has_value(), !streamed);
        if (shown) {
            EXPECT_EQ(*shown, written);
        }
    }
}

}  // namespace
}  // namespace adlib_test
