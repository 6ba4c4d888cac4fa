// How `add` and `remove` plan their edit of the manifest a voice was built
// from: which lines go, where the new line stands, and that every other
// byte of the file stays. Each case is the smallest real voice: a folder
// whose build state names a manifest beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "catalog_fixture.h"
#include "temp_dir.h"
#include "voice/build_state.h"
#include "voice/file_hash.h"
#include "voice/line_options.h"
#include "voice/manifest_edit.h"
#include "voice/manifest_write.h"

namespace adlib_tool {
namespace {

namespace fs = std::filesystem;
using adlib_test::MakeRecord;

const char kBom[] = "\xEF\xBB\xBF";

// Creates the parent folders first, because opening an ofstream makes none. Binary mode keeps "\n"
// and "\r\n" as written on every platform, which the byte-for-byte comparisons rely on. The stream
// is a temporary, so it is flushed and closed by the end of the statement and the file can be read
// straight after.
void WriteText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Reads in binary, so line ends come back untranslated. A file that cannot be opened reads as the
// empty string.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A voice built from STUDIO/takes.manifest with the default options; the
// state records the catalogue the manifest makes.
class ManifestEditPlan : public ::testing::Test {
protected:
    // Sets up what BeginManifestEdit looks for: a voice folder whose saved build state names
    // manifest_. No clip is made, so a test that needs one writes it itself. The ASSERT at the end
    // leaves only this helper, not the test that called it.
    void MakeVoice(const std::string& manifestText) {
        WriteText(manifest_, manifestText);
        fs::create_directories(voice_);
        BuildState state;
        RecordBuild(state, voice_, manifest_, CommandSettings(ConformOptions{}));
        // The catalogue is worked out from the same text that was written to disk, so state and
        // manifest agree before the edit starts.
        state.catalog = CatalogItems(ListedRecords(ParseListing(manifestText, ListingKind::Manifest)));
        ASSERT_TRUE(SaveBuildState(voice_, state).ok());
    }

    // The edit begun, which must begin.
    static ManifestEdit Begun(Result<ManifestEdit> begun) {
        // EXPECT is used because gtest's ASSERT macros need a function that returns void. When the
        // edit did not begin, a default ManifestEdit is returned, so the value of a failed result
        // is never read.
        EXPECT_TRUE(begun.ok()) << begun.message();
        return begun.ok() ? std::move(begun.value()) : ManifestEdit{};
    }

    // Commits the planned edit as a voice's transaction does, with the
    // voice in place of its staged version; returns the line that tells it.
    std::string Commit(const ManifestEdit& edit) {
        if (edit.voice.empty()) {
            // A manifest edited alone (the studio's) is written at once.
            const Result<std::string> told = CommitManifestEdit(edit);
            EXPECT_TRUE(told.ok()) << told.message();
            // A failed commit and an empty message both give the empty string. Otherwise the line
            // end is added here, as on the path for voices, so both can be compared with the same
            // expected text.
            return !told.ok() || told.value().empty() ? std::string() : told.value() + "\n";
        }
        // Composing comes first and yields up to two pieces of work, each optional: a state to
        // save and a manifest to write. An edit that finds no line of the items still has
        // something to tell, although the manifest stays untouched.
        const ManifestCommit commit = ComposeManifestCommit(edit);
        if (commit.state) {
            EXPECT_TRUE(SaveBuildState(voice_, *commit.state).ok());
        }
        // The write takes two steps. CompleteManifestWrite is given only the voice folder, so it
        // depends on what StageManifestWrite left there and has to come second.
        if (commit.write) {
            EXPECT_TRUE(StageManifestWrite(voice_, *commit.write).ok());
            const Result<bool> written = CompleteManifestWrite(voice_);
            EXPECT_TRUE(written.ok()) << written.message();
        }
        return commit.told.empty() ? std::string() : commit.told + "\n";
    }

    // The report expected after a manifest was really rewritten. `done` is the part that differs
    // from case to case, and the closing line end matches the one Commit adds.
    std::string Edited(const std::string& done) const {
        return "edited " + manifest_.string() + ": " + done + " (the old one is takes.manifest.bak)\n";
    }

    // Must stay the first member: the three paths below are initialised from dir_.path(), and
    // members are initialised in the order they are declared. gtest builds a new fixture for each
    // test, so tests share no folder.
    adlib_test::TempDir dir_;
    fs::path voice_ = dir_.path() / "voice";
    fs::path manifest_ = dir_.path() / "studio" / "takes.manifest";
    fs::path backup_ = dir_.path() / "studio" / "takes.manifest.bak";
};

// One removal: the manifest before, the items taken out, and the exact bytes and report expected
// after. The removed items need not follow the order of the lines.
struct RemoveCase {
    const char* what;
    std::string manifest;
    std::vector<AudioItemRecord> removed;
    std::string after;
    std::string done;  // empty: the manifest has no line of them
};

TEST_F(ManifestEditPlan, RemoveTakesOutTheLinesOfTheItemsAndKeepsEveryOtherByte) {
    const RemoveCase cases[] = {
        {"a middle line", "1\ta\ta.flac\n2\tb\tb.flac\n3\tc\tc.flac\n", {MakeRecord(2, "b", "b.wav")},
         "1\ta\ta.flac\n3\tc\tc.flac\n", "removed line 2"},
        {"comments, blank lines, CR LF and a last line without its end",
         "# takes\r\n1\ta\ta.flac\r\n\r\n2\tb\tb.flac\tsub\\b.wav\ttext=B\r\n3\tc\tc.flac",
         {MakeRecord(3, "c", "c.wav"), MakeRecord(2, "b", "sub\\b.wav")}, "# takes\r\n1\ta\ta.flac\r\n\r\n",
         "removed lines 4, 5"},
        {"the first line, behind a byte-order mark", std::string(kBom) + "1\ta\ta.flac\n2\tb\tb.flac\n",
         {MakeRecord(1, "a", "a.wav")}, std::string(kBom) + "2\tb\tb.flac\n", "removed line 1"},
        {"every line that makes the item", "1\ta\ta.flac\n2\tb\tb.flac\n1\ta\tother.flac\n",
         {MakeRecord(1, "a", "a.wav")}, "2\tb\tb.flac\n", "removed lines 1, 3"},
        {"a name written with escapes", "1\t\\xC4rger\tx.flac\n", {MakeRecord(1, "\xC4rger", "\xC4rger.wav")}, "",
         "removed line 1"},
        // Lines make items by id, name and file name together.
        {"no line of the item", "1\tA\ta.flac\n1\ta\ta.flac\tb.wav\n", {MakeRecord(1, "a", "a.wav")},
         "1\tA\ta.flac\n1\ta\ta.flac\tb.wav\n", ""},
    };
    for (const RemoveCase& c : cases) {
        SCOPED_TRACE(c.what);
        // One fixture serves the whole loop. Without this clearing, the backup of an earlier case
        // would still be there when the last case expects none.
        fs::remove_all(dir_.path() / "studio");
        fs::remove_all(voice_);
        MakeVoice(c.manifest);
        ManifestEdit edit = Begun(BeginManifestEdit(voice_, false));
        // An inactive edit plans and writes nothing, so the checks below would say nothing about
        // removal.
        ASSERT_TRUE(edit.active);
        PlanRemovedLines(edit, c.removed);
        const std::string report = Commit(edit);
        EXPECT_EQ(ReadText(manifest_), c.after);
        // When no line matches, the report says so and no backup appears, because the manifest is
        // not rewritten.
        if (c.done.empty()) {
            EXPECT_EQ(report, manifest_.string() + " has no line of these items; left as it was\n");
            EXPECT_FALSE(fs::exists(backup_));
        } else {
            EXPECT_EQ(report, Edited(c.done));
            EXPECT_EQ(ReadText(backup_), c.manifest);
        }
    }
}

// One addition: `replaced` holds the items the new one takes the place of, and may be empty or
// name an item that no line makes. In both of those cases the line is appended.
struct AddCase {
    const char* what;
    std::string manifest;
    std::vector<AudioItemRecord> replaced;
    AudioItemRecord added;
    std::string after;
    std::string done;
};

TEST_F(ManifestEditPlan, AddPutsItsLineInPlaceOfTheFirstItReplacesOrAppendsIt) {
    const AudioItemRecord fresh = MakeRecord(5, "new", "new.wav");
    const AddCase cases[] = {
        {"appended behind a last line without its end", "1\ta\ta.flac", {}, fresh, "1\ta\ta.flac\n5\tnew\tnew.flac\n",
         "appended a line"},
        {"appended with the file's CR LF", "1\ta\ta.flac\r\n", {}, fresh, "1\ta\ta.flac\r\n5\tnew\tnew.flac\r\n",
         "appended a line"},
        {"appended to an empty manifest", "", {}, fresh, "5\tnew\tnew.flac\n", "appended a line"},
        {"appended where no line makes the item replaced", "1\ta\ta.flac\n", {MakeRecord(9, "z", "z.wav")}, fresh,
         "1\ta\ta.flac\n5\tnew\tnew.flac\n", "appended a line"},
        {"in place of the first replaced, with its line end; the other goes",
         "1\ta\ta.flac\n2\tb\tb.flac\r\n3\tc\tc.flac\n", {MakeRecord(3, "c", "c.wav"), MakeRecord(2, "b", "b.wav")},
         MakeRecord(2, "b", "b.wav"), "1\ta\ta.flac\n2\tb\tnew.flac\r\n", "replaced line 2, removed line 3"},
        {"in place of a first line, behind its byte-order mark", std::string(kBom) + "1\ta\ta.flac\n2\tb\tb.flac\n",
         {MakeRecord(1, "a", "a.wav")}, MakeRecord(1, "a", "a.wav"),
         std::string(kBom) + "1\ta\tnew.flac\n2\tb\tb.flac\n", "replaced line 1"},
        {"in place of a last line without its end", "1\ta\ta.flac\n2\tb\tb.flac", {MakeRecord(2, "b", "b.wav")},
         MakeRecord(2, "bee", "b.wav"), "1\ta\ta.flac\n2\tbee\tnew.flac\tb.wav", "replaced line 2"},
    };
    for (const AddCase& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_.path() / "studio");
        fs::remove_all(voice_);
        MakeVoice(c.manifest);
        // Lies in the manifest's own folder, so the expected lines name it simply as new.flac. It
        // is written after the folder was cleared, or it would be deleted with it.
        const fs::path recording = manifest_.parent_path() / "new.flac";
        WriteText(recording, "a recording");
        ManifestEdit edit = Begun(BeginManifestEdit(voice_, false, recording));
        // The default options are the ones MakeVoice recorded for the build, so no expected line
        // carries a settings column.
        PlanAddedLine(edit, c.replaced, c.added, voice_ / "new.wav", ConformOptions{}, ClipFormat::Pcm16);
        EXPECT_EQ(Commit(edit), Edited(c.done));
        EXPECT_EQ(ReadText(manifest_), c.after);
        EXPECT_EQ(ReadText(backup_), c.manifest);
    }
}

// Options that differ from the build's command become the line's
// settings, so that the next build makes the same clip.
TEST_F(ManifestEditPlan, AddedLineSaysWhereItsOptionsDifferFromTheBuilds) {
    MakeVoice("1\ta\ta.flac\n");
    // Beside the manifest's folder rather than in it, with a space in the name, which the line
    // keeps as it is.
    const fs::path recording = dir_.path() / "elsewhere" / "new take.flac";
    WriteText(recording, "a recording");
    ManifestEdit edit = Begun(BeginManifestEdit(voice_, false, recording));
    ConformOptions options;
    // Trim and format are set away from what the build recorded, and each comes out as a column of
    // its own. new.wav is the default file name, so its field stays empty but is still written:
    // the two tabs in a row keep the settings behind the fourth field.
    options.trim = true;
    options.format = ClipFormat::MuLaw;
    options.formatChosen = true;
    PlanAddedLine(edit, {}, MakeRecord(5, "new", "new.wav"), voice_ / "new.wav", options, ClipFormat::MuLaw);
    Commit(edit);
    // The recording lies outside the manifest's folder: named absolute.
    EXPECT_EQ(ReadText(manifest_),
              "1\ta\ta.flac\n5\tnew\t" + recording.generic_string() + "\t\ttrim=on\tformat=mulaw\n");
}

TEST_F(ManifestEditPlan, TheStateFollowsTheEditAndKnowsTheAddedClip) {
    MakeVoice("1\ta\ta.flac\n2\tb\tb.flac\n3\tc\tc.flac\n");
    const fs::path recording = manifest_.parent_path() / "takes" / "new.flac";
    WriteText(recording, "a recording");
    // The clip has to exist before the edit is planned and committed, as the state is expected to
    // hold the hash of its bytes.
    WriteText(voice_ / "new.wav", "the clip conform made");
    ManifestEdit edit = Begun(BeginManifestEdit(voice_, false, recording));
    // Item 7 replaces item 2, so its line must stand between those of 1 and 3, and the catalogue
    // in the state must make the same exchange.
    PlanAddedLine(edit, {MakeRecord(2, "b", "b.wav")}, MakeRecord(7, "new", "new.wav"), voice_ / "new.wav",
                  ConformOptions{}, ClipFormat::Pcm16);
    Commit(edit);
    EXPECT_EQ(ReadText(manifest_), "1\ta\ta.flac\n7\tnew\ttakes/new.flac\n3\tc\tc.flac\n");

    // Loaded afresh from the voice folder, so the checks below see what was saved and not what the
    // edit held in memory.
    const BuildState state = LoadBuildState(voice_);
    ASSERT_TRUE(state.catalog.has_value());
    EXPECT_TRUE(*state.catalog == CatalogItems({MakeRecord(1, "a", "a.wav"), MakeRecord(7, "new", "new.wav"),
                                                MakeRecord(3, "c", "c.wav")}));
    // Clips are keyed by file name. The key is asserted first because at() throws when it is
    // missing.
    ASSERT_EQ(state.clips.count("new.wav"), 1u);
    const ClipState& clip = state.clips.at("new.wav");
    EXPECT_EQ(clip.fileName, "new.wav");
    EXPECT_EQ(clip.source, "takes/new.flac");  // as the line names it
    // "?" stands in for a file that cannot be hashed, so no absent value is read and the failure
    // shows as a mismatch.
    EXPECT_EQ(clip.sourceHash, HashFile(recording).value_or("?"));
    EXPECT_EQ(clip.outputHash, HashFile(voice_ / "new.wav").value_or("?"));

    // The second edit starts from the state and manifest that the first commit left, which shows
    // that edits can follow one another without a build in between.
    ManifestEdit removal = Begun(BeginManifestEdit(voice_, false));
    PlanRemovedLines(removal, {MakeRecord(1, "a", "a.wav")});
    Commit(removal);
    EXPECT_EQ(ReadText(manifest_), "7\tnew\ttakes/new.flac\n3\tc\tc.flac\n");
    const BuildState after = LoadBuildState(voice_);
    ASSERT_TRUE(after.catalog.has_value());
    EXPECT_TRUE(*after.catalog == CatalogItems({MakeRecord(7, "new", "new.wav"), MakeRecord(3, "c", "c.wav")}));
}

TEST_F(ManifestEditPlan, NoManifestToEditLeavesEverythingAlone) {
    // A voice without a build state: nothing to edit.
    fs::create_directories(voice_);
    // Having no state is no error: the edit begins, but inactive.
    ManifestEdit edit = Begun(BeginManifestEdit(voice_, false));
    EXPECT_FALSE(edit.active);

    // --no-manifest: the manifest stays as it is.
    MakeVoice("1\ta\ta.flac\n");
    edit = Begun(BeginManifestEdit(voice_, true));
    EXPECT_FALSE(edit.active);
    // Planning on an inactive edit is allowed and has no effect. Callers need not test `active`
    // first, and the commit tells nothing.
    PlanRemovedLines(edit, {MakeRecord(1, "a", "a.wav")});
    EXPECT_EQ(Commit(edit), "");
    EXPECT_EQ(ReadText(manifest_), "1\ta\ta.flac\n");
    EXPECT_FALSE(fs::exists(backup_));

    // A manifest that is gone stops the command before it writes.
    fs::remove(manifest_);
    // The build state still names the manifest, so this is a failure and not an inactive edit. The
    // flag has to be false here, since true asks for the manifest to be left out.
    EXPECT_EQ(BeginManifestEdit(voice_, false).message(),
              manifest_.string() + ": the voice was built from this manifest, which is no longer there; "
                                   "--no-manifest edits the catalogue alone (the next build then stops until the "
                                   "manifest agrees)");
}

// `source` is joined to the manifest's folder before the call, and `line` is the expected text
// without a line end, which ManifestLine does not add.
struct LineCase {
    const char* what;
    AudioItemRecord record;
    std::string source;  // below the manifest's folder
    LineSettings settings;
    std::string line;
};

TEST(ManifestLineText, NamesTheFileOnlyWhereItIsNotTheNamePlusWav) {
    adlib_test::TempDir dir;
    const fs::path folder = dir.path() / "studio";
    LineSettings trimmed;
    trimmed.trim = true;
    // The file name is left out when it equals the name plus ".wav", except for an empty name,
    // where ".wav" is still written. A backslash is escaped where it would otherwise read as an
    // escape: "b\x41" becomes "b\x5Cx41", or it would come back as "bA". The one in
    // "prompts\new.wav" starts no escape and stays.
    const LineCase cases[] = {
        {"the default file name", MakeRecord(5, "new", "new.wav"), "new.flac", {}, "5\tnew\tnew.flac"},
        {"a file name of its own", MakeRecord(5, "new", "prompts\\new.wav"), "sub/new.flac", {},
         "5\tnew\tsub/new.flac\tprompts\\new.wav"},
        {"no name", MakeRecord(5, "", ".wav"), "z.flac", {}, "5\t\tz.flac\t.wav"},
        {"settings behind an empty file name field", MakeRecord(5, "new", "new.wav"), "new.flac", trimmed,
         "5\tnew\tnew.flac\t\ttrim=on"},
        {"settings behind a file name", MakeRecord(5, "new", "x.wav"), "new.flac", trimmed,
         "5\tnew\tnew.flac\tx.wav\ttrim=on"},
        {"bytes shown escaped", MakeRecord(5, "\xC4\t", "\xC4\t.wav"), "a\tb\\x41.flac", {},
         "5\t\\xC4\\x09\ta\\x09b\\x5Cx41.flac"},
        {"a source path that is not normal", MakeRecord(5, "new", "new.wav"), "./sub/../new.flac", {},
         "5\tnew\tnew.flac"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ManifestLine(c.record, folder, folder / c.source, c.settings), c.line);
    }
    // Outside the manifest's folder, the recording is named absolute.
    const fs::path outside = dir.path() / "elsewhere" / "new.flac";
    // The path is not written as a climb out of the folder with "..".
    EXPECT_EQ(ManifestLine(MakeRecord(5, "new", "new.wav"), folder, outside, {}),
              "5\tnew\t" + outside.generic_string());
}

// The studio's choice of a take: the line names the take as its
// recording, every other byte of the line and of the file as it was, and a
// manifest without a voice behind it.
TEST_F(ManifestEditPlan, ASourceChangeRewritesOnlyTheRecordingField) {
    struct Case {
        const char* what;
        std::string before;
        std::size_t line;
        std::string after;
    };
    const std::string take = "TAKES/hello/hello-take-2.wav";
    const std::vector<Case> cases = {
        {"a plain line", "1\thello\told.wav\n2\tbye\tbye.wav\n", 1, "1\thello\t" + take + "\n2\tbye\tbye.wav\n"},
        {"a file name and settings kept", "# c\r\n1\thello\told.wav\thi.wav\ttrim=on\ttext=a\\x09b\r\n", 2,
         "# c\r\n1\thello\t" + take + "\thi.wav\ttrim=on\ttext=a\\x09b\r\n"},
        {"the last line without its ending", "1\thello\told.wav", 1, "1\thello\t" + take},
        {"a byte-order mark kept", std::string(kBom) + "1\thello\told.wav\n", 1, std::string(kBom) + "1\thello\t" + take + "\n"},
    };
    const fs::path recording = manifest_.parent_path() / take;
    for (const Case& c : cases) {
        // No voice is made here, so Commit takes its branch for an edit without a voice. Each
        // round overwrites the manifest, and the backup must then hold this round's old text.
        WriteText(manifest_, c.before);
        SCOPED_TRACE(c.what);
        ManifestEdit edit = Begun(BeginManifestFileEdit(manifest_));
        const Listing listing = ParseListing(c.before, ListingKind::Manifest);
        // The record tells PlanSourceChange which item the caller believes to be on the line. Each
        // case names a line that makes an item, so the search finds one and its result can be
        // dereferenced.
        const ListedItem& item = *std::find_if(listing.items.begin(), listing.items.end(),
                                               [&](const ListedItem& listed) { return listed.line == c.line; });
        const Done planned = PlanSourceChange(edit, c.line, item.record, recording);
        ASSERT_TRUE(planned.ok()) << planned.message();
        Commit(edit);
        EXPECT_EQ(ReadText(manifest_), c.after) << c.what;
        EXPECT_EQ(ReadText(manifest_.string() + ".bak"), c.before) << c.what;
    }

    // A manifest changed meanwhile: the line holds another item, nothing is written.
    WriteText(manifest_, "1\thello\told.wav\n");
    ManifestEdit edit = Begun(BeginManifestFileEdit(manifest_));
    const Done changed = PlanSourceChange(edit, 1, MakeRecord(7, "other", "other.wav"), recording);
    EXPECT_NE(changed.message().find("no longer holds id 7"), std::string::npos) << changed.message();
}

}  // namespace
}  // namespace adlib_tool
