// How a build plans its clips from a manifest: which clip file each line
// makes from which recording, and the lines it refuses before anything is
// written. Each case is a small real folder: a studio holding the manifest
// and its recordings, and the voice beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "adlib.hpp"
#include "catalog/catalog_listing.h"
#include "temp_dir.h"
#include "voice/build_plan.h"

namespace adlib_tool {
namespace {

namespace fs = std::filesystem;

void WriteText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// The faults one per line, each behind its line number.
std::string ErrorsText(const std::vector<ListingError>& errors) {
    std::string text;
    for (const ListingError& error : errors) text += std::to_string(error.line) + ": " + error.message + "\n";
    return text;
}

std::vector<std::string> PlannedFiles(const BuildPlan& plan) {
    std::vector<std::string> files;
    for (const ClipJob& job : plan.jobs) files.push_back(job.fileName);
    return files;
}

class BuildPlanning : public ::testing::Test {
protected:
    // The studio's recordings: a.flac and b.flac.
    void MakeStudio() {
        fs::remove_all(studio_);
        fs::remove_all(voice_);
        fs::remove_all(elsewhere_);
        WriteText(studio_ / "a.flac", "recording a");
        WriteText(studio_ / "b.flac", "recording b");
        fs::create_directories(elsewhere_);
    }

    // Writes the manifest and plans it into the voice, named as its real
    // path; the manifest itself must parse.
    BuildPlan Plan(const std::string& manifestText, std::vector<ListingError>& errors) {
        WriteText(manifest_, manifestText);
        const Listing listing = ParseListing(manifestText, ListingKind::Manifest);
        EXPECT_EQ(ErrorsText(listing.errors), "");
        return PlanBuild(listing, manifest_, studio_, voice_.string(), voice_, errors);
    }

    adlib_test::TempDir dir_;
    // Real paths throughout, so that the messages name what the plan sees.
    fs::path root_ = fs::canonical(dir_.path());
    fs::path studio_ = root_ / "studio";
    fs::path manifest_ = studio_ / "takes.manifest";
    fs::path voice_ = root_ / "voice";
    fs::path elsewhere_ = root_ / "elsewhere";
};

TEST_F(BuildPlanning, PlansOneJobPerClipFileWithSourcesFromTheManifestsFolder) {
    MakeStudio();
    WriteText(studio_ / "takes" / "b.flac", "recording b, second take");
    WriteText(elsewhere_ / "c.flac", "recording c");
    // A clip whose completed path has the 259 bytes the library opens.
    const std::string longest = std::string(259 - voice_.string().size() - 1 - 4, 'l') + ".wav";
    std::vector<ListingError> errors;
    // The voice is not made yet: it is planned where it will be.
    const BuildPlan plan = Plan("# takes\n"
                                "1\ta\ta.flac\n"
                                "\n"
                                "2\tb\ttakes/b.flac\tsub\\b.wav\n"
                                "3\tc\t" + (elsewhere_ / "c.flac").string() + "\n"
                                // The same file by another name, made the same way: a.wav's job.
                                "4\tagain\t./takes/../a.flac\ta.wav\ttext=Again\n"
                                "5\tlong\tb.flac\t" + longest + "\n",
                                errors);
    EXPECT_EQ(ErrorsText(errors), "");

    ASSERT_EQ(plan.records.size(), 5u);
    EXPECT_EQ(adlib::FieldText(plan.records[3].name), "again");
    EXPECT_EQ(adlib::FieldText(plan.records[3].fileName), "a.wav");

    ASSERT_EQ(PlannedFiles(plan), (std::vector<std::string>{"a.wav", "sub\\b.wav", "c.wav", longest}));
    const struct {
        fs::path source;
        std::string sourceKey;
        fs::path location;
    } expected[] = {
        {studio_ / "a.flac", "a.flac", "a.wav"},
        {studio_ / "takes" / "b.flac", "takes/b.flac", fs::path("sub") / "b.wav"},
        {elsewhere_ / "c.flac", (elsewhere_ / "c.flac").string(), "c.wav"},
        {studio_ / "b.flac", "b.flac", longest},
    };
    ASSERT_EQ(plan.clipLocations.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(plan.jobs[i].fileName);
        EXPECT_EQ(plan.jobs[i].source, expected[i].source);
        EXPECT_EQ(plan.jobs[i].sourceKey, expected[i].sourceKey);
        EXPECT_EQ(plan.clipLocations[i], expected[i].location);
        EXPECT_EQ(plan.jobs[i].output, voice_ / expected[i].location);
    }
    // The shared clip takes the words the later line gives it.
    ASSERT_TRUE(plan.jobs[0].settings.text.has_value());
    EXPECT_EQ(*plan.jobs[0].settings.text, "Again");
}

struct FaultCase {
    const char* what;
    std::function<void()> arrange;  // after the studio and the manifest are written
    std::string manifest;
    std::string errors;
    std::vector<std::string> planned;  // the clip files of the lines not refused
};

TEST_F(BuildPlanning, RefusesEachLineThatMustNotBeBuiltAndPlansTheOthers) {
    const std::string studio = studio_.string();
    const std::string voice = voice_.string();
    const std::string longName = std::string(260 - voice.size() - 1 - 4, 'l') + ".wav";
    const auto hardLink = [](const fs::path& target, const fs::path& link) {
        fs::create_directories(link.parent_path());
        fs::create_hard_link(target, link);
    };
    const FaultCase cases[] = {
        {"a source that does not exist", [] {}, "1\ta\tgone.flac\n2\tb\tb.flac\n",
         "1: the source " + studio + "/gone.flac does not exist\n", {"b.wav"}},
        {"a source that is a folder", [&] { fs::create_directories(studio_ / "takes"); }, "1\ta\ttakes\n",
         "1: the source " + studio + "/takes is not a file\n", {}},
        {"a completed path one byte over the library's limit", [] {}, "1\ta\ta.flac\t" + longName + "\n",
         "1: the clip's path " + voice + "\\" + longName + " has 260 bytes; the library opens at most 259\n", {}},
        {"a folder inside the voice linked to one outside it",
         [&] {
             fs::create_directories(voice_);
             fs::create_directory_symlink(elsewhere_, voice_ / "out");
         },
         "1\ta\ta.flac\tout\\a.wav\n",
         "1: the file name \"out\\a.wav\" leads through the link " + voice + "/out (to " + elsewhere_.string() +
             ") to " + elsewhere_.string() + "/a.wav, outside the voice's folder " + voice + "\n",
         {}},
        {"another name of the voice's catalogue",
         [&] {
             WriteText(voice_ / "audiocfg.dat", "a catalogue");
             hardLink(voice_ / "audiocfg.dat", voice_ / "copy.wav");
         },
         "1\ta\ta.flac\tcopy.wav\n", "1: the file name \"copy.wav\" is the voice's own file " + voice + "/copy.wav\n",
         {}},
        {"the clip file is its own recording", [&] { hardLink(studio_ / "a.flac", voice_ / "a.wav"); },
         "1\ta\ta.flac\n",
         "1: the source " + studio +
             "/a.flac is this clip's own file; keep recordings outside the voice, or name another file\n",
         {}},
        {"the clip file is the manifest", [&] { hardLink(manifest_, voice_ / "m.wav"); }, "1\tm\ta.flac\n",
         "1: the clip file m.wav is the manifest " + manifest_.string() +
             "; a build never writes over what it reads: name another file\n",
         {}},
        // Lines 2 and 3 name a.flac, line 2 through a link; line 1's clip
        // file is a third name of it. The message names the first line.
        {"the clip file is a later line's recording",
         [&] {
             fs::create_symlink("a.flac", studio_ / "alias.flac");
             hardLink(studio_ / "a.flac", voice_ / "x.wav");
         },
         "1\tb\tb.flac\tx.wav\n2\ta\talias.flac\n3\tc\ta.flac\n",
         "1: the clip file x.wav is the recording on line 2 (" + studio +
             "/alias.flac); a build never writes over what it reads: name another file\n",
         {"a.wav", "c.wav"}},
        // Two names that lead to one real location are one clip file.
        {"one clip file from two recordings",
         [&] {
             fs::create_directories(voice_ / "sub");
             fs::create_directory_symlink("sub", voice_ / "alias");
         },
         "1\ta\ta.flac\tsub\\x.wav\n2\tb\tb.flac\talias\\x.wav\n",
         "2: the file alias\\x.wav is made from another source on line 1; one clip file has one recording\n",
         {"sub\\x.wav"}},
        {"one clip file made two ways", [] {}, "1\ta\ta.flac\n2\tb\ta.flac\ta.wav\ttrim=on\n",
         "2: the file a.wav is made with other settings on line 1; one clip file is made one way\n", {"a.wav"}},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        MakeStudio();
        WriteText(manifest_, c.manifest);
        c.arrange();
        std::vector<ListingError> errors;
        const BuildPlan plan = Plan(c.manifest, errors);
        EXPECT_EQ(ErrorsText(errors), c.errors);
        EXPECT_EQ(PlannedFiles(plan), c.planned);
        EXPECT_EQ(plan.clipLocations.size(), c.planned.size());
        // The catalogue holds every line, refused or not.
        EXPECT_EQ(plan.records.size(), ParseListing(c.manifest, ListingKind::Manifest).items.size());
    }
}

// The plan adds to the faults found before it (the parser's, the voice
// folder's) and keeps them.
TEST_F(BuildPlanning, AddsItsFaultsBehindThoseFoundBefore) {
    MakeStudio();
    std::vector<ListingError> errors{{0, "a fault found before"}};
    Plan("1\ta\tgone.flac\n", errors);
    EXPECT_EQ(ErrorsText(errors),
              "0: a fault found before\n1: the source " + studio_.string() + "/gone.flac does not exist\n");
}

}  // namespace
}  // namespace adlib_tool
