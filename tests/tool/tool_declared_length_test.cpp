// A small file whose data chunk declares far more than it holds: check,
// info, decode, say and report measure, embed and write what the file holds and
// say what it declares. And a report's linked audio is one WAV file per
// clip file, however many items share it.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "catalog_fixture.h"
#include "tool_runner.h"
#include "wave_fixture.h"

namespace adlib_test {
namespace {

namespace fs = std::filesystem;

// 244 bytes: the canonical header and 200 bytes of samples under a data
// size of 4 GiB - 1. And a mu-law clip of 100 codes that declares 10 MiB
// of them (40 MiB of delivered PCM).
void WriteClaimingVoice(const TempDir& dir) {
    WriteWave(dir, "huge.wav", CanonicalWave(PcmFormat(), Bytes(200, 0x11), 0xFFFFFFFFu));
    WriteWave(dir, "claims.wav", CanonicalWave(MuLawFormat(), Bytes(100, 0x20), 10u << 20));
    WriteCatalog(dir, {{MakeRecord(1, "huge", "huge.wav"), MakeRecord(2, "claims", "claims.wav")}});
}

TEST(ToolDeclaredLength, CheckAndInfoSayWhatTheFileHolds) {
    TempDir dir;
    WriteClaimingVoice(dir);
    ASSERT_EQ(fs::file_size(dir.path() / "huge.wav"), 244u);
    const ToolRun check = RunTool({"check", dir.str()});
    EXPECT_TRUE(Has(check.out, "huge.wav): declares 4.0 GB of samples but holds 200 bytes")) << check.out;
    EXPECT_TRUE(Has(check.out, "claims.wav): declares 10.0 MB of samples but holds 100 bytes")) << check.out;

    // The levels are those of the samples there: no silence from the claim.
    const ToolRun json = RunTool({"check", dir.str(), "--format", "json"});
    const nlohmann::json items = nlohmann::json::parse(json.out)["items"];
    EXPECT_EQ(items[0]["pcmLength"], 4294967295u);
    for (const nlohmann::json& flag : items[0]["flags"]) EXPECT_NE(flag["kind"], "silence") << flag;

    const ToolRun info = RunTool({"info", "--catalog", dir.str(), "@claims"});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_TRUE(Has(info.out, "pcmLength   41943040 bytes")) << info.out;
    EXPECT_TRUE(Has(info.out, "silence     0 ms leading, 0 ms trailing")) << info.out;
    EXPECT_TRUE(Has(info.out, "declares 10.0 MB of samples but holds 100 bytes")) << info.out;
}

// decode writes the clip, say joins it between others: both take what the
// file holds, never the silence it only declares, and say so.
TEST(ToolDeclaredLength, DecodeAndSayWriteWhatTheFileHolds) {
    TempDir dir;
    WriteClaimingVoice(dir);
    WriteWave(dir, "small.wav", CanonicalWave(PcmFormat(), Bytes(64, 0x05)));
    WriteCatalog(dir, {{MakeRecord(1, "huge", "huge.wav"), MakeRecord(2, "claims", "claims.wav"),
                        MakeRecord(3, "small", "small.wav")}});
    AudioClip clip{};
    ASSERT_EQ(ADLIB_LoadAudio((dir.path() / "claims.wav").string().c_str(), &clip, 1), ADLIB_OK);
    const std::string claims(reinterpret_cast<const char*>(clip.pcmBuffer), 400);
    ADLIB_ClearAudio(&clip);
    const std::string small(64, 0x05);
    const std::string huge(200, 0x11);
    struct Case {
        std::vector<std::string> arguments;
        std::string pcm;  // what the WAV holds after its header
        std::vector<std::string> warnings;
    };
    const std::string wav = (dir.path() / "out.wav").string();
    const Case cases[] = {
        {{"decode", "--catalog", dir.str(), "@claims", "-o", wav},
         claims,
         {"@claims: warning: the clip states 41943040 bytes of PCM but its file supplies 400"}},
        {{"say", "--catalog", dir.str(), "@claims", "-o", wav},
         claims,
         {"@claims: warning: the clip states 41943040 bytes of PCM but its file supplies 400"}},
        {{"say", "--catalog", dir.str(), "@small", "@huge", "@claims", "@small", "-o", wav},
         small + huge + claims + small,
         {"@huge: warning: the clip states 4294967295 bytes of PCM but its file supplies 200",
          "@claims: warning: the clip states 41943040 bytes of PCM but its file supplies 400"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[3]);
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back("--force");
        const ToolRun run = RunTool(arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        for (const std::string& warning : c.warnings) EXPECT_TRUE(Has(run.err, warning)) << run.err;
        EXPECT_TRUE(Has(run.out, std::to_string(c.pcm.size()) + " bytes of PCM")) << run.out;
        ASSERT_EQ(fs::file_size(wav), 44u + c.pcm.size());
        EXPECT_TRUE(ReadText(wav).substr(44) == c.pcm);
    }
    // A clip that holds what it states draws no warning.
    const ToolRun whole = RunTool({"say", "--catalog", dir.str(), "@small", "-o", wav, "--force"});
    EXPECT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(whole.err, "");
}

TEST(ToolDeclaredLength, ReportLinksOneWavPerClipFileAndOnlyWhatItHolds) {
    if (!CommandBuilt("report")) GTEST_SKIP() << "this build has no report command";
    TempDir dir;
    WriteClaimingVoice(dir);
    WriteWave(dir, "sub/b.wav", CanonicalWave(PcmFormat(), BytesOf(std::vector<std::int16_t>(1600, 700))));
    // Four items on two files, one of them named two ways.
    WriteCatalog(dir, {{MakeRecord(2, "claims", "claims.wav"),
                        MakeRecord(3, "b", "sub\\b.wav"), MakeRecord(4, "b-again", "sub\\b.wav"),
                        MakeRecord(5, "b-around", "sub\\..\\sub\\b.wav")}});
    TempDir pages;  // beside the voice: the clips' folder never lies inside it
    const fs::path page = pages.path() / "r.html";
    const ToolRun run = RunTool({"report", dir.str(), "-o", page.string(), "--audio", "link"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::uintmax_t> sizes;
    for (const auto& entry : fs::directory_iterator(pages.path() / "r-audio"))
        if (entry.path().extension() == ".wav") sizes.push_back(entry.file_size());
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<std::uintmax_t>{44 + 400, 44 + 3200}));
    EXPECT_TRUE(Has(run.out, "2 clips")) << run.out;
    EXPECT_TRUE(Has(run.out, "for 4 items")) << run.out;
}

}  // namespace
}  // namespace adlib_test
