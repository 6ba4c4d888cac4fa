// Exit statuses: 0 success, 1 the operation failed, 2 usage error; errors
// on standard error name what failed.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "tool_runner.h"

namespace adlib_test {
namespace {

// One row of the table below. The text in what also becomes the end of the test's name, so it must
// be unique and made of letters, digits or underscores, as GoogleTest requires.
struct Invocation {
    const char* what;
    std::vector<std::string> arguments;
    int status;
    std::string inError;  // expected in standard error; "" when it must stay empty
};

// Test names say which case it is; the bytes of the struct would say nothing.
void PrintTo(const Invocation& c, std::ostream* os) { *os << c.what; }

// Adds nothing to the base class; it gives the rows a suite name and the parameter type.
class ToolExitStatus : public ::testing::TestWithParam<Invocation> {};

// Runs once for each row, as a separate tool process.
TEST_P(ToolExitStatus, Is) {
    const ToolRun run = RunTool(GetParam().arguments);
    EXPECT_EQ(run.status, GetParam().status) << run.err;
    // The empty case needs its own branch: searching for an empty string succeeds in any text, so
    // the check below would accept every message.
    if (GetParam().inError.empty())
        EXPECT_EQ(run.err, "");
    else
        EXPECT_NE(run.err.find(GetParam().inError), std::string::npos) << run.err;
}

// The expected texts are matched as parts, so a row may stop early, as the lists of subcommands
// do. Where a row includes the line break, it also proves that nothing comes before it:
// NothingNear expects "no such option" to end the line, with no suggestion. Rows such as
// NotANumber name an item without a catalogue yet expect status 2, because the command line is
// rejected before its references are looked up; ItemReferenceWithoutCatalog parses and so ends
// with 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToolExitStatus,
    ::testing::Values(
        Invocation{"Help", {"--help"}, 0, ""},
        Invocation{"SubcommandHelp", {"decode", "--help"}, 0, ""},
        Invocation{"ListSucceeds", {"list", ExampleVoice()}, 0, ""},
        Invocation{"ResolveSucceeds", {"resolve", "--catalog", ExampleVoice(), "#7", "@Hello", "hello.wav"}, 0, ""},
        Invocation{"NoSubcommand", {}, 2, "adlib: a subcommand is required, one of: list, resolve, info,"},
        Invocation{"UnknownSubcommand", {"play"}, 2,
                   "adlib: unknown subcommand \"play\"; the subcommands are: list, resolve, info,"},
        Invocation{"BadFormat", {"list", ExampleVoice(), "--format", "xml"}, 2, "xml"},
        Invocation{"MissingReferenceRemindsOfQuoting", {"info", "--catalog", ExampleVoice()}, 2, "'#7'"},
        Invocation{"DecodeWithoutOutput", {"decode", "@hello"}, 2, "--output"},
        Invocation{"SegmentNotANumber", {"decode", "@hello", "-o", "x", "--segment", "ten"}, 2, "ten"},
        Invocation{"MissingCatalog", {"list", "/nonexistent/voice"}, 1,
                   "adlib list: /nonexistent/voice: cannot load the catalogue: ADLIB_ERR_OPEN_FAILED: no such directory"},
        Invocation{"DirectoryWithoutCatalog", {"check", ADLIB_TEST_DATA_DIR}, 1, "cannot open"},
        Invocation{"UnresolvedReference", {"resolve", "--catalog", ExampleVoice(), "#7", "#8"}, 1,
                   "adlib resolve: #8: ADLIB_ERR_NAME_UNRESOLVED: no catalogue item has the id 8"},
        Invocation{"ItemReferenceWithoutCatalog", {"resolve", "@hello"}, 1, "name one with --catalog DIR"},
        // A command line that does not parse is told after the command's
        // prefix, with what was most likely meant.
        Invocation{"MisspelledOption", {"list", ExampleVoice(), "--formt", "json"}, 2,
                   "adlib list: --formt: no such option; did you mean --format?\nRun adlib help list for its options."},
        Invocation{"SwappedLetters", {"say", "--catalog", ExampleVoice(), "@hello", "-o", "x.wav", "--froce"}, 2,
                   "adlib say: --froce: no such option; did you mean --force?"},
        Invocation{"BeginningOfAnOption", {"say", "--cat", ExampleVoice(), "@hello", "-o", "x.wav"}, 2,
                   "adlib say: --cat: no such option; did you mean --catalog?"},
        Invocation{"ValueSpelledAsAnOption", {"check", "--json", ExampleVoice()}, 2,
                   "adlib check: --json: no such option; use --format json"},
        Invocation{"ValueWithItsEquals", {"list", ExampleVoice(), "--tsv=1"}, 2,
                   "adlib list: --tsv: no such option; use --format tsv"},
        Invocation{"AnotherCommandsOption", {"say", "--catalog", ExampleVoice(), "@hello", "-o", "x.wav", "--raw"}, 2,
                   "adlib say: --raw: no such option of say; it is an option of decode"},
        Invocation{"NothingNear", {"list", ExampleVoice(), "--colour"}, 2,
                   "adlib list: --colour: no such option\nRun adlib help list"},
        Invocation{"NotANumber", {"say", "@hello", "-o", "x.wav", "--gap", "soon"}, 2,
                   "adlib say: Could not convert: --gap = soon"},
        Invocation{"ExtraArgument", {"check", ExampleVoice(), "again"}, 2,
                   "adlib check: The following argument was not expected: again"},
        Invocation{"MissingListing", {"make-catalog", "/nonexistent.tsv", "-o", "x.dat"}, 1,
                   "/nonexistent.tsv: cannot read the listing: there is no such file"}),
    [](const ::testing::TestParamInfo<Invocation>& info) { return std::string(info.param.what); });

TEST(ToolResolve, ShowsFileNameAndOpenedPath) {
    const ToolRun run = RunTool({"resolve", "--catalog", ExampleVoice(), "#7", "@HELLO"});
    ASSERT_EQ(run.status, 0) << run.err;
    // One line for each reference, in the order given, with tabs between the fields. The reference
    // is repeated as typed, although @HELLO finds the item hello without regard to case. The file
    // name keeps the catalogue's backslash, while the opened path has the host's separators.
    EXPECT_EQ(run.out, "#7\tnumbers\\seven.wav\t" + OpenedPath(ExampleVoice(), "numbers\\seven.wav") +
                           "\n@HELLO\thello.wav\t" + OpenedPath(ExampleVoice(), "hello.wav") + "\n");
}

#if !defined(_WIN32)
// An error that no command expects still ends as a failed operation named
// after the command, never in an abort: here a filesystem error, as a
// relative voice folder cannot be made absolute once the working directory
// has been deleted.
TEST(ToolUnexpectedError, IsToldAfterTheCommandsPrefixWithStatus1) {
    // A failing --help counts as an absent command as well, so either sign skips the test.
    const ToolRun buildHelp = RunTool({"build", "--help"});
    if (buildHelp.status != 0 || buildHelp.out.find("not in this build") != std::string::npos)
        GTEST_SKIP() << "this build has no build command";
    TempDir dir;
    // An absolute path, which still works after the working directory is gone.
    const std::filesystem::path manifest = dir.path() / "voice.manifest";
    std::ofstream(manifest) << "1\thello\thello.flac\n";
    const std::filesystem::path gone = dir.path() / "gone";
    std::filesystem::create_directory(gone);
    // A child shell does this because deleting the directory from the test process would take away
    // its own working directory. The cd must come before the rmdir, and exec lets the tool inherit
    // the deleted directory and makes its exit status the shell's. The single quotes that Quote
    // adds keep the outer shell from expanding $1 to $3.
    const std::string script = "cd \"$1\" && rmdir \"$1\" && exec \"$2\" build \"$3\" -o voice";
    // The word after the script becomes $0, so the folder is $1, the tool $2 and the manifest $3.
    const ToolRun run =
        RunProgram("/bin/sh", {"-c", script, "sh", gone.string(), ADLIB_TOOL_FILE, manifest.string()});
    EXPECT_EQ(run.status, 1) << run.err;
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix: no other message may come before the command's own.
    EXPECT_EQ(run.err.rfind("adlib build: voice: ", 0), 0u) << run.err;
}
#endif

}  // namespace
}  // namespace adlib_test
