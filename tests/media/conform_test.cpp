// adlib conform on real recordings: every output loads in the library with
// the right length, a sine keeps its frequency and level, accepted forms
// are copied byte for byte, and --trim, --loudness and --channel do what
// they say, measured on what the library delivers.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <random>

#include "media/loudness_meter.h"
#include "media_checks.h"
#include "temp_dir.h"
#include "tool_runner.h"
#include "wave_fixture.h"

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

// Speech-like bursts at about -20 dBFS after `roomSeconds` of white noise
// at `roomDbfs` RMS, which goes on under them; 16 kHz 16-bit.
std::string RoomToneTake(const TempDir& folder, double roomSeconds, double roomDbfs) {
    std::mt19937 random(5);
    std::normal_distribution<double> room(0.0, std::pow(10.0, roomDbfs / 20) * 32768);
    std::vector<std::int16_t> samples;
    const auto lead = static_cast<std::size_t>(roomSeconds * 16000);
    for (std::size_t i = 0; i < lead + 2 * 16000; ++i) {
        double value = room(random);
        if (i >= lead) {
            const double at = static_cast<double>((i - lead) % 4000) / 16000;
            value += at < 0.18 ? 6000 * std::sin(M_PI * at / 0.18) * std::sin(2 * M_PI * 150 * i / 16000.0) : 0;
        }
        samples.push_back(static_cast<std::int16_t>(std::lround(value)));
    }
    WriteWave(folder, "room-tone.wav", CanonicalWave(PcmFormat(), BytesOf(samples)));
    return (folder.path() / "room-tone.wav").string();
}

std::string FileBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Conform, TrimFollowsTheNoiseFloorAndAFixedThresholdStaysAvailable) {
    TempDir folder;
    const std::string take = RoomToneTake(folder, 3.0, -47);
    const struct {
        std::vector<std::string> options;
        const char* said;           // how the trim line begins
        double leadingAtLeastS;     // what went at the start, as delivered
        double leadingAtMostS;
    } cases[] = {
        {{"--trim"}, "trim: cut 2.9", 2.9, 3.0},
        {{"--trim", "--format", "alaw"}, "trim: cut 2.9", 2.9, 3.0},
        {{"--trim", "--loudness", "-20"}, "trim: cut 2.9", 2.9, 3.0},
        {{"--trim-below", "-50"}, "trim: cut 0.000 s at the start", 0, 0},  // the room's peaks pass -50 dBFS
        {{"--trim-below", "-20"}, "trim: cut 2.9", 2.9, 3.1},
    };
    for (const auto& c : cases) {
        std::string trace;
        for (const std::string& option : c.options) trace += option + " ";
        SCOPED_TRACE(trace);
        const std::string output = (folder.path() / "out" / "clip.wav").string();
        std::filesystem::create_directories(folder.path() / "out");
        std::vector<std::string> arguments = {"conform", take, "-o", output, "--force"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const ToolRun run = RunTool(arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::size_t line = run.out.find(c.said);
        ASSERT_NE(line, std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("over the noise floor") != std::string::npos, c.options[0] == "--trim") << run.out;
        EXPECT_NE(run.out.find("noise floor: -"), std::string::npos) << run.out;
        const double kept = static_cast<double>(DeliverClip(output).samples.size()) / 16000;
        EXPECT_GE(5.0 - kept, c.leadingAtLeastS) << run.out;  // 2 s of speech; little goes at the end
        EXPECT_LE(5.0 - kept, c.leadingAtMostS + 0.5) << run.out;
        // The spill of the signal is gone with the run.
        EXPECT_EQ(FolderEntries(folder.path() / "out"), std::vector<std::string>{"clip.wav"});
    }
    // Where the floor is far below -50 dBFS the trim is the fixed one's, to
    // the byte, dither included.
    for (const std::vector<std::string>& more : {std::vector<std::string>{}, {"--dither"}, {"--format", "mulaw"}}) {
        std::vector<std::string> floor = {"conform", Recording("speech-like-44k.wav"), "-o",
                                          (folder.path() / "floor.wav").string(), "--force", "--trim"};
        std::vector<std::string> fixed = {"conform", Recording("speech-like-44k.wav"), "-o",
                                          (folder.path() / "fixed.wav").string(), "--force", "--trim-below", "-50"};
        floor.insert(floor.end(), more.begin(), more.end());
        fixed.insert(fixed.end(), more.begin(), more.end());
        ASSERT_EQ(RunTool(floor).status, 0);
        ASSERT_EQ(RunTool(fixed).status, 0);
        EXPECT_EQ(FileBytes((folder.path() / "floor.wav").string()), FileBytes((folder.path() / "fixed.wav").string()));
    }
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
