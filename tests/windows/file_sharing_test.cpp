// Clips and catalogues open with no sharing restriction: the library reads
// a file that another program holds open for writing, and while the
// library holds a clip open another program may still open it to write.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "adlib.h"
#include "catalog_fixture.h"
#include "wave_fixture.h"

namespace {

using adlib_test::Bytes;

// A handle another program would hold: open for writing, with the given
// sharing for everyone else.
class Writer {
public:
    // Windows checks sharing both ways: an open fails if it asks for access that an earlier handle
    // does not share, or does not itself share the access that handle has. OPEN_EXISTING makes a
    // missing file fail here instead of being created.
    Writer(const std::filesystem::path& file, DWORD share)
        : handle_(CreateFileW(file.wstring().c_str(), GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~Writer() {
        if (opened()) CloseHandle(handle_);
    }
    // A copy would close the same handle a second time.
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    bool opened() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

// Both entries share reading, without which no reader could get in. An open that asks only to read
// therefore succeeds against either, provided it shares writing itself.
const struct {
    const char* writer;
    DWORD share;
} kWriters[] = {
    {"writer sharing read", FILE_SHARE_READ},
    {"writer sharing read and write", FILE_SHARE_READ | FILE_SHARE_WRITE},
};

class FileSharing : public adlib_test::CatalogTest {};

TEST_F(FileSharing, ClipAndCatalogueReadWhileAnotherHandleWritesThem) {
    const Bytes samples = {0x10, 0x20, 0x30, 0x40};
    const std::string clipName =
        adlib_test::WriteWave(dir_, "held.wav", adlib_test::CanonicalWave(adlib_test::PcmFormat(), samples));
    const auto catalogue =
        adlib_test::WriteCatalog(dir_, {{adlib_test::MakeRecord(1, "held", "held.wav")}, std::nullopt, {}, std::nullopt});

    // The destructors close both writers at the end of a round; a handle still sharing only
    // reading would refuse the next round's writers.
    for (const auto& w : kWriters) {
        SCOPED_TRACE(w.writer);
        Writer catalogueWriter(catalogue, w.share);
        Writer clipWriter(dir_.path() / "held.wav", w.share);
        // Checked before the library is called, since without both handles open the loads below
        // would prove nothing.
        ASSERT_TRUE(catalogueWriter.opened() && clipWriter.opened());

        ASSERT_EQ(ADLIB_LoadAudioItems(dir_.str().c_str()), ADLIB_OK);
        EXPECT_EQ(ADLIB_GetAudioItemCount(), 1);

        AudioClip clip{};
        ASSERT_EQ(ADLIB_LoadAudioEx("@held", &clip, 1), ADLIB_OK);
        ASSERT_NE(clip.pcmBuffer, nullptr);
        EXPECT_EQ(Bytes(clip.pcmBuffer, clip.pcmBuffer + clip.pcmLength), samples);
        ADLIB_ClearAudio(&clip);

        ASSERT_EQ(ADLIB_LoadAudio(clipName.c_str(), &clip, 0), ADLIB_OK);
        Bytes out(4, 0);
        EXPECT_EQ(ADLIB_GetAudioSegment(&clip, 4, out.data()), ADLIB_OK);
        EXPECT_EQ(out, samples);
        ADLIB_ClearAudio(&clip);
        ADLIB_FreeAudioItems();
    }
}

TEST_F(FileSharing, WriterOpensAClipThatTheLibraryHoldsOpen) {
    const std::string clipName = adlib_test::WriteWave(
        dir_, "streamed.wav", adlib_test::CanonicalWave(adlib_test::PcmFormat(), Bytes(64, 0x55)));
    AudioClip clip{};
    ASSERT_EQ(ADLIB_LoadAudio(clipName.c_str(), &clip, 0), ADLIB_OK);
    // An open stream is the premise here: were the file already closed, the writers would get in
    // whatever sharing the library had asked for.
    ASSERT_NE(clip.stream, nullptr);
    for (const auto& w : kWriters) {
        SCOPED_TRACE(w.writer);
        Writer writer(dir_.path() / "streamed.wav", w.share);
        EXPECT_TRUE(writer.opened()) << "the library's open denies writers: " << GetLastError();
    }
    // Cleared only after the loop, so that both writers meet the clip still open.
    ADLIB_ClearAudio(&clip);
}

}  // namespace
