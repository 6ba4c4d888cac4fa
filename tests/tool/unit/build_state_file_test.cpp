// The build state file as builds have written it: a state that an earlier
// build wrote reads back to what it says and is written again byte for
// byte, and its numbers read as a stream of the classic locale reads them,
// so that no state reads otherwise than it did.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>

#include "catalog/clip_file_name.h"
#include "temp_dir.h"
#include "voice/build_state.h"

namespace adlib_tool {
namespace {

namespace fs = std::filesystem;

// Every kind of line and field, as an earlier build wrote them: escapes in
// names, the separators of lists and findings inside their elements,
// figures to 17 digits, a clip without a check beside one with it all.
const char kWrittenState[] =
    "# adlib build state 2\n"
    "manifest\t../voice.manifest\n"
    "manifestFile\t65024\t11026625\n"
    "command\ttrim=off\tloudness=off\tchannel=mix\tdither=off\n"
    "catalog\t2\n"
    "item\t1\twelcome\twelcome.wav\n"
    "item\t2\tcaf\\xC3\\xA9\tprompts\\sorry.wav\n"
    "clip"
    "\tfile=prompts\\sorry.wav"
    "\tsource=prompts/sorry.wav"
    "\tsourceSize=172664"
    "\tsourceTime=1799120446069329756"
    "\tsourceHash=09e4164282490a8ff78412026ad1a3b2"
    "\toptions=conform=3 format=default channel=mix trim=0 loudness=none dither=0"
    "\toutputSize=62672"
    "\toutputTime=1799120446083914775"
    "\toutputHash=738e00f3a2253663cc9ffe17a905a62e"
    "\ttext=sorry, I did not catch that"
    "\tsourceClippedRuns=4"
    "\tsourceChanged=1799120446069329756"
    "\tfindings=source-clipping;clipped\\x3B 4 runs;runs=4;longestRun=7,"
    "noise;noise floor at -47.2 dBFS\\x2C 24.8 dB below;floorDbfs=-47.212345678901237;snrDb=24.800000000000001"
    "\tnoiseFloor=-47.212345678901237"
    "\tsnr=24.800000000000001"
    "\tcheckDevice=65024"
    "\tcheckInode=11323736"
    "\tcheckSize=62672"
    "\tcheckChanged=1799120446083914775"
    "\tcheckHash=738e00f3a2253663cc9ffe17a905a62e"
    "\tcheckFormat=1"
    "\tcheckLength=62628"
    "\tcheckWarnings=a pad byte\\x2C not skipped,data size beyond the file"
    "\tcheckFlags=clipping:3 runs of full-scale samples,silence:620 ms at the start\n"
    "clip"
    "\tfile=welcome.wav"
    "\tsource=/abs/welcome.wav"
    "\tsourceSize=232796"
    "\tsourceTime=1799120446069647190"
    "\tsourceHash=948e8d1460c8b9de1e13014dfa0091e6"
    "\toptions=conform=3 format=mulaw channel=left trim=1 loudness=-20 dither=1"
    "\toutputSize=28188"
    "\toutputTime=1799120446083914775"
    "\toutputHash=9d901d4ef71c386389c978af4e2ec40c"
    "\tfindings=-\n";

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteState(const fs::path& voice, const std::string& text) {
    fs::create_directories((voice / kBuildStateName).parent_path());
    std::ofstream(voice / kBuildStateName, std::ios::binary | std::ios::trunc) << text;
}

TEST(BuildStateFile, AStateAnEarlierBuildWroteReadsAsItSaysAndIsWrittenAgainAsItWas) {
    adlib_test::TempDir folder;
    const fs::path voice = folder.path() / "voice";
    WriteState(voice, kWrittenState);
    const BuildState state = LoadBuildState(voice);
    EXPECT_EQ(state.manifest, "../voice.manifest");
    ASSERT_TRUE(state.manifestFile);
    EXPECT_EQ(state.manifestFile->inode, 11026625u);
    ASSERT_TRUE(state.catalog);
    ASSERT_EQ(state.catalog->size(), 2u);
    EXPECT_EQ((*state.catalog)[1].name, "caf\xC3\xA9");
    EXPECT_EQ((*state.catalog)[1].fileName, "prompts\\sorry.wav");
    ASSERT_EQ(state.clips.size(), 2u);
    const ClipState& sorry = state.clips.at(VoiceFileKey("prompts\\sorry.wav"));
    EXPECT_EQ(sorry.text, "sorry, I did not catch that");
    EXPECT_EQ(sorry.sourceClippedRuns, 4u);
    EXPECT_EQ(sorry.sourceStamp.changed, 1799120446069329756);
    ASSERT_TRUE(sorry.recording);
    ASSERT_EQ(sorry.recording->findings.size(), 2u);
    EXPECT_EQ(sorry.recording->findings[0].text, "clipped; 4 runs");
    EXPECT_EQ(sorry.recording->findings[1].text, "noise floor at -47.2 dBFS, 24.8 dB below");
    EXPECT_EQ(sorry.recording->findings[1].figures.size(), 2u);
    EXPECT_EQ(sorry.recording->snrDb, 24.8);
    ASSERT_TRUE(sorry.checked);
    EXPECT_EQ(sorry.checked->stamp.size, 62672u);
    EXPECT_EQ(sorry.checked->findings.pcmLength, 62628u);
    EXPECT_EQ(sorry.checked->findings.warnings,
              (std::vector<std::string>{"a pad byte, not skipped", "data size beyond the file"}));
    ASSERT_EQ(sorry.checked->findings.flags.size(), 2u);
    EXPECT_EQ(sorry.checked->findings.flags[1].text, "620 ms at the start");
    const ClipState& welcome = state.clips.at(VoiceFileKey("welcome.wav"));
    EXPECT_EQ(welcome.source, "/abs/welcome.wav");
    ASSERT_TRUE(welcome.recording);
    EXPECT_TRUE(welcome.recording->findings.empty());
    EXPECT_FALSE(welcome.checked);

    const fs::path again = folder.path() / "again";
    fs::create_directory(again);
    ASSERT_TRUE(SaveBuildState(again, state).ok());
    EXPECT_EQ(ReadText(again / kBuildStateName), kWrittenState);
}

// How the first reader took a number: whether it read, and to what.
template <typename Number>
bool StreamReads(const std::string& text, Number& value) {
    std::istringstream in(text);
    in >> value;
    return !text.empty() && in && in.peek() == std::char_traits<char>::eof();
}

TEST(BuildStateFile, NumbersReadAsTheStreamReadThem) {
    const std::string line = std::string(kWrittenState).substr(std::string(kWrittenState).rfind("clip\t"));
    const char* numbers[] = {"0", "7", "007", "+7", "-7", " 7", "\v7", "7 ", "7x", "x7", "", " ", "-", "+", "- 7",
                             "0x10", "1e3", "9223372036854775807", "9223372036854775808", "-9223372036854775808",
                             "-9223372036854775809", "18446744073709551615", "18446744073709551616",
                             "-18446744073709551615", "99999999999999999999999", "00000000000000000000000000042"};
    adlib_test::TempDir folder;
    for (const char* number : numbers) {
        SCOPED_TRACE(std::string("\"") + number + "\"");
        // An unsigned count (a size) and a signed one (a time) of the same
        // clip, each in turn.
        for (const std::string& field : {std::string("sourceSize="), std::string("sourceTime=")}) {
            std::string text = "# adlib build state 2\n" + line;
            const std::size_t at = text.find(field);
            const std::size_t end = text.find('\t', at);
            text.replace(at + field.size(), end - at - field.size(), number);
            WriteState(folder.path(), text);
            const BuildState state = LoadBuildState(folder.path());
            std::uint64_t size = 0;
            std::int64_t time = 0;
            const bool reads = field == "sourceSize=" ? StreamReads(number, size) : StreamReads(number, time);
            ASSERT_EQ(state.clips.size(), reads ? 1u : 0u) << field;
            if (!reads) continue;
            const FileStamp& stamp = state.clips.begin()->second.sourceStamp;
            if (field == "sourceSize=")
                EXPECT_EQ(stamp.size, size);
            else
                EXPECT_EQ(stamp.time, time);
        }
        // A catalogue's count: what a failed read leaves (the stream's 0,
        // its limit, the number before a stray byte) decides whether the
        // catalogue read before counts as cut short.
        WriteState(folder.path(), std::string("# adlib build state 2\ncatalog\t1\nitem\t1\ta\ta.wav\ncatalog\t") +
                                      number + "\n");
        std::size_t due = 0;  // the first catalogue's items, all read
        StreamReads(number, due);
        EXPECT_EQ(LoadBuildState(folder.path()).catalog.has_value(), due == 0) << due;
    }
}

}  // namespace
}  // namespace adlib_tool
