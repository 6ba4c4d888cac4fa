// What the build state keeps about each clip's recording: the findings read
// back exactly whatever their words hold, a state from before they were
// kept reads as "not measured", and a check takes them only for the clip
// file they were made with. And the noise floor those findings rest on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "base/noise_floor.h"
#include "catalog/clip_file_name.h"
#include "catalog_fixture.h"
#include "temp_dir.h"
#include "voice/build_state.h"
#include "voice/recording_lookup.h"

namespace adlib_tool {
namespace {

namespace fs = std::filesystem;

// Saves build states to a temporary directory, loads them again and compares, then edits the saved
// text to see what a missing or malformed findings field does to a clip. The lookup test joins a
// state with catalogue records and real files, where the file's stamp decides whether findings
// still count. The last test feeds generated speech and noise to a NoiseFloorMeter and holds the
// result to the levels the samples were built from. This helper sets neither recording nor
// outputStamp, so a test adds those it needs.
ClipState MadeClip(const std::string& fileName) {
    ClipState clip;
    clip.fileName = fileName;
    clip.source = "takes/" + fileName;
    clip.sourceHash = "0123456789abcdef0123456789abcdef";
    clip.options = "conform=3 format=default channel=mix trim=1 loudness=-20 dither=0";
    clip.outputHash = "fedcba9876543210fedcba9876543210";
    return clip;
}

// Binary mode keeps the bytes as they are on disk, so newline counts and insert positions hold on
// every platform.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(RecordingState, FindingsReadBackExactlyWhateverTheirWordsHold) {
    const std::vector<RecordingVerdict> verdicts = {
        {{}, std::nullopt, std::nullopt},  // measured, nothing found, no floor (G.711 copied)
        {{}, -83.25, 61.5},
        {{{"noise", "noise floor at -47.2 dBFS, 24.8 dB below the speech (under 30 dB)",
           {{"floorDbfs", -47.21234567890123}, {"snrDb", 24.8}, {"minSnrDb", 30}}},
          {"source-clipping", "clipped; runs=3, longest 5", {{"runs", 3}, {"longestRun", 5}}}},
         -47.21234567890123,
         24.8},
        // The separators of the field, an escape's look-alike, a tab, bytes
        // outside ASCII, and an empty text.
        {{{"text", "sounds like #4: \"a, b; c\" \\x2C \\ \t caf\xC3\xA9", {{"score", -1e-300}}},
          {"odd;kind,", "", {}}},
         std::nullopt,
         std::nullopt},
    };
    adlib_test::TempDir voice;
    BuildState state;
    for (std::size_t i = 0; i < verdicts.size(); ++i) {
        ClipState clip = MadeClip("c" + std::to_string(i) + ".wav");
        clip.recording = verdicts[i];
        state.clips["c" + std::to_string(i) + ".wav"] = clip;
    }
    state.clips["older.wav"] = MadeClip("older.wav");  // made before findings were kept
    ASSERT_TRUE(SaveBuildState(voice.path(), state).ok());
    const BuildState read = LoadBuildState(voice.path());
    // Figures such as -47.21234567890123 and -1e-300 must be written with enough digits to give
    // the same double again.
    EXPECT_TRUE(read == state) << ReadText(voice.path() / kBuildStateName);
    ASSERT_EQ(read.clips.count("older.wav"), 1u);
    EXPECT_FALSE(read.clips.at("older.wav").recording);
    // One clip line each, however many findings.
    const std::string text = ReadText(voice.path() / kBuildStateName);
    // Four verdicts and older.wav make five clip lines, and one further line is not a clip's. A
    // finding on a line of its own would raise the count.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6);
}

TEST(RecordingState, AStateWithoutTheFindingsFieldOrWithABrokenOneIsNoMeasurement) {
    adlib_test::TempDir voice;
    BuildState state;
    state.clips["a.wav"] = MadeClip("a.wav");
    ASSERT_TRUE(SaveBuildState(voice.path(), state).ok());
    const fs::path file = voice.path() / kBuildStateName;
    const std::string base = ReadText(file);
    const struct {
        const char* fields;
        bool clipRead;
        bool measured;
    } cases[] = {
        {"", true, false},                                        // an older build's line
        {"\tnoiseFloor=-40\tsnr=20", true, false},                // figures alone: no measurement
        {"\tfindings=-", true, true},                             // measured, nothing found
        {"\tfindings=noise;loud;floorDbfs=-40", true, true},
        {"\tfindings=noise;loud;floorDbfs=abc", false, false},    // a line that does not read is no clip
        {"\tfindings=;text", false, false},
        {"\tfindings=-\tnoiseFloor=nan", false, false},
    };
    for (const auto& c : cases) {
        std::string text = base;
        // Goes in just before the newline that ends the clip's line, so the tab opening a
        // non-empty case starts a new field there. Each round copies the unedited base, so cases
        // do not pile up.
        text.insert(text.find('\n', text.find("clip\t")), c.fields);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        const BuildState read = LoadBuildState(voice.path());
        SCOPED_TRACE(c.fields);
        ASSERT_EQ(read.clips.count("a.wav"), c.clipRead ? 1u : 0u);
        if (c.clipRead) {
            EXPECT_EQ(read.clips.at("a.wav").recording.has_value(), c.measured);
        }
    }
}

TEST(RecordingState, ACheckTakesTheFindingsOnlyForTheClipTheyWereMadeWith) {
    adlib_test::TempDir voice;
    const fs::path made = voice.Write("made.wav", std::vector<unsigned char>(100, 1));
    const fs::path older = voice.Write("older.wav", std::vector<unsigned char>(100, 1));
    const fs::path changed = voice.Write("changed.wav", std::vector<unsigned char>(100, 1));
    BuildState state;
    const RecordingVerdict noisy{{{"noise", "noise floor at -40.0 dBFS", {}}}, -40.0, 20.0};
    for (const fs::path& clip : {made, older, changed}) {
        ClipState entry = MadeClip(clip.filename().string());
        // The stamp is taken while changed.wav still has 100 bytes. The rewrite must stay after
        // this loop, or the stored stamp would match the new file.
        entry.outputStamp = *StampOf(clip);
        if (clip != older) entry.recording = noisy;
        state.clips[clip.filename().string()] = entry;
    }
    // One byte longer, so the size tells the files apart even when both writes fall in the same
    // clock tick.
    voice.Write("changed.wav", std::vector<unsigned char>(101, 1));
    const std::vector<AudioItemRecord> records = {
        adlib_test::MakeRecord(1, "made", "made.wav"), adlib_test::MakeRecord(2, "older", "older.wav"),
        adlib_test::MakeRecord(3, "changed", "changed.wav"), adlib_test::MakeRecord(4, "unknown", "unknown.wav")};
    voice.Write("unknown.wav", std::vector<unsigned char>(100, 1));
    const RecordingLookup lookup = RecordingsOfState(state, records);
    EXPECT_EQ(lookup(0, made), noisy);
    // Two ways to the same answer: records[1] has a state entry without findings, records[2] has
    // findings but a file that no longer fits its stamp. Both give a verdict holding one
    // "unmeasured" finding, unlike the empty optional for a clip the state does not know.
    for (std::size_t index : {1u, 2u}) {
        const std::optional<RecordingVerdict> unknown = lookup(index, voice.path() / records[index].fileName);
        ASSERT_TRUE(unknown);
        ASSERT_EQ(unknown->findings.size(), 1u);
        EXPECT_EQ(unknown->findings[0].kind, "unmeasured");
        EXPECT_FALSE(unknown->floorDbfs);
    }
    EXPECT_FALSE(lookup(3, voice.path() / "unknown.wav"));  // no build made it: nothing to say
}

// Speech-like bursts (a voiced tone under an envelope, 180 ms in each 250)
// at `speechDbfs` RMS over white noise at `noiseDbfs` RMS.
std::vector<float> Take(double seconds, double speechDbfs, double noiseDbfs, double toneFirst = 0) {
    const unsigned rate = 16000;
    std::mt19937 random(7);
    std::normal_distribution<float> gauss(0.0f, static_cast<float>(std::pow(10.0, noiseDbfs / 20)));
    std::vector<float> samples;
    // The noise-only lead adds to the length: Take(1.5, -20, -47, 3) gives 3 s of noise and 1.5 s
    // of speech, 72000 samples.
    const auto lead = static_cast<std::size_t>(toneFirst * rate);
    const auto total = lead + static_cast<std::size_t>(seconds * rate);
    // Envelope and tone are both sines and each halves the mean square, so a burst's RMS is half
    // this amplitude. The factor 2 makes up for that: at -20 dBFS the RMS is 0.1 and the amplitude
    // 0.2. The pauses between bursts are not counted in that level.
    const double amplitude = std::pow(10.0, speechDbfs / 20) * 2.0;
    for (std::size_t i = 0; i < total; ++i) {
        double value = 0;
        if (i >= lead) {
            const double at = static_cast<double>((i - lead) % 4000) / rate;
            // The half sine starts at 0, peaks at 90 ms and is back at 0 by 180 ms, so a burst
            // begins and ends without a step.
            const double envelope = at < 0.18 ? std::sin(3.14159265 * at / 0.18) : 0.0;
            value = amplitude * envelope * std::sin(2 * 3.14159265 * 150 * static_cast<double>(i) / rate);
        }
        // At -200 or below no noise is added at all, so Take(2, -20, -300) has exact zeros between
        // its bursts.
        samples.push_back(static_cast<float>(value) + (noiseDbfs > -200 ? gauss(random) : 0.0f));
    }
    return samples;
}

TEST(NoiseFloor, TheFloorIsTheRoomAndTheSpeechItsLoudFrames) {
    const struct {
        const char* what;
        std::vector<float> samples;
        bool measured;
        bool steady;
        double floorDbfs;  // within 3 dB
        // Speech at -20 over noise at -60 is nominally 40 dB apart; the range 30 to 45 allows for
        // bursts that swell and fade. The constant 0.25 lies at about -12 dBFS throughout, so its
        // floor and its loud frames agree and the ratio stays near 0.
        double snrAtLeast;
        double snrAtMost;
    } cases[] = {
        {"hiss under speech", Take(2, -20, -60), true, false, -60, 30, 45},
        {"room tone before speech", Take(1.5, -20, -47, 3), true, false, -47, 17, 30},
        {"digital silence between words", Take(2, -20, -300), true, false, kFloorQuietestDbfs, 90, 200},
        {"a steady tone", std::vector<float>(16000, 0.25f), true, true, -12, 0, 1},
        {"too short to tell", Take(0.15, -20, -60), false, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NoiseFloorMeter meter(16000);
        // Fed in uneven pieces: frames span the pieces.
        for (std::size_t at = 0; at < c.samples.size(); at += 777)
            meter.Add(c.samples.data() + at, std::min<std::size_t>(777, c.samples.size() - at));
        const std::optional<NoiseFloor> floor = meter.Measure();
        ASSERT_EQ(floor.has_value(), c.measured);
        // A row that expects no measurement ends here, so its zero figures are never compared.
        if (!floor) continue;
        EXPECT_EQ(floor->steady(), c.steady);
        EXPECT_NEAR(floor->floorDbfs, c.floorDbfs, 3);
        EXPECT_GE(floor->snrDb(), c.snrAtLeast);
        EXPECT_LE(floor->snrDb(), c.snrAtMost);
    }
}

}  // namespace
}  // namespace adlib_tool
