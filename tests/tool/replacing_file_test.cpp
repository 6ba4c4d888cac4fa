// The tool's replacing writer and its one WAVE header writer, in the
// process: what a target holds after a failed or killed write, what the
// sweep of leftovers takes and what it leaves, and where the bytes go
// through a link or into a FIFO or device.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/replacing_file.h"
#include "base/wave_header.h"
#include "temp_dir.h"
#include "tool_runner.h"

#if !defined(_WIN32)
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace adlib_test {
namespace {

namespace fs = std::filesystem;
using adlib_tool::ReplaceFileWith;
using adlib_tool::ReplaceOptions;
using adlib_tool::ReplacingFile;

// Gives the names in a folder, dot files included, so that a forgotten temporary shows up in a
// comparison. Sorting is needed because directory_iterator promises no order.
std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Writes in place, without the writer under test. The stream is a temporary object that closes at
// the end of the statement, so the bytes can be read back once this returns.
void WriteFile(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// Picks one of the two kinds of temporary and leaves the other options at their defaults, so a
// test can run the same steps for both.
ReplaceOptions Temporary(bool unnamed) {
    ReplaceOptions options;
    options.unnamedTemporary = unnamed;
    return options;
}

TEST(ToolWaveHeader, OneWriterForEveryFormat) {
    struct Case {
        std::uint16_t tag;
        std::uint32_t rate;
        std::uint16_t bits;
        std::uint32_t data;
        std::uint32_t riff, byteRate;
        std::uint16_t align;
    };
    // The RIFF size is the 44-byte header less its first 8 bytes, plus the samples: 36 + 1000 =
    // 1036. For 7 bytes it is 36 + 7 + 1 = 44, while the data field itself stays 7. The byte rate
    // is the rate times the alignment, 16000 * 2 = 32000.
    const Case cases[] = {{1, 16000, 16, 1000, 1036, 32000, 2},
                          {6, 8000, 8, 7, 44, 8000, 1},  // an odd count: the pad byte counts
                          {7, 8000, 8, 0, 36, 8000, 1}};
    // Reads four bytes, lowest first. Going through unsigned char keeps a byte of 0x80 or more
    // from being sign-extended over the others, and the top byte is widened first because shifting
    // it by 24 could reach the sign bit of an int.
    const auto u32 = [](const std::string& h, int at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(h[at]) | static_cast<unsigned char>(h[at + 1]) << 8 |
                                          static_cast<unsigned char>(h[at + 2]) << 16 |
                                          static_cast<std::uint32_t>(static_cast<unsigned char>(h[at + 3])) << 24);
    };
    const auto u16 = [](const std::string& h, int at) {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(h[at]) | static_cast<unsigned char>(h[at + 1]) << 8);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        const std::string h = adlib_tool::WaveHeader(c.tag, c.rate, c.bits, c.data);
        // An ASSERT, because the reads below index up to byte 43.
        ASSERT_EQ(h.size(), 44u);
        // Joins the identifiers at offsets 0, 8, 12 and 36 into one string, so a single comparison
        // covers the four.
        EXPECT_EQ(h.substr(0, 4) + h.substr(8, 8) + h.substr(36, 4), "RIFFWAVEfmt data");
        EXPECT_EQ(u32(h, 4), c.riff);
        EXPECT_EQ(u32(h, 16), 16u);
        EXPECT_EQ(u16(h, 20), c.tag);
        EXPECT_EQ(u16(h, 22), 1u);
        EXPECT_EQ(u32(h, 24), c.rate);
        EXPECT_EQ(u32(h, 28), c.byteRate);
        EXPECT_EQ(u16(h, 32), c.align);
        EXPECT_EQ(u16(h, 34), c.bits);
        EXPECT_EQ(u32(h, 40), c.data);
    }
    // The short form must agree byte for byte with the general writer given 16-bit PCM at 16000
    // Hz.
    EXPECT_EQ(adlib_tool::CanonicalWavHeader(1000), adlib_tool::WaveHeader(1, 16000, 16, 1000));
}

TEST(ReplacingFile, ReplacesTheWholeFileAndLeavesNoTemporary) {
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed temporary" : "named temporary");
        TempDir dir;
        const fs::path target = dir.path() / "t.dat";
        WriteFile(target, "the old file");
#if !defined(_WIN32)
        ::chmod(target.c_str(), 0640);
#endif
        EXPECT_TRUE(ReplaceFileWith(target, "the new file", Temporary(unnamed)).ok());
        EXPECT_EQ(ReadText(target), "the new file");
        EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"t.dat"});
#if !defined(_WIN32)
        struct stat kept {};
        ASSERT_EQ(::stat(target.c_str(), &kept), 0);
        EXPECT_EQ(kept.st_mode & 0777, 0640u) << "a replaced file keeps its permissions";
#endif
        // Discarded: the old file stays.
        {
            ReplacingFile dropped(target, Temporary(unnamed));
            dropped.Write("never seen");
        }
        EXPECT_EQ(ReadText(target), "the new file");
        EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"t.dat"});
    }
}

// Without --force an existing file is refused when the writer opens, and a
// file that takes the name while the bytes are written is not replaced
// either: the check is made again as the finished file is named.
TEST(ReplacingFile, KeepExistingRefusesAFileThereOrOneThatAppearsMeanwhile) {
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed temporary" : "named temporary");
        TempDir dir;
        const fs::path target = dir.path() / "out.wav";
        ReplaceOptions options = Temporary(unnamed);
        options.keepExisting = true;

        WriteFile(target, "mine");
        ReplacingFile refused(target, options);
        EXPECT_FALSE(refused.isOpen());
        EXPECT_EQ(refused.status().message(), target.string() + ": exists; --force replaces it");
        EXPECT_EQ(ReadText(target), "mine");

        fs::remove(target);
        ReplacingFile late(target, options);
        ASSERT_TRUE(late.isOpen()) << late.status().message();
        ASSERT_TRUE(late.Write("new bytes"));
        WriteFile(target, "made meanwhile");
        EXPECT_EQ(late.Commit().message(), target.string() + ": exists; --force replaces it");
        EXPECT_EQ(ReadText(target), "made meanwhile");
        EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"out.wav"});

        fs::remove(target);
        EXPECT_TRUE(ReplaceFileWith(target, "new bytes", options).ok());
        EXPECT_EQ(ReadText(target), "new bytes");
        EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"out.wav"});
    }
}

TEST(ReplacingFile, AMissingFolderOrADirectoryIsNamed) {
    TempDir dir;
    EXPECT_EQ(ReplaceFileWith(dir.path() / "none" / "t.dat", "x").message(),
              (dir.path() / "none" / "t.dat").string() + ": cannot create a file in its folder: the folder " +
                  (dir.path() / "none").string() + " does not exist");
    EXPECT_EQ(ReplaceFileWith(dir.path(), "x").message(), dir.path().string() + ": is a directory; name a file to write");
    EXPECT_TRUE(Entries(dir.path()).empty());
}

#if !defined(_WIN32)
// A full disk, as a file size limit makes one: the write fails with EFBIG
// (SIGXFSZ ignored, as the tool does at its start), in the buffer's flush
// at the end or in a write on the way.
TEST(ReplacingFile, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    for (bool unnamed : {true, false}) {
        for (std::size_t size : {std::size_t{10000}, std::size_t{1} << 20}) {
            SCOPED_TRACE(std::string(unnamed ? "unnamed" : "named") + ", " + std::to_string(size) + " bytes");
            TempDir dir;
            const fs::path target = dir.path() / "t.dat";
            WriteFile(target, "the old file");
            const auto previous = std::signal(SIGXFSZ, SIG_IGN);
            rlimit saved{};
            ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
            rlimit low = saved;
            low.rlim_cur = 4096;
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &low), 0);
            std::string failure;
            {
                ReplacingFile file(target, Temporary(unnamed));
                file.Write(std::string(size, 'x'));
                failure = file.Commit().message();
            }
            ::setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, previous);
            EXPECT_EQ(failure, target.string() + ": cannot write: File too large");
            EXPECT_EQ(ReadText(target), "the old file");
            EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"t.dat"});
        }
    }
}

// A writer of `target` killed while its temporary holds half a file.
pid_t KilledWriter(const fs::path& target, bool unnamed) {
    // The writer has to be a process of its own, since SIGKILL cannot be caught and would take the
    // test down with it.
    const pid_t child = ::fork();
    if (child == 0) {
        ReplacingFile file(target, Temporary(unnamed));
        file.Write("half a file");
        // Pushes the text out of the stdio buffer, so the temporary holds real bytes at the kill.
        // No destructor runs after SIGKILL, hence nothing in the child can remove the file.
        std::fflush(file.file());
        ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The child has been reaped, so its id no longer belongs to a running process when a later
    // writer looks at the leftover's name.
    return child;
}

TEST(ReplacingFile, AKilledWriteLeavesNothingOrWhatTheNextWriteSweeps) {
    TempDir dir;
    const fs::path target = dir.path() / "t.dat";
    WriteFile(target, "the old file");
    KilledWriter(target, true);
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"t.dat"}) << "an unnamed temporary leaves nothing";

    const pid_t killed = KilledWriter(target, false);
    std::vector<std::string> left = Entries(dir.path());
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].rfind(".t.dat.adlib-tmp-" + std::to_string(killed) + "-", 0), 0u) << left[0];
    EXPECT_EQ(ReadText(target), "the old file");

    // The next writer of the target sweeps the dead one's temporary; its
    // own stays while it runs, even when another process writes the same
    // target meanwhile.
    WriteFile(dir.path() / (".other.dat.adlib-tmp-" + std::to_string(killed) + "-1"), "another target's");
    ReplacingFile live(target, Temporary(false));
    left = Entries(dir.path());
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(left[0], ".other.dat.adlib-tmp-" + std::to_string(killed) + "-1");
    EXPECT_EQ(left[1].rfind(".t.dat.adlib-tmp-" + std::to_string(::getpid()) + "-", 0), 0u) << left[1];
    const pid_t other = ::fork();
    if (other == 0) ::_exit(ReplaceFileWith(target, "another writer's").ok() ? 0 : 1);
    int status = 0;
    ::waitpid(other, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Entries(dir.path()), left);
    EXPECT_EQ(ReadText(target), "another writer's");
    live.Write("the live writer's");
    EXPECT_TRUE(live.Commit().ok());
    EXPECT_EQ(ReadText(target), "the live writer's");
    adlib_tool::SweepFolder(dir.path());
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"t.dat"});
}

TEST(ReplacingFile, ALinkIsFollowedAndKept) {
    TempDir dir;
    fs::create_directory(dir.path() / "real");
    WriteFile(dir.path() / "real" / "t.dat", "the old file");
    fs::create_symlink("real/t.dat", dir.path() / "link");
    fs::create_symlink("link", dir.path() / "link-to-link");
    fs::create_symlink("real/new.dat", dir.path() / "names-nothing-yet");
    for (const char* via : {"link", "link-to-link"}) {
        EXPECT_TRUE(ReplaceFileWith(dir.path() / via, via).ok());
        EXPECT_EQ(ReadText(dir.path() / "real" / "t.dat"), via);
    }
    EXPECT_TRUE(ReplaceFileWith(dir.path() / "names-nothing-yet", "made").ok());
    EXPECT_EQ(ReadText(dir.path() / "real" / "new.dat"), "made");
    for (const char* link : {"link", "link-to-link", "names-nothing-yet"})
        EXPECT_TRUE(fs::is_symlink(dir.path() / link)) << link;
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"link", "link-to-link", "names-nothing-yet", "real"}));
    EXPECT_EQ(Entries(dir.path() / "real"), (std::vector<std::string>{"new.dat", "t.dat"}));
}

TEST(ReplacingFile, AFifoOrADeviceIsWrittenIntoWhenAskedAndElseRefused) {
    TempDir dir;
    const fs::path fifo = dir.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(ReplaceFileWith(fifo, "x").message(), fifo.string() + ": is a FIFO; this output must be a regular file");
    ReplaceOptions streams;
    streams.streamIntoDevices = true;
    std::string read;
    std::thread reader([&] { read = ReadText(fifo); });
    EXPECT_TRUE(ReplaceFileWith(fifo, "through the FIFO", streams).ok());
    reader.join();
    EXPECT_EQ(read, "through the FIFO");
    EXPECT_TRUE(fs::is_fifo(fifo));

    // A character device of its own, never the system's: the null device's
    // numbers, in the test's folder.
    if (::geteuid() == 0) {
        const fs::path device = dir.path() / "null";
        ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
        EXPECT_EQ(ReplaceFileWith(device, "x").message(),
                  device.string() + ": is a character device; this output must be a regular file");
        EXPECT_TRUE(ReplaceFileWith(device, "into the device", streams).ok());
        EXPECT_TRUE(fs::is_character_file(device));
    }
    EXPECT_EQ(Entries(dir.path()).size(), ::geteuid() == 0 ? 2u : 1u);
}
#endif

}  // namespace
}  // namespace adlib_test
