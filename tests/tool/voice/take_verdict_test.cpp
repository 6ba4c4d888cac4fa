// The verdict on a take follows it through the voice's life: what conform
// finds about a recording (a clipped source, a take recorded far too
// quietly over hiss, seconds of room tone before the speech) is kept with
// its item, counted in build's and add's last line and in check (text,
// JSON, --strict), stays through an unchanged rebuild, and goes only when
// the recording or the line's settings change. Built as the docs advise,
// with --trim --loudness -20, from takes made here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "voice_fixture.h"
#include "wave_fixture.h"

namespace adlib_test {
namespace {

namespace fs = std::filesystem;

constexpr unsigned kRate = 16000;

// Speech-like bursts (a voiced sound with a few harmonics under an
// envelope: 180 ms of each 250 ms) at about `speechDbfs` RMS over the
// bursts, `gain` times, over white noise at `noiseDbfs` RMS; `toneFirst`
// seconds of that noise alone come first; 300 ms of it close the take.
std::vector<std::int16_t> Take(double speechDbfs, double noiseDbfs, double toneFirst = 0.3, double gain = 1,
                               unsigned seed = 1) {
    std::mt19937 random(seed);
    std::normal_distribution<double> hiss(0.0, std::pow(10.0, noiseDbfs / 20));
    const double amplitude = std::pow(10.0, speechDbfs / 20) * 2.0;
    const auto lead = static_cast<std::size_t>(toneFirst * kRate);
    const std::size_t speech = 2 * kRate;
    const std::size_t total = lead + speech + kRate * 3 / 10;
    std::vector<std::int16_t> samples;
    for (std::size_t i = 0; i < total; ++i) {
        double value = hiss(random);
        if (i >= lead && i < lead + speech) {
            const double at = static_cast<double>((i - lead) % (kRate / 4)) / kRate;
            const double envelope = at < 0.18 ? std::sin(M_PI * at / 0.18) : 0.0;
            const double t = static_cast<double>(i) / kRate;
            double voiced = 0;
            for (int k = 1; k <= 5; ++k) voiced += std::sin(2 * M_PI * 140 * k * t) / k;
            value += amplitude * envelope * voiced * 0.5;
        }
        value *= gain;
        samples.push_back(static_cast<std::int16_t>(std::lround(std::clamp(value * 32768, -32768.0, 32767.0))));
    }
    return samples;
}

struct Planted {
    const char* name;
    std::vector<std::int16_t> samples;
    std::set<std::string> kinds;  // what check's JSON lists in its flags
    std::vector<std::string> lines;  // how check's lines for it begin
};

std::vector<Planted> PlantedTakes() {
    return {
        {"clean", Take(-20, -90), {}, {}},
        {"clipped", Take(-20, -90, 0.3, 12), {"source-clipping"}, {"the recording is clipped: "}},
        // 45 dB too quiet over the recorder's own hiss.
        {"quiet", Take(-62, -80), {"large-gain", "noise"},
         {"a loudness gain of +4", "noise floor at -"}},
        // 3 s of room tone at -47 dBFS before the speech.
        {"roomtone", Take(-20, -47, 3.0), {"noise"}, {"noise floor at -4"}},
    };
}

class TakeVerdict : public ::testing::Test {
protected:
    void SetUp() override {
        std::string manifest;
        int id = 1;
        for (const Planted& take : takes_) {
            WriteWave(dir_, std::string("takes/") + take.name + ".wav", CanonicalWave(PcmFormat(), BytesOf(take.samples)));
            manifest += std::to_string(id++) + "\t" + take.name + "\t" + take.name + ".wav\n";
        }
        manifest_ = WriteText(dir_.path() / "takes" / "voice.manifest", manifest);
    }

    std::string ItemText(std::size_t index) const {
        const std::string name = takes_[index].name;
        return "item " + std::to_string(index) + " (id " + std::to_string(index + 1) + ", name \"" + name +
               "\", file " + name + ".wav): ";
    }

    nlohmann::json CheckJson() const {
        const ToolRun run = RunTool({"check", voice_.string(), "--format", "json"});
        EXPECT_EQ(run.status, 0) << run.err;
        return nlohmann::json::parse(run.out);
    }

    static std::set<std::string> Kinds(const nlohmann::json& item) {
        std::set<std::string> kinds;
        for (const auto& flag : item["flags"]) kinds.insert(flag["kind"].get<std::string>());
        return kinds;
    }

    static std::string LastLine(const std::string& out) {
        std::istringstream lines(out);
        std::string line, last;
        while (std::getline(lines, line))
            if (!line.empty()) last = line;
        return last;
    }

    // Every take's findings, in check's text, JSON and --strict.
    void ExpectVerdicts(const std::vector<std::set<std::string>>& kinds) const {
        const ToolRun text = RunTool({"check", voice_.string()});
        EXPECT_EQ(text.status, 0) << text.out;
        const ToolRun strict = RunTool({"check", voice_.string(), "--strict"});
        const nlohmann::json json = CheckJson();
        std::size_t ok = 0;
        for (std::size_t i = 0; i < takes_.size(); ++i) {
            SCOPED_TRACE(takes_[i].name);
            const nlohmann::json& item = json["items"][i];
            EXPECT_EQ(Kinds(item), kinds[i]) << item.dump(1);
            EXPECT_EQ(item["status"], kinds[i].empty() ? "ok" : "warning");
            ok += kinds[i].empty();
            // One line a finding, with its words.
            std::size_t lines = 0;
            for (std::size_t at = text.out.find(ItemText(i)); at != std::string::npos;
                 at = text.out.find(ItemText(i), at + 1))
                ++lines;
            EXPECT_EQ(lines, kinds[i].size()) << text.out;
        }
        const std::string counts = std::to_string(takes_.size()) + " items: " + std::to_string(ok) + " ok, " +
                                   std::to_string(takes_.size() - ok) + " with warnings, 0 failed";
        EXPECT_EQ(LastLine(text.out), counts);
        EXPECT_EQ(strict.status, ok == takes_.size() ? 0 : 1);
        EXPECT_EQ(json["summary"]["warning"], takes_.size() - ok);
    }

    std::vector<std::set<std::string>> PlantedKinds() const {
        std::vector<std::set<std::string>> kinds;
        for (const auto& take : takes_) kinds.push_back(take.kinds);
        return kinds;
    }

    TempDir dir_;
    std::vector<Planted> takes_ = PlantedTakes();
    fs::path manifest_;
    fs::path voice_ = dir_.path() / "voice";
};

TEST_F(TakeVerdict, EveryFindingIsKeptAndCountedThroughBuildRebuildAndCheck) {
    const ToolRun built = Build(manifest_, voice_, {"--trim", "--loudness", "-20"});
    ASSERT_EQ(built.status, 0) << built.err << built.out;
    EXPECT_EQ(LastLine(built.out), "4 items: 1 ok, 3 with warnings, 0 failed") << built.out;
    for (std::size_t i = 0; i < takes_.size(); ++i)
        for (const std::string& part : takes_[i].lines)
            EXPECT_TRUE(Has(built.out, "warning  " + ItemText(i) + part)) << built.out;
    // The room tone goes, and the build says how much; the clean take's
    // quiet ends are cut at -50 dBFS, as ever.
    EXPECT_TRUE(Has(built.err, "roomtone.wav: trim: cut 2.9")) << built.err;
    EXPECT_TRUE(Has(built.err, "dB over the noise floor")) << built.err;
    EXPECT_LT(DeliveredSamples(voice_, "@roomtone"), static_cast<long>(2.3 * kRate));
    ExpectVerdicts(PlantedKinds());

    // The floor as check's JSON and info give it: the room tone's, moved
    // by the clip's gain, and the clean take's far below.
    const nlohmann::json json = CheckJson();
    const double roomFloor = json["items"][3]["noiseFloor"];
    EXPECT_GT(roomFloor, -50);
    EXPECT_LT(roomFloor, -35);
    EXPECT_LT(json["items"][3]["snr"].get<double>(), 30);
    EXPECT_LT(json["items"][0]["noiseFloor"].get<double>(), -60);
    const ToolRun info = RunTool({"info", "--catalog", voice_.string(), "@roomtone"});
    EXPECT_TRUE(Has(info.out, "  noise floor -4")) << info.out;

    // Nothing changed: nothing converted, and every finding still there.
    const ToolRun again = Build(manifest_, voice_, {"--trim", "--loudness", "-20"});
    EXPECT_TRUE(Has(again.out, "nothing to convert")) << again.out;
    EXPECT_EQ(LastLine(again.out), "4 items: 1 ok, 3 with warnings, 0 failed") << again.out;
    ExpectVerdicts(PlantedKinds());
}

TEST_F(TakeVerdict, AddReplaceKeepsTheNewTakesFindingsAndDropsTheOldOnes) {
    ASSERT_EQ(Build(manifest_, voice_, {"--trim", "--loudness", "-20"}).status, 0);
    const auto add = [&](const std::string& name, const std::string& take) {
        return RunTool({"add", voice_.string(), "--id", "1", "--name", name, "--file", name + ".wav",
                        (dir_.path() / "takes" / take).string(), "--replace", "--trim", "--loudness", "-20"});
    };
    // The clipped take over the clean one: its finding is kept and counted.
    const ToolRun clipped = add("clean", "clipped.wav");
    ASSERT_EQ(clipped.status, 0) << clipped.err;
    EXPECT_EQ(LastLine(clipped.out), "4 items: 0 ok, 4 with warnings, 0 failed") << clipped.out;
    std::vector<std::set<std::string>> kinds = PlantedKinds();
    kinds[0] = {"source-clipping"};
    ExpectVerdicts(kinds);
    // A rebuild keeps it: the manifest's line now names that take.
    EXPECT_EQ(LastLine(Build(manifest_, voice_, {"--trim", "--loudness", "-20"}).out),
              "4 items: 0 ok, 4 with warnings, 0 failed");
    ExpectVerdicts(kinds);

    // A clean take again: the finding goes with the recording it was about.
    const ToolRun clean = add("clean", "clean.wav");
    ASSERT_EQ(clean.status, 0) << clean.err;
    EXPECT_EQ(LastLine(clean.out), "4 items: 1 ok, 3 with warnings, 0 failed") << clean.out;
    ExpectVerdicts(PlantedKinds());

    // With the manifest left alone, the take's findings are kept all the same.
    const ToolRun alone = RunTool({"add", voice_.string(), "--id", "3", "--name", "quiet",
                                   (dir_.path() / "takes" / "clipped.wav").string(), "--replace", "--no-manifest",
                                   "--no-trim", "--loudness", "off"});
    ASSERT_EQ(alone.status, 0) << alone.err;
    kinds = PlantedKinds();
    kinds[2] = {"clipping", "source-clipping"};  // no gain this time: the clip clips too
    ExpectVerdicts(kinds);
}

TEST_F(TakeVerdict, TheLinesSettingsDecideTheFindings) {
    // A lower limit passes the room tone's ratio, not the hiss's.
    const ToolRun lower = Build(manifest_, voice_, {"--trim", "--loudness", "-20", "--min-snr", "20"});
    ASSERT_EQ(lower.status, 0) << lower.err;
    std::vector<std::set<std::string>> kinds = PlantedKinds();
    kinds[3] = {};
    ExpectVerdicts(kinds);
    // The voice keeps the limit it was built with, as its other options.
    const ToolRun kept = Build(manifest_, voice_, {"--trim", "--loudness", "-20"});
    EXPECT_TRUE(Has(kept.out, "nothing to convert")) << kept.out;
    EXPECT_TRUE(Has(kept.out, "--min-snr 20 as ")) << kept.out;
    ExpectVerdicts(kinds);
    // Back to the default: measured again, flagged again.
    const ToolRun usual = Build(manifest_, voice_, {"--trim", "--loudness", "-20", "--min-snr", "30", "--reconvert"});
    EXPECT_TRUE(Has(usual.out, "converted 4 clips")) << usual.out << usual.err;
    ExpectVerdicts(PlantedKinds());

    // A fixed threshold under the room tone's peaks keeps it.
    const ToolRun fixed = Build(manifest_, voice_, {"--trim-below", "-50", "--loudness", "-20", "--reconvert"});
    ASSERT_EQ(fixed.status, 0) << fixed.err;
    EXPECT_GT(DeliveredSamples(voice_, "@roomtone"), static_cast<long>(5 * kRate));
    // A line of its own asks for the floor's threshold again, and its own limit.
    std::string manifest = ReadText(manifest_);
    const std::string roomLine = "4\troomtone\troomtone.wav\n";
    manifest.replace(manifest.find(roomLine), roomLine.size(), "4\troomtone\troomtone.wav\t\ttrim-below=floor\tmin-snr=20\n");
    WriteText(manifest_, manifest);
    const ToolRun line = Build(manifest_, voice_, {});
    ASSERT_EQ(line.status, 0) << line.err;
    EXPECT_LT(DeliveredSamples(voice_, "@roomtone"), static_cast<long>(2.3 * kRate));
    EXPECT_TRUE(Kinds(CheckJson()["items"][3]).empty());
}

// make-catalog --check words its verdict as check does for the catalogue
// it wrote: the build state's findings of the clips it still vouches for,
// "not known" for a clip changed since, and nothing from a folder with no
// state.
TEST_F(TakeVerdict, MakeCatalogCheckGivesChecksVerdicts) {
    ASSERT_EQ(Build(manifest_, voice_, {"--trim", "--loudness", "-20"}).status, 0);
    const ToolRun listed = RunTool({"list", voice_.string(), "--format", "tsv"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    const fs::path bare = dir_.path() / "bare";
    struct Case {
        const char* what;
        std::function<fs::path()> folder;  // makes the folder to write into and check
        const char* counts;
        const char* line;  // one line the verdict holds; "" for none
    };
    const std::vector<Case> cases = {
        {"as built", [&] { return voice_; }, "4 items: 1 ok, 3 with warnings, 0 failed",
         "the recording is clipped: "},
        {"a clip changed since the build",
         [&] {
             fs::copy_file(voice_ / "clean.wav", voice_ / "clipped.wav", fs::copy_options::overwrite_existing);
             return voice_;
         },
         "4 items: 1 ok, 3 with warnings, 0 failed", "the clip changed since the build made it"},
        {"no build state",
         [&] {
             fs::create_directory(bare);
             for (const Planted& take : takes_)
                 fs::copy_file(voice_ / (std::string(take.name) + ".wav"), bare / (std::string(take.name) + ".wav"));
             return bare;
         },
         "4 items: 4 ok, 0 with warnings, 0 failed", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = c.folder();
        const ToolRun made =
            RunTool({"make-catalog", "-", "-o", folder.string(), "--force", "--check", folder.string()}, listed.out);
        const ToolRun check = RunTool({"check", folder.string()});
        EXPECT_EQ(made.out, "wrote " + (folder / "audiocfg.dat").string() + ": 4 items\n" + check.out);
        EXPECT_EQ(made.status, check.status);
        EXPECT_EQ(made.status, 0) << made.err;
        EXPECT_EQ(LastLine(made.out), c.counts) << made.out;
        if (*c.line) {
            EXPECT_TRUE(Has(made.out, "warning  " + ItemText(1) + c.line)) << made.out;
        }
    }
}

}  // namespace
}  // namespace adlib_test
