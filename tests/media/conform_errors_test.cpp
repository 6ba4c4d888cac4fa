// adlib conform on what it must refuse: each gives exit status 1 (2 for a
// usage error), a message naming the file and the cause, and leaves
// nothing behind: no output, no temporary file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#include "media_checks.h"
#include "temp_dir.h"
#include "tool_runner.h"

namespace adlib_test {
namespace {

// One row of the table below: a recording that conform must refuse. The `recording` name serves
// twice, to find the file through Recording() and as the text that must stand before ": " in the
// message.
struct Refusal {
    const char* recording;
    // Appended after "-o <output>"; an empty list runs plain conform.
    std::vector<std::string> options;
    // Searched for as a substring of stderr, so a row may give just the part of the message that
    // matters to it.
    const char* cause;
};

// The non-finite recording has two rows, so that it is refused with a loudness pass as well as
// without. The one-frame row is a matter of rate: 1 frame at 48000 Hz is a third of a sample at
// 16000 Hz, so nothing is left to write. The absurd rate, 4000000000, is above the signed 32-bit
// maximum of 2147483647 but fits in an unsigned field.
const Refusal kRefusals[] = {
    {"bad-not-audio.wav", {}, "not a recording that libsndfile can read"},
    {"bad-format-tag.wav", {}, "not a recording that libsndfile can read"},
    {"bad-truncated.wav", {}, "truncated: its data chunk states 192000 bytes but the file holds 2942"},
    {"bad-truncated.flac", {}, "bad-truncated.flac: "},
    {"bad-zero-frames.wav", {}, "holds no audio (0 frames)"},
    {"bad-rate-zero.wav", {}, "states a sample rate of 0 Hz: a broken header"},
    {"bad-rate-absurd.wav", {}, "states a sample rate of 4000000000 Hz; conform takes 1000 to 768000 Hz"},
    {"rate-500.wav", {}, "states a sample rate of 500 Hz; conform takes 1000 to 768000 Hz"},
    {"bad-ogg-page.ogg", {}, "a damaged Ogg page near byte 4311 (its checksum or framing is wrong)"},
    {"bad-flac-half-count.flac", {}, "its FLAC frames hold more than the 4000 frames its STREAMINFO states"},
    {"bad-non-finite.wav", {}, "holds 3 unusable samples (NaN, infinite, or more than 120 dB above full scale), the first at frame 1000 (0.021 s), channel 1"},
    {"bad-non-finite.wav", {"--loudness", "-20"}, "holds 3 unusable samples"},
    {"bad-one-frame.wav", {}, "is too short to make a clip: 1 frame at 48000 Hz gives no sample at 16000 Hz"},
    {"no-such-recording.wav", {}, "no such file"},
};

TEST(ConformErrors, BadRecordingsAreRefusedByNameAndCauseLeavingNothing) {
    for (const Refusal& refusal : kRefusals) {
        SCOPED_TRACE(refusal.recording);
        // A fresh folder for each row: a file left behind by one refusal can't be blamed on the
        // next, and the check for an empty folder needs no list of expected names.
        TempDir folder;
        const std::string output = (folder.path() / "clip.wav").string();
        std::vector<std::string> arguments = {"conform", Recording(refusal.recording), "-o", output};
        arguments.insert(arguments.end(), refusal.options.begin(), refusal.options.end());
        const ToolRun run = RunTool(arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(std::string(refusal.recording) + ": "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(refusal.cause), std::string::npos) << run.err;
        EXPECT_TRUE(FolderEntries(folder.path()).empty());
    }
}

// A FLAC stream is checked frame by frame without being decoded twice: a
// frame whose checksum fails, one cut off, and frames missing at the end
// each refuse the recording with their cause.
TEST(ConformErrors, ADamagedFlacStreamIsToldByItsFault) {
    // Binary mode matters: a text-mode read on Windows would translate line endings and damage the
    // stream in ways the cases don't intend.
    std::ifstream in(Recording("sine-48k-24.flac"), std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An assertion that stops the test, because back() on an empty string is undefined and the
    // half-length cut needs a stream of some size.
    ASSERT_GT(whole.size(), 1000u);
    std::string lastByteFlipped = whole;
    // XOR with a nonzero value always changes the byte, whatever it held, so the stored checksum
    // can't match by luck. The length stays the same, which sets this case apart from the cut one.
    lastByteFlipped.back() = static_cast<char>(lastByteFlipped.back() ^ 0x5A);  // the last frame's CRC-16
    const struct {
        const char* label;
        std::string bytes;
        const char* cause;
    } cases[] = {
        {"checksum", lastByteFlipped, "its FLAC stream is damaged: a frame's checksum is wrong"},
        {"cut in a frame", whole.substr(0, whole.size() / 2), "its FLAC stream is damaged: the decoder lost the frames' sync"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir folder;
        const std::filesystem::path damaged = folder.path() / "damaged.flac";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the tool opens it.
        std::ofstream(damaged, std::ios::binary) << c.bytes;
        const ToolRun run = RunTool({"conform", damaged.string(), "-o", (folder.path() / "clip.wav").string()});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("damaged.flac: " + std::string(c.cause)), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "clip.wav"));
    }
}

// An Ogg stream cut short has no length for libsndfile to tell: the cut is
// what is wrong, and where it is.
TEST(ConformErrors, ATruncatedOggSaysWhereItIsCut) {
    TempDir folder;
    std::ifstream in(Recording("sine-44k.ogg"), std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each Ogg page starts with the capture pattern "OggS", so the last match is taken as the
    // start of the last page.
    const std::size_t lastPage = whole.rfind("OggS");
    // Without this stop, npos + 100 would wrap round to 99 and the cases would test a meaningless
    // cut.
    ASSERT_NE(lastPage, std::string::npos);
    const struct {
        // Bytes kept from the start. With lastPage + 100 the final page is there but incomplete;
        // with lastPage the file ends cleanly between pages and only the closing page is absent,
        // so the two need different causes.
        std::size_t keep;
        // A std::string rather than a const char*, since the text is put together at run time from
        // the page's offset.
        std::string cause;
    } cuts[] = {
        {lastPage + 100, "truncated: its last Ogg page, at byte " + std::to_string(lastPage) +
                             ", is cut short (the file ends 100 bytes into it)"},
        {lastPage, "truncated: its Ogg stream ends at byte " + std::to_string(lastPage) +
                       " without the page that ends the stream"},
    };
    for (const auto& cut : cuts) {
        const std::filesystem::path cutFile = folder.path() / "cut.ogg";
        std::ofstream(cutFile, std::ios::binary) << whole.substr(0, cut.keep);
        const ToolRun run = RunTool({"conform", cutFile.string(), "-o", (folder.path() / "clip.wav").string()});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(cutFile.string() + ": " + cut.cause), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "clip.wav"));
    }
}

// A truncated MP3 is told in the tool's own words; the decoder's own note
// on it ("Xing stream size off by ...") does not reach the terminal.
TEST(ConformErrors, ATruncatedMp3IsToldInTheToolsWordsAlone) {
    if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg";
    TempDir folder;
    const std::filesystem::path whole = folder.path() / "whole.mp3";
    // Two seconds at 32 kbit/s is about 8000 bytes, so the half kept below ends well inside the
    // audio.
    ASSERT_EQ(std::system(("ffmpeg -loglevel error -y -f lavfi -i sine=frequency=440:duration=2 -ar 16000 "
                           "-c:a libmp3lame -b:a 32k '" + whole.string() + "'").c_str()),
              0);
    std::ifstream in(whole, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::filesystem::path cut = folder.path() / "cut.mp3";
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    const ToolRun run = RunTool({"conform", cut.string(), "-o", (folder.path() / "clip.wav").string()});
    EXPECT_EQ(run.status, 1);
    // Only the start of the cause is matched, as what follows depends on what the installed
    // encoder wrote.
    EXPECT_NE(run.err.find(cut.string() + ": truncated: it ends after "), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Xing"), std::string::npos) << run.err;
    // Every line is the tool's own.
    std::istringstream lines(run.err);
    // rfind with position 0 is a starts-with test. A blank line fails it too.
    for (std::string line; std::getline(lines, line);) EXPECT_EQ(line.rfind("adlib conform: ", 0), 0u) << line;
}

TEST(ConformErrors, AnUnwritableFolderIsNamed) {
    TempDir folder;
    // A regular file stands where the folder should be. This fails for root as well, whom
    // permission bits would not stop.
    const std::filesystem::path notAFolder = folder.Write("file.txt", {'x'});
    const std::string output = (notAFolder / "clip.wav").string();
    const ToolRun run = RunTool({"conform", Recording("sine-48k-float.wav"), "-o", output});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(output + ": cannot create a file in its folder"), std::string::npos) << run.err;
    const ToolRun missing = RunTool({"conform", Recording("sine-48k-float.wav"), "-o", (folder.path() / "none" / "clip.wav").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("the folder " + (folder.path() / "none").string() + " does not exist"),
              std::string::npos)
        << missing.err;
    // Holds for both runs: the missing folder "none" was not created on the way to the refusal.
    EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"file.txt"});
}

#if !defined(_WIN32)
// A disk that fills up: a file size limit of 20 KB (ulimit -f counts
// 512-byte blocks), smaller than every clip and temporary file here.
TEST(ConformErrors, AFullDiskLeavesTheOldOutputAndNoTemporaryFile) {
    // The tool's messages go beside the output's folder, inside the test's
    // own: a file anywhere else would meet another run of the suite.
    TempDir folder;
    const std::filesystem::path outputs = folder.path() / "out";
    std::filesystem::create_directory(outputs);
    const std::string output = (outputs / "clip.wav").string();
    const std::filesystem::path messages = folder.path() / "full-disk.err";
    std::ofstream(output, std::ios::binary) << "the old clip";
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, {"--loudness", "-20"}, {"--trim"}}) {
        // The limit is set in a child bash, so the test process keeps its own. 40 blocks of 512
        // bytes are 20480 bytes. exec puts the tool in the shell's place, so its exit status comes
        // back directly. The paths arrive as $0, $1 and $2, outside the script text, whereas the
        // options are pasted into it and so must hold no spaces or quotes.
        std::string command = "bash -c 'ulimit -f 40; exec \"$0\" conform \"$1\" -o \"$2\" --force";
        for (const std::string& option : options) command += " " + option;
        command += "' '" + std::string(ADLIB_TOOL_FILE) + "' '" + Recording("speech-like-44k.wav") + "' '" + output +
                   "' >'" + messages.string() + "' 2>&1";
        const int raw = std::system(command.c_str());
        // system() returns a wait status, and WEXITSTATUS means something only after a normal
        // exit. Writing past the limit raises SIGXFSZ, which ends a process by default, so the
        // status of 1 also shows that the tool outlived the signal and reported the failed write.
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), 1);
        const std::string err = ReadText(messages);
        EXPECT_NE(err.find(output + ": cannot write"), std::string::npos) << err;
        // The old clip is the sole entry, so a partly written temporary file would show up here.
        EXPECT_EQ(FolderEntries(outputs), std::vector<std::string>{"clip.wav"});
        EXPECT_EQ(ReadText(output), "the old clip");
    }
    EXPECT_EQ(FolderEntries(folder.path()), (std::vector<std::string>{"full-disk.err", "out"}));
}
#endif

TEST(ConformErrors, AnExistingOutputIsReplacedOnlyWithForceAndTheInputNever) {
    TempDir folder;
    const std::string output = (folder.path() / "clip.wav").string();
    std::ofstream(output, std::ios::binary) << "the old clip";
    const ToolRun refused = RunTool({"conform", Recording("sine-48k-float.wav"), "-o", output});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find(output + ": exists; --force replaces it"), std::string::npos) << refused.err;
    EXPECT_EQ(ReadText(output), "the old clip");
    EXPECT_EQ(RunTool({"conform", Recording("sine-48k-float.wav"), "-o", output, "--force"}).status, 0);
    EXPECT_TRUE(HasCleanLayout(output));

    const std::filesystem::path input = folder.path() / "take.wav";
    // A copy, so that a failure of this check overwrites a scratch file and not the shared
    // recording.
    std::filesystem::copy_file(Recording("sine-48k-float.wav"), input);
    const std::vector<unsigned char> before = ReadFileBytes(input);
    // The extra "." makes the output path differ from the input as text while naming the same
    // file, so comparing the two strings would not be enough. --force is given to show that it
    // does not lift this refusal.
    const ToolRun itself = RunTool({"conform", input.string(), "-o", (folder.path() / "." / "take.wav").string(), "--force"});
    EXPECT_EQ(itself.status, 1);
    EXPECT_NE(itself.err.find("is the input itself"), std::string::npos) << itself.err;
    EXPECT_EQ(ReadFileBytes(input), before);
    EXPECT_EQ(FolderEntries(folder.path()), (std::vector<std::string>{"clip.wav", "take.wav"}));
}

TEST(ConformErrors, BadOptionValuesAreUsageErrors) {
    TempDir folder;
    const std::string output = (folder.path() / "clip.wav").string();
    // Each entry is an option and its value, in that order: the checks below index both, and look
    // for the option's name in the message.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--format", "mp3"}, {"--channel", "0"}, {"--channel", "middle"},
          {"--loudness", "loud"}, {"--loudness", "+3"}, {"--loudness", "-99"}}) {
        std::vector<std::string> arguments = {"conform", Recording("sine-48k-float.wav"), "-o", output};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const ToolRun run = RunTool(arguments);
        // Status 2 marks a usage error, apart from the 1 given for a recording or output that is
        // refused.
        EXPECT_EQ(run.status, 2) << options[0] << " " << options[1];
        EXPECT_NE(run.err.find(options[0]), std::string::npos) << run.err;
    }
    EXPECT_TRUE(FolderEntries(folder.path()).empty());
}

TEST(ConformErrors, HelpSaysWhatTrimKeeps) {
    const ToolRun help = RunTool({"conform", "--help"});
    EXPECT_EQ(help.status, 0);
    // Help that was asked for goes to stdout. The figure is matched as text, so rewording that
    // sentence or changing the 50 ms means changing this line too.
    EXPECT_NE(help.out.find("keeping 50 ms"), std::string::npos) << help.out;
}

}  // namespace
}  // namespace adlib_test
