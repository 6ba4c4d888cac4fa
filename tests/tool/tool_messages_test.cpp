// What a first-time user meets: the tool's answer to a wrong subcommand,
// help and version, the quoting hint only where '#' matters, messages that
// name the cause, and the slips in a listing or a catalogue pointed out.
#include <gtest/gtest.h>

#include <fstream>

#include "catalog_fixture.h"
#include "tool_runner.h"
#include "wave_fixture.h"

namespace adlib_test {
namespace {

namespace fs = std::filesystem;

// The part of the hint that stays fixed. An unquoted #7 at the start of a word begins a comment in
// a POSIX shell, so the tool would never receive the reference.
const char kQuoteHint[] = "write '#7'";

// The error's own list and the help listing are both searched for each name, so a subcommand
// registered in one place but not the other fails here.
TEST(ToolCommandLine, UnknownSubcommandIsNamedBesideEverySubcommand) {
    const ToolRun run = RunTool({"play"});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(Has(run.err, "unknown subcommand \"play\"")) << run.err;
    // A wrong name must not be answered as though no name had been given.
    EXPECT_FALSE(Has(run.err, "A subcommand is required")) << run.err;
    // The list is the one --help shows, whatever subcommands this build has.
    const ToolRun help = RunTool({"--help"});
    for (const char* name : {"list", "resolve", "info", "decode", "check", "make-catalog", "help"}) {
        EXPECT_TRUE(Has(help.out, std::string("\n  ") + name + " ")) << name;
        // In the error the names are separated by commas and the last one ends the line, hence the
        // two endings. The blank in front and the ending keep a longer word from counting as the
        // name.
        EXPECT_TRUE(Has(run.err, std::string(" ") + name + ",") || Has(run.err, std::string(" ") + name + "\n"))
            << name << " missing in: " << run.err;
    }
}

TEST(ToolCommandLine, NoSubcommandListsThem) {
    const ToolRun run = RunTool({});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(Has(run.err, "a subcommand is required, one of: list, ")) << run.err;
    EXPECT_FALSE(Has(run.err, kQuoteHint)) << run.err;
}

TEST(ToolCommandLine, HelpSubcommandShowsTheHelpOfTheToolOrOfOneSubcommand) {
    const ToolRun top = RunTool({"help"});
    EXPECT_EQ(top.status, 0);
    // Compared with a live run of the flag rather than with a stored text, so both routes have to
    // give the same help while its wording stays free to change.
    EXPECT_EQ(top.out, RunTool({"--help"}).out);
    const ToolRun decode = RunTool({"help", "decode"});
    EXPECT_EQ(decode.status, 0);
    EXPECT_EQ(decode.out, RunTool({"decode", "--help"}).out);
    const ToolRun unknown = RunTool({"help", "play"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_TRUE(Has(unknown.err, "unknown subcommand \"play\"")) << unknown.err;
}

TEST(ToolCommandLine, VersionIsTheProjectVersion) {
    const ToolRun run = RunTool({"--version"});
    EXPECT_EQ(run.status, 0);
    // The whole output is compared, so an extra line or a missing newline fails too. The expected
    // version comes in as a macro from outside this source.
    EXPECT_EQ(run.out, std::string("adlib ") + ADLIB_EXPECTED_VERSION + "\n");
}

TEST(ToolCommandLine, QuotingHintOnlyWhereAReferenceIsMissing) {
    // This is what the tool sees of `info --catalog VOICE #7` after the shell has dropped the
    // unquoted #7: a valid command line with no reference. That makes it the one usage error here
    // that earns the hint.
    const ToolRun noReference = RunTool({"info", "--catalog", ExampleVoice()});
    EXPECT_EQ(noReference.status, 2);
    EXPECT_TRUE(Has(noReference.err, kQuoteHint)) << noReference.err;
    // These are usage errors with other causes: decode has its reference, list takes none, and xml
    // is an unknown format. The same exit status 2 without the hint shows that the hint depends on
    // the cause.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"decode", "@hello"}, {"list"}, {"list", ExampleVoice(), "--format", "xml"}}) {
        const ToolRun run = RunTool(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_FALSE(Has(run.err, kQuoteHint)) << arguments[0] << ": " << run.err;
    }
}

TEST(ToolResolve, FileThatDoesNotExistIsShownAndFails) {
    // One run mixes a reference that resolves, a file that is absent and a directory. A failure
    // must not stop the references around it, and a single failure is enough for exit status 1.
    const ToolRun run = RunTool({"resolve", "--catalog", ExampleVoice(), "@hello", "nothing.wav", "numbers"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Has(run.out, "@hello\thello.wav\t")) << run.out;
    // The row of an absent file is still printed, with the path that was tried, so standard output
    // has a row even for a reference that fails. The reason goes to standard error.
    EXPECT_TRUE(Has(run.out, "nothing.wav\tnothing.wav\t" + OpenedPath(ExampleVoice(), "nothing.wav"))) << run.out;
    EXPECT_TRUE(Has(run.err, "adlib resolve: nothing.wav: " + OpenedPath(ExampleVoice(), "nothing.wav") +
                                 ": there is no such file"))
        << run.err;
    EXPECT_TRUE(Has(run.err, "numbers: " + OpenedPath(ExampleVoice(), "numbers") + ": it is a directory, not a file"))
        << run.err;
    EXPECT_FALSE(Has(run.err, "@hello")) << run.err;
}

// One spelling of an id reference, with the exit status and the note it should draw.
struct LenientId {
    const char* what;
    std::string reference;
    std::string note;  // empty: none expected
    int status;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LenientId. Without it a failing case would be printed as raw bytes.
void PrintTo(const LenientId& c, std::ostream* os) { *os << c.what; }

class ToolResolveLenientId : public ::testing::TestWithParam<LenientId> {};

TEST_P(ToolResolveLenientId, IsPointedOut) {
    const ToolRun run = RunTool({"resolve", "--catalog", ExampleVoice(), GetParam().reference});
    EXPECT_EQ(run.status, GetParam().status) << run.err;
    // The row of item 7 is demanded only from spellings that resolve to it. The two cases with
    // status 1 are judged by their note alone.
    if (GetParam().status == 0) {
        EXPECT_TRUE(Has(run.out, "\tnumbers\\seven.wav\t")) << run.out;
    }
    if (GetParam().note.empty()) {
        EXPECT_FALSE(Has(run.err, "note:")) << run.err;
    } else {
        EXPECT_TRUE(Has(run.err, "note: the library reads \"" + GetParam().reference + "\" as " + GetParam().note))
            << run.err;
    }
}

// The number is read up to the first character that cannot belong to it: "#7x" gives 7, and "#x"
// has no digit and gives 0, which fails in the example voice. Notes ending in "(" leave the text
// after the bracket unchecked. The first field also becomes the test's name, so it must be unique
// and hold no blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(
    References, ToolResolveLenientId,
    ::testing::Values(LenientId{"PlainDigits", "#7", "", 0}, LenientId{"LeadingZeros", "#007", "", 0},
                      LenientId{"LettersBehind", "#7x", "#7 (", 0}, LenientId{"BlankInFront", "# 7", "#7 (", 0},
                      LenientId{"PlusSign", "#+7", "#7 (", 0}, LenientId{"NoDigit", "#x", "#0 (", 1},
                      LenientId{"MinusSign", "#-7", "the id -7, which no item can have", 1}),
    [](const ::testing::TestParamInfo<LenientId>& info) { return std::string(info.param.what); });

#if !defined(_WIN32)
// Simply joining the parts would give "voice//numbers/seven.wav". The exact comparison also shows
// the catalogue's backslash kept in the second column and turned into a slash in the opened path.
TEST(ToolResolve, TrailingSlashOfTheCatalogueShowsOneSeparator) {
    const ToolRun run = RunTool({"resolve", "--catalog", ExampleVoice() + "/", "#7"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "#7\tnumbers\\seven.wav\t" + ExampleVoice() + "/numbers/seven.wav\n");
}
#endif

TEST(ToolDecode, OutputInAFolderThatDoesNotExistSaysSo) {
    TempDir dir;
    const fs::path output = dir.path() / "missing" / "x.wav";
    const ToolRun run = RunTool({"decode", "--catalog", ExampleVoice(), "@hello", "-o", output.string()});
    EXPECT_EQ(run.status, 1);
    // The message has to name the missing folder, not only the output file, since the folder is
    // what the user must create.
    EXPECT_TRUE(Has(run.err, "the folder " + (dir.path() / "missing").string() + " does not exist")) << run.err;
}

// A catalogue begins with a 16-bit little-endian count. The listing begins with "1" and a tab,
// bytes 0x31 and 0x09, which read as 0x0931 = 2353 items, and its remaining 49 bytes do not fill
// one record. Changing the first two characters of the listing changes the expected number.
TEST(ToolCheck, ListingCopiedOverTheCatalogueFails) {
    TempDir dir;
    const std::string listing = "1\thello\thello.wav\n#2\tbye\tgoodbye.wav\n3\tsix\tsix.wav\n";
    std::ofstream(dir.path() / "audiocfg.dat", std::ios::binary) << listing;
    const ToolRun run = RunTool({"check", dir.str()});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Has(run.out, "failed   audiocfg.dat states 2353 items but holds only 0 whole records; "
                             "this looks like a listing: build it with make-catalog"))
        << run.out;
    EXPECT_TRUE(Has(run.out, "listing  line 2: this line starts with '#', so it is skipped as a comment")) << run.out;
}

TEST(ToolCheck, CatalogueShorterThanItsCountFails) {
    TempDir dir;
    WriteWave(dir, "a.wav", CanonicalWave(PcmFormat(), Bytes(4, 0)));
    // The count beside the single record overrides the true one, so the catalogue states 3 items
    // and holds 1.
    WriteCatalog(dir, {{MakeRecord(1, "a", "a.wav")}, std::uint16_t{3}});
    const ToolRun run = RunTool({"check", dir.str()});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Has(run.out, "failed   audiocfg.dat states 3 items but holds only 1 whole record\n")) << run.out;
    // A real catalogue that was cut short must not be taken for a listing, so the advice of the
    // test above has to be absent.
    EXPECT_FALSE(Has(run.out, "listing")) << run.out;
}

TEST(ToolMakeCatalog, WarnsOfSlipsAndStillWrites) {
    TempDir dir;
    const fs::path listing = dir.path() / "voice.tsv";
    std::ofstream(listing, std::ios::binary)
        << "# id\tname\tfileName\n1\t\ta.wav\n2\tGr\\xC3\\xBC\\xC3\\x9F\tb.wav\n#3\tc\tc.wav\n4\tPlain\td.wav\n";
    const ToolRun run = RunTool({"make-catalog", listing.string(), "-o", dir.str()});
    EXPECT_EQ(run.status, 0) << run.err;
    // Four rows look like items, but the one behind '#' is skipped, which leaves 3.
    EXPECT_TRUE(Has(run.out, "wrote " + (dir.path() / "audiocfg.dat").string() + ": 3 items")) << run.out;
    EXPECT_TRUE(Has(run.err, "voice.tsv:2: warning: the name is empty")) << run.err;
    EXPECT_TRUE(Has(run.err, "voice.tsv:3: warning: the name \"Gr\\xC3\\xBC\\xC3\\x9F\" holds bytes outside ASCII"))
        << run.err;
    EXPECT_TRUE(Has(run.err, "voice.tsv:4: warning: this line starts with '#'")) << run.err;
    EXPECT_FALSE(Has(run.err, ":1:")) << "the header comment is no slip: " << run.err;
    EXPECT_FALSE(Has(run.err, ":5:")) << run.err;
    // The empty name and the bytes outside ASCII are stored as given: a warning changes nothing in
    // the catalogue. The ids 1, 2 and 4 show that the skipped row does not renumber the others.
    EXPECT_EQ(ReadFileBytes(dir.path() / "audiocfg.dat"),
              CatalogBytes({{MakeRecord(1, "", "a.wav"), MakeRecord(2, "Gr\xC3\xBC\xC3\x9F", "b.wav"),
                             MakeRecord(4, "Plain", "d.wav")}}));
}

TEST(ToolMakeCatalog, OutputInAFolderThatDoesNotExistSaysSo) {
    TempDir dir;
    const fs::path output = dir.path() / "missing" / "audiocfg.dat";
    const ToolRun run =
        RunTool({"make-catalog", (fs::path(ExampleVoice()) / "audiocfg.tsv").string(), "-o", output.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Has(run.err, "the folder " + (dir.path() / "missing").string() + " does not exist")) << run.err;
}

TEST(ToolMakeCatalog, CheckOpensEveryClipAgainstTheDirectory) {
    TempDir dir;
    const fs::path output = dir.path() / "audiocfg.dat";
    const std::string exampleListing = (fs::path(ExampleVoice()) / "audiocfg.tsv").string();
    // The catalogue is written to a folder that holds no clips, so seven good items prove that the
    // clips are looked up in the folder given to --check and not beside the output.
    const ToolRun clean = RunTool({"make-catalog", exampleListing, "-o", output.string(), "--check", ExampleVoice()});
    EXPECT_EQ(clean.status, 0) << clean.out << clean.err;
    EXPECT_TRUE(Has(clean.out, "7 items: 7 ok, 0 with warnings, 0 failed\n")) << clean.out;

    const fs::path listing = dir.path() / "broken.tsv";
    std::ofstream(listing, std::ios::binary) << "1\thello\thello.wav\n2\tgone\tgone.wav\n";
    // The output already exists from the run above, hence --force.
    const ToolRun broken = RunTool({"make-catalog", listing.string(), "-o", output.string(), "--force", "--check", ExampleVoice()});
    EXPECT_EQ(broken.status, 1);
    // Items are counted from 0 and ids come from the listing, so the second row is item 1 with id
    // 2.
    EXPECT_TRUE(Has(broken.out, "failed   item 1 (id 2, name \"gone\", file gone.wav): ADLIB_ERR_OPEN_FAILED")) << broken.out;
    EXPECT_TRUE(Has(broken.out, "2 items: 1 ok, 0 with warnings, 1 failed\n")) << broken.out;
    EXPECT_TRUE(fs::exists(output)) << "the catalogue is written before the clips are checked";
}

}  // namespace
}  // namespace adlib_test
