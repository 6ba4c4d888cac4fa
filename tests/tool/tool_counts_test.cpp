// One verdict per item and one way of counting them: check (text and
// JSON) and report classify every item of a voice alike as ok, with
// warnings or failed, and --strict makes a warning fail check.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "catalog_fixture.h"
#include "tool_runner.h"
#include "wave_fixture.h"

namespace adlib_test {
namespace {

constexpr double kPi = 3.14159265358979323846;

// `seconds` of a 220 Hz tone at `amplitude`, 16 kHz.
std::vector<std::int16_t> Tone(double seconds, double amplitude) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * 16000));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(
            std::lround(amplitude * std::sin(2 * kPi * 220 * static_cast<double>(i) / 16000.0)));
    return samples;
}

// A good clip, then a clipped, a very short, a very quiet (about -61 dBFS,
// yet above the silence threshold at its peaks) and a padded one (700 ms
// of silence before the sound), and a refused one.
void WriteProblemVoice(const TempDir& dir) {
    std::vector<std::int16_t> clipped = Tone(0.5, 8000);
    for (std::size_t i = 1000; i < 1040; ++i) clipped[i] = 32767;
    std::vector<std::int16_t> padded(11200, 0);
    const std::vector<std::int16_t> sound = Tone(0.5, 8000);
    padded.insert(padded.end(), sound.begin(), sound.end());
    std::vector<std::int16_t> quiet = Tone(0.5, 40);
    for (std::size_t i = 0; i < quiet.size(); i += 400) quiet[i] = 200;  // ticks above -50 dBFS
    WriteWave(dir, "good.wav", CanonicalWave(PcmFormat(), BytesOf(Tone(0.5, 8000))));
    WriteWave(dir, "clipped.wav", CanonicalWave(PcmFormat(), BytesOf(clipped)));
    WriteWave(dir, "blip.wav", CanonicalWave(PcmFormat(), BytesOf(Tone(0.06, 8000))));
    WriteWave(dir, "quiet.wav", CanonicalWave(PcmFormat(), BytesOf(quiet)));
    WriteWave(dir, "padded.wav", CanonicalWave(PcmFormat(), BytesOf(padded)));
    WriteCatalog(dir, {{MakeRecord(1, "good", "good.wav"), MakeRecord(2, "clipped", "clipped.wav"),
                        MakeRecord(3, "blip", "blip.wav"), MakeRecord(4, "quiet", "quiet.wav"),
                        MakeRecord(5, "padded", "padded.wav")}});
}

TEST(ToolCounts, CheckTextJsonAndStrictCountEveryItemAlike) {
    TempDir dir;
    WriteProblemVoice(dir);

    const ToolRun text = RunTool({"check", dir.str()});
    EXPECT_EQ(text.status, 0) << "warnings alone pass without --strict: " << text.out;
    EXPECT_EQ(text.out,
              "warning  item 1 (id 2, name \"clipped\", file clipped.wav): clipped: peak at full scale, 40 samples at "
              "full scale in 1 run of 3 or more (longest 40)\n"
              "warning  item 2 (id 3, name \"blip\", file blip.wav): only 60 ms long (under 100 ms)\n"
              "warning  item 3 (id 4, name \"quiet\", file quiet.wav): very quiet: RMS of -60.7 dBFS from its first "
              "sound to its last (under -45.0 dBFS)\n"
              "warning  item 4 (id 5, name \"padded\", file padded.wav): leading silence of 700 ms (over 500 ms)\n"
              "5 items: 1 ok, 4 with warnings, 0 failed\n");

    const ToolRun json = RunTool({"check", dir.str(), "--format", "json"});
    EXPECT_EQ(json.status, 0) << json.err;
    const nlohmann::json parsed = nlohmann::json::parse(json.out);
    EXPECT_EQ(parsed["summary"], nlohmann::json({{"items", 5}, {"ok", 1}, {"warning", 4}, {"failed", 0}}));
    const char* statuses[] = {"ok", "warning", "warning", "warning", "warning"};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(parsed["items"][i]["status"], statuses[i]) << i;

    for (const std::vector<std::string>& format : {std::vector<std::string>{}, {"--format", "json"}}) {
        std::vector<std::string> arguments = {"check", dir.str(), "--strict"};
        arguments.insert(arguments.end(), format.begin(), format.end());
        const ToolRun strict = RunTool(arguments);
        EXPECT_EQ(strict.status, 1) << "a warning fails a strict check";
    }
    std::vector<AudioItemRecord> goodOnly = {MakeRecord(1, "good", "good.wav")};
    WriteCatalog(dir, {goodOnly});
    const ToolRun clean = RunTool({"check", dir.str(), "--strict"});
    EXPECT_EQ(clean.status, 0) << clean.out;
    EXPECT_EQ(clean.out, "1 item: 1 ok, 0 with warnings, 0 failed\n");
}

// The report prints the same count line and its page data carries the
// same statuses and summary, though it notes loudness beside them.
TEST(ToolCounts, ReportCountsAsCheckDoes) {
    if (!CommandBuilt("report")) GTEST_SKIP() << "this build has no report command";
    TempDir dir;
    WriteProblemVoice(dir);
    const std::filesystem::path page = dir.path() / "r.html";
    const ToolRun report = RunTool({"report", dir.str(), "-o", page.string(), "--audio", "none"});
    ASSERT_EQ(report.status, 0) << report.err;
    EXPECT_TRUE(Has(report.out, ": 5 items: 1 ok, 4 with warnings, 0 failed\n")) << report.out;

    const std::string html = ReadText(page);
    const std::string open = "<script type=\"application/json\" id=\"adlib-report\">";
    const std::size_t start = html.find(open) + open.size();
    const nlohmann::json data = nlohmann::json::parse(html.substr(start, html.find("</script>", start) - start));
    const nlohmann::json check = nlohmann::json::parse(RunTool({"check", dir.str(), "--format", "json"}).out);
    for (const char* key : {"items", "ok", "warning", "failed"})
        EXPECT_EQ(data["summary"][key], check["summary"][key]) << key;
    ASSERT_EQ(data["items"].size(), check["items"].size());
    for (std::size_t i = 0; i < check["items"].size(); ++i)
        EXPECT_EQ(data["items"][i]["status"], check["items"][i]["status"]) << i;
}

}  // namespace
}  // namespace adlib_test
