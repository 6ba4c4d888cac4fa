// adlib report: the page's data, its escaping, and where its audio goes.
// What the page shows in a browser is tested in tests/browser/.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

#include "catalog_fixture.h"
#include "tool_runner.h"
#include "wave_fixture.h"

namespace adlib_test {
namespace {

namespace fs = std::filesystem;

// The search resumes one character after the last hit, so overlapping matches would count too:
// "aa" is found twice in "aaa".
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in; it has to
// be expanded in the test body itself, before any work that needs the command.
#define SKIP_WITHOUT_REPORT() \
    if (!CommandBuilt("report")) GTEST_SKIP() << "this build has no report command (needs libebur128 and FFTW)"

// The text of <script type="application/json" id="ID">...</script>.
std::string ScriptText(const std::string& html, const std::string& id) {
    // The match is literal, so it depends on the page writing type before id with exactly this
    // spacing.
    const std::string open = "<script type=\"application/json\" id=\"" + id + "\">";
    const std::size_t start = html.find(open);
    // A missing element gives empty text. A test can check for that, and parsing it as JSON
    // throws, so an absent element cannot pass for valid data.
    if (start == std::string::npos) return {};
    // The first closing tag after the start ends the text, as in a browser. A name holding an
    // unescaped closing tag would cut the JSON short here and make the parse fail.
    const std::size_t end = html.find("</script>", start);
    return html.substr(start + open.size(), end - start - open.size());
}

// Collects six bits for each character and emits a byte whenever eight are held. For "TW" the
// values 19 and 22 make the 12 bits 1238; shifted right by 4 that is 77, the letter M, and 4 bits
// wait for the next character.
std::string DecodeBase64(const std::string& text) {
    std::string bytes;
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        int value;
        if (c >= 'A' && c <= 'Z') value = c - 'A';
        else if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
        else if (c >= '0' && c <= '9') value = c - '0' + 52;
        else if (c == '+') value = 62;
        else if (c == '/') value = 63;
        else break;
        // Bits already emitted move up and fall off the unsigned buffer, which is well defined, so
        // the buffer needs no clearing.
        buffer = (buffer << 6) | static_cast<unsigned>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    // The loop stops at the "=" padding, or at any other character outside the alphabet. Up to 6
    // bits may be left over then, and they are dropped.
    return bytes;
}

// Two clips in two formats, a missing one and a hostile name.
void WriteVoice(const TempDir& dir) {
    // 12000 samples at 16 kHz last 0.75 s and take 24000 bytes; the tests below count on these
    // numbers.
    WriteWave(dir, "a.wav", CanonicalWave(PcmFormat(), BytesOf(std::vector<std::int16_t>(12000, 900))));
    // 301 bytes of μ-law at 8 kHz last about 38 ms, short enough for the warning that a test
    // expects.
    WriteWave(dir, "sub/b.wav", CanonicalWave(MuLawFormat(), Bytes(301, 0x20)));
    // Items are numbered from 1 here, while the page's elements count from 0. gone.wav is not
    // written, which makes the third item fail.
    WriteCatalog(dir, {{MakeRecord(1, "a", "a.wav"), MakeRecord(2, "</script><script>alert(1)//", "sub\\b.wav"),
                        MakeRecord(3, "gone", "gone.wav")}});
}

// What `adlib decode` makes of item `id`: the same bytes the report must hold.
std::string Decoded(const TempDir& dir, int id) {
    // The name depends on the id alone, so a test that asks for the same item again overwrites the
    // earlier file; hence --force.
    const fs::path wav = dir.path() / ("decoded-" + std::to_string(id) + ".wav");
    const ToolRun run = RunTool({"decode", "--catalog", dir.str(), "#" + std::to_string(id), "-o", wav.string(), "--force"});
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_EQ(run.status, 0) << run.err;
    return ReadText(wav);
}

TEST(ToolReport, PageDataCannotLeaveItsScriptElement) {
    SKIP_WITHOUT_REPORT();
    TempDir dir;
    WriteVoice(dir);
    const fs::path page = dir.path() / "r.html";
    // The title ends in U+2028, which is valid UTF-8, followed by the byte FF, which is not; the
    // two must be treated differently.
    const ToolRun run =
        RunTool({"report", dir.str(), "-o", page.string(), "--title", "<b>Voice</b> & \"x\"\xE2\x80\xA8\xFF"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "3 items: 1 ok, 1 with warnings, 1 failed")) << run.out;
    const std::string html = ReadText(page);
    // One element for the data, one for each accepted item, the page's own script.
    EXPECT_EQ(Count(html, "<script"), 4u);
    // The second item's name holds a closing and an opening tag. Written raw, it would raise both
    // counts above 4.
    EXPECT_EQ(Count(html, "</script>"), 4u);
    EXPECT_FALSE(Has(html, "</script><script>"));
    EXPECT_FALSE(Has(html, "<b>Voice"));
    EXPECT_TRUE(Has(html, "<title>&lt;b&gt;Voice&lt;/b&gt; &amp; &quot;x&quot;\xE2\x80\xA8\xEF\xBF\xBD</title>"))
        << "escaped, invalid UTF-8 replaced";

    // Parsing undoes the JSON escapes, so the title and the names must come back exactly as given,
    // apart from the replaced byte.
    const nlohmann::json data = nlohmann::json::parse(ScriptText(html, "adlib-report"));
    EXPECT_EQ(data["title"], "<b>Voice</b> & \"x\"\xE2\x80\xA8\xEF\xBF\xBD");
    EXPECT_FALSE(Has(ScriptText(html, "adlib-report"), "\xE2\x80\xA8")) << "U+2028 written as \\u2028";
    ASSERT_EQ(data["items"].size(), 3u);
    EXPECT_EQ(data["items"][1]["name"], "</script><script>alert(1)//");
    EXPECT_EQ(data["items"][1]["status"], "warning") << "under 100 ms";
    EXPECT_EQ(data["items"][2]["status"], "failed");
    EXPECT_EQ(data["items"][0]["pcmLength"], 24000);
    EXPECT_DOUBLE_EQ(data["items"][0]["duration"], 0.75);
    // Arrays compare in order, so this also fixes the order of formats whose counts are equal.
    EXPECT_EQ(data["summary"]["formats"],
              nlohmann::json::parse(R"([{"name":"16-bit PCM 16 kHz","count":1},{"name":"refused","count":1},
                                        {"name":"μ-law 8 kHz","count":1}])"));
    EXPECT_TRUE(ScriptText(html, "adlib-item-2").empty()) << "a refused item has no detail";

    // Each embedded clip is the delivered audio, byte for byte.
    for (int index : {0, 1}) {
        const nlohmann::json detail = nlohmann::json::parse(ScriptText(html, "adlib-item-" + std::to_string(index)));
        const std::string audio = detail["audio"];
        ASSERT_EQ(audio.rfind("data:audio/wav;base64,", 0), 0u);
        // The prefix checked above is 22 characters long; what follows it is the base64 text.
        // EXPECT_TRUE keeps a mismatch from printing whole WAVE files.
        EXPECT_TRUE(DecodeBase64(audio.substr(22)) == Decoded(dir, index + 1)) << index;
        EXPECT_FALSE(detail.contains("cells")) << "a page that holds the PCM draws its own spectrogram";
    }
    // Each accepted item carries what the page's review needs.
    EXPECT_EQ(data["items"][0]["hash"].get<std::string>().size(), 16u);
    EXPECT_NE(data["items"][0]["hash"], data["items"][1]["hash"]);
    EXPECT_LE(data["items"][0]["truePeak"].get<double>(), 0.0);
    // A true peak also looks between the samples, so it should not lie below the sample peak; 0.01
    // leaves room for rounding.
    EXPECT_GE(data["items"][0]["truePeak"].get<double>(), data["items"][0]["peak"].get<double>() - 0.01);
    EXPECT_EQ(data["config"]["rowHeight"], 48);
    EXPECT_EQ(data["voice"], dir.path().filename().string());
    // With the clips embedded, no audio folder may appear beside the page.
    EXPECT_FALSE(fs::exists(dir.path() / "r-audio"));
    EXPECT_FALSE(fs::exists(dir.path() / "r.html.partial"));
}

TEST(ToolReport, LinksTheClipsBeyondTheEmbedLimitOrWhenAsked) {
    SKIP_WITHOUT_REPORT();
    TempDir dir;
    WriteVoice(dir);
    struct Case {
        std::vector<std::string> options;
        const char* says;
    };
    // The first item has 24000 bytes of PCM and the second about 1200. A limit of 0.01 MiB is
    // 10485 bytes, which the first already passes; 0.0235 MiB is 24641 bytes, which holds the
    // first but not both.
    const Case cases[] = {{{"--audio", "link"}, "Audio linked (--audio link): 2 clips"},
                          {{"--embed-limit", "0.01"}, "Audio linked, not embedded: 2 clips, 0.0 MiB of 16 kHz 16-bit "
                                                      "PCM is more than the 0.0 MiB that are embedded"},
                          // The first clip is kept to embed, the second passes the limit: the first
                          // is written from what was kept of it.
                          {{"--embed-limit", "0.0235"}, "Audio linked, not embedded: 2 clips"}};
    // The page beside the voice: its clips' folder never lies inside it.
    TempDir pages;
    for (const Case& c : cases) {
        const fs::path page = pages.path() / "linked page.html";
        // Clips left by the previous case would satisfy the checks below even if this run wrote
        // none, so the folder goes first. The page itself stays, which is why the arguments carry
        // --force.
        fs::remove_all(pages.path() / "linked page-audio");
        std::vector<std::string> arguments = {"report", dir.str(), "-o", page.string(), "--force"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const ToolRun run = RunTool(arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(Has(run.out, c.says)) << run.out;
        const std::string html = ReadText(page);
        for (int index : {0, 1}) {
            const nlohmann::json detail = nlohmann::json::parse(ScriptText(html, "adlib-item-" + std::to_string(index)));
            const std::string file = "item-0000" + std::to_string(index) + ".wav";
            // The folder on disk has a space, the link has %20. The expected link is 34 characters
            // long, so cutting at 40 still catches extra text after it while keeping a failure
            // message short.
            EXPECT_EQ(detail["audio"].get<std::string>().substr(0, 40), "linked%20page-audio/" + file);
            EXPECT_TRUE(ReadText(pages.path() / "linked page-audio" / file) == Decoded(dir, index + 1)) << file;
        }
        EXPECT_FALSE(Has(html, "data:audio"));
    }

    const fs::path page = dir.path() / "none.html";
    const ToolRun run = RunTool({"report", dir.str(), "-o", page.string(), "--audio", "none"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "Audio left out")) << run.out;
    const nlohmann::json detail = nlohmann::json::parse(ScriptText(ReadText(page), "adlib-item-0"));
    EXPECT_FALSE(detail.contains("audio"));
    // Without the PCM the page gets a compact envelope and a spectrogram thumbnail.
    EXPECT_EQ(DecodeBase64(detail["cells"]).size(), detail["frames"].get<std::size_t>() * detail["rows"].get<std::size_t>());
    EXPECT_LE(detail["frames"].get<std::size_t>(), 48u);
}

TEST(ToolReport, ClippedRunsArePlacedAsCheckCountsThem) {
    SKIP_WITHOUT_REPORT();
    TempDir dir;
    // A run of 10, two samples at full scale (no run), and a run that ends the clip.
    std::vector<std::int16_t> samples(8000, 300);
    // Samples 100 to 109 form the run of 10, expected below as the pair of start and length
    // [100,10].
    for (std::size_t i = 100; i < 110; ++i) samples[i] = 32767;
    samples[200] = samples[201] = -32768;
    // No quieter sample follows this run, so it is counted only if the end of the clip closes it.
    for (std::size_t i = 7997; i < 8000; ++i) samples[i] = -32768;
    WriteWave(dir, "c.wav", CanonicalWave(PcmFormat(), BytesOf(samples)));
    WriteCatalog(dir, {{MakeRecord(1, "c", "c.wav")}});
    const fs::path page = dir.path() / "r.html";
    const ToolRun run = RunTool({"report", dir.str(), "-o", page.string(), "--audio", "none"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The item is copied by value because the parsed document is a temporary that is gone after
    // this statement.
    const nlohmann::json item = nlohmann::json::parse(ScriptText(ReadText(page), "adlib-report"))["items"][0];
    // All 10 + 2 + 3 = 15 full-scale samples are in the text of the flag, but the pair at 200 is
    // too short to be listed as a run.
    EXPECT_EQ(item["clippedRuns"], nlohmann::json::parse("[[100,10],[7997,3]]"));
    EXPECT_EQ(item["flags"][0]["text"],
              "clipped: peak at full scale, 15 samples at full scale in 2 runs of 3 or more (longest 10)");
    EXPECT_DOUBLE_EQ(item["peak"].get<double>(), 0.0);
}

TEST(ToolReport, FailuresSayWhyAndLeaveNothingBehind) {
    SKIP_WITHOUT_REPORT();
    TempDir dir;
    WriteVoice(dir);
    ToolRun run = RunTool({"report", (dir.path() / "nowhere").string(), "-o", (dir.path() / "r.html").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Has(run.err, "cannot load the catalogue")) << run.err;
    run = RunTool({"report", dir.str(), "-o", (dir.path() / "no" / "such" / "r.html").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Has(run.err, "adlib report: " + (dir.path() / "no" / "such" / "r.html").string() +
                                 ": cannot create a file in its folder: the folder"))
        << run.err;
    // Both failed runs are covered: the first named this very page as its output.
    EXPECT_FALSE(fs::exists(dir.path() / "r.html"));
    run = RunTool({"report", dir.str()});
    EXPECT_EQ(run.status, 2) << "-o is required";
    // An unknown value for --audio is a usage error, told apart by status 2 from the failed
    // operations above.
    run = RunTool({"report", dir.str(), "-o", (dir.path() / "r.html").string(), "--audio", "loud"});
    EXPECT_EQ(run.status, 2);
}

}  // namespace
}  // namespace adlib_test
