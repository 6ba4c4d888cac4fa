// One rule for every command that writes a file at -o (decode, conform,
// make-catalog, report, say): a new file is written; an existing one is
// kept and named unless --force, which replaces it; a stream (a FIFO,
// standard output) is no file and needs no --force.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "temp_dir.h"
#include "tool_runner.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

// FIFOs: POSIX hosts.
#if !defined(_WIN32)
namespace adlib_test {
namespace {

namespace fs = std::filesystem;

enum class Stream { Written, Refused };

struct Writer {
    const char* name;
    std::function<std::vector<std::string>(const fs::path& voice, const fs::path& out)> arguments;
    Stream fifo;
    bool toStandardOutput;  // `-o -` writes standard output
};

std::vector<Writer> Writers() {
    std::vector<Writer> writers = {
        {"decode",
         [](const fs::path& voice, const fs::path& out) {
             return std::vector<std::string>{"decode", "--catalog", voice.string(), "@wait", "-o", out.string()};
         },
         Stream::Written, true},
        {"make-catalog",
         [](const fs::path& voice, const fs::path& out) {
             return std::vector<std::string>{"make-catalog", (voice / "audiocfg.tsv").string(), "-o", out.string()};
         },
         Stream::Written, false},
        {"say",
         [](const fs::path& voice, const fs::path& out) {
             return std::vector<std::string>{"say", "--catalog", voice.string(), "@hello", "@wait", "-o", out.string()};
         },
         Stream::Written, false},
    };
    if (CommandBuilt("conform"))
        writers.push_back({"conform",
                           [](const fs::path& voice, const fs::path& out) {
                               return std::vector<std::string>{"conform", (voice / "hello.wav").string(), "-o",
                                                               out.string()};
                           },
                           Stream::Refused, false});
    if (CommandBuilt("report"))
        writers.push_back({"report",
                           [](const fs::path& voice, const fs::path& out) {
                               return std::vector<std::string>{"report", voice.string(), "-o", out.string()};
                           },
                           Stream::Refused, false});
    return writers;
}

std::vector<std::string> With(std::vector<std::string> arguments, const std::string& more) {
    arguments.push_back(more);
    return arguments;
}

std::size_t EntryCount(const fs::path& folder) {
    std::size_t count = 0;
    for (auto entry = fs::directory_iterator(folder); entry != fs::directory_iterator(); ++entry) ++count;
    return count;
}

TEST(ToolOverwrite, NewFileExistingFileForceAndStream) {
    for (const Writer& writer : Writers()) {
        SCOPED_TRACE(writer.name);
        TempDir dir;
        const fs::path voice = dir.path() / "voice";
        fs::copy(ExampleVoice(), voice, fs::copy_options::recursive);
        const fs::path out = dir.path() / "out" / "written";
        fs::create_directory(out.parent_path());

        // A new file.
        ToolRun run = RunTool(writer.arguments(voice, out));
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string made = ReadText(out);
        ASSERT_FALSE(made.empty());

        // An existing file, even the command's own earlier output, is kept.
        std::ofstream(out, std::ios::binary) << "mine";
        run = RunTool(writer.arguments(voice, out));
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(Has(run.err, out.string() + ": exists; --force replaces it")) << run.err;
        EXPECT_EQ(ReadText(out), "mine");
        EXPECT_EQ(EntryCount(out.parent_path()), 1u) << "nothing is written beside it";

        // --force replaces it with what a new file gets.
        run = RunTool(With(writer.arguments(voice, out), "--force"));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(ReadText(out) == made);

        // A FIFO is a stream: written into without --force, or refused by a
        // command that must write a file.
        const fs::path fifo = dir.path() / "fifo";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        if (writer.fifo == Stream::Written) {
            const fs::path captured = dir.path() / "captured";
            std::thread reader([&] {
                (void)std::system(("timeout 20 cat '" + fifo.string() + "' > '" + captured.string() + "'").c_str());
            });
            run = RunTool(writer.arguments(voice, fifo));
            reader.join();
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_TRUE(ReadText(captured) == made);
        } else {
            run = RunTool(writer.arguments(voice, fifo));
            EXPECT_EQ(run.status, 1);
            EXPECT_TRUE(Has(run.err, fifo.string() + ": is a FIFO")) << run.err;
        }
        EXPECT_TRUE(fs::is_fifo(fifo));

        if (writer.toStandardOutput) {
            run = RunTool(writer.arguments(voice, "-"));
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_TRUE(run.out == made);
        }
    }
}

// make-catalog -o DIR writes DIR/audiocfg.dat, and a catalogue there (it may
// be the only copy of a voice's items) is replaced only with --force.
TEST(ToolOverwrite, MakeCatalogIntoAVoiceFolderReplacesItsCatalogueOnlyWithForce) {
    TempDir dir;
    const fs::path voice = dir.path() / "voice";
    fs::copy(ExampleVoice(), voice, fs::copy_options::recursive);
    const std::string catalogue = (voice / "audiocfg.dat").string();
    const std::string before = ReadText(catalogue);
    std::ofstream(voice / "one.tsv", std::ios::binary) << "1\thello\thello.wav\n";

    ToolRun run = RunTool({"make-catalog", (voice / "one.tsv").string(), "-o", voice.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Has(run.err, catalogue + ": exists; --force replaces it")) << run.err;
    EXPECT_TRUE(ReadText(catalogue) == before);

    run = RunTool({"make-catalog", (voice / "one.tsv").string(), "-o", voice.string(), "--force"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadText(catalogue).size(), 2u + 290u);
}

// A report's linked clips go to REPORT-audio/ beside the page: a folder
// there is replaced only with --force, and only when a report made it.
TEST(ToolOverwrite, AReportKeepsAnAudioFolderBesideThePageWithoutForce) {
    if (!CommandBuilt("report")) GTEST_SKIP() << "this build has no report command";
    TempDir dir;
    const fs::path page = dir.path() / "r.html";
    fs::create_directory(dir.path() / "r-audio");
    std::ofstream(dir.path() / "r-audio" / "item-00000.wav", std::ios::binary) << "mine";
    ToolRun run = RunTool({"report", ExampleVoice(), "-o", page.string(), "--audio", "link"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Has(run.err, (dir.path() / "r-audio").string() + ": exists; --force replaces it")) << run.err;
    EXPECT_FALSE(fs::exists(page));
    EXPECT_EQ(ReadText(dir.path() / "r-audio" / "item-00000.wav"), "mine");
    run = RunTool({"report", ExampleVoice(), "-o", page.string(), "--audio", "link", "--force"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Has(run.err, (dir.path() / "r-audio").string() + ": a folder that no report made")) << run.err;
    EXPECT_EQ(ReadText(dir.path() / "r-audio" / "item-00000.wav"), "mine");
    // The folder a report made is its own to replace with --force.
    fs::remove_all(dir.path() / "r-audio");
    ASSERT_EQ(RunTool({"report", ExampleVoice(), "-o", page.string(), "--audio", "link", "--force"}).status, 0);
    std::ofstream(dir.path() / "r-audio" / "item-00000.wav", std::ios::binary) << "changed";
    run = RunTool({"report", ExampleVoice(), "-o", page.string(), "--audio", "link", "--force"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadText(dir.path() / "r-audio" / "item-00000.wav").substr(0, 4), "RIFF");
}

}  // namespace
}  // namespace adlib_test
#endif
