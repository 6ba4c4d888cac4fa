// What a report writes and what it carries: the folder of its linked
// clips is its own (never the voice, never inside it, never through a
// link), and a recording goes into the page only when the manifest of the
// voice's build vouches for it, since a voice, and its build state, may
// come from anyone.
#include <gtest/gtest.h>

#include <cstdio>

#include "catalog_fixture.h"
#include "voice_fixture.h"

namespace adlib_test {
namespace {

namespace fs = std::filesystem;

#if !defined(_WIN32)

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

std::string Base64(const std::string& bytes) {
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i + 2 < bytes.size(); i += 3) {
        const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        for (int shift : {18, 12, 6, 0}) text += kDigits[(n >> shift) & 63];
    }
    return text;
}

class ReportTrust : public BuiltVoiceTest {
protected:
    void SetUp() override {
        if (!CommandBuilt("report")) GTEST_SKIP() << "this build has no report command";
        ASSERT_NO_FATAL_FAILURE(BuiltVoiceTest::SetUp());
        outside_ = WriteText(dir_.path() / "outside.txt", "not the report's");
    }

    ToolRun Report(const fs::path& voice, const fs::path& page, const std::vector<std::string>& more) const {
        std::vector<std::string> arguments = {"report", voice.string(), "-o", page.string()};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return RunTool(arguments);
    }

    fs::path outside_;
};

// Each place of the clips' folder that would write into the voice, through
// a link, or into a folder no report made, is refused with --force too,
// before anything is written.
TEST_F(ReportTrust, TheAudioFolderIsTheReportsOwn) {
    const fs::path sameAsVoice = dir_.path() / "r-audio";
    fs::copy(voice_, sameAsVoice, fs::copy_options::recursive);
    const fs::path pages = dir_.path() / "pages";
    fs::create_directories(pages);
    // A folder a report made, with links planted in it since.
    const fs::path planted = pages / "planted.html";
    ASSERT_EQ(Report(voice_, planted, {"--audio", "link"}).status, 0);
    fs::remove(pages / "planted-audio" / "item-00000.wav");
    fs::create_symlink(voice_ / "audiocfg.dat", pages / "planted-audio" / "item-00000.wav");
    fs::remove(pages / "planted-audio" / "item-00001.wav");
    fs::create_symlink(outside_, pages / "planted-audio" / "item-00001.wav");
    fs::create_directories(pages / "mine-audio");
    WriteText(pages / "mine-audio" / "item-00000.wav", "the builder's own");
    fs::create_directory_symlink(voice_, pages / "linked-audio");
    struct Case {
        const char* what;
        fs::path voice, page;
        std::string expected;
    } cases[] = {
        {"the voice's own folder", sameAsVoice, dir_.path() / "r.html", "would be the voice's folder"},
        {"inside the voice", voice_, voice_ / "sub" / "r.html", "would lie inside the voice"},
        {"a link to the voice", voice_, pages / "linked.html", "would be the voice's folder"},
        {"a folder a report made, holding links", voice_, planted, ".wav: is a link; this file is never written through a link"},
        {"a folder no report made", voice_, pages / "mine.html", "a folder that no report made"},
    };
    fs::create_directories(voice_ / "sub");
    for (const Case& c : cases) {
        const Tree voiceBefore = TreeOf(c.voice), pagesBefore = TreeOf(pages);
        const std::string outsideBefore = ReadText(outside_);
        const ToolRun run = Report(c.voice, c.page, {"--audio", "link", "--force"});
        EXPECT_EQ(run.status, 1) << c.what << "\n" << run.err;
        EXPECT_TRUE(Has(run.err, c.expected)) << c.what << "\n" << run.err;
        EXPECT_TRUE(TreeOf(c.voice) == voiceBefore) << c.what;
        EXPECT_EQ(ReadText(outside_), outsideBefore) << c.what;
        if (c.page != planted) {
            EXPECT_FALSE(fs::exists(c.page)) << c.what;
        }
        if (c.voice == voice_) {
            EXPECT_EQ(RunTool({"check", voice_.string()}).status, 0) << c.what;
        }
    }
    // An embedded page that outgrows its limit spills into the same rule.
    const ToolRun spilled = Report(voice_, voice_ / "sub" / "e.html", {"--embed-limit", "0.01"});
    EXPECT_EQ(spilled.status, 1) << spilled.err;
    EXPECT_TRUE(Has(spilled.err, "would lie inside the voice")) << spilled.err;
    EXPECT_FALSE(fs::exists(voice_ / "sub" / "e-audio"));
}

// The build state names each clip's recording and the manifest; a state
// from someone else may name any file. The page carries a recording only
// where the manifest named by the state reads as a manifest and lies
// above the recording or names it, and the file opens as audio.
TEST_F(ReportTrust, OnlyRecordingsTheManifestVouchesForGoIntoThePage) {
    const std::string secretText = "TOP SECRET: the builder's password is hunter2, do not ship";
    const fs::path secretInStudio = WriteText(recordings_ / "secret.txt", secretText);
    const fs::path secretOutside = WriteText(dir_.path() / "private" / "secret.txt", secretText);
    fs::copy_file(recordings_ / "welcome.wav", dir_.path() / "private" / "private.wav");
    const fs::path state = voice_ / ".adlib" / "build-state";
    const std::string original = ReadText(state);
    const auto tampered = [&](const std::string& from, const std::string& to) {
        std::string text = original;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        WriteText(state, text);
    };
    const fs::path page = dir_.path() / "page.html";
    ASSERT_EQ(Report(voice_, page, {"--sources", "--force"}).status, 0);
    const std::size_t carried = Count(ReadText(page), "\"sourceAudio\":\"data:audio/");
    ASSERT_GT(carried, 1u);
    struct Case {
        const char* what;
        std::string from, to;
        std::size_t lost;  // recordings that may not go into the page any more
    } cases[] = {
        {"a text file under the manifest's folder", "source=welcome.wav", "source=secret.txt", 1},
        {"a text file elsewhere", "source=welcome.wav", "source=" + secretOutside.string(), 1},
        {"a recording elsewhere that the manifest does not name", "source=welcome.wav",
         "source=" + (dir_.path() / "private" / "private.wav").string(), 1},
        {"a manifest that is no manifest", "manifest\t../recordings/voice.manifest",
         "manifest\t" + secretOutside.string(), carried},
    };
    for (const Case& c : cases) {
        tampered(c.from, c.to);
        const ToolRun run = Report(voice_, page, {"--sources", "--force"});
        ASSERT_EQ(run.status, 0) << c.what << "\n" << run.err;
        const std::string html = ReadText(page);
        EXPECT_EQ(Count(html, "\"sourceAudio\":\"data:audio/"), carried - c.lost) << c.what;
        EXPECT_FALSE(Has(html, Base64(secretText).substr(0, 40))) << c.what;
        // Linked, the page links no file the manifest does not vouch for.
        ASSERT_EQ(Report(voice_, page, {"--audio", "link", "--force"}).status, 0) << c.what;
        EXPECT_FALSE(Has(ReadText(page), "\"sourceAudio\":\"file://" + (dir_.path() / "private").string()))
            << c.what;
    }
    (void)secretInStudio;
}

#endif

}  // namespace
}  // namespace adlib_test
