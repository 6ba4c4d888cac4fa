// list and make-catalog: the listing round-trips, and a bad listing
// writes nothing.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <fstream>

#include "catalog_fixture.h"
#include "tool_runner.h"

namespace adlib_test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// The tab-separated form is what make-catalog takes as input, so the round trip below can feed
// this output straight back.
ToolRun ListTsv(const std::string& directory) { return RunTool({"list", directory, "--format", "tsv"}); }

// list → make-catalog → list gives back the listing byte for byte.
void ExpectRoundTrip(const std::string& directory) {
    // A failed ASSERT leaves this helper but not the test that called it, so checks placed after a
    // call still run.
    const ToolRun first = ListTsv(directory);
    ASSERT_EQ(first.status, 0) << first.err;
    TempDir rebuilt;
    // The output is saved as raw bytes, without newline translation. The rebuilt folder gets no
    // clips, so the second listing depends on the catalogue alone.
    const fs::path listing = rebuilt.Write("listing.tsv", Bytes(first.out.begin(), first.out.end()));
    const ToolRun made = RunTool({"make-catalog", listing.string(), "-o", (rebuilt.path() / "audiocfg.dat").string()});
    ASSERT_EQ(made.status, 0) << made.err;
    const ToolRun second = ListTsv(rebuilt.str());
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, first.out);
}

TEST(ToolCatalog, ExampleVoiceListingIsItsCommittedTsvAndRoundTrips) {
    const ToolRun listed = ListTsv(ExampleVoice());
    ASSERT_EQ(listed.status, 0) << listed.err;
    // Comparing with a stored file catches a change of format that a round trip would miss, since
    // there both listings would change alike.
    EXPECT_EQ(listed.out, ReadText(fs::path(ExampleVoice()) / "audiocfg.tsv"));
    ExpectRoundTrip(ExampleVoice());
}

// Bytes outside printable ASCII, a backslash that looks like an escape,
// junk behind the NUL and a shadowed id all survive the round trip.
TEST(ToolCatalog, UnprintableBytesAreEscapedAndRoundTrip) {
    TempDir dir;
    AudioItemRecord junk = MakeRecord(9, "x", "plain.wav");
    // The name is "x" with its NUL at byte 1, and the ten letters fill bytes 2 to 11. The listing
    // has to stop at the NUL.
    std::memset(junk.name + 2, 'J', 10);
    WriteCatalog(dir, {{MakeRecord(0, "tab\there", "a\\x41\\b.wav"), MakeRecord(65535, "\xC4rger\x7F", "dir\\\x01.wav"),
                        junk, MakeRecord(9, "", "same-id.wav")}});

    const ToolRun listed = ListTsv(dir.str());
    ASSERT_EQ(listed.status, 0) << listed.err;
    // A backslash is escaped where it would otherwise read as an escape: in a\x41\b.wav the first
    // becomes \x5C, the second stays. In the second record the backslash stands before the escape
    // \x01, not before an x, so it stays as well.
    EXPECT_EQ(listed.out,
              "# id\tname\tfileName\n"
              "0\ttab\\x09here\ta\\x5Cx41\\b.wav\n"
              "65535\t\\xC4rger\\x7F\tdir\\\\x01.wav\n"
              "9\tx\tplain.wav\n"
              "9\t\tsame-id.wav\n");
    ExpectRoundTrip(dir.str());

    // JSON strings carry the same shown text, so the output is ASCII.
    const ToolRun json = RunTool({"list", dir.str(), "--format", "json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json items = nlohmann::json::parse(json.out);
    ASSERT_EQ(items.size(), 4u) << json.out;
    // After parsing, the name still holds the characters \x09 and not a tab: the tool's own
    // escaping lies beneath that of JSON.
    EXPECT_EQ(items[0], nlohmann::json({{"index", 0}, {"id", 0}, {"name", "tab\\x09here"}, {"fileName", "a\\x5Cx41\\b.wav"}}));
    EXPECT_EQ(items[1]["name"], "\\xC4rger\\x7F");
    EXPECT_EQ(items[1]["fileName"], "dir\\\\x01.wav");
    // The index is the position in the catalogue, which tells the two items with id 9 apart.
    EXPECT_EQ(items[3]["index"], 3);
}

TEST(ToolCatalog, MakeCatalogWritesTheRecordsItReads) {
    TempDir dir;
    const fs::path listing = dir.Write("l.tsv", Bytes{});
    // Behind a UTF-8 byte-order mark, as some editors save text.
    const std::string text = "\xEF\xBB\xBF" "007\tHello\tsub\\hello.wav\r\n# comment\r\n\n12\t\\xE4\\x5c\tb\\x2E.wav\n";
    std::ofstream(listing, std::ios::binary) << text;
    const ToolRun made = RunTool({"make-catalog", listing.string(), "-o", (dir.path() / "audiocfg.dat").string()});
    ASSERT_EQ(made.status, 0) << made.err;

    // 007 becomes 7, \x5c a backslash and \x2E a dot, which gives b..wav. The comment and the
    // empty line yield no record.
    CatalogDescription expected{{MakeRecord(7, "Hello", "sub\\hello.wav"), MakeRecord(12, "\xE4\\", "b..wav")}};
    EXPECT_EQ(ReadFileBytes(dir.path() / "audiocfg.dat"), CatalogBytes(expected));
}

// The expected text starts at the colon before the line number; the test puts the listing's path
// in front of it.
struct BadListing {
    const char* what;
    std::string text;
    std::string expected;  // in the message on standard error
};

// Test names say which case it is; the bytes of the struct would say nothing.
void PrintTo(const BadListing& c, std::ostream* os) { *os << c.what; }

class ToolMakeCatalogRefuses : public ::testing::TestWithParam<BadListing> {};

TEST_P(ToolMakeCatalogRefuses, NamesTheLineAndWritesNothing) {
    TempDir dir;
    const fs::path listing = dir.path() / "voice.tsv";
    std::ofstream(listing, std::ios::binary) << GetParam().text;
    // An older output stands there beforehand, so a refused run can be seen to leave it untouched
    // and not merely to create nothing.
    const Bytes old{'o', 'l', 'd'};
    const fs::path output = dir.Write("audiocfg.dat", old);

    const ToolRun made = RunTool({"make-catalog", listing.string(), "-o", output.string()});
    EXPECT_EQ(made.status, 1);
    EXPECT_NE(made.err.find(listing.string() + GetParam().expected), std::string::npos) << made.err;
    EXPECT_EQ(ReadFileBytes(output), old);
    // Two entries are the listing and the old output; a temporary left behind would make three.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2) << "a file was left";
}

const std::string kGood = "# id\tname\tfileName\n1\tok\tok.wav\n";

INSTANTIATE_TEST_SUITE_P(
    Lines, ToolMakeCatalogRefuses,
    ::testing::Values(
        BadListing{"IdAbove65535", kGood + "65536\tn\tf.wav\n", ":3: the id 65536 is above 65535"},
        BadListing{"NegativeId", kGood + "-1\tn\tf.wav\n", ":3: the id \"-1\" is not a decimal number"},
        BadListing{"EmptyId", "\tn\tf.wav\n", ":1: the id is empty"},
        BadListing{"TwoFields", kGood + "\n2\tn\n", ":4: expected 3 tab-separated fields"},
        BadListing{"FourFields", "2\tn\tf.wav\textra\n", ":1: expected 3 tab-separated fields"},
        BadListing{"Name32Bytes", "2\t" + std::string(32, 'n') + "\tf.wav\n", ":1: the name has 32 bytes; at most 31"},
        BadListing{"EscapedNameTooLong", "2\t" + std::string(30, 'n') + "\\x41\\x42\tf.wav\n",
                   ":1: the name has 32 bytes"},
        BadListing{"FileName256Bytes", "2\tn\t" + std::string(256, 'f') + "\n", ":1: the file name has 256 bytes"},
        BadListing{"EmptyFileName", "2\tn\t\n", ":1: the file name is empty"},
        BadListing{"RawControlByte", "2\tn\x01\tf.wav\n", ":1: control byte 0x01 at column 4"},
        BadListing{"EscapedNul", "2\tn\\x00\tf.wav\n", ":1: the name holds \\x00"},
        // No escape gives a NUL either, so the hint offers none.
        BadListing{"RawNul", std::string("2\tn\0x\tf.wav\n", 12),
                   ":1: a NUL byte at column 4: no field can hold one (a name or file name ends at its first NUL); "
                   "delete it\n"},
        BadListing{"Utf16", std::string("\xFF\xFE" "1\0\t\0n\0\t\0f\0\n\0", 14),
                   ":1: the file is UTF-16 text (it starts with a UTF-16 byte-order mark); save it as UTF-8"},
        BadListing{"ErrorOnLastLineOnly", kGood + kGood + "x\ty\tz\n", ":5: the id \"x\" is not a decimal number"}),
    [](const ::testing::TestParamInfo<BadListing>& info) { return std::string(info.param.what); });

// Standard input is read as bytes: Windows' text mode would end the listing
// at the Ctrl-Z and quietly build a catalogue of the lines before it.
TEST(ToolCatalog, ListingOnStandardInputIsReadToItsLastByte) {
    TempDir dir;
    const fs::path output = dir.path() / "audiocfg.dat";
    const ToolRun made = RunTool({"make-catalog", "-", "-o", output.string()}, "1\ta\ta.wav\n\x1A\n2\tb\tb.wav\n");
    EXPECT_EQ(made.status, 1);
    EXPECT_NE(made.err.find("-:2: control byte 0x1A at column 1"), std::string::npos) << made.err;
    EXPECT_FALSE(fs::exists(output));
}

TEST(ToolCatalog, MakeCatalogTakesAtMost65535Items) {
    std::string text;
    // Ids 0 to 65535 are valid one by one, but they make 65536 items, so the error can come from
    // the number of items alone and falls on the last line.
    for (int i = 0; i < 65536; ++i) text += std::to_string(i) + "\tn" + std::to_string(i) + "\tf.wav\n";
    TempDir dir;
    const fs::path output = dir.path() / "audiocfg.dat";
    const ToolRun tooMany = RunTool({"make-catalog", "-", "-o", output.string()}, text);
    EXPECT_EQ(tooMany.status, 1);
    EXPECT_NE(tooMany.err.find("-:65536: more than 65535 items"), std::string::npos) << tooMany.err.substr(0, 300);
    EXPECT_FALSE(fs::exists(output));

    // Cuts the last line off. The search hits the newline that ends the line before it, and the +
    // 1 keeps that newline, which leaves 65535 items with ids 0 to 65534.
    text.resize(text.rfind("\n65535\t") + 1);
    const ToolRun full = RunTool({"make-catalog", "-", "-o", output.string()}, text);
    EXPECT_EQ(full.status, 0) << full.err.substr(0, 300);
    // Two bytes of count and 290 per record: 2 + 65535 * 290 = 19005152.
    EXPECT_EQ(fs::file_size(output), 2u + 65535u * 290u);
}

}  // namespace
}  // namespace adlib_test
