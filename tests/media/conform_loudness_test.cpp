// adlib conform --loudness: the written clip, measured as the library
// delivers it, is at the target (or at the true-peak ceiling, which the
// output then names), with and without --trim, for every output format;
// the printed "after" is that measurement. Short prompts are measured
// ungated, silent ones are written without gain, and nothing fails for
// being short or silent. Takes that are likely not what was meant warn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>

#include "media/loudness_meter.h"
#include "media_checks.h"
#include "temp_dir.h"
#include "tool_runner.h"

namespace adlib_test {
namespace {

using adlib_tool::Loudness;
using adlib_tool::LoudnessMethod;

struct Measured {
    Loudness loudness;
    double truePeak;
};

Measured MeasureDelivered(const std::string& clip) {
    const std::vector<std::int16_t> samples = DeliverClip(clip).samples;
    adlib_tool::LoudnessMeter meter(16000);
    meter.Add(samples.data(), samples.size());
    return {meter.Measure(), meter.TruePeakDb()};
}

// The "N LUFS after" figure that conform printed.
std::optional<double> PrintedAfter(const std::string& out) {
    std::smatch match;
    if (!std::regex_search(out, match, std::regex("(-?[0-9.]+) LUFS after"))) return std::nullopt;
    return std::stod(match[1]);
}

ToolRun Conform(const std::string& recording, const std::string& output, std::vector<std::string> options) {
    std::vector<std::string> arguments = {"conform", Recording(recording), "-o", output, "--force"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return RunTool(arguments);
}

// Padded (a 0.5 s tone between 1 s silences, 48 kHz FLAC: trim moves its
// gated loudness by 1.7 LU), bursts between 0.4 s silences at 44.1 kHz,
// stereo; every output format; with and without --trim. The measured
// error of each case is printed, for the record.
TEST(ConformLoudness, TheWrittenClipMeasuresTheTargetWithAndWithoutTrim) {
    TempDir folder;
    const std::string output = (folder.path() / "clip.wav").string();
    for (const char* recording : {"padded-48k.flac", "speech-like-44k.wav", "sine-44k-stereo-24.wav"}) {
        for (const char* format : {"pcm16", "mulaw", "alaw"}) {
            for (const bool trim : {false, true}) {
                std::vector<std::string> options = {"--format", format, "--loudness", "-23"};
                if (trim) options.push_back("--trim");
                const std::string trace = std::string(recording) + " " + format + (trim ? " --trim" : "");
                SCOPED_TRACE(trace);
                const ToolRun run = Conform(recording, output, options);
                ASSERT_EQ(run.status, 0) << run.err;
                EXPECT_FALSE(Has(run.out, "ceiling")) << run.out;
                const Measured measured = MeasureDelivered(output);
                EXPECT_EQ(measured.loudness.method, LoudnessMethod::Gated);
                EXPECT_NEAR(measured.loudness.lufs, -23.0, 0.1);
                EXPECT_LE(measured.truePeak, -1.0);
                const std::optional<double> printed = PrintedAfter(run.out);
                ASSERT_TRUE(printed) << run.out;
                EXPECT_NEAR(*printed, measured.loudness.lufs, 0.051) << run.out;
                std::printf("[ loudness ] %-40s %+.3f LU\n", trace.c_str(), measured.loudness.lufs + 23.0);
            }
        }
    }
}

TEST(ConformLoudness, FfmpegsMeterAgreesOnATrimmedClip) {
    if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg";
    TempDir folder;
    const std::string output = (folder.path() / "clip.wav").string();
    ASSERT_EQ(Conform("padded-48k.flac", output, {"--trim", "--loudness", "-20"}).status, 0);
    const std::string log = (folder.path() / "ebur128.txt").string();
    ASSERT_EQ(std::system(("ffmpeg -hide_banner -nostats -i '" + output + "' -af ebur128 -f null - 2>'" + log + "'").c_str()), 0);
    const std::string text = ReadText(log);
    // The summary's integrated loudness: the last "I:" line.
    const std::regex integrated("I: +(-?[0-9.]+) LUFS");
    std::string last;
    for (std::sregex_iterator it(text.begin(), text.end(), integrated), end; it != end; ++it) last = (*it)[1];
    ASSERT_FALSE(last.empty()) << text;
    EXPECT_NEAR(std::stod(last), -20.0, 0.3);
}

TEST(ConformLoudness, AShortClipIsMeasuredUngatedOverItsLength) {
    TempDir folder;
    const std::string output = (folder.path() / "clip.wav").string();
    for (const char* format : {"pcm16", "alaw"}) {
        SCOPED_TRACE(format);
        // 0.2 s of a tone at -30 dBFS.
        const ToolRun run = Conform("short-tone-48k.wav", output, {"--format", format, "--loudness", "-20"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(Has(run.out, "loudness: short clip: measured ungated over 0.20 s;")) << run.out;
        const Measured measured = MeasureDelivered(output);
        EXPECT_EQ(measured.loudness.method, LoudnessMethod::Ungated);
        EXPECT_NEAR(measured.loudness.seconds, 0.2, 0.001);
        EXPECT_NEAR(measured.loudness.lufs, -20.0, 0.1);
        // A 1 kHz tone: K-weighting adds about 0.7 dB to its mean square,
        // and loudness takes 0.691 off: -3.01 + 0.7 - 0.691 dB from its peak.
        EXPECT_NEAR(measured.truePeak, -20.0 + 3.0, 0.2);
    }
}

TEST(ConformLoudness, ASilentClipIsWrittenWithoutGainAndTrimKeepsItWhole) {
    TempDir folder;
    const std::string output = (folder.path() / "clip.wav").string();
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--loudness", "-20"}, {"--trim", "--loudness", "-20"}, {"--trim"}}) {
        SCOPED_TRACE(options.size());
        const ToolRun run = Conform("silence-16k.wav", output, options);
        ASSERT_EQ(run.status, 0) << run.err;
        const bool loudness = options.back() == "-20";
        const bool trim = options.front() == "--trim";
        EXPECT_EQ(Has(run.out, "loudness: silent (nothing above -70 LUFS), written without gain"), loudness) << run.out;
        EXPECT_EQ(Has(run.out, "trim: nothing above -50 dBFS, so the clip is kept whole"), trim) << run.out;
        EXPECT_TRUE(HasCleanLayout(output));
        EXPECT_EQ(DataChunk(output), DataChunk(Recording("silence-16k.wav")));
    }
}

TEST(ConformLoudness, TakesLikelyNotMeantWarn) {
    TempDir folder;
    const std::string output = (folder.path() / "clip.wav").string();
    struct Warning {
        const char* recording;
        std::vector<std::string> options;
        const char* text;  // nullptr: no warning
    };
    const Warning cases[] = {
        {"clipped-44k.wav", {}, "warning: the recording is clipped: 180 runs of 3 or more full-scale samples (longest 49)"},
        {"clipped-44k.wav", {"--loudness", "-30"}, "warning: the recording is clipped: 180 runs"},
        {"split-16k-stereo.wav", {}, "warning: channel 2 is silent (a dead channel halves the level in the mix); "
                                     "--channel 1 takes channel 1 alone"},
        {"split-16k-stereo.wav", {"--channel", "left"}, nullptr},
        {"sine-44k-stereo-24.wav", {"--loudness", "-20"}, nullptr},
        {"short-tone-48k.wav", {"--loudness", "-5"}, "warning: a loudness gain of +28.0 dB (over +20 dB) raises the recording's noise as much"},
        {"short-tone-48k.wav", {"--loudness", "-15"}, nullptr},
    };
    for (const Warning& c : cases) {
        SCOPED_TRACE(std::string(c.recording) + (c.options.empty() ? "" : " " + c.options[0] + " " + c.options[1]));
        const ToolRun run = Conform(c.recording, output, c.options);
        ASSERT_EQ(run.status, 0) << run.err;
        if (c.text)
            EXPECT_TRUE(Has(run.out, c.text)) << run.out;
        else
            EXPECT_FALSE(Has(run.out, "warning:")) << run.out;
    }
}

// A 1 kHz 16-bit recording of 0.54 s whose last samples are `tail`.
std::string LowRateRecording(const std::filesystem::path& folder, const char* name,
                             const std::vector<std::int16_t>& tail) {
    std::vector<std::int16_t> samples(540, 0);
    std::copy(tail.begin(), tail.end(), samples.end() - static_cast<std::ptrdiff_t>(tail.size()));
    auto le = [](std::string& out, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    const auto dataBytes = static_cast<std::uint32_t>(2 * samples.size());
    std::string wave = "RIFF";
    le(wave, 36 + dataBytes, 4);
    wave += "WAVEfmt ";
    le(wave, 16, 4); le(wave, 1, 2); le(wave, 1, 2); le(wave, 1000, 4); le(wave, 2000, 4); le(wave, 2, 2); le(wave, 16, 2);
    wave += "data";
    le(wave, dataBytes, 4);
    for (const std::int16_t sample : samples) le(wave, static_cast<std::uint16_t>(sample), 2);
    const std::filesystem::path path = folder / name;
    std::ofstream(path, std::ios::binary) << wave;
    return path.string();
}

// Resampling a loud recording up from a low rate makes peaks between its
// samples that 16 bits then clip flat: a gain cut by the peak's excess
// alone leaves the true peak where it is. Whatever conform prints of the
// ceiling holds on the clip as written: held means under it, and a clip
// over it is named with the amount.
TEST(ConformLoudness, TheTruePeakCeilingHoldsOnTheWrittenClipOrIsSaidNotTo) {
    TempDir folder;
    const std::string output = (folder.path() / "clip.wav").string();
    std::vector<std::int16_t> fullScale;
    for (int i = 0; i < 60; ++i) fullScale.push_back(i % 4 < 2 ? 32767 : -32768);
    const std::string recordings[] = {
        LowRateRecording(folder.path(), "steps.wav", {21005, 17993, 12870, 15, 22272, 22081, 26181, 29805, 4640, 0, 768}),
        LowRateRecording(folder.path(), "drop.wav", {2055, -31996, -14608}),
        LowRateRecording(folder.path(), "full-scale.wav", fullScale),
    };
    const std::vector<std::string> optionSets[] = {
        {"--format", "mulaw", "--loudness", "-16", "--dither"},
        {"--format", "pcm16", "--trim", "--loudness", "-16", "--dither"},
        {"--format", "alaw", "--loudness", "-16"},
        {"--loudness", "-23"},
    };
    for (const std::string& recording : recordings) {
        for (const std::vector<std::string>& options : optionSets) {
            SCOPED_TRACE(recording + " " + options[1] + " " + options.back());
            std::vector<std::string> arguments = {"conform", recording, "-o", output, "--force"};
            arguments.insert(arguments.end(), options.begin(), options.end());
            const ToolRun run = RunTool(arguments);
            ASSERT_EQ(run.status, 0) << run.err;
            if (Has(run.out, "loudness: silent")) continue;  // no gain, so no ceiling
            const Measured measured = MeasureDelivered(output);
            std::smatch printed;
            ASSERT_TRUE(std::regex_search(run.out, printed, std::regex("true peak (-?[0-9.]+) dBTP"))) << run.out;
            EXPECT_NEAR(std::stod(printed[1]), measured.truePeak, 0.051) << run.out;
            const bool over = measured.truePeak > -1.0;
            EXPECT_EQ(Has(run.out, "dB over the -1 dBTP ceiling, which no gain tried could meet"), over) << run.out;
            if (Has(run.out, "true-peak ceiling held the gain")) {
                EXPECT_FALSE(over) << run.out;
            }
        }
    }
}

}  // namespace
}  // namespace adlib_test
