// Only regular files are read, as catalogue or as clip: a directory, a
// FIFO or a device gives ADLIB_ERR_OPEN_FAILED at once, and a FIFO never
// holds the calling thread until a writer comes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "adlib.h"
#include "catalog_fixture.h"
#include "temp_dir.h"
#include "wave_fixture.h"

namespace adlib_test {
namespace {

std::int32_t LoadClip(const std::string& name, std::int32_t whole) {
    AudioClip clip{};
    const std::int32_t result = ADLIB_LoadAudio(name.c_str(), &clip, whole);
    ADLIB_ClearAudio(&clip);
    return result;
}

#if !defined(_WIN32)

std::string AbsoluteName(const std::filesystem::path& file) { return "\\\\" + BackslashForm(file.string()); }

std::int32_t LoadCatalogOf(const TempDir& dir) {
    const std::int32_t result = ADLIB_LoadAudioItems(dir.str().c_str());
    ADLIB_FreeAudioItems();
    return result;
}

// Runs `load` on a thread of its own. A load that has not returned after a
// few seconds waits for a FIFO's writer: the test fails, and a writer that
// opens and closes at once lets the thread end.
std::int32_t LoadWithoutWaiting(const std::filesystem::path& fifo, const std::function<std::int32_t()>& load) {
    auto pending = std::async(std::launch::async, load);
    if (pending.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return pending.get();
    ADD_FAILURE() << "the load waits for a writer of " << fifo;
    const int writer = open(fifo.c_str(), O_WRONLY);
    if (writer >= 0) close(writer);
    return pending.get();
}

std::filesystem::path MakeFifo(const std::filesystem::path& file) {
    EXPECT_EQ(mkfifo(file.c_str(), 0600), 0) << file;
    return file;
}

// A FIFO held open for reading and writing by the test: a writer is there,
// and what it wrote waits in the pipe.
class HeldFifo {
public:
    HeldFifo(const std::filesystem::path& file, const Bytes& contents) : descriptor_(open(MakeFifo(file).c_str(), O_RDWR)) {
        EXPECT_GE(descriptor_, 0);
        if (!contents.empty()) {
            EXPECT_EQ(write(descriptor_, contents.data(), contents.size()), static_cast<ssize_t>(contents.size()));
        }
    }
    ~HeldFifo() {
        if (descriptor_ >= 0) close(descriptor_);
    }
    HeldFifo(const HeldFifo&) = delete;
    HeldFifo& operator=(const HeldFifo&) = delete;

private:
    int descriptor_;
};

TEST(FileKind, AFifoAsClipIsRefusedWithOrWithoutAWriter) {
    TempDir dir;
    const Bytes wave = WaveBytes(CanonicalWave(PcmFormat(), Bytes(64, 1)));
    const std::filesystem::path lonely = MakeFifo(dir.path() / "lonely.wav");
    const HeldFifo fed(dir.path() / "fed.wav", wave);
    for (const std::filesystem::path& fifo : {lonely, dir.path() / "fed.wav"}) {
        for (std::int32_t whole : {0, 1}) {
            SCOPED_TRACE(fifo.string() + (whole ? " whole" : " streamed"));
            const std::string name = AbsoluteName(fifo);
            EXPECT_EQ(LoadWithoutWaiting(fifo, [&] { return LoadClip(name, whole); }), ADLIB_ERR_OPEN_FAILED);
        }
    }
}

TEST(FileKind, AFifoAsCatalogueIsRefusedWithOrWithoutAWriter) {
    TempDir lonely;
    MakeFifo(lonely.path() / "audiocfg.dat");
    TempDir fed;
    const HeldFifo held(fed.path() / "audiocfg.dat", CatalogBytes({{MakeRecord(1, "a", "a.wav")}}));
    for (const TempDir* dir : {&lonely, &fed}) {
        SCOPED_TRACE(dir->str());
        EXPECT_EQ(LoadWithoutWaiting(dir->path() / "audiocfg.dat", [&] { return LoadCatalogOf(*dir); }),
                  ADLIB_ERR_OPEN_FAILED);
        EXPECT_EQ(ADLIB_GetAudioItemCount(), 0);
    }
}

// Devices are read for ever (/dev/zero) or give nothing (/dev/null); a
// directory is no file. A regular file, also behind a link, opens as ever.
TEST(FileKind, OnlyRegularFilesOpenAsClipOrCatalogue) {
    TempDir dir;
    const Bytes wave = WaveBytes(CanonicalWave(PcmFormat(), Bytes(64, 1)));
    dir.Write("clip.wav", wave);
    std::filesystem::create_symlink(dir.path() / "clip.wav", dir.path() / "linked.wav");
    std::filesystem::create_symlink("/dev/zero", dir.path() / "zero.wav");
    std::filesystem::create_directory(dir.path() / "folder.wav");
    struct Case {
        const char* file;
        std::int32_t expected;
    };
    for (const Case& c : {Case{"clip.wav", ADLIB_OK}, Case{"linked.wav", ADLIB_OK},
                          Case{"zero.wav", ADLIB_ERR_OPEN_FAILED}, Case{"folder.wav", ADLIB_ERR_OPEN_FAILED}}) {
        for (std::int32_t whole : {0, 1}) {
            SCOPED_TRACE(std::string(c.file) + (whole ? " whole" : " streamed"));
            EXPECT_EQ(LoadClip(AbsoluteName(dir.path() / c.file), whole), c.expected);
        }
    }
    EXPECT_EQ(LoadClip("\\\\dev\\null", 1), ADLIB_ERR_OPEN_FAILED);

    for (const char* device : {"/dev/zero", "/dev/urandom", "/dev/null"}) {
        SCOPED_TRACE(device);
        TempDir voice;
        std::filesystem::create_symlink(device, voice.path() / "audiocfg.dat");
        EXPECT_EQ(LoadCatalogOf(voice), ADLIB_ERR_OPEN_FAILED);
    }
    TempDir voice;
    WriteCatalog(voice, {{MakeRecord(1, "a", "a.wav"), MakeRecord(2, "b", "b.wav")}});
    ASSERT_EQ(ADLIB_LoadAudioItems(voice.str().c_str()), ADLIB_OK);
    EXPECT_EQ(ADLIB_GetAudioItemCount(), 2);
    ADLIB_FreeAudioItems();
}

#else

// The null device opens as a file but is none: refused like a directory.
TEST(FileKind, TheNullDeviceIsNoClip) {
    for (std::int32_t whole : {0, 1}) EXPECT_EQ(LoadClip("\\\\.\\NUL", whole), ADLIB_ERR_OPEN_FAILED);
    TempDir dir;
    dir.Write("clip.wav", WaveBytes(CanonicalWave(PcmFormat(), Bytes(64, 1))));
    EXPECT_EQ(LoadClip((dir.path() / "clip.wav").string(), 1), ADLIB_OK);
}

#endif

}  // namespace
}  // namespace adlib_test
