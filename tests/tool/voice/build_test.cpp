// adlib build: a manifest's faults are all reported before any work, the
// voice it builds is what the library loads, and a rebuild converts only
// what changed.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "catalog_fixture.h"
#include "voice_fixture.h"

namespace adlib_test {
namespace {

namespace fs = std::filesystem;

TEST(VoiceBuild, EveryManifestFaultIsReportedAndNothingIsWritten) {
    TempDir dir;
    const fs::path recordings = CopyRecordings(dir);
    const fs::path manifest = WriteText(recordings / "bad.manifest",
                                        "# a comment, then a good line\n"
                                        "1\twelcome\twelcome.wav\n"
                                        "70000\tbig\twelcome.wav\n"                      // 3
                                        "2\tonly-two-fields\n"                           // 4
                                        "3\tmissing\tnot-there.wav\n"                    // 5
                                        "4\tup\twelcome.wav\t..\\outside.wav\n"          // 6
                                        "5\tabsolute\twelcome.wav\t\\\\server\\x.wav\n"  // 7
                                        "6\t\tgoodbye.wav\n"                             // 8
                                        "7\tsame-file\tgoodbye.wav\twelcome.wav\n"       // 9
                                        "8\tcatalog\tgoodbye.wav\tAUDIOCFG.DAT\n"        // 10
                                        "9\tthis-name-is-far-longer-than-31-bytes\tgoodbye.wav\n"  // 11
                                        "10\tempty-source\t\n"                           // 12
                                        "12\ttool\tgoodbye.wav\t.ADLIB\\build-state\n"     // 13
                                        "11\tescaped\\x09tab\tgoodbye.wav\tok.wav\n");   // fine
    const fs::path voice = dir.path() / "voice";
    const ToolRun run = Build(manifest, voice);
    EXPECT_EQ(run.status, 1);
    const std::string prefix = "adlib build: " + manifest.string() + ":";
    for (const char* expected :
         {"3: the id 70000 is above 65535", "4: expected 3 or more tab-separated fields", "5: the source ",
          "6: the file name \"..\\outside.wav\" has a \"..\" part",
          "7: the file name \"\\\\server\\x.wav\" starts with",
          "8: the name is empty, so the file name", "9: the file welcome.wav is made from another source on line 2",
          "10: the file name \"AUDIOCFG.DAT\" is the voice's own audiocfg.dat", "11: the name has 37 bytes",
          "12: the source is empty",
          "13: the file name \".ADLIB\\build-state\" lies in .adlib, the folder of the tool's own files"})
        EXPECT_TRUE(Has(run.err, prefix + expected)) << expected << "\n" << run.err;
    EXPECT_TRUE(Has(run.err, "adlib build: 11 errors; nothing built")) << run.err;
    EXPECT_FALSE(fs::exists(voice));
}

class VoiceBuildOfRecordings : public RecordingsTest {
protected:
    void SetUp() override {
        RecordingsTest::SetUp();
        voice_ = dir_.path() / "out" / "voice";  // its parent folder made by the build
    }
};

TEST_F(VoiceBuildOfRecordings, BuildsAVoiceTheLibraryLoadsInManifestOrder) {
    const ToolRun run = Build(manifest_, voice_);
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_TRUE(Has(run.out, "converted 5 clips")) << run.out;
    // The check that ends it: two records share numbers\three.wav.
    EXPECT_TRUE(Has(run.out, "6 items: 6 ok, 0 with warnings, 0 failed\n")) << run.out;

    const std::vector<AudioItemRecord> records = LoadedRecords(voice_);
    const std::vector<AudioItemRecord> expected = {
        MakeRecord(1, "welcome", "welcome.wav"),           MakeRecord(2, "goodbye", "goodbye.wav"),
        MakeRecord(3, "wait", "prompts\\wait.wav"),        MakeRecord(4, "sorry", "prompts\\sorry.wav"),
        MakeRecord(5, "three", "numbers\\three.wav"),      MakeRecord(6, "third", "numbers\\three.wav")};
    ASSERT_EQ(records.size(), expected.size());
    for (std::size_t i = 0; i < records.size(); ++i) EXPECT_TRUE(SameBytes(records[i], expected[i])) << i;

    // Each clip is the whole recording at 16 kHz: espeak-ng's phrases last
    // between half a second and two seconds.
    for (const char* reference : {"@welcome", "@goodbye", "@wait", "@sorry", "#5", "#6"}) {
        const long samples = DeliveredSamples(voice_, reference);
        EXPECT_GT(samples, 8000) << reference;
        EXPECT_LT(samples, 48000) << reference;
    }
    EXPECT_EQ(DeliveredSamples(voice_, "#5"), DeliveredSamples(voice_, "#6"));
}

TEST_F(VoiceBuildOfRecordings, RebuildConvertsOnlyWhatChanged) {
    ASSERT_EQ(Build(manifest_, voice_, {"-j", "2"}).status, 0);
    const auto catalogBytes = ReadFileBytes(voice_ / "audiocfg.dat");

    ToolRun run = Build(manifest_, voice_);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "nothing to convert: all 5 clips are up to date")) << run.out;
    EXPECT_TRUE(Has(run.out, "6 items: 6 ok, 0 with warnings, 0 failed")) << run.out;
    EXPECT_EQ(run.err, "");

    // New content in one recording: that clip alone is made again.
    fs::copy_file(recordings_ / "goodbye.wav", recordings_ / "welcome.wav", fs::copy_options::overwrite_existing);
    run = Build(manifest_, voice_);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "converted 1 clip in")) << run.out;
    EXPECT_TRUE(Has(run.err, "converted welcome.wav")) << run.err;
    EXPECT_EQ(DeliveredSamples(voice_, "@welcome"), DeliveredSamples(voice_, "@goodbye"));

    // A new time alone (a copy, a checkout, a touch): the content hash
    // shows the recording is the same.
    fs::last_write_time(recordings_ / "prompts" / "sorry.wav",
                        fs::last_write_time(recordings_ / "prompts" / "sorry.wav") + std::chrono::hours(1));
    run = Build(manifest_, voice_);
    EXPECT_TRUE(Has(run.out, "nothing to convert")) << run.out << run.err;

    // A clip changed or lost in the voice is made again.
    fs::remove(voice_ / "prompts" / "wait.wav");
    { std::ofstream(voice_ / "goodbye.wav", std::ios::binary | std::ios::app) << "xx"; }
    run = Build(manifest_, voice_);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "converted 2 clips in")) << run.out;

    // Other options: every clip again, once asked for.
    run = Build(manifest_, voice_, {"--trim", "--reconvert"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "converted 5 clips in")) << run.out;
    EXPECT_EQ(ReadFileBytes(voice_ / "audiocfg.dat"), catalogBytes);
}

// One byte of a file flipped in the middle, as an edit in place (gain, EQ,
// denoise) or another take of the same length leaves it: same size, other
// content.
void ChangeInPlace(const fs::path& file) {
    std::fstream stream(file, std::ios::binary | std::ios::in | std::ios::out);
    const auto middle = static_cast<std::streamoff>(fs::file_size(file) / 2);
    stream.seekg(middle);
    const int byte = stream.get();
    stream.seekp(middle);
    stream.put(static_cast<char>(byte ^ 0x40));
}

TEST_F(VoiceBuildOfRecordings, SameSizeChangesOfARecordingOrAClipAreConvertedAgain) {
    ASSERT_EQ(Build(manifest_, voice_).status, 0);
    const auto goodbye = ReadFileBytes(voice_ / "goodbye.wav");
    const auto sorry = ReadFileBytes(voice_ / "prompts" / "sorry.wav");

    ChangeInPlace(recordings_ / "prompts" / "sorry.wav");
    ToolRun run = Build(manifest_, voice_);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "converted 1 clip in")) << run.out;
    EXPECT_TRUE(Has(run.err, "converted prompts\\sorry.wav")) << run.err;
    EXPECT_NE(ReadFileBytes(voice_ / "prompts" / "sorry.wav"), sorry);

    // The same with its time of last change put back (`touch -r`): the
    // change time, which no one can set back, shows the edit.
    const fs::path welcome = recordings_ / "welcome.wav";
    const auto before = fs::last_write_time(welcome);
    ChangeInPlace(welcome);
    fs::last_write_time(welcome, before);
    run = Build(manifest_, voice_);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "converted 1 clip in")) << run.out;
    EXPECT_TRUE(Has(run.err, "converted welcome.wav")) << run.err;
    // A change time that moved alone (a chmod) converts nothing.
    fs::permissions(welcome, fs::perms::owner_exec, fs::perm_options::add);
    run = Build(manifest_, voice_);
    EXPECT_TRUE(Has(run.out, "nothing to convert")) << run.out << run.err;

    // A clip written over with other audio of its size is made again from
    // its recording.
    ChangeInPlace(voice_ / "goodbye.wav");
    run = Build(manifest_, voice_);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "converted 1 clip in")) << run.out;
    EXPECT_EQ(ReadFileBytes(voice_ / "goodbye.wav"), goodbye);
}

// The build state keeps sources relative to the manifest's folder, so a
// studio folder moved with its manifest and voice is still up to date, and
// `add` still finds the manifest.
TEST(VoiceBuildMoved, AStudioFolderMovedWithItsManifestConvertsNothing) {
    TempDir dir;
    const fs::path studio = dir.path() / "studio";
    fs::copy(ADLIB_EXAMPLE_RECORDINGS_DIR, studio, fs::copy_options::recursive);
    ASSERT_EQ(Build(studio / "voice.manifest", studio / "out" / "voice").status, 0);

    const fs::path moved = dir.path() / "moved";
    fs::rename(studio, moved);
    const ToolRun run = Build(moved / "voice.manifest", moved / "out" / "voice");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "nothing to convert: all 5 clips are up to date")) << run.out;

    const std::string manifest = ReadText(moved / "voice.manifest");
    const ToolRun add = RunTool({"add", (moved / "out" / "voice").string(), "--id", "9", "--name", "again",
                                 (moved / "prompts" / "sorry.wav").string()});
    ASSERT_EQ(add.status, 0) << add.err;
    EXPECT_EQ(ReadText(moved / "voice.manifest"), manifest + "9\tagain\tprompts/sorry.wav\n");
}

TEST_F(VoiceBuildOfRecordings, TheToolsFilesAreInOneFolderAndAnOlderStateIsTakenOver) {
    ASSERT_EQ(Build(manifest_, voice_).status, 0);
    std::set<std::string> top;
    for (const auto& entry : fs::directory_iterator(voice_)) top.insert(entry.path().filename().string());
    top.erase(".adlib-build-lock");  // where the lock lies is not this test's concern
    EXPECT_EQ(top, (std::set<std::string>{".adlib", "audiocfg.dat", "goodbye.wav", "numbers", "prompts",
                                          "welcome.wav"}));

    // The state as builds before the .adlib folder kept it: beside the
    // catalogue, sources absolute, nine columns.
    const fs::path state = voice_ / ".adlib" / "build-state";
    std::istringstream lines(ReadText(state));
    std::string older = "# adlib build state 1\n# fileName\tsource\tsourceSize\tsourceTime\tsourceHash\toptions"
                        "\toutputSize\toutputTime\toutputHash\n";
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("clip\t", 0) != 0) continue;
        std::map<std::string, std::string> field;
        std::istringstream columns(line);
        for (std::string column; std::getline(columns, column, '\t');)
            field[column.substr(0, column.find('='))] = column.substr(column.find('=') + 1);
        older += field["file"] + "\t" + (recordings_ / field["source"]).string() + "\t" + field["sourceSize"] + "\t" +
                 field["sourceTime"] + "\t" + field["sourceHash"] + "\t" + field["options"] + "\t" +
                 field["outputSize"] + "\t" + field["outputTime"] + "\t" + field["outputHash"] + "\n";
    }
    fs::remove(state);
    WriteText(voice_ / ".adlib-build-state", older);

    // Such a state knows nothing of what the recordings hold, so every
    // clip is made, and so measured, again: a verdict is never taken on
    // trust from a build that did not look. The state is then kept anew.
    const ToolRun run = Build(manifest_, voice_);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "converted 5 clips")) << run.out;
    EXPECT_FALSE(fs::exists(voice_ / ".adlib-build-state"));
    EXPECT_TRUE(Has(ReadText(state), "source=prompts/wait.flac")) << ReadText(state);
    EXPECT_TRUE(Has(ReadText(state), "\tfindings=")) << ReadText(state);
    EXPECT_TRUE(Has(Build(manifest_, voice_).out, "nothing to convert: all 5 clips are up to date"));
}

TEST_F(VoiceBuildOfRecordings, AFailedClipLeavesTheCatalogueAndKeepsTheOthers) {
    ASSERT_EQ(Build(manifest_, voice_).status, 0);
    const auto catalogBytes = ReadFileBytes(voice_ / "audiocfg.dat");

    // One recording replaced by something that is not audio, another one
    // changed: the good one is converted and remembered, the catalogue
    // stays as it was.
    WriteText(recordings_ / "prompts" / "sorry.wav", "this is no recording");
    fs::copy_file(recordings_ / "welcome.wav", recordings_ / "goodbye.wav", fs::copy_options::overwrite_existing);
    ToolRun run = Build(manifest_, voice_);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Has(run.err, "sorry.wav")) << run.err;
    EXPECT_TRUE(Has(run.err, "1 of 5 clips failed; " + voice_.string() + " left as it was")) << run.err;
    EXPECT_EQ(ReadFileBytes(voice_ / "audiocfg.dat"), catalogBytes);

    // Mended with other audio: only that clip is left to convert.
    fs::copy_file(recordings_ / "numbers" / "three.wav", recordings_ / "prompts" / "sorry.wav",
                  fs::copy_options::overwrite_existing);
    run = Build(manifest_, voice_);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "converted 1 clip in")) << run.out;
    EXPECT_TRUE(Has(run.err, "converted prompts\\sorry.wav")) << run.err;
}

TEST_F(VoiceBuildOfRecordings, EndsWithTheCheckVerdict) {
    // A clip damaged after its conversion, keeping its size and time, so
    // that the build takes it as current: the check finds it.
    ASSERT_EQ(Build(manifest_, voice_).status, 0);
    const fs::path clip = voice_ / "goodbye.wav";
    const auto time = fs::last_write_time(clip);
    {
        std::fstream file(clip, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(8);
        file << "JUNK";  // no longer RIFF/WAVE
    }
    fs::last_write_time(clip, time);
    // A clip written within the tick of the state's own time is compared by
    // content; this one is made to look older than the state.
    const fs::path state = voice_ / ".adlib" / "build-state";
    fs::last_write_time(state, fs::last_write_time(state) + std::chrono::seconds(1));
    const ToolRun run = Build(manifest_, voice_);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(
        Has(run.out, "failed   item 1 (id 2, name \"goodbye\", file goodbye.wav): ADLIB_ERR_UNSUPPORTED_FORMAT"))
        << run.out;
    EXPECT_TRUE(Has(run.out, "6 items: 5 ok, 0 with warnings, 1 failed\n")) << run.out;
}

#if defined(__linux__)
// The tool run as `uid`, which may have at most `tasks` processes and
// threads at once; its standard error goes to `log`. Returns the raw wait
// status.
int RunWithTaskLimit(uid_t uid, rlim_t tasks, const std::vector<std::string>& arguments, const fs::path& log) {
    const pid_t child = ::fork();
    if (child == 0) {
        ExecTool(arguments, "/dev/null", log, [&] {
            const rlimit limit{tasks, tasks};
            if (::setrlimit(RLIMIT_NPROC, &limit) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(126);
        });
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

// Threads the system will not give (the user may run only a few) leave the
// jobs to the workers running: the build ends with its message, never by
// an abort, and the voice is as it was or built; the next build, given
// its threads, finishes it.
TEST(VoiceBuildThreads, WorkersTheSystemWillNotStartLeaveTheJobsToTheOthers) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the build as a user of its own";
    const uid_t nobody = 65534;
    TempDir dir;
    const fs::path manifest = ManyClipManifest(CopyRecordings(dir), 12);
    const fs::path voice = dir.path() / "voice";
    ASSERT_EQ(Shell("chown -R " + std::to_string(nobody) + ":" + std::to_string(nobody) + " '" + dir.path().string() +
                    "'"),
              0);
    const fs::path log = dir.path() / "build.err";
    for (rlim_t tasks : {3, 6}) {
        const int status =
            RunWithTaskLimit(nobody, tasks, {"build", manifest.string(), "-o", voice.string(), "-j", "12"}, log);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << ":\n" << ReadText(log);
        const std::string err = ReadText(log);
        if (WEXITSTATUS(status) == 0) continue;
        EXPECT_EQ(WEXITSTATUS(status), 1) << err;
        EXPECT_TRUE(Has(err, "adlib build: ") && Has(err, " left as it was")) << err;
        EXPECT_FALSE(fs::exists(voice)) << tasks;
    }
    ASSERT_EQ(Build(manifest, voice).status, 0);
    EXPECT_EQ(LoadedRecords(voice).size(), 12u);
}
#endif

}  // namespace
}  // namespace adlib_test
