// adlib conform on real recordings: every output loads in the library with
// the right length, a sine keeps its frequency and level, accepted forms
// are copied byte for byte, and --trim, --loudness and --channel do what
// they say, measured on what the library delivers.
#include <gtest/gtest.h>

#include <cmath>

#include "media/loudness_meter.h"
#include "media_checks.h"
#include "temp_dir.h"
#include "tool_runner.h"

namespace adlib_test {
namespace {

struct Case {
    const char* recording;
    std::vector<std::string> options;
    int formatTag;             // what the clip must be
    double seconds;            // the recording's length
    double levelTolerance;     // dB around the expected level
};

// A 1 kHz sine at -6.02 dBFS. The library doubles the rate of G.711 by
// placing the mean of neighbours between them, which passes 1 kHz at
// -0.34 dB and adds an image at 7 kHz: delivered, that sine has -6.33 dBFS.
double ExpectedLevel(int formatTag) { return formatTag == 1 ? -6.02 : -6.33; }

// Every recording is a 1 kHz sine at -6.02 dBFS.
const Case kCases[] = {
    {"sine-44k-stereo-24.wav", {}, 1, 1.0, 0.02},
    {"sine-48k-float.wav", {}, 1, 1.0, 0.02},
    {"sine-22k-3ch-ext.wav", {}, 1, 1.0, 0.02},
    {"sine-16k-rf64-junk.wav", {}, 1, 1.0, 0.02},
    {"sine-44k-bext.wav", {}, 1, 1.0, 0.02},
    {"sine-48k-24.flac", {}, 1, 1.0, 0.02},
    {"sine-44k.ogg", {}, 1, 1.0, 0.2},
    {"sine-16k-stereo.wav", {}, 1, 1.0, 0.02},
    {"accepted-pcm16.wav", {}, 1, 0.5, 0.02},
    {"accepted-alaw.wav", {}, 6, 0.5, 0.05},
    {"accepted-mulaw.wav", {}, 7, 0.5, 0.05},
    {"sine-44k-stereo-24.wav", {"--format", "alaw"}, 6, 1.0, 0.05},
    {"sine-48k-24.flac", {"--format", "mulaw"}, 7, 1.0, 0.05},
    {"accepted-alaw.wav", {"--format", "pcm16"}, 1, 0.5, 0.05},
    {"accepted-pcm16.wav", {"--format", "mulaw"}, 7, 0.5, 0.05},
    {"sine-48k-float.wav", {"--dither"}, 1, 1.0, 0.02},
};

TEST(Conform, EveryRecordingBecomesAClipTheLibraryDeliversWithItsLengthFrequencyAndLevel) {
    TempDir folder;
    int serial = 0;
    for (const Case& c : kCases) {
        const std::string output = (folder.path() / ("clip" + std::to_string(serial++) + ".wav")).string();
        std::vector<std::string> arguments = {"conform", Recording(c.recording), "-o", output};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const ToolRun run = RunTool(arguments);
        std::string trace = c.recording;
        for (const std::string& option : c.options) trace += " " + option;
        SCOPED_TRACE(trace);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(HasCleanLayout(output));
        const Delivered delivered = DeliverClip(output);
        ASSERT_EQ(delivered.result, 0);
        EXPECT_EQ(delivered.formatTag, c.formatTag);
        // Within one stored sample: 2 delivered samples for G.711.
        const double expected = c.seconds * 16000;
        EXPECT_LE(std::fabs(static_cast<double>(delivered.samples.size()) - expected), c.formatTag == 1 ? 1 : 2);
        EXPECT_NEAR(SineFrequency(delivered.samples, 990, 1010), 1000.0, 0.15);
        EXPECT_NEAR(SineLevelDbfs(delivered.samples), ExpectedLevel(c.formatTag), c.levelTolerance);
    }
}

TEST(Conform, AcceptedFormsAreCopiedByteForByteUnderACleanHeader) {
    TempDir folder;
    for (const char* recording :
         {"accepted-pcm16.wav", "accepted-alaw.wav", "accepted-mulaw.wav", "sine-16k-rf64-junk.wav"}) {
        SCOPED_TRACE(recording);
        const std::string output = (folder.path() / "copy.wav").string();
        const ToolRun run = RunTool({"conform", Recording(recording), "-o", output, "--force"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("samples copied unchanged"), std::string::npos) << run.out;
        EXPECT_TRUE(HasCleanLayout(output));
        EXPECT_EQ(DataChunk(output), DataChunk(Recording(recording)));
    }
}

TEST(Conform, SixteenKilohertzStereoIsMixedOrOneChannelTaken) {
    TempDir folder;
    const std::string output = (folder.path() / "clip.wav").string();
    // Left: a sine at -6 dBFS; right: silence.
    const std::vector<unsigned char> stereo = DataChunk(Recording("split-16k-stereo.wav"));
    std::vector<unsigned char> left, right;
    for (std::size_t i = 0; i + 3 < stereo.size(); i += 4) {
        left.insert(left.end(), stereo.begin() + static_cast<std::ptrdiff_t>(i), stereo.begin() + static_cast<std::ptrdiff_t>(i + 2));
        right.insert(right.end(), stereo.begin() + static_cast<std::ptrdiff_t>(i + 2), stereo.begin() + static_cast<std::ptrdiff_t>(i + 4));
    }
    ASSERT_EQ(RunTool({"conform", Recording("split-16k-stereo.wav"), "-o", output}).status, 0);
    EXPECT_NEAR(SineLevelDbfs(DeliverClip(output).samples), -12.04, 0.02);  // the mean of the two
    ASSERT_EQ(RunTool({"conform", Recording("split-16k-stereo.wav"), "-o", output, "--force", "--channel", "left"}).status, 0);
    EXPECT_EQ(DataChunk(output), left);
    ASSERT_EQ(RunTool({"conform", Recording("split-16k-stereo.wav"), "-o", output, "--force", "--channel", "2"}).status, 0);
    EXPECT_EQ(DataChunk(output), right);
    const ToolRun third = RunTool({"conform", Recording("split-16k-stereo.wav"), "-o", output, "--force", "--channel", "3"});
    EXPECT_EQ(third.status, 1);
    EXPECT_NE(third.err.find("has 2 channels, so there is no channel 3"), std::string::npos) << third.err;
}

// The first and last samples at or above -50 dBFS (magnitude 104), as
// `adlib info` counts silence.
std::pair<std::size_t, std::size_t> SoundSpan(const std::vector<std::int16_t>& samples) {
    std::size_t first = samples.size(), last = 0;
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (std::abs(samples[i]) >= 104) {
            if (first == samples.size()) first = i;
            last = i;
        }
    return {first, last};
}

TEST(Conform, TrimKeepsFiftyMillisecondsOfSilenceOnEachSide) {
    TempDir folder;
    for (const char* format : {"pcm16", "alaw"}) {
        SCOPED_TRACE(format);
        const std::string output = (folder.path() / (std::string(format) + ".wav")).string();
        const ToolRun run = RunTool({"conform", Recording("speech-like-44k.wav"), "-o", output, "--trim", "--format", format});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("trim: cut 0.35"), std::string::npos) << run.out;
        EXPECT_TRUE(HasCleanLayout(output));
        const std::vector<std::int16_t> samples = DeliverClip(output).samples;
        const auto [first, last] = SoundSpan(samples);
        // 50 ms is 800 delivered samples; G.711 decides per stored sample (2).
        EXPECT_NEAR(static_cast<double>(first), 800, 2);
        EXPECT_NEAR(static_cast<double>(samples.size() - 1 - last), 800, 3);
        // The sound between is all there: 0.8 + 0.4 + 0.8 + 0.01 s.
        EXPECT_NEAR(static_cast<double>(samples.size()), (2.01 + 0.1) * 16000, 40);
    }
}

struct Measured {
    double lufs;
    double truePeak;
};

Measured MeasureDelivered(const std::string& clip) {
    const std::vector<std::int16_t> samples = DeliverClip(clip).samples;
    adlib_tool::LoudnessMeter meter(16000);
    meter.Add(samples.data(), samples.size());
    return {meter.IntegratedLufs(), meter.TruePeakDb()};
}

TEST(Conform, LoudnessReachesTheTargetOrStopsAtTheTruePeakCeiling) {
    TempDir folder;
    const std::string output = (folder.path() / "clip.wav").string();
    for (const char* format : {"pcm16", "mulaw", "alaw"}) {
        SCOPED_TRACE(format);
        const ToolRun reached =
            RunTool({"conform", Recording("speech-like-44k.wav"), "-o", output, "--force", "--format", format, "--loudness", "-23"});
        ASSERT_EQ(reached.status, 0) << reached.err;
        EXPECT_NE(reached.out.find("LUFS before"), std::string::npos) << reached.out;
        EXPECT_EQ(reached.out.find("ceiling"), std::string::npos) << reached.out;
        const Measured at23 = MeasureDelivered(output);
        EXPECT_NEAR(at23.lufs, -23.0, 0.1);
        EXPECT_LE(at23.truePeak, -1.0);

        // The click peaks 12 dB above the louder tone: -10 LUFS is out of reach.
        const ToolRun held =
            RunTool({"conform", Recording("speech-like-44k.wav"), "-o", output, "--force", "--format", format, "--loudness", "-10"});
        ASSERT_EQ(held.status, 0) << held.err;
        EXPECT_NE(held.out.find("the -1 dBTP true-peak ceiling held the gain below the -10.0 LUFS target"), std::string::npos)
            << held.out;
        const Measured at10 = MeasureDelivered(output);
        EXPECT_LT(at10.lufs, -10.5);
        EXPECT_LE(at10.truePeak, -1.0);
        EXPECT_GE(at10.truePeak, -1.3);
    }
}

TEST(Conform, TheSameInputAndOptionsGiveTheSameBytes) {
    TempDir folder;
    for (const char* option : {"--trim", "--dither"}) {
        SCOPED_TRACE(option);
        const std::string first = (folder.path() / "first.wav").string();
        const std::string second = (folder.path() / "second.wav").string();
        ASSERT_EQ(RunTool({"conform", Recording("speech-like-44k.wav"), "-o", first, "--force", option}).status, 0);
        ASSERT_EQ(RunTool({"conform", Recording("speech-like-44k.wav"), "-o", second, "--force", option}).status, 0);
        EXPECT_EQ(ReadFileBytes(first), ReadFileBytes(second));
    }
}

}  // namespace
}  // namespace adlib_test
