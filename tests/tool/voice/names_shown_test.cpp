// Names reach the terminal as listings show them: a manifest's file names,
// a recording's path and a catalogue's names may hold escape sequences,
// carriage returns and newlines, and none of them acts on the terminal or
// forges a line in what build, add, remove or check print.
#include <gtest/gtest.h>

#include "catalog_fixture.h"
#include "voice_fixture.h"

namespace adlib_test {
namespace {

namespace fs = std::filesystem;

#if !defined(_WIN32)

// The first byte that a terminal would act on (a control other than the
// newline, DEL, a C1 control), or -1; and whether a line begins with what
// a name tried to forge.
int FirstControl(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\n') || c == 0x7F) return c;
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(text[i + 1]) <= 0x9F)
            return 0x80;
    }
    return -1;
}

bool HasForgedLine(const std::string& text) { return text.find("\nforged") != std::string::npos; }

class NamesShown : public RecordingsTest {};

TEST_F(NamesShown, HostileNamesNeverReachTheTerminalRaw) {
    // A recording that is no audio, under a name with an escape sequence
    // and a newline: its conversion fails, and the failure names it.
    const std::string hostile = "take\x1b]0;owned\x07\nforged\r\x1b[2J.wav";
    WriteText(recordings_ / hostile, "not audio at all");
    struct Case {
        const char* what;
        std::string manifest;
        int status;
        const char* shown;  // what the message holds instead
    } cases[] = {
        {"a clip file name", "1\tok\twelcome.wav\tclear\\x1B[2J\\x0Aforged\\x0D.wav\n", 0,
         "converted clear\\x1B[2J\\x0Aforged\\x0D.wav"},
        {"a recording that fails", "1\tok\ttake\\x1B]0;owned\\x07\\x0Aforged\\x0D\\x1B[2J.wav\tt.wav\n", 1,
         "take\\x1B]0;owned\\x07\\x0Aforged\\x0D\\x1B[2J.wav"},
        {"a recording that is missing", "1\tok\tgone\\x1B[31m\\x0Aforged.wav\tg.wav\n", 1,
         "gone\\x1B[31m\\x0Aforged.wav"},
        {"a name", "1\tn\\x1B[5m\\x0Aforged\\x9B\twelcome.wav\tn.wav\n", 0, nullptr},
    };
    for (const Case& c : cases) {
        fs::remove_all(voice_);
        const fs::path manifest = WriteText(recordings_ / "hostile.manifest", c.manifest);
        std::vector<ToolRun> runs = {Build(manifest, voice_)};
        if (c.status == 0) {
            runs.push_back(RunTool({"check", voice_.string()}));
            runs.push_back(RunTool({"list", voice_.string()}));
            runs.push_back(RunTool({"remove", voice_.string(), "#1", "--delete-files"}));
        }
        EXPECT_EQ(runs[0].status, c.status) << c.what << "\n" << runs[0].err;
        for (const ToolRun& run : runs) {
            EXPECT_EQ(FirstControl(run.out), -1) << c.what << "\n" << run.out;
            EXPECT_EQ(FirstControl(run.err), -1) << c.what << "\n" << run.err;
            EXPECT_FALSE(HasForgedLine(run.out + run.err)) << c.what << "\n" << run.out << run.err;
        }
        if (c.shown) {
            EXPECT_TRUE(Has(runs[0].err, c.shown)) << c.what << "\n" << runs[0].err;
        }
    }
}

#endif

}  // namespace
}  // namespace adlib_test
