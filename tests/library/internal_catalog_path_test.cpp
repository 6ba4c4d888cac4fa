// The catalogue's stored directory and the completion of clip file names
// to paths, seen directly on catalogue objects of the test's own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "catalog/audio_catalog.h"
#include "catalog_fixture.h"

namespace {

using adlib::AudioCatalog;
using adlib_test::TempDir;

// A directory that no host has, so each load fails at the open and still
// stores its directory.
const std::string kNowhere = "Q:\\no-such-voices";

// The host string is kept as given, and a backslash is appended only when it does not already end
// in one. An argument ending in a slash therefore ends up with both characters.
TEST(CatalogDirectory, StoredWithExactlyOneTrailingBackslash) {
    TempDir dir;
    adlib_test::WriteCatalog(dir, {{adlib_test::MakeRecord(1, "one", "one.wav")}});
    const std::string host = dir.str();
    const struct {
        std::string argument;
        std::string stored;
    } cases[] = {
        {host, host + "\\"},
        {host + "\\", host + "\\"},
        {host + "\\\\", host + "\\\\"},  // nothing is collapsed
        {host + "/", host + "/\\"},      // only a backslash counts as the separator
    };
    // A fresh catalogue per case is needed, since one that holds a loaded file answers a further
    // load with ADLIB_ERR_ALREADY_LOADED.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        AudioCatalog catalog;
        EXPECT_EQ(catalog.Load(c.argument.c_str()), ADLIB_OK);
        EXPECT_EQ(catalog.Count(), 1);
        EXPECT_EQ(std::string(catalog.Directory()), c.stored);
    }
}

// Walks one catalogue through its states in order: refused arguments leave the directory as it
// was, a failed open replaces it, a load on a loaded catalogue does not, and freeing keeps it. The
// steps build on each other, so their order matters.
TEST(CatalogDirectory, FollowsTheLatestLoadThatPassesTheArgumentTests) {
    AudioCatalog catalog;
    EXPECT_STREQ(catalog.Directory(), "");
    EXPECT_EQ(catalog.Load(nullptr), ADLIB_ERR_INVALID_PATH);
    EXPECT_EQ(catalog.Load(""), ADLIB_ERR_INVALID_PATH);
    EXPECT_EQ(catalog.Load(std::string(300, 'x').c_str()), ADLIB_ERR_INVALID_PATH);
    EXPECT_STREQ(catalog.Directory(), "");

    // A relative folder name gets nothing but the backslash.
    EXPECT_EQ(catalog.Load("no-such-folder"), ADLIB_ERR_OPEN_FAILED);
    EXPECT_STREQ(catalog.Directory(), "no-such-folder\\");
    EXPECT_EQ(catalog.Load(kNowhere.c_str()), ADLIB_ERR_OPEN_FAILED);
    EXPECT_EQ(catalog.Directory(), kNowhere + "\\");

    TempDir dir;
    // A catalogue without records, just two zero count bytes on disk, still counts as loaded, as
    // the load of kNowhere below shows.
    adlib_test::WriteCatalog(dir, {{}});
    ASSERT_EQ(catalog.Load(dir.str().c_str()), ADLIB_OK);
    EXPECT_EQ(catalog.Load(kNowhere.c_str()), ADLIB_ERR_ALREADY_LOADED);
    EXPECT_EQ(catalog.Directory(), dir.str() + "\\");
    catalog.Free();
    EXPECT_EQ(catalog.Directory(), dir.str() + "\\");
}

// The limit applies to the stored form, so 246 characters without a backslash pass as 247, while
// 247 without one would become 248 and are refused.
TEST(CatalogDirectory, LengthLimitIsExactWithAndWithoutBackslash) {
    // The stored directory, backslash included, has at most 247 characters.
    const struct {
        std::size_t length;
        bool trailingBackslash;
        bool accepted;
    } cases[] = {
        {246, false, true}, {247, false, false}, {247, true, true},
        {248, true, false}, {1, false, true},    {259, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + (c.trailingBackslash ? " with backslash" : ""));
        // kNowhere has 17 characters, so a length of 246 gives 17 + 1 + 228. The one-character
        // case is shorter than that prefix, and the unsigned subtraction would wrap around.
        std::string argument =
            c.length == 1 ? "d" : kNowhere + "\\" + std::string(c.length - kNowhere.size() - 1, 'd');
        // Overwriting the last character instead of appending keeps the length as the case states
        // it.
        if (c.trailingBackslash) argument.back() = '\\';
        ASSERT_EQ(argument.size(), c.length);

        AudioCatalog catalog;
        // Puts a known directory in place first, so that a refused argument can be seen to leave
        // it alone.
        ASSERT_EQ(catalog.Load(kNowhere.c_str()), ADLIB_ERR_OPEN_FAILED);
        const std::string before = catalog.Directory();
        const std::int32_t result = catalog.Load(argument.c_str());
        if (c.accepted) {
            // Accepted only means past the length test; the folder is not there, so the open still
            // fails.
            EXPECT_EQ(result, ADLIB_ERR_OPEN_FAILED);
            EXPECT_EQ(std::string(catalog.Directory()), c.trailingBackslash ? argument : argument + "\\");
        } else {
            EXPECT_EQ(result, ADLIB_ERR_INVALID_PATH);
            EXPECT_EQ(std::string(catalog.Directory()), before);
        }
    }
}

constexpr std::size_t kPathBuffer = adlib::kPathBufferSize;
// Not zero, so that a stray NUL also shows as a change.
constexpr char kUntouched = '\x5A';

// Completes into a buffer with room to spare, so a write beyond the 260
// bytes shows as a changed byte there.
struct Completion {
    bool fitted;
    std::string path;
    // For a refused name this covers the whole buffer, not just the part behind the first 260
    // bytes.
    bool spareUntouched;
};

Completion Complete(const AudioCatalog& catalog, const std::string& name) {
    std::vector<char> buffer(kPathBuffer + 64, kUntouched);
    const bool fitted = catalog.CompleteClipPath(name.c_str(), buffer.data());
    bool spare = true;
    for (std::size_t i = kPathBuffer; i < buffer.size(); ++i) spare = spare && buffer[i] == kUntouched;
    // The buffer is read as a string only after a success, because a refused call is expected to
    // leave it without a NUL to stop at.
    std::string path = fitted ? std::string(buffer.data()) : std::string();
    if (!fitted) {
        // A refused name writes nothing at all.
        for (std::size_t i = 0; i < kPathBuffer; ++i) spare = spare && buffer[i] == kUntouched;
    }
    return {fitted, path, spare};
}

// A name stands by itself when it starts with two backslashes or with an ASCII letter and a colon;
// otherwise the stored directory goes in front, and dots or doubled separators are not cleaned up.
// The bytes 0x80 and 0xC4 ahead of a colon check that values beyond ASCII are not taken for
// letters.
TEST(CompleteClipPath, AbsoluteNamesStayAndOthersFollowTheDirectory) {
    AudioCatalog catalog;
    ASSERT_EQ(catalog.Load(kNowhere.c_str()), ADLIB_ERR_OPEN_FAILED);
    const std::string d = kNowhere + "\\";
    const struct {
        std::string name;
        std::string path;
    } cases[] = {
        {"\\\\server\\a.wav", "\\\\server\\a.wav"},
        {"\\\\", "\\\\"},
        {"C:a.wav", "C:a.wav"},
        {"c:\\a.wav", "c:\\a.wav"},
        {"Z:", "Z:"},
        {"z:/a.wav", "z:/a.wav"},
        {"a.wav", d + "a.wav"},
        {"", d},
        {"\\a.wav", d + "\\a.wav"},  // one backslash is not enough
        {"\\", d + "\\"},
        {"/srv/a.wav", d + "/srv/a.wav"},
        {"1:a.wav", d + "1:a.wav"},
        {"\x80:a.wav", d + "\x80:a.wav"},
        {"\xC4:a.wav", d + "\xC4:a.wav"},
        // The neighbours of the letter ranges are no drive letters.
        {"@:a", d + "@:a"},
        {"[:a", d + "[:a"},
        {"`:a", d + "`:a"},
        {"{:a", d + "{:a"},
        {"C", d + "C"},
        {"Ca:", d + "Ca:"},
        {"..\\x\\.\\a.wav", d + "..\\x\\.\\a.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Completion completion = Complete(catalog, c.name);
        EXPECT_TRUE(completion.fitted);
        EXPECT_EQ(completion.path, c.path);
        EXPECT_TRUE(completion.spareUntouched);
    }
}

// The lengths sit on both sides of the limit: 259 characters and the NUL fill the buffer, and one
// more is refused. A relative name shares the room with the directory, here 18 characters, so 241
// is its longest and 242 fails.
TEST(CompleteClipPath, CompletedPathMustFit260BytesWithItsNul) {
    AudioCatalog withDirectory;
    ASSERT_EQ(withDirectory.Load(kNowhere.c_str()), ADLIB_ERR_OPEN_FAILED);
    const std::size_t stored = kNowhere.size() + 1;
    // Without a load the directory is empty, so a relative name is completed to itself and has all
    // 259 characters.
    const AudioCatalog empty;
    const struct {
        const char* what;
        const AudioCatalog& catalog;
        std::string prefix;
        std::size_t nameLength;
        bool fits;
    } cases[] = {
        {"two backslashes", empty, "\\\\", 259, true},
        {"two backslashes", withDirectory, "\\\\", 260, false},
        {"drive letter", withDirectory, "C:", 259, true},
        {"drive letter", empty, "C:", 260, false},
        {"relative, no directory", empty, "", 259, true},
        {"relative, no directory", empty, "", 260, false},
        {"relative", withDirectory, "", 259 - stored, true},
        {"relative", withDirectory, "", 260 - stored, false},
        {"relative, far too long", withDirectory, "", 4000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.nameLength));
        const std::string name = c.prefix + std::string(c.nameLength - c.prefix.size(), 'n');
        const Completion completion = Complete(c.catalog, name);
        EXPECT_EQ(completion.fitted, c.fits);
        if (c.fits) {
            EXPECT_EQ(completion.path.size(), 259u);
        }
        EXPECT_TRUE(completion.spareUntouched);
    }
}

}  // namespace
