// The listing parser that make-catalog and build read their input with:
// which lines become records, and for each faulty line the one message
// and the line number the user is shown.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "catalog/catalog_listing.h"
#include "catalog_fixture.h"

namespace adlib_tool {
namespace {

using adlib_test::MakeRecord;
using adlib_test::SameBytes;

// Errors and warnings as (line, message) pairs, which gtest compares and
// prints.
using Notes = std::vector<std::pair<std::size_t, std::string>>;

// The notes keep the parser's order, so comparing them with an expected list checks the order and
// number of messages as well as their words.
Notes NotesOf(const std::vector<ListingError>& errors) {
    Notes notes;
    for (const ListingError& error : errors) notes.emplace_back(error.line, error.message);
    return notes;
}

// The listing's items field by field.
std::vector<AudioItemRecord> Records(const Listing& listing) { return ListedRecords(listing); }
// Numbers of the lines that became records. Skipped and refused lines leave gaps in them, which is
// how a test sees that such a line was still counted.
std::vector<std::size_t> Lines(const Listing& listing) {
    std::vector<std::size_t> lines;
    for (const ListedItem& item : listing.items) lines.push_back(item.line);
    return lines;
}
// Sources as the parser leaves them, after unescaping: a manifest's in\x41.wav comes out as
// inA.wav.
std::vector<std::string> Sources(const Listing& listing) {
    std::vector<std::string> sources;
    for (const ListedItem& item : listing.items) sources.push_back(item.source);
    return sources;
}
std::vector<LineSettings> Settings(const Listing& listing) {
    std::vector<LineSettings> settings;
    for (const ListedItem& item : listing.items) settings.push_back(item.settings);
    return settings;
}

// ParseListing without a kind reads three-field catalogue lines, so a manifest has to be asked for
// by its kind.
Listing Manifest(const std::string& text) { return ParseListing(text, ListingKind::Manifest); }

// Whether the parsed records are exactly these, byte for byte (so also
// zero behind each string's NUL, as make-catalog writes them).
void ExpectRecords(const Listing& listing, const std::vector<AudioItemRecord>& expected) {
    const std::vector<AudioItemRecord> records = Records(listing);
    // A differing count must end the comparison here, since the loop indexes both lists up to the
    // expected size. ASSERT_EQ returns from this helper alone; the calling test goes on with its
    // next check.
    ASSERT_EQ(records.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        // The whole record is compared, so stray bytes behind a NUL would fail although the
        // strings printed below look alike.
        EXPECT_TRUE(SameBytes(records[i], expected[i]))
            << records[i].id << " \"" << records[i].name << "\" \"" << records[i].fileName
            << "\"";
    }
}

TEST(ListingParse, GoodLinesBecomeRecordsAndTheRestIsSkipped) {
    // Line ends are mixed on purpose: CR LF and a bare LF both end a line, and neither becomes
    // part of the last field. Ids may have leading zeros (007 is 7), and hex digits in an escape
    // may be of either case. The file name b\x2E.wav decodes to "b..wav": the escaped dot, then
    // the literal one.
    const std::string text = "\xEF\xBB\xBF"  // a UTF-8 byte-order mark is no part of line 1
                             "# id\tname\tfileName\r\n"
                             "007\tHello\tsub\\hello.wav\r\n"
                             "\r\n"
                             "# a comment\n"
                             "\n"
                             "65535\t\\xC4rger\\x5c\tb\\x2E.wav\n"
                             "0\t\tno-name.wav";  // the last line needs no line feed
    const Listing listing = ParseListing(text);
    EXPECT_TRUE(listing.errors.empty()) << ::testing::PrintToString(NotesOf(listing.errors));
    EXPECT_TRUE(listing.warnings.empty()) << ::testing::PrintToString(NotesOf(listing.warnings));
    ExpectRecords(listing, {MakeRecord(7, "Hello", "sub\\hello.wav"), MakeRecord(65535, "\xC4rger\\", "b..wav"),
                            MakeRecord(0, "", "no-name.wav")});
    EXPECT_EQ(Lines(listing), (std::vector<std::size_t>{2, 6, 7}));
    // A catalogue's lines name no recording and set nothing.
    for (const ListedItem& item : listing.items) {
        EXPECT_TRUE(item.source.empty());
        EXPECT_TRUE(item.settings == LineSettings{});
    }
}

TEST(ListingParse, FieldsAtTheirLimitsAreRecords) {
    const std::string name31(31, 'n');
    const std::string file255(255, 'f');
    // Written out, this name takes 31 times 4, or 124 bytes; a limit applied to the raw field
    // would refuse it.
    const std::string escaped31 = [] {
        std::string text;
        for (int i = 0; i < 31; ++i) text += "\\x41";  // counted after unescaping: 31 bytes
        return text;
    }();
    // The id's limit is on its value, not its digits: 00065535 has eight digits and is still
    // 65535. The last file name shows that unescaping is a single pass: \x5Cx41 gives a backslash
    // followed by x41, which is not decoded again into "A".
    const Listing listing =
        ParseListing("0\t" + name31 + "\t" + file255 + "\n00065535\t" + escaped31 + "\tx\n" + "1\t\t\\x5Cx41\n");
    EXPECT_TRUE(listing.errors.empty()) << ::testing::PrintToString(NotesOf(listing.errors));
    ExpectRecords(listing, {MakeRecord(0, name31, file255), MakeRecord(65535, std::string(31, 'A'), "x"),
                            MakeRecord(1, "", "\\x41")});
}

// The line is given without its line feed, and the message without a line number, since
// ExpectFaults adds the first and expects the number 3.
struct FaultCase {
    std::string line;
    std::string message;
};

// Each faulty line stands between good ones, so that the test sees its
// line number and that the lines around it are still read.
void ExpectFaults(ListingKind kind, const std::vector<FaultCase>& cases) {
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.line));
        // The good lines have three fields, so they are valid for both kinds: the third field is
        // the file name in a catalogue and the source in a manifest, where the file name then
        // comes from the name. The case's own line must hold no line feed, or the numbers below
        // would shift.
        const Listing listing = ParseListing("1\ta\ta.wav\n# comment\n" + c.line + "\n2\tb\tb.wav\n", kind);
        // The whole list is compared, so a second message for the same line fails the case too.
        EXPECT_EQ(NotesOf(listing.errors), (Notes{{3, c.message}}));
        EXPECT_EQ(Lines(listing), (std::vector<std::size_t>{1, 4}));
    }
}

TEST(ListingParse, EachFaultOfACatalogueLineIsOneMessage) {
    // The length is given because a string built from the bare literal would end at its first NUL
    // and be empty. The UTF-16 case below passes its length of 10 for the same reason.
    const std::string nul("\0", 1);
    // Columns count bytes from 1, tabs included: in "1, tab, a, 0x01" the control byte is at
    // column 4. With two CRs at the end, the last belongs to the line end and the one at column 6
    // is the fault. The line with id x and a 0x7F byte shows the order of the checks: its id is
    // bad too, yet the control byte is what gets reported. The id of 23 digits is beyond 64 bits
    // and must still be called too large, not malformed.
    ExpectFaults(ListingKind::Catalog, {
        {"1\ta", "expected 3 tab-separated fields (id, name, fileName)"},
        {"1\ta\tb\tc", "expected 3 tab-separated fields (id, name, fileName)"},
        {"1 a b", "expected 3 tab-separated fields (id, name, fileName)"},
        {"\ta\tb", "the id is empty"},
        {"+7\ta\tb", "the id \"+7\" is not a decimal number"},
        {" 7\ta\tb", "the id \" 7\" is not a decimal number"},
        {"-1\ta\tb", "the id \"-1\" is not a decimal number"},
        {"\\x37\ta\tb", "the id \"\\x5Cx37\" is not a decimal number"},  // ids are not unescaped
        {"65536\ta\tb", "the id 65536 is above 65535"},
        {"99999999999999999999999\ta\tb", "the id 99999999999999999999999 is above 65535"},
        {"1\t" + std::string(32, 'n') + "\tb", "the name has 32 bytes; at most 31 fit"},
        {"1\ta\\x00b\tb", "the name holds \\x00, which would end it early"},
        {"1\ta\t", "the file name is empty"},
        {"1\ta\t" + std::string(256, 'f'), "the file name has 256 bytes; at most 255 fit"},
        {"1\ta\tb\\x00", "the file name holds \\x00, which would end it early"},
        // The first fault of a line is its one message: the id before the
        // name, the name before the file name.
        {"x\t" + std::string(40, 'n') + "\t", "the id \"x\" is not a decimal number"},
        {"1\t" + std::string(40, 'n') + "\t", "the name has 40 bytes; at most 31 fit"},
        // Raw control bytes, before any field is looked at.
        {"1\ta\x01\tb", "control byte 0x01 at column 4 (write it as \\x01)"},
        {"x\ty\tb\x7F", "control byte 0x7F at column 6 (write it as \\x7F)"},
        {"1\ta\tb\r\r", "control byte 0x0D at column 6 (write it as \\x0D)"},  // one CR ends the line, not two
        {"1\ta" + nul + "\tb.wav",
         "a NUL byte at column 4: no field can hold one (a name or file name ends at its first NUL); delete it"},
        {std::string("1\0\t\0a\0\t\0b\0", 10),
         "a NUL byte at column 2: no field can hold one (a name or file name ends at its first NUL); delete it. "
         "This line looks like UTF-16 text: save the file as UTF-8"},
    });
}

TEST(ListingParse, AUtf16FileIsOneFault) {
    for (const std::string mark : {"\xFF\xFE", "\xFE\xFF"}) {
        // Both marks are followed by the same low-byte-first text, so the mark alone must settle
        // the matter. The text holds NULs and a line feed; reading on line by line would add
        // further faults to the one expected.
        const Listing listing = ParseListing(mark + std::string("1\0\t\0a\0\t\0b\0\n\0", 12));
        EXPECT_TRUE(Records(listing).empty());
        EXPECT_EQ(NotesOf(listing.errors),
                  (Notes{{1, "the file is UTF-16 text (it starts with a UTF-16 byte-order mark); save it as UTF-8"}}));
    }
}

TEST(ListingParse, AnItemWrittenBehindAHashIsSkippedWithAWarning) {
    const std::string text = "# id\tname\tfileName\n"  // the header: no id behind '#'
                             "#7\tseven\tseven.wav\n"
                             "# 8\teight\teight.wav\r\n"
                             "#  -9\tnine\tnine.wav\n"
                             "#7\ttwo fields\n"
                             "#7\tfour\tfields\there\n"
                             "#7 no tab at all\n"
                             "#\tno\tid\n"
                             "1\tone\tone.wav\n";
    const Listing listing = ParseListing(text);
    const std::string warning = "this line starts with '#', so it is skipped as a comment; write an item's id as "
                                "digits alone, without '#'";
    EXPECT_EQ(NotesOf(listing.warnings), (Notes{{2, warning}, {3, warning}, {4, warning}}));
    EXPECT_TRUE(listing.errors.empty()) << ::testing::PrintToString(NotesOf(listing.errors));
    ExpectRecords(listing, {MakeRecord(1, "one", "one.wav")});
    // A manifest gives the same warning for a line with its three required fields.
    EXPECT_EQ(NotesOf(Manifest("1\tone\tone.flac\n#7\tseven\tseven.flac\n").warnings), (Notes{{2, warning}}));
}

TEST(ListingParse, AtMost65535ItemsAndTheFirstBeyondIsTheOneFault) {
    std::string text = "# header\n";
    for (int i = 0; i < 65535; ++i) text += std::to_string(i) + "\tn\tf.wav\n";
    const Listing full = ParseListing(text);
    EXPECT_TRUE(full.errors.empty());
    EXPECT_EQ(Records(full).size(), 65535u);

    // Two items beyond: one message at the first. A line with a fault of
    // its own still says so.
    text += "65535\tn\tf.wav\n" "x\tn\tf.wav\n" "7\tn\tf.wav\n";
    const Listing over = ParseListing(text);
    EXPECT_EQ(NotesOf(over.errors), (Notes{{65537, "more than 65535 items: this is item 65536"},
                                                      {65538, "the id \"x\" is not a decimal number"}}));
    EXPECT_EQ(Records(over).size(), 65535u);
    EXPECT_EQ(Lines(over).back(), 65536u);
}

TEST(ListingParse, ListingLinesReadBackToTheirRecords) {
    AudioItemRecord junk = MakeRecord(9, "x", "plain.wav");
    // The name "x" ends at index 1, so index 5 lies behind its NUL. ListingLine must stop at the
    // NUL, or the J would turn up in the expected line below.
    junk.name[5] = 'J';  // bytes behind the NUL are no part of the listing
    // These are the strings a careless writer would spoil: tabs and control bytes that would break
    // the line, backslashes that could be read back as escapes, and fields at their full 31 and
    // 255 bytes, whose limits must hold after unescaping.
    const std::vector<AudioItemRecord> records = {
        MakeRecord(0, "tab\there", "a\\x41\\b.wav"), MakeRecord(65535, "\xC4rger\x7F", "dir\\\x01.wav"),
        MakeRecord(9, "", std::string(255, '\xFF')), MakeRecord(12, std::string(31, '\\'), "\\x")};
    // The header goes through the parser as well and must come out as a comment, with no record
    // and no warning about a hidden item. ListingLine brings its own line feed, so the lines are
    // simply joined.
    std::string text = kListingHeader;
    for (const AudioItemRecord& record : records) text += ListingLine(record);
    EXPECT_EQ(ListingLine(junk), "9\tx\tplain.wav\n");
    // The backslash before x41 is written as \x5C, since a\x41 would read back as "aA". The one
    // before b starts no escape and stays as it is.
    EXPECT_EQ(ListingLine(records[0]), "0\ttab\\x09here\ta\\x5Cx41\\b.wav\n");

    const Listing listing = ParseListing(text);
    EXPECT_TRUE(listing.errors.empty()) << ::testing::PrintToString(NotesOf(listing.errors));
    ExpectRecords(listing, records);
}

// A manifest line: id, name, source, then an optional file name (the name
// plus ".wav" when absent or empty), then settings.
TEST(ListingParse, ManifestLinesGiveSourcesFileNamesAndSettings) {
    const std::string text = "# id\tname\tsource\tfileName\n"
                             "1\twelcome\twelcome.flac\n"
                             "2\tbye\tin\\x41.wav\tout/bye.wav\r\n"
                             "3\twait\tw.flac\t\ttrim=on\tloudness=-20\n"
                             "4\t\tz.flac\tzero.wav\n"
                             "5\tx\tx.flac\tx.wav\t\ttext=Hi\\x21\t\n"
                             "6\t" + std::string(31, 'n') + "\tn.flac\n";
    const Listing listing = Manifest(text);
    EXPECT_TRUE(listing.errors.empty()) << ::testing::PrintToString(NotesOf(listing.errors));
    EXPECT_TRUE(listing.warnings.empty()) << ::testing::PrintToString(NotesOf(listing.warnings));
    ExpectRecords(listing, {MakeRecord(1, "welcome", "welcome.wav"), MakeRecord(2, "bye", "out/bye.wav"),
                            MakeRecord(3, "wait", "wait.wav"), MakeRecord(4, "", "zero.wav"),
                            MakeRecord(5, "x", "x.wav"),
                            MakeRecord(6, std::string(31, 'n'), std::string(31, 'n') + ".wav")});
    EXPECT_EQ(Lines(listing), (std::vector<std::size_t>{2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(Sources(listing),
              (std::vector<std::string>{"welcome.flac", "inA.wav", "w.flac", "z.flac", "x.flac", "n.flac"}));
    const std::vector<LineSettings> settings = Settings(listing);
    // The checks below index up to 4, so a wrong count has to stop the test here.
    ASSERT_EQ(settings.size(), 6u);
    LineSettings wait;
    wait.trim = true;
    wait.loudness = LineLoudness{false, -20};
    LineSettings words;
    words.text = "Hi!";
    EXPECT_TRUE(settings[0] == LineSettings{});
    EXPECT_TRUE(settings[2] == wait);
    EXPECT_TRUE(settings[4] == words);
}

TEST(ListingParse, EachFaultOfAManifestLineIsOneMessage) {
    const std::string outside = "; clips go inside the voice's folder";
    // File names are checked with either separator, and the voice's own files are recognised in
    // any case, as AUDIOCFG.DAT shows. Field numbers count empty fields too: in the line that
    // gives trim twice, the settings are fields 5 and 7 with an empty field 6 between them, and
    // the message names the second one.
    ExpectFaults(ListingKind::Manifest, {
        {"1\ta", "expected 3 or more tab-separated fields (id, name, source, then fileName if not name.wav, then "
                 "settings)"},
        {"1\ta\t", "the source is empty"},
        {"1\ta\tb\\x00.wav", "the source holds \\x00, which no file name can"},
        {"1\t\tsrc.wav", "the name is empty, so the file name (the fourth field) must be given"},
        {"1\t\tsrc.wav\t\ttrim=on", "the name is empty, so the file name (the fourth field) must be given"},
        {"65536\ta\tsrc.wav", "the id 65536 is above 65535"},
        {"1\t" + std::string(32, 'n') + "\tsrc.wav", "the name has 32 bytes; at most 31 fit"},
        // The file name is where the clip is written, inside the voice.
        {"1\ta\tsrc\t../a.wav", "the file name \"../a.wav\" has a \"..\" part" + outside},
        {"1\ta\tsrc\tsub\\\\a.wav", "the file name \"sub\\\\a.wav\" has an empty folder or file part"},
        {"1\ta\tsrc\t/abs.wav", "the file name \"/abs.wav\" starts with a separator" + outside},
        {"1\ta\tsrc\tC:a.wav", "the file name \"C:a.wav\" holds ':' (a drive or a stream)" + outside},
        {"1\ta\tsrc\tAUDIOCFG.DAT", "the file name \"AUDIOCFG.DAT\" is the voice's own audiocfg.dat"},
        {"1\ta\tsrc\tAudioCfg.Dat.BAK", "the file name \"AudioCfg.Dat.BAK\" is the voice's own audiocfg.dat.bak"},
        {"1\ta\tsrc\t.adlib\\a.wav",
         "the file name \".adlib\\a.wav\" lies in .adlib, the folder of the tool's own files"},
        // Settings, counted as the fields of the line.
        {"1\ta\tsrc\ta.wav\tloud=1", "field 5: unknown setting \"loud\" (the settings are trim, trim-below, min-snr, "
                                    "loudness, channel, format, dither and text)"},
        {"1\ta\tsrc\t\ttrim=on\t\ttrim=off", "field 7: the setting trim is given twice"},
        {"1\ta\tsrc\t\tloudness", "field 5: \"loudness\" is no setting: write key=value (the keys are trim, "
                                  "trim-below, min-snr, loudness, channel, format, dither and text)"},
    });
}

TEST(ListingParse, ACatalogueMayNameAnyFileAManifestMayNot) {
    // The same two file names go through both kinds. The checks on where a clip may be written
    // belong to manifests, whose file names a build writes to; a catalogue is read with such names
    // intact.
    const Listing catalog = ParseListing("1\ta\t..\\a.wav\n2\tb\taudiocfg.dat\n");
    EXPECT_TRUE(catalog.errors.empty()) << ::testing::PrintToString(NotesOf(catalog.errors));
    EXPECT_EQ(Records(catalog).size(), 2u);
    const Listing manifest = Manifest("1\ta\tsrc\t..\\a.wav\n2\tb\tsrc\taudiocfg.dat\n");
    EXPECT_EQ(manifest.errors.size(), 2u);
    EXPECT_TRUE(Records(manifest).empty());
}

TEST(ListingParse, ASettingWhereTheFileNameGoesIsTakenAsOneWithAWarning) {
    // The warning depends on a known key before the '='. "trimmed.wav" merely begins like one, and
    // "foo" is no setting, so both pass silently.
    const Listing listing = Manifest("1\ta\tsrc\ttrim=on\n2\tb\tsrc\ttrimmed.wav\n3\tc\tsrc\tfoo=bar\n");
    EXPECT_TRUE(listing.errors.empty()) << ::testing::PrintToString(NotesOf(listing.errors));
    // The field is kept as the file name exactly as written: "trim=on" gets no ".wav" and turns no
    // trimming on, which is why the user is warned.
    ExpectRecords(listing, {MakeRecord(1, "a", "trim=on"), MakeRecord(2, "b", "trimmed.wav"),
                            MakeRecord(3, "c", "foo=bar")});
    EXPECT_EQ(NotesOf(listing.warnings),
              (Notes{{1, "the fourth field \"trim=on\" is taken as the clip's file name; to give "
                                             "settings with the default file name, leave the fourth field empty"}}));
}

}  // namespace
}  // namespace adlib_tool
