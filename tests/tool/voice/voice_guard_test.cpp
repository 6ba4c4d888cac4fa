// What a writer of a voice refuses before it changes anything, and what it
// never does while it changes it: the voice's own files and its lock are
// regular files, never written or opened through a link; nothing mounted
// inside a voice is emptied with its old version; a read-only folder, or
// a voice whose name is as long as the library takes, is edited like any
// other.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "catalog_fixture.h"
#include "voice_fixture.h"

namespace adlib_test {
namespace {

namespace fs = std::filesystem;

#if !defined(_WIN32)

// A new file with `text` renamed over `file` (so it is another file, as
// an editor that saves by renaming makes it).
void PutInPlace(const fs::path& file, const std::string& text) {
    const fs::path next = WriteText(file.string() + ".next", text);
    fs::rename(next, file);
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

class VoiceGuard : public BuiltVoiceTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(BuiltVoiceTest::SetUp());
        pristine_ = dir_.path() / "pristine";
        fs::copy(voice_, pristine_, fs::copy_options::recursive);
        changed_ = WriteText(recordings_ / "changed.manifest", ReadText(manifest_) + "9\textra\tgoodbye.wav\n");
    }

    void RestoreVoice() const {
        fs::remove_all(voice_);
        fs::copy(pristine_, voice_, fs::copy_options::recursive);
    }

    // One run of each writer: a build with work to do, an add and a remove.
    std::vector<std::vector<std::string>> Writers() const {
        return {{"build", changed_.string(), "-o", voice_.string()},
                {"add", voice_.string(), (recordings_ / "goodbye.wav").string(), "--id", "50", "--name", "late",
                 "--no-manifest"},
                {"remove", voice_.string(), "@welcome", "--no-manifest", "--delete-files"}};
    }

    // Beside the voice: what a refused run must not have left.
    std::vector<std::string> LeftBeside() const {
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(dir_.path())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(".voice.", 0) == 0 && name != ".voice.adlib-lock") left.push_back(name);
        }
        return left;
    }

    fs::path pristine_, changed_;
};

// Each of the voice's own files as a link onto a file the voice does not
// own: every writer refuses it by name, and neither the file it leads to
// nor the voice changes.
TEST_F(VoiceGuard, OwnFilesThatAreLinksAreRefusedBeforeAnythingIsWritten) {
    const fs::path victim = dir_.path() / "victim.wav";
    fs::copy_file(recordings_ / "welcome.wav", victim);
    const fs::path outside = WriteText(dir_.path() / "outside.dat", "a file outside the voice");
    struct Case {
        const char* own;
        fs::path target;
    } cases[] = {
        {".adlib/build-state", victim},
        {"audiocfg.dat", outside},
        {".adlib/audiocfg.dat.bak", manifest_},
        {".adlib/elsewhere", outside},
    };
    for (const Case& c : cases) {
        for (const std::vector<std::string>& writer : Writers()) {
            RestoreVoice();
            fs::remove(voice_ / c.own);
            fs::create_symlink(c.target, voice_ / c.own);
            const Tree voiceBefore = TreeOf(voice_);
            const std::string targetBefore = ReadText(c.target);
            const ToolRun run = RunTool(writer);
            const std::string what = std::string(c.own) + " with " + writer[0];
            EXPECT_EQ(run.status, 1) << what << "\n" << run.err;
            EXPECT_TRUE(Has(run.err, (fs::canonical(voice_) / c.own).string() + " is a link (to " +
                                         c.target.string() + "): the voice's own files must be regular files"))
                << what << "\n" << run.err;
            EXPECT_TRUE(Has(run.err, "nothing changed")) << what << "\n" << run.err;
            EXPECT_EQ(ReadText(c.target), targetBefore) << what;
            EXPECT_TRUE(TreeOf(voice_) == voiceBefore) << what;
            EXPECT_EQ(LeftBeside(), std::vector<std::string>{}) << what;
        }
    }
    // A FIFO where the state should be is refused too (and never waited on).
    RestoreVoice();
    fs::remove(voice_ / ".adlib/build-state");
    ASSERT_EQ(::mkfifo((voice_ / ".adlib/build-state").c_str(), 0644), 0);
    const ToolRun run = RunToolWithin(30, Writers()[0]);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(Has(run.err, "build-state is a FIFO: the voice's own files must be regular files")) << run.err;
}

// The lock beside the voice is the tool's own file: a link there is never
// followed (it would create or lock any file), and a FIFO or a device is
// no lock. Each writer is refused, promptly, and the voice keeps every byte.
TEST_F(VoiceGuard, TheLockIsARegularFileNeverOpenedThroughALink) {
    const fs::path lock = dir_.path() / ".voice.adlib-lock";
    const fs::path anywhere = dir_.path() / "elsewhere" / "nologin";
    fs::create_directories(anywhere.parent_path());
    struct Case {
        const char* what;
        std::function<void()> plant;
        const char* expected;
    } cases[] = {
        {"a link to a file that does not exist", [&] { fs::create_symlink(anywhere, lock); }, " is a link: "},
        {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", lock); }, " is a link: "},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0644), 0); }, " is not a regular file: "},
        {"a folder", [&] { fs::create_directory(lock); }, ": cannot open the lock file: Is a directory"},
    };
    for (const Case& c : cases) {
        for (const std::vector<std::string>& writer : Writers()) {
            RestoreVoice();
            fs::remove(lock);
            c.plant();
            const Tree before = TreeOf(voice_);
            const ToolRun run = RunToolWithin(30, writer);
            EXPECT_EQ(run.status, 1) << c.what << " with " << writer[0] << "\n" << run.err;
            EXPECT_TRUE(Has(run.err, lock.string() + c.expected)) << c.what << " with " << writer[0] << "\n" << run.err;
            EXPECT_FALSE(fs::exists(anywhere)) << c.what;
            EXPECT_TRUE(TreeOf(voice_) == before) << c.what << " with " << writer[0];
        }
        fs::remove_all(lock);
    }
    // A lock left as a regular file by an earlier run is simply taken.
    RestoreVoice();
    WriteText(lock, "");
    EXPECT_EQ(RunTool(Writers()[1]).status, 0);
}

// The build state names the manifest that add and remove edit; a state
// from someone else may name any file. Only the manifest the voice was
// built from (the same file, or one that lists the catalogue the state
// recorded) or one named with --manifest is edited, and only a file that
// reads as a manifest; every other is refused before anything is written.
TEST_F(VoiceGuard, AddAndRemoveEditOnlyTheManifestTheVoiceWasBuiltFrom) {
    const fs::path state = voice_ / ".adlib" / "build-state";
    const std::string builtState = ReadText(state);
    const std::string named = "manifest\t../recordings/voice.manifest\n";
    ASSERT_TRUE(Has(builtState, named));
    const fs::path victim = WriteText(dir_.path() / "victim.txt", "the builder's notes, one a line\n");
    const fs::path other =
        WriteText(dir_.path() / "other" / "other.manifest", "1\twelcome\t" + (recordings_ / "welcome.wav").string() + "\n");
    const std::string manifestText = ReadText(manifest_);
    const auto add = [&](const std::vector<std::string>& more) {
        std::vector<std::string> arguments = {"add", voice_.string(), (recordings_ / "goodbye.wav").string(),
                                              "--id", "50", "--name", "late"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return RunTool(arguments);
    };
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::vector<std::string> more;
        std::string expected;  // empty: the edit goes through
        fs::path edited;
    } cases[] = {
        {"a state naming a file that is no manifest",
         [&] { WriteText(state, Replaced(builtState, named, "manifest\t" + victim.string() + "\n")); }, {},
         victim.string() + ": not a manifest (line 1: ", {}},
        {"a state naming another voice's manifest",
         [&] { WriteText(state, Replaced(builtState, named, "manifest\t" + other.string() + "\n")); }, {},
         other.string() + ": the build state names this manifest, but it is not the file the voice was built from "
                          "(another file stands there now, and it does not list the catalogue the state recorded); "
                          "--manifest MANIFEST names the one to edit",
         {}},
        {"another file put where the manifest was", [&] { PutInPlace(manifest_, "1\twelcome\twelcome.wav\n"); }, {},
         "is not the file the voice was built from", {}},
        {"a copy of the manifest put in its place", [&] { PutInPlace(manifest_, manifestText); }, {}, "", manifest_},
        {"another manifest named on the command line", [] {}, {"--manifest", other.string()}, "", other},
        {"a file that is no manifest named on the command line", [] {}, {"--manifest", victim.string()},
         victim.string() + ": not a manifest", {}},
    };
    for (const Case& c : cases) {
        RestoreVoice();
        WriteText(manifest_, manifestText);
        WriteText(other, "1\twelcome\t" + (recordings_ / "welcome.wav").string() + "\n");
        for (const fs::path& backup : {fs::path(victim.string() + ".bak"), fs::path(other.string() + ".bak"),
                                       fs::path(manifest_.string() + ".bak")})
            fs::remove(backup);
        c.prepare();
        const std::string victimBefore = ReadText(victim), otherBefore = ReadText(other),
                          manifestBefore = ReadText(manifest_);
        const Tree voiceBefore = TreeOf(voice_);
        const ToolRun run = add(c.more);
        if (c.expected.empty()) {
            EXPECT_EQ(run.status, 0) << c.what << "\n" << run.err;
            EXPECT_TRUE(Has(ReadText(c.edited), "\tlate\t")) << c.what;
            // The edited file is the one the next edit takes without --manifest.
            EXPECT_EQ(RunTool({"remove", voice_.string(), "@late"}).status, 0) << c.what;
            EXPECT_FALSE(Has(ReadText(c.edited), "\tlate\t")) << c.what;
        } else {
            EXPECT_EQ(run.status, 1) << c.what << "\n" << run.err;
            EXPECT_TRUE(Has(run.err, c.expected)) << c.what << "\n" << run.err;
            EXPECT_TRUE(Has(run.err, "nothing added")) << c.what << "\n" << run.err;
            EXPECT_TRUE(TreeOf(voice_) == voiceBefore) << c.what;
            EXPECT_EQ(ReadText(manifest_), manifestBefore) << c.what;
        }
        if (c.edited != other) {
            EXPECT_EQ(ReadText(other), otherBefore) << c.what;
            EXPECT_FALSE(fs::exists(other.string() + ".bak")) << c.what;
        }
        EXPECT_EQ(ReadText(victim), victimBefore) << c.what;
        EXPECT_FALSE(fs::exists(victim.string() + ".bak")) << c.what;
    }
}

// Folders bound into place with `mount --bind` for the length of a test;
// unmounted however the test ends, also where a faulty run moved them (a
// mount goes with a folder renamed around it): every mount under `within`.
class Mounts {
public:
    explicit Mounts(const fs::path& within) : within_(within.string() + "/") {}
    ~Mounts() {
        std::vector<std::string> under;
        std::istringstream table(ReadText("/proc/self/mounts"));
        for (std::string device, point, rest; table >> device >> point && std::getline(table, rest);)
            if (point.rfind(within_, 0) == 0) under.push_back(point);
        for (auto at = under.rbegin(); at != under.rend(); ++at) Shell("umount " + Quoted(*at) + " 2>/dev/null");
    }
    bool Bind(const fs::path& from, const fs::path& to) {
        if (!fs::exists(to)) fs::create_directories(to);
        if (Shell("mount --bind " + Quoted(from) + " " + Quoted(to) + " 2>/dev/null") != 0) return false;
        mounted_.push_back(to);
        return true;
    }
    void Unmount(const fs::path& at) {
        Shell("umount " + Quoted(at));
        mounted_.erase(std::remove(mounted_.begin(), mounted_.end(), at), mounted_.end());
    }

private:
    std::string within_;
    std::vector<fs::path> mounted_;
};

// A folder mounted inside the voice (here a bind mount of a folder of the
// same file system, which only the system's own word tells apart) is
// refused by every writer before anything changes; one mounted in what an
// earlier run left beside the voice is never emptied either.
TEST_F(VoiceGuard, NothingMountedInsideAVoiceIsEmptied) {
    const fs::path outside = dir_.path() / "outside";
    WriteText(outside / "precious.txt", "not the voice's");
    const Tree outsideTree = TreeOf(outside);
    Mounts mounts(fs::canonical(dir_.path()));
    if (!mounts.Bind(outside, voice_ / "shared")) GTEST_SKIP() << "mount --bind is not permitted here";
    for (const std::vector<std::string>& writer : Writers()) {
        const Tree before = TreeOf(voice_);
        const ToolRun run = RunTool(writer);
        EXPECT_EQ(run.status, 1) << writer[0] << "\n" << run.err;
        EXPECT_TRUE(Has(run.err, (fs::canonical(voice_) / "shared").string() + " is a mount point: ")) << run.err;
        EXPECT_TRUE(Has(run.err, "nothing changed")) << run.err;
        EXPECT_TRUE(TreeOf(voice_) == before) << writer[0];
        EXPECT_TRUE(TreeOf(outside) == outsideTree) << writer[0];
        EXPECT_EQ(LeftBeside(), std::vector<std::string>{}) << writer[0];
    }
    mounts.Unmount(voice_ / "shared");
    fs::remove(voice_ / "shared");
    // A file bound over a clip's place.
    WriteText(voice_ / "bound.txt", "");
    ASSERT_TRUE(mounts.Bind(outside / "precious.txt", voice_ / "bound.txt"));
    for (const std::vector<std::string>& writer : Writers()) {
        const ToolRun run = RunTool(writer);
        EXPECT_EQ(run.status, 1) << writer[0] << "\n" << run.err;
        EXPECT_TRUE(Has(run.err, (fs::canonical(voice_) / "bound.txt").string() + " is a mount point: ")) << run.err;
        EXPECT_TRUE(TreeOf(outside) == outsideTree) << writer[0];
    }
    mounts.Unmount(voice_ / "bound.txt");
    fs::remove(voice_ / "bound.txt");

    // In the staging folder an interrupted run left, and as that folder.
    const fs::path staging = dir_.path() / ".voice.adlib-staging";
    for (const fs::path& at : {staging / "left", staging}) {
        fs::create_directories(staging);
        ASSERT_TRUE(mounts.Bind(outside, at));
        const ToolRun run = RunTool(Writers()[0]);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_TRUE(Has(run.err, at.string() + " is a mount point")) << run.err;
        EXPECT_TRUE(TreeOf(outside) == outsideTree) << at;
        EXPECT_TRUE(TreeOf(voice_) == TreeOf(pristine_)) << at;
        mounts.Unmount(at);
        fs::remove_all(staging);
    }
    // Unmounted, the same build goes through.
    EXPECT_EQ(RunTool(Writers()[0]).status, 0);
}

// Runs the tool as an ordinary user (uid 65534) where the test runs as
// root, since root writes into read-only folders regardless; the whole
// test folder is handed to that user first.
ToolRun RunAsUser(const TempDir& dir, const std::vector<std::string>& arguments) {
    if (::geteuid() != 0) return RunTool(arguments);
    Shell("chown -R 65534:65534 " + Quoted(dir.path()));
    std::string command = "setpriv --reuid=65534 --regid=65534 --clear-groups '" ADLIB_TOOL_FILE "'";
    for (const std::string& argument : arguments) command += " " + Quoted(argument);
    const fs::path out = dir.path() / "user.out", err = dir.path() / "user.err";
    const int status = Shell(command + " >" + Quoted(out) + " 2>" + Quoted(err));
    return {status, ReadText(out), ReadText(err)};
}

// A read-only folder in the voice is carried into each new version as it
// is (and the old version's goes with it); where a file truly cannot be
// brought over, the message tells why.
TEST_F(VoiceGuard, AReadOnlyFolderIsEditedLikeAnyOther) {
    if (::geteuid() == 0 && Shell("setpriv --help >/dev/null 2>&1") != 0) GTEST_SKIP() << "no setpriv";
    WriteText(voice_ / "notes" / "read-only.txt", "kept");
    fs::permissions(voice_ / "notes", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    for (const std::vector<std::string>& writer : Writers()) {
        const ToolRun run = RunAsUser(dir_, writer);
        EXPECT_EQ(run.status, 0) << writer[0] << "\n" << run.err;
        EXPECT_EQ(ReadText(voice_ / "notes" / "read-only.txt"), "kept") << writer[0];
        EXPECT_EQ(fs::status(voice_ / "notes").permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec)
            << writer[0];
        EXPECT_EQ(LeftBeside(), std::vector<std::string>{}) << writer[0];
    }
    if (::geteuid() != 0) return;
    // A file of root's that the user may not read: neither linked nor
    // copied, and the cause is in the message.
    const fs::path secret = WriteText(voice_ / "root-only.txt", "root's");
    fs::permissions(voice_ / "notes", fs::perms::owner_all, fs::perm_options::add);
    Shell("chown 0:0 " + Quoted(secret) + " && chmod 600 " + Quoted(secret));
    const std::string user = "setpriv --reuid=65534 --regid=65534 --clear-groups '" ADLIB_TOOL_FILE "' ";
    const fs::path log = dir_.path() / "denied.err";
    Shell("chown 65534:65534 " + Quoted(voice_) + " " + Quoted(dir_.path()));
    const int status = Shell(user + "remove " + Quoted(voice_) + " @goodbye --no-manifest 2>" + Quoted(log));
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(Has(ReadText(log), secret.string() + ": cannot copy into the staging folder: Permission denied"))
        << ReadText(log);
}

// The library takes a voice folder name of up to 246 bytes; the names the
// tool keeps beside it (".NAME.adlib-staging" would be 261) still fit.
TEST_F(VoiceGuard, AVoiceNameAsLongAsTheLibraryTakesIsBuiltAndEdited) {
    // Clip names short enough for the library's 259 bytes behind such a folder.
    const fs::path one = WriteText(recordings_ / "one.manifest", "1\ta\twelcome.wav\ta.wav\n");
    const fs::path two = WriteText(recordings_ / "two.manifest", "1\ta\twelcome.wav\ta.wav\n2\tb\tgoodbye.wav\tb.wav\n");
    for (const std::size_t length : {240u, 241u, 246u}) {
        const std::string name(length, 'v');
        const std::string in = "cd " + Quoted(dir_.path()) + " && '" ADLIB_TOOL_FILE "' ";
        const fs::path log = dir_.path() / "long.err";
        EXPECT_EQ(Shell(in + "build " + Quoted(one) + " -o " + name + " >/dev/null 2>" + Quoted(log)), 0)
            << length << ": " << ReadText(log);
        EXPECT_EQ(Shell(in + "add " + name + " " + Quoted(recordings_ / "goodbye.wav") +
                        " --id 50 --name late --file l.wav --no-manifest >/dev/null 2>" + Quoted(log)),
                  0)
            << length << ": " << ReadText(log);
        EXPECT_EQ(Shell(in + "remove " + name + " @late --no-manifest --delete-files >/dev/null 2>" + Quoted(log)), 0)
            << length << ": " << ReadText(log);
        EXPECT_EQ(Shell(in + "build " + Quoted(two) + " -o " + name + " >/dev/null 2>" + Quoted(log)), 0)
            << length << ": " << ReadText(log);
        EXPECT_EQ(Shell(in + "check " + name + " >/dev/null 2>" + Quoted(log)), 0) << length << ": " << ReadText(log);
        for (const auto& entry : fs::directory_iterator(dir_.path()))
            EXPECT_LE(entry.path().filename().string().size(), 255u);
        fs::remove_all(dir_.path() / name);
    }
}

#endif

}  // namespace
}  // namespace adlib_test
