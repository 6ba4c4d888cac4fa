// What `-o` may lead to, for the commands that write one (make-catalog,
// decode, report; conform's are in tests/media): a link is followed and
// kept, a FIFO or device is streamed into or refused, a voice's own file or
// the command's input is refused, a file size limit ends the run with a
// message and the old file, and a killed run leaves nothing that the next
// run does not sweep.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kill_loop.h"
#include "temp_dir.h"
#include "tool_runner.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

// Links, FIFOs, devices, hard links and kills: POSIX hosts.
#if !defined(_WIN32)
namespace adlib_test {
namespace {

namespace fs = std::filesystem;

// A private copy of the example voice, with its listing.
fs::path CopyVoice(const TempDir& dir) {
    // The tests aim outputs at the voice's own files, so they work on a copy and the shared
    // example stays untouched.
    const fs::path voice = dir.path() / "voice";
    fs::copy(ExampleVoice(), voice, fs::copy_options::recursive);
    return voice;
}

// Every file below `folder` with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    // Folders, FIFOs and devices are entered with empty text: they still count when snapshots are
    // compared, and a FIFO is never opened, which could block. A link to a regular file is entered
    // with the bytes of its target.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        files[fs::relative(entry.path(), folder).string()] = entry.is_regular_file() ? ReadText(entry.path()) : "";
    return files;
}

// The commands that write `-o`, each given the voice and its output.
struct Writer {
    const char* name;
    std::function<std::vector<std::string>(const fs::path& voice, const fs::path& out)> arguments;
    bool streams;  // writes into a FIFO or device; else refuses one
};

// report joins only when this build has it, so the loops below need no check of their own.
std::vector<Writer> Writers() {
    std::vector<Writer> writers = {
        {"make-catalog",
         [](const fs::path& voice, const fs::path& out) {
             return std::vector<std::string>{"make-catalog", (voice / "audiocfg.tsv").string(), "-o", out.string()};
         },
         true},
        {"decode",
         [](const fs::path& voice, const fs::path& out) {
             return std::vector<std::string>{"decode", "--catalog", voice.string(), "@wait", "-o", out.string()};
         },
         true},
        {"say",
         [](const fs::path& voice, const fs::path& out) {
             return std::vector<std::string>{"say", "--catalog", voice.string(), "@hello", "@wait", "-o", out.string()};
         },
         true},
    };
    if (CommandBuilt("report"))
        writers.push_back({"report",
                           [](const fs::path& voice, const fs::path& out) {
                               return std::vector<std::string>{"report", voice.string(), "-o", out.string()};
                           },
                           false});
    return writers;
}

// The first run writes to an ordinary path and supplies the expected bytes. The second goes
// through the link and must put the same bytes into the link's target.
TEST(ToolOutput, ALinkAtTheOutputIsFollowedAndKept) {
    for (const Writer& writer : Writers()) {
        SCOPED_TRACE(writer.name);
        TempDir dir;
        const fs::path voice = CopyVoice(dir);
        ASSERT_EQ(RunTool(writer.arguments(voice, dir.path() / "plain")).status, 0);
        fs::create_directory(dir.path() / "real");
        std::ofstream(dir.path() / "real" / "out", std::ios::binary) << "the old file";
        // A relative target is resolved from the folder of the link, not from the tool's working
        // directory.
        fs::create_symlink("real/out", dir.path() / "link");
        std::vector<std::string> arguments = writer.arguments(voice, dir.path() / "link");
        arguments.push_back("--force");
        const ToolRun run = RunTool(arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(fs::is_symlink(dir.path() / "link"));
        EXPECT_EQ(ReadText(dir.path() / "real" / "out"), ReadText(dir.path() / "plain"));
        // One entry means that no temporary file stayed beside the target.
        EXPECT_EQ(Snapshot(dir.path() / "real").size(), 1u);
    }
}

// Opening a FIFO for writing normally waits for a reader, so the streaming case needs one running
// at the same time. The refusing case has none, and the tool must turn the FIFO down without
// waiting on it.
TEST(ToolOutput, AFifoIsStreamedIntoOrRefused) {
    for (const Writer& writer : Writers()) {
        SCOPED_TRACE(writer.name);
        TempDir dir;
        const fs::path voice = CopyVoice(dir);
        ASSERT_EQ(RunTool(writer.arguments(voice, dir.path() / "plain")).status, 0);
        const fs::path fifo = dir.path() / "fifo";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        if (writer.streams) {
            // The reader gives up after a while, so a tool that replaces
            // the FIFO instead fails the test rather than hanging it.
            const fs::path captured = dir.path() / "captured";
            std::thread reader([&] {
                (void)std::system(("timeout 20 cat '" + fifo.string() + "' > '" + captured.string() + "'").c_str());
            });
            const ToolRun run = RunTool(writer.arguments(voice, fifo));
            // The captured file is complete only after cat has ended, so the join has to come
            // before the comparison.
            reader.join();
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(ReadText(captured), ReadText(dir.path() / "plain"));
        } else {
            const ToolRun run = RunTool(writer.arguments(voice, fifo));
            EXPECT_EQ(run.status, 1);
            EXPECT_TRUE(Has(run.err, fifo.string() + ": is a FIFO")) << run.err;
        }
        // Checked for both kinds of writer: a tool that renames a finished temporary file over its
        // output would leave a regular file here.
        EXPECT_TRUE(fs::is_fifo(fifo));
    }
}

// A character device of the test's own (the null device's numbers, made
// in the test's folder), never the system's /dev/null.
TEST(ToolOutput, ADeviceIsStreamedIntoOrRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
    for (const Writer& writer : Writers()) {
        SCOPED_TRACE(writer.name);
        TempDir dir;
        const fs::path voice = CopyVoice(dir);
        const fs::path device = dir.path() / "null";
        ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
        // The bytes sent to this device are discarded, so the exit status and the surviving node
        // are all that can be checked.
        const ToolRun run = RunTool(writer.arguments(voice, device));
        if (writer.streams) {
            EXPECT_EQ(run.status, 0) << run.err;
        } else {
            EXPECT_EQ(run.status, 1);
            EXPECT_TRUE(Has(run.err, device.string() + ": is a character device")) << run.err;
        }
        EXPECT_TRUE(fs::is_character_file(device));
    }
}

// All the cases share one folder, which works because a refused run must leave it exactly as it
// was. The output is reached by plain paths, by detours through "." and "..", and by links.
TEST(ToolOutput, AVoicesOwnFilesAndTheInputAreNeverTheOutput) {
    TempDir dir;
    const fs::path voice = CopyVoice(dir);
    const std::string v = voice.string();
    const std::string listing = (voice / "audiocfg.tsv").string();
    // A hard link has no target path to follow, so the catalogue can be recognised under this name
    // only by the identity of the file, not by comparing paths.
    fs::create_hard_link(voice / "audiocfg.dat", dir.path() / "hard-link.html");
    fs::create_symlink(voice / "hello.wav", dir.path() / "link.html");
    fs::create_directories(voice / ".adlib");
    std::ofstream(voice / ".adlib" / "build-state", std::ios::binary) << "a state";
    // Copied after the .adlib folder is in place. The last case reports on this second voice while
    // writing into the first, so protection has to cover a voice that the command was not asked to
    // read.
    fs::copy(voice, dir.path() / "other", fs::copy_options::recursive);
    // The fault is the text expected right after the output path and a colon. Cases marked
    // needsReport are passed over in a build without that command.
    struct Case {
        std::vector<std::string> arguments;
        const char* fault;
        bool needsReport;
    };
    // Each case ends with its output path, because the trace and the expected message both take
    // the last argument, spelled as the user gave it. Several cases carry --force to show that it
    // does not lift the refusal. Item numbers count from 0, so numbers\five.wav as item 4 is the
    // fifth entry.
    const Case cases[] = {
        {{"report", v, "-o", v + "/audiocfg.dat"}, "it is the voice's catalogue", true},
        {{"report", v, "-o", (dir.path() / "hard-link.html").string()}, "it is the voice's catalogue", true},
        {{"report", v, "-o", (dir.path() / "link.html").string()}, "it is the clip of item 0 (hello.wav)", true},
        {{"report", v, "-o", v + "/numbers/../.adlib-build-state"}, "it is the voice's build state", true},
        {{"decode", "--catalog", v, "@wait", "-o", v + "/audiocfg.dat"}, "it is the voice's catalogue", false},
        {{"decode", "--catalog", v, "@wait", "-o", v + "/hello.wav"}, "it is the clip of item 0 (hello.wav)", false},
        {{"decode", "--catalog", v, "@hello", "-o", (dir.path() / "hard-link.html").string()},
         "it is the voice's catalogue", false},
        {{"decode", v + "/hello.wav", "-o", v + "/./hello.wav"}, "it is the clip being decoded", false},
        {{"make-catalog", listing, "-o", listing}, "it is the listing", false},
        {{"make-catalog", listing, "-o", v + "/audiocfg.dat.bak"}, "it is the voice's catalogue backup", false},
        {{"make-catalog", listing, "-o", v + "/hello.wav"}, "it is the clip of item 0 (hello.wav)", false},
        {{"say", "--catalog", v, "@wait", "--force", "-o", v + "/audiocfg.dat"}, "it is the voice's catalogue", false},
        {{"say", "--catalog", v, "@wait", "--force", "-o", v + "/numbers/five.wav"},
         "it is the clip of item 4 (numbers\\five.wav)", false},
        {{"say", v + "/hello.wav", "--force", "-o", (dir.path() / "link.html").string()}, "it is the clip of "
         , false},
        // With no catalogue named, a voice that the output lands in (or
        // below) keeps its catalogue, its clips and its tool folder.
        {{"say", v + "/hello.wav", "--force", "-o", v + "/audiocfg.dat"}, "it is the voice's catalogue", false},
        {{"say", v + "/hello.wav", "--force", "-o", v + "/numbers/five.wav"},
         "it is the clip of item 4 (numbers\\five.wav)", false},
        {{"decode", v + "/hello.wav", "--force", "-o", v + "/audiocfg.dat"}, "it is the voice's catalogue", false},
        {{"decode", v + "/hello.wav", "--force", "-o", v + "/goodbye.wav"}, "it is the clip of item 1 (goodbye.wav)",
         false},
        {{"decode", v + "/hello.wav", "--force", "-o", v + "/.adlib/notes"}, "it is inside the voice's .adlib folder",
         false},
        {{"say", v + "/hello.wav", "--force", "-o", v + "/.adlib/build-state"}, "it is inside the voice's .adlib folder",
         false},
        {{"make-catalog", listing, "--force", "-o", v + "/numbers/five.wav"},
         "it is the clip of item 4 (numbers\\five.wav)", false},
        {{"report", dir.path().string() + "/other", "--force", "-o", v + "/hello.wav"},
         "it is the clip of item 0 (hello.wav)", true},
    };
    const auto before = Snapshot(dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " -o " + c.arguments.back());
        if (c.needsReport && !CommandBuilt("report")) continue;
        const ToolRun run = RunTool(c.arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(Has(run.err, c.arguments.back() + ": " + c.fault)) << run.err;
        // Comparing the whole folder also catches a temporary file left behind or a voice file
        // changed before the refusal.
        EXPECT_EQ(Snapshot(dir.path()), before);
    }
}

// Runs the tool under a file size limit of `blocks` (ulimit -f), standard
// output to `out` and what it says on standard error (through a pipe, so
// the limit does not cut it) returned with its exit status.
ToolRun RunLimited(int blocks, const std::vector<std::string>& arguments, const fs::path& out, const fs::path& logs) {
    // The order of the redirections matters: 2>&1 first sends standard error into the pipe, and
    // only then does standard output move to the file in $0. The limit is set inside the subshell,
    // so cat can still write the log. PIPESTATUS[0] passes on the tool's status instead of cat's.
    // The launcher stands unquoted, so it may be empty or several words.
    std::string command = "bash -c '(ulimit -f " + std::to_string(blocks) + "; exec \"$@\") 2>&1 >\"$0\" | cat >\"" +
                          (logs / "err").string() + "\"; exit ${PIPESTATUS[0]}' '" + out.string() + "' " +
                          ADLIB_TOOL_LAUNCHER + " '" + ADLIB_TOOL_FILE + "'";
    // Arguments are wrapped in single quotes for the outer shell, so they must not contain one
    // themselves.
    for (const std::string& argument : arguments) command += " '" + argument + "'";
    const int raw = std::system(command.c_str());
    return ToolRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, "", ReadText(logs / "err")};
}

// With a limit of 0 blocks the first byte written to a regular file fails. By default the system
// also sends SIGXFSZ, which would end the tool and show as a status above 128, so status 1 means
// that it lived to report the error.
TEST(ToolOutput, AFileSizeLimitEndsWithAMessageAndTheOldFile) {
    // The logs have a folder of their own, since they would otherwise show up as changes in the
    // snapshots of the test folder.
    TempDir logs;
    std::vector<Writer> writers = Writers();
    // list has no output option in this run. It stands for the commands whose result goes to
    // standard output, and its builder ignores the second path.
    writers.push_back({"list",
                       [](const fs::path& voice, const fs::path&) {
                           return std::vector<std::string>{"list", voice.string(), "--format", "tsv"};
                       },
                       false});
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.name);
        TempDir dir;
        const fs::path voice = CopyVoice(dir);
        const fs::path output = dir.path() / "out";
        std::ofstream(output, std::ios::binary) << "the old file";
        const bool toStandardOutput = std::string(writer.name) == "list";
        // For list the limited file is its redirected standard output. For the others the limit
        // has to hit the file named by -o, and standard output goes to the logs.
        const fs::path captured = toStandardOutput ? output : logs.path() / "out";
        const auto before = Snapshot(dir.path());
        std::vector<std::string> arguments = writer.arguments(voice, output);
        if (!toStandardOutput) arguments.push_back("--force");
        const ToolRun run = RunLimited(0, arguments, captured, logs.path());
        EXPECT_EQ(run.status, 1) << run.err;
        // The shell empties the file when it sets up the redirection, before the tool starts, so
        // the old content can be demanded only from commands that open the output themselves.
        if (toStandardOutput) {
            EXPECT_TRUE(Has(run.err, "adlib: cannot write standard output")) << run.err;
        } else {
            EXPECT_TRUE(Has(run.err, output.string() + ": cannot write: File too large")) << run.err;
            EXPECT_EQ(Snapshot(dir.path()), before);
        }
    }
}

// "-o -" onto a full disk (/dev/full): the command names standard output
// and fails, as it does for a file.
TEST(ToolOutput, AFullStandardOutputIsToldAndFails) {
    // Writes to /dev/full fail with ENOSPC, which stands in for a full disk without filling one.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "this host has no /dev/full";
    TempDir dir;
    const std::string v = CopyVoice(dir).string();
    for (const char* command : {"decode", "say"}) {
        SCOPED_TRACE(command);
        // The line is handed to sh in double quotes, so the paths inside it are in single quotes.
        // Standard error goes to a file, because standard output is the stream under test.
        std::string line = "exec " + std::string(ADLIB_TOOL_LAUNCHER) + " '" + ADLIB_TOOL_FILE + "' " + command +
                           " --catalog '" + v + "' @wait -o - >/dev/full 2>'" + (dir.path() / "err").string() + "'";
        const int raw = std::system(("sh -c \"" + line + "\"").c_str());
        // WEXITSTATUS means something only after a normal exit, so this check has to stop the test
        // first.
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), 1);
        const std::string err = ReadText(dir.path() / "err");
        EXPECT_TRUE(Has(err, "adlib " + std::string(command) + ": standard output: cannot write: No space left on device"))
            << err;
    }
}

// The default page, which embeds its clips, and one without audio, whose
// items' blocks are held in a spool file until the rows are written.
TEST(ToolOutput, AKilledReportLeavesTheOldPageOrTheNewOneAndNothingTheNextRunKeeps) {
    if (!CommandBuilt("report")) GTEST_SKIP() << "this build has no report command";
    for (const std::vector<std::string>& more : {std::vector<std::string>{}, {"--audio", "none"}}) {
        SCOPED_TRACE(more.empty() ? "default" : "--audio none");
        TempDir dir;
        const fs::path voice = CopyVoice(dir);
        // The page has a folder to itself, away from the voice and the kill log, so that the
        // entries counted below are the page and whatever the runs left.
        const fs::path out = dir.path() / "pages";
        fs::create_directory(out);
        const fs::path page = out / "r.html";
        std::vector<std::string> arguments = {"report", voice.string(), "-o", page.string()};
        arguments.insert(arguments.end(), more.begin(), more.end());
        // This undisturbed run gives the complete page. The later comparisons rely on report
        // writing the same bytes each time for the same voice and options.
        ASSERT_EQ(RunTool(arguments).status, 0);
        const std::string whole = ReadText(page);
        std::ofstream(page, std::ios::binary) << "the old page";
        arguments.push_back("--force");
        // The ids are collected over all the kills, so a file left by an earlier killed run is
        // still recognised during a later check.
        std::set<std::string> killed;
        // After each kill the page must be one of two complete texts, the old one or the new one,
        // never a part. Either may be found, as a run can be stopped before or after it puts its
        // page in place.
        KillAtRandomMoments(arguments, 20, dir.path() / "killed.log", [&](pid_t pid) {
            killed.insert(std::to_string(pid));
            const std::string now = ReadText(page);
            EXPECT_TRUE(now == "the old page" || now == whole) << now.size() << " bytes";
            for (const std::string& left : Leftovers(out)) {
                // The marker ".adlib-tmp-" is 11 characters long, and the process id runs from
                // there to the next '-': ".adlib-tmp-4242-" followed by more gives 4242. A
                // leftover whose id is not among the killed runs fails.
                const std::string pidPart = left.substr(left.find(".adlib-tmp-") + 11);
                EXPECT_TRUE(killed.count(pidPart.substr(0, pidPart.find('-')))) << left;
            }
            // The page plus the recognised leftovers must account for every entry, so a stray file
            // under some other name is caught as well.
            EXPECT_EQ(Snapshot(out).size(), 1 + Leftovers(out).size());
        });
        // One run that is allowed to finish has to sweep what all the killed ones left, until the
        // page is the only entry.
        ASSERT_EQ(RunTool(arguments).status, 0);
        EXPECT_EQ(ReadText(page), whole);
        EXPECT_TRUE(Leftovers(out).empty());
        EXPECT_EQ(Snapshot(out).size(), 1u);
    }
}

}  // namespace
}  // namespace adlib_test
#endif
