// What one manifest line may say beyond id, name, source and file name:
// its own conform settings and the prompt's words, and the lines a build
// refuses because no lookup could ever reach their item.
#include <gtest/gtest.h>

#include "catalog_fixture.h"
#include "voice_fixture.h"

namespace adlib_test {
namespace {

namespace fs = std::filesystem;

// The WAVE format tag of a clip: 1 PCM, 6 A-law, 7 mu-law.
int FormatTag(const fs::path& clip) {
    // The tag sits at bytes 20 and 21 when "fmt " is the first chunk: 12 bytes of RIFF header,
    // then 8 of chunk header.
    const auto bytes = ReadFileBytes(clip);
    // Little-endian, so 07 00 reads as 7. A file too short to hold the tag gives -1, which equals
    // no tag a test expects.
    return bytes.size() < 22 ? -1 : bytes[20] | bytes[21] << 8;
}

class VoiceManifestLines : public RecordingsTest {
protected:
    // Each call writes the same lines.manifest, so a second one replaces the first. It lies in the
    // recordings' folder because the sources on its lines are relative to the manifest.
    fs::path Manifest(const std::string& text) { return WriteText(recordings_ / "lines.manifest", text); }
};

TEST_F(VoiceManifestLines, ALinesSettingsOverrideTheCommandAndChangeOnlyThatLine) {
    // Without settings, for comparison: the whole of wait.flac.
    ASSERT_EQ(Build(manifest_, dir_.path() / "plain").status, 0);
    // Built into a folder of its own, so that voice_ starts without a build state or recorded
    // options.
    const long untrimmed = DeliveredSamples(dir_.path() / "plain", "@wait");

    // An empty fourth field keeps the default file name (welcome.wav).
    const std::string lines = "1\twelcome\twelcome.wav\t\tformat=mulaw\ttext=Welcome to the\\x09service\n"
                              "2\tgoodbye\tgoodbye.wav\n"
                              "3\twait\tprompts/wait.flac\tprompts\\wait.wav\ttrim=on\t\n";
    const fs::path manifest = Manifest(lines);
    ToolRun run = Build(manifest, voice_, {"--format", "alaw"});
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_EQ(FormatTag(voice_ / "welcome.wav"), 7);
    EXPECT_EQ(FormatTag(voice_ / "goodbye.wav"), 6);
    EXPECT_EQ(FormatTag(voice_ / "prompts" / "wait.wav"), 6);
    EXPECT_LT(DeliveredSamples(voice_, "@wait"), untrimmed - 1600);  // over 0.1 s of silence cut
    // The state keeps the tab in its escaped spelling, as the manifest has it; a raw tab would end
    // the field.
    EXPECT_TRUE(Has(ReadText(voice_ / ".adlib" / "build-state"), "\ttext=Welcome to the\\x09service"));

    // Other words convert nothing; another setting converts its line alone.
    WriteText(manifest, "1\twelcome\twelcome.wav\t\tformat=mulaw\ttext=Welcome\n"
                        "2\tgoodbye\tgoodbye.wav\n"
                        "3\twait\tprompts/wait.flac\tprompts\\wait.wav\ttrim=off\n");
    // The command's options are the same as before, so no --reconvert is needed: a setting changed
    // on a line converts that line's clip without it.
    run = Build(manifest, voice_, {"--format", "alaw"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "converted 1 clip in")) << run.out;
    EXPECT_TRUE(Has(run.err, "converted prompts\\wait.wav")) << run.err;
    EXPECT_NEAR(DeliveredSamples(voice_, "@wait"), untrimmed, 4);  // 8 kHz A-law, doubled in delivery
    const std::string state = ReadText(voice_ / ".adlib" / "build-state");
    // The byte after the word matters: "text=Welcome" alone would also match the old "text=Welcome
    // to the". A tab or a newline may follow, as the field may or may not be the last of its line.
    EXPECT_TRUE(Has(state, "\ttext=Welcome\t") || Has(state, "\ttext=Welcome\n")) << state;
}

TEST_F(VoiceManifestLines, BadSettingsAreFaultsOfTheirLines) {
    const fs::path manifest = Manifest("1\ta\twelcome.wav\t\ttrim=maybe\n"
                                       "2\tb\twelcome.wav\t\tloudness=-80\n"
                                       "3\tc\twelcome.wav\t\tloudness=loud\n"
                                       "4\td\twelcome.wav\t\tchannel=0\n"
                                       "5\te\twelcome.wav\t\tformat=mp3\n"
                                       "6\tf\twelcome.wav\t\tspeed=2\n"
                                       "7\tg\twelcome.wav\t\ttrim=on\ttrim=off\n"
                                       "8\th\twelcome.wav\t\tloud\n"
                                       "9\ti\twelcome.wav\tshared.wav\ttrim=on\n"
                                       "10\tj\twelcome.wav\tshared.wav\n"
                                       "11\tk\twelcome.wav\t\ttext=a\\x00b\n");
    const ToolRun run = Build(manifest, voice_);
    EXPECT_EQ(run.status, 1);
    // The closing colon ties each message to its line: ":1: " cannot match inside ":11: ".
    const std::string at = "adlib build: " + manifest.string() + ":";
    for (const char* expected :
         {"1: field 5: \"trim=maybe\": trim takes on or off",
          "2: field 5: \"loudness=-80\": loudness takes a loudness from -70 to 0 LUFS",
          "3: field 5: \"loudness=loud\": loudness takes off or a number of LUFS",
          "4: field 5: \"channel=0\": channel takes mix, left, right or a channel number from 1",
          "5: field 5: \"format=mp3\": format takes pcm16, mulaw or alaw",
          "6: field 5: unknown setting \"speed\" (the settings are trim, trim-below, min-snr, loudness, channel, format, dither and text)",
          "7: field 6: the setting trim is given twice", "8: field 5: \"loud\" is no setting: write key=value",
          "10: the file shared.wav is made with other settings on line 9",
          "11: field 5: the text holds \\x00"})
        EXPECT_TRUE(Has(run.err, at + expected)) << expected << "\n" << run.err;
    EXPECT_TRUE(Has(run.err, "adlib build: 10 errors; nothing built")) << run.err;
    EXPECT_FALSE(fs::exists(voice_));
}

TEST_F(VoiceManifestLines, ASettingWhereTheFileNameGoesIsPointedOut) {
    // The field is a legal file name, so the build goes ahead with it and only warns.
    const ToolRun run = Build(Manifest("1\twelcome\twelcome.wav\ttrim=on\n"), voice_);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.err, ":1: warning: the fourth field \"trim=on\" is taken as the clip's file name; to give "
                             "settings with the default file name, leave the fourth field empty"))
        << run.err;
}

TEST_F(VoiceManifestLines, AnItemNoLookupReachesIsAFaultUnlessAllowed) {
    const fs::path manifest = Manifest("\xEF\xBB\xBF" "1\twelcome\twelcome.wav\n"  // behind a byte-order mark
                                       "2\tWelcome\tgoodbye.wav\tother.wav\n"
                                       "1\twait\tprompts/wait.flac\n");
    ToolRun run = Build(manifest, voice_);
    EXPECT_EQ(run.status, 1);
    const std::string at = "adlib build: " + manifest.string() + ":";
    EXPECT_TRUE(Has(run.err, at + "2: the name is already on line 1 (letter case aside); lookups find only that item, "
                                  "so this one can never be played (--allow-shadowed builds it anyway)"))
        << run.err;
    EXPECT_TRUE(Has(run.err, at + "3: the id is already on line 1")) << run.err;
    EXPECT_TRUE(Has(run.err, "2 errors; nothing built")) << run.err;
    EXPECT_FALSE(fs::exists(voice_));

    // The same faults become warnings, and the catalogue holds all three items, the two shadowed
    // ones included.
    run = Build(manifest, voice_, {"--allow-shadowed"});
    EXPECT_TRUE(Has(run.err, at + "2: warning: the name is already on line 1")) << run.err;
    EXPECT_EQ(LoadedRecords(voice_).size(), 3u);
}

}  // namespace
}  // namespace adlib_test
