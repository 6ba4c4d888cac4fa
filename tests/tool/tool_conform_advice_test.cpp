// Where the library refuses a clip (or delivers it not as meant) for a
// reason `adlib conform` mends, the explanation names the conform command
// line, and that line makes a clip the library accepts; a refusal conform
// cannot mend (a file without its data) names none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "tool_runner.h"
#include "wave_fixture.h"

namespace adlib_test {
namespace {

namespace fs = std::filesystem;

WaveDescription WithoutData() {
    WaveDescription wave;
    wave.chunks = {FormatChunk(PcmFormat()), OtherChunk("LIST", Bytes(4, 0))};
    return wave;
}

// WAVE_FORMAT_EXTENSIBLE's extension for plain 16-bit PCM, mono.
Bytes PcmExtension() {
    return {22, 0, 16, 0, 4, 0, 0, 0, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
            0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
}

struct Case {
    const char* what;
    WaveDescription wave;
    int infoStatus;       // refused (1) or only warned of (0)
    std::string options;  // behind "-o OUT.wav"; empty when none
    bool advised;
};

// The words between `adlib conform ` and the end of the line.
std::vector<std::string> AdvisedArguments(const std::string& text, const fs::path& out) {
    const std::size_t start = text.find("adlib conform ");
    std::vector<std::string> words;
    std::string word;
    for (std::size_t i = start + 14; i < text.size() && text[i] != '\n'; ++i) {
        if (text[i] == ' ') {
            words.push_back(word);
            word.clear();
        } else {
            word += text[i];
        }
    }
    words.push_back(word);
    for (std::string& w : words)
        if (w == "OUT.wav") w = out.string();
    words.insert(words.begin(), "conform");
    return words;
}

TEST(ToolConformAdvice, NamesTheConformCommandLineWhereConformMendsTheFile) {
    const Bytes frames(48, 0x10);
    const Case cases[] = {
        {"48 kHz 24-bit", CanonicalWave(WaveFormat{1, 48000, 24}, frames), 1, "", true},
        {"16 kHz stereo", CanonicalWave(WaveFormat{1, 16000, 16, 2}, frames), 0, "", true},
        {"8 kHz 16-bit", CanonicalWave(WaveFormat{1, 8000, 16}, frames), 1, "", true},
        {"16 kHz mu-law", CanonicalWave(WaveFormat{7, 16000, 8}, frames), 1, " --format mulaw", true},
        {"extensible", CanonicalWave(WaveFormat{0xFFFE, 16000, 16, 1, PcmExtension()}, frames), 1, "", true},
        {"extensible of no known format", CanonicalWave(WaveFormat{0xFFFE, 16000, 16, 1, Bytes(24, 0)}, frames), 1, "",
         false},
        {"no data chunk", WithoutData(), 1, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string name = WriteWave(dir, "take.wav", c.wave);
        const fs::path file = dir.path() / "take.wav";
        const ToolRun info = RunTool({"info", name});
        EXPECT_EQ(info.status, c.infoStatus) << info.err;
        const std::string said = info.out + info.err;
        if (!c.advised) {
            EXPECT_FALSE(Has(said, "conform")) << said;
            continue;
        }
#if defined(_WIN32)
        // The path is quoted for the shell there (it holds backslashes).
        EXPECT_TRUE(Has(said, "take.wav' -o OUT.wav" + c.options + "\n")) << said;
#else
        EXPECT_TRUE(Has(said, "adlib conform " + file.string() + " -o OUT.wav" + c.options + "\n")) << said;
#endif
        EXPECT_FALSE(Has(said, "plain format tag")) << said;
        // The line, run as advised, gives a clip that info accepts whole.
        if (!CommandBuilt("conform")) continue;
        const fs::path out = dir.path() / "conformed.wav";
        const ToolRun conform = RunTool(AdvisedArguments(said, out));
        ASSERT_EQ(conform.status, 0) << conform.err;
        const ToolRun after = RunTool({"info", ClipName(out)});
        EXPECT_EQ(after.status, 0) << after.err;
        EXPECT_FALSE(Has(after.out + after.err, "adlib conform")) << after.out << after.err;
    }
}

#if !defined(_WIN32)
// The advised line is quoted for a shell: run by bash as printed (with the
// tool's own path for `adlib`), it reads a name with a space, a quote and
// bytes outside ASCII.
TEST(ToolConformAdvice, TheAdvisedLineRunsInAShellWhateverTheName) {
    if (!CommandBuilt("conform")) GTEST_SKIP() << "this build has no conform command";
    TempDir dir;
    const std::string name =
        WriteWave(dir, "take \xC3\xA9's.wav", CanonicalWave(WaveFormat{1, 48000, 24}, Bytes(48, 0)));
    const ToolRun info = RunTool({"info", name});
    const std::size_t start = info.err.find("adlib conform ");
    ASSERT_NE(start, std::string::npos) << info.err;
    std::string line = info.err.substr(start + 6, info.err.find('\n', start) - start - 6);
    const std::string out = (dir.path() / "conformed.wav").string();
    line.replace(line.find("OUT.wav"), 7, "'" + out + "'");
    const fs::path script = dir.path() / "advised.sh";
    std::ofstream(script, std::ios::binary) << "exec " << ADLIB_TOOL_LAUNCHER << " '" << ADLIB_TOOL_FILE << "' " << line
                                            << "\n";
    ASSERT_EQ(std::system(("bash '" + script.string() + "' >/dev/null").c_str()), 0) << line;
    EXPECT_EQ(RunTool({"info", ClipName(out)}).status, 0);
}
#endif

// The same words wherever a refusal is explained: check, decode and
// make-catalog --check give the explanation that info gives.
TEST(ToolConformAdvice, CheckDecodeAndMakeCatalogGiveTheSameAdvice) {
    TempDir dir;
    WriteWave(dir, "take.wav", CanonicalWave(WaveFormat{1, 48000, 24}, Bytes(48, 0)));
#if defined(_WIN32)
    const std::string advice = "take.wav' -o OUT.wav";
#else
    const std::string advice = "adlib conform " + (dir.path() / "take.wav").string() + " -o OUT.wav";
#endif
    const fs::path listing = dir.path() / "listing.tsv";
    {
        std::ofstream(listing, std::ios::binary) << "1\ttake\ttake.wav\n";
    }
    const ToolRun made =
        RunTool({"make-catalog", listing.string(), "-o", dir.str(), "--check", dir.str()});
    EXPECT_EQ(made.status, 1);
    EXPECT_TRUE(Has(made.out, advice)) << made.out;
    const ToolRun check = RunTool({"check", dir.str()});
    EXPECT_EQ(check.status, 1);
    EXPECT_TRUE(Has(check.out, advice)) << check.out;
    const ToolRun decode = RunTool({"decode", "--catalog", dir.str(), "@take", "-o", (dir.path() / "d.wav").string()});
    EXPECT_EQ(decode.status, 1);
    EXPECT_TRUE(Has(decode.err, advice)) << decode.err;
}

}  // namespace
}  // namespace adlib_test
