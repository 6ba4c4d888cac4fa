// Clip references ("@name", "#id", file names) resolved by
// ADLIB_GetRealName and ADLIB_LoadAudioEx, and the 260-byte path limit of
// the clip loads.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "adlib.h"
#include "catalog_fixture.h"

namespace {

using adlib_test::CatalogDescription;
using adlib_test::CatalogTest;
using adlib_test::MakeRecord;

constexpr unsigned char kUntouched = 0xEE;
constexpr std::size_t kBufferSize = 300;

const std::string kLongFileName(255, 'f');

CatalogDescription ReferenceCatalog() {
    AudioItemRecord noNul = MakeRecord(8, "NoNul", std::string(256, 'n'));
    return {{
                MakeRecord(7, "Seven", "seven.wav"),
                MakeRecord(0, "", "zero.wav"),
                MakeRecord(7, "SEVEN", "duplicate.wav"),
                noNul,
                MakeRecord(9, "Longest", kLongFileName),
            }};
}

struct Resolution {
    std::int32_t found;
    std::vector<unsigned char> buffer;
};

Resolution Resolve(const std::string& reference) {
    Resolution r{0, std::vector<unsigned char>(kBufferSize, kUntouched)};
    r.found = ADLIB_GetRealName(reference.c_str(), reinterpret_cast<char*>(r.buffer.data()));
    return r;
}

// The buffer holds exactly `expected` and its NUL, and every byte behind
// them still has its old value; with no expectation it is untouched.
void ExpectBuffer(const Resolution& r, const std::optional<std::string>& expected) {
    std::vector<unsigned char> wanted(kBufferSize, kUntouched);
    if (expected) {
        std::memcpy(wanted.data(), expected->c_str(), expected->size() + 1);
    }
    EXPECT_EQ(r.found, expected ? 1 : 0);
    EXPECT_TRUE(r.buffer == wanted);
}

struct ReferenceCase {
    std::string reference;
    std::optional<std::string> resolvesTo;
};

void ExpectResolutions(const std::vector<ReferenceCase>& cases) {
    for (const ReferenceCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.reference));
        ExpectBuffer(Resolve(c.reference), c.resolvesTo);
    }
}

using References = CatalogTest;

TEST_F(References, IdReferencesFollowTheDecimalRule) {
    ASSERT_EQ(LoadCatalog(ReferenceCatalog()), ADLIB_OK);
    ExpectResolutions({
        {"#7", "seven.wav"},
        {"#\t7", "seven.wav"},
        {"#\n7", "seven.wav"},
        {"#\v7", "seven.wav"},
        {"#\f7", "seven.wav"},
        {"#\r7", "seven.wav"},
        {"#  \t\r\n 7", "seven.wav"},
        {"#+7", "seven.wav"},
        {"# +7", "seven.wav"},
        {"#007", "seven.wav"},
        {"#7abc", "seven.wav"},
        {"#7 8", "seven.wav"},
        {"#4294967303", "seven.wav"},   // 7 + 2^32 wraps to 7
        {"#-4294967289", "seven.wav"},  // -(2^32 - 7) is 7 modulo 2^32
        {"#9", kLongFileName},
        {"#-7", std::nullopt},
        {"#65543", std::nullopt},  // 7 + 65536: ids are not cut to 16 bits
        {"#65536", std::nullopt},
        {"#6", std::nullopt},
        // No digit where one is expected: ID 0, which this catalogue has.
        {"#", "zero.wav"},
        {"#x7", "zero.wav"},
        {"#+ 7", "zero.wav"},
        {"#+-7", "zero.wav"},
        {"#--7", "zero.wav"},
        {"#-0", "zero.wav"},
        {"#4294967296", "zero.wav"},
        {"#\xA0" "7", "zero.wav"},  // 0xA0 is no white space
        {"#\x85" "7", "zero.wav"},
        {"#\x1C" "7", "zero.wav"},  // neither is any other control byte
        {"#\x08" "7", "zero.wav"},
    });
}

TEST_F(References, NameReferencesMatchAsTheNameLookupDoes) {
    ASSERT_EQ(LoadCatalog(ReferenceCatalog()), ADLIB_OK);
    ExpectResolutions({
        {"@Seven", "seven.wav"},
        {"@SEVEN", "seven.wav"},  // the earlier of two names equal up to case
        {"@seven", "seven.wav"},
        {"@Seven ", std::nullopt},
        {"@Seve", std::nullopt},
        {"@ Seven", std::nullopt},
        {"@", "zero.wav"},  // the first empty name
        {"@Longest", kLongFileName},
        {"@" + std::string(32, 'n'), std::nullopt},
        {"@#7", std::nullopt},  // only the first byte selects the form
    });
}

TEST_F(References, ItemReferencesNeedItemsThatMatch) {
    // Neither an ID 0 nor an empty name here.
    ASSERT_EQ(LoadCatalog({{MakeRecord(1, "one", "one.wav")}}), ADLIB_OK);
    ExpectResolutions({{"#", std::nullopt}, {"#x", std::nullopt}, {"@", std::nullopt}, {"#1", "one.wav"}});
    ADLIB_FreeAudioItems();

    // A loaded catalogue without records, then none at all.
    ASSERT_EQ(LoadCatalog({{}}), ADLIB_OK);
    ExpectResolutions({{"#0", std::nullopt}, {"@", std::nullopt}, {"a.wav", "a.wav"}});
    ADLIB_FreeAudioItems();
    ExpectResolutions({{"#1", std::nullopt}, {"@one", std::nullopt}, {"one.wav", "one.wav"}, {"", ""}});
}

TEST_F(References, OtherReferencesAreTheFileNameItself) {
    ASSERT_EQ(LoadCatalog(ReferenceCatalog()), ADLIB_OK);
    ExpectResolutions({
        {"", ""},
        {"7", "7"},
        {"Seven", "Seven"},
        {" #7", " #7"},
        {"x@#", "x@#"},
        {"C:\\voices\\seven.wav", "C:\\voices\\seven.wav"},
        {std::string(290, 'r'), std::string(290, 'r')},  // no 260-byte limit here
    });
}

TEST_F(References, RealNameMayBeTheReferenceBuffer) {
    ASSERT_EQ(LoadCatalog(ReferenceCatalog()), ADLIB_OK);
    const struct {
        std::string reference;
        std::string result;
    } cases[] = {
        {"#7", "seven.wav"},
        {"@seven", "seven.wav"},
        {"#000000000000000000007", "seven.wav"},  // longer than the result
        {"plain.wav", "plain.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        std::vector<unsigned char> buffer(kBufferSize, kUntouched);
        std::memcpy(buffer.data(), c.reference.c_str(), c.reference.size() + 1);
        std::vector<unsigned char> wanted = buffer;
        std::memcpy(wanted.data(), c.result.c_str(), c.result.size() + 1);

        char* text = reinterpret_cast<char*>(buffer.data());
        EXPECT_EQ(ADLIB_GetRealName(text, text), 1);
        EXPECT_TRUE(buffer == wanted);
    }
}

TEST_F(References, FileNameWithoutNulResolvesToNothing) {
    ASSERT_EQ(LoadCatalog(ReferenceCatalog()), ADLIB_OK);
    // The record itself is still there to copy whole.
    AudioItemRecord item;
    ASSERT_EQ(ADLIB_GetAudioItemByID(8, &item), 1);
    EXPECT_EQ(std::memchr(item.fileName, '\0', sizeof item.fileName), nullptr);

    ExpectResolutions({{"#8", std::nullopt}, {"@NoNul", std::nullopt}});
    for (const char* reference : {"#8", "@nonul", "#99", "@nobody"}) {
        SCOPED_TRACE(reference);
        int marker = 0;
        AudioClip clip{reinterpret_cast<FILE*>(&marker), reinterpret_cast<unsigned char*>(&marker), 77, 88, 99};
        const AudioClip before = clip;
        EXPECT_EQ(ADLIB_LoadAudioEx(reference, &clip, 1), ADLIB_ERR_NAME_UNRESOLVED);
        EXPECT_EQ(std::memcmp(&clip, &before, sizeof clip), 0);
    }
}

// ---- The 260-byte path limit of ADLIB_LoadAudio and ADLIB_LoadAudioEx ----

using ClipPathLimit = CatalogTest;

// A clip record whose pointers are not null, to show that a refused load
// still empties them (and, being refused, never uses them).
AudioClip DirtyClip(int& marker) {
    return AudioClip{reinterpret_cast<FILE*>(&marker), reinterpret_cast<unsigned char*>(&marker), 1, 2, 3};
}

std::int32_t LoadRefusedOrNot(bool extended, const std::string& name) {
    int marker = 0;
    AudioClip clip = DirtyClip(marker);
    const std::int32_t result = extended ? ADLIB_LoadAudioEx(name.c_str(), &clip, 1)
                                         : ADLIB_LoadAudio(name.c_str(), &clip, 1);
    EXPECT_EQ(clip.stream, nullptr);
    EXPECT_EQ(clip.pcmBuffer, nullptr);
    // Never hand the marker to the library to release.
    if (clip.stream == reinterpret_cast<FILE*>(&marker)) clip.stream = nullptr;
    if (clip.pcmBuffer == reinterpret_cast<unsigned char*>(&marker)) clip.pcmBuffer = nullptr;
    ADLIB_ClearAudio(&clip);
    return result;
}

TEST_F(ClipPathLimit, RelativeNamesFitWithTheDirectoryIn259Bytes) {
    ASSERT_EQ(LoadCatalog(ReferenceCatalog()), ADLIB_OK);
    const std::size_t directoryLength = dir_.str().size() + 1;  // the stored backslash
    ASSERT_LT(directoryLength, 259u - 20);
    // The longest name that fits opens; one byte more is refused.
    const std::string fits(259 - directoryLength, 'p');
    adlib_test::WriteProbeFile(dir_, fits);
    for (bool extended : {false, true}) {
        SCOPED_TRACE(extended ? "LoadAudioEx" : "LoadAudio");
        EXPECT_EQ(LoadRefusedOrNot(extended, fits), ADLIB_ERR_UNSUPPORTED_FORMAT);
        EXPECT_EQ(LoadRefusedOrNot(extended, fits + "p"), ADLIB_ERR_INVALID_PATH);
        EXPECT_EQ(LoadRefusedOrNot(extended, std::string(5000, 'p')), ADLIB_ERR_INVALID_PATH);
    }
    // A valid catalogue can name a file whose completed path is too long.
    EXPECT_EQ(LoadRefusedOrNot(true, "#9"), ADLIB_ERR_INVALID_PATH);
    EXPECT_EQ(LoadRefusedOrNot(true, "@Longest"), ADLIB_ERR_INVALID_PATH);
}

TEST_F(ClipPathLimit, AbsoluteNamesFitIn259Bytes) {
    ASSERT_EQ(LoadCatalog(ReferenceCatalog()), ADLIB_OK);
    // Absolute, so the directory plays no part: the limit is the name's.
    const std::string prefix = "C:\\no-such-folder\\";
    const std::string fits = prefix + std::string(259 - prefix.size(), 'a');
    for (bool extended : {false, true}) {
        SCOPED_TRACE(extended ? "LoadAudioEx" : "LoadAudio");
        EXPECT_EQ(LoadRefusedOrNot(extended, fits), ADLIB_ERR_OPEN_FAILED);
        EXPECT_EQ(LoadRefusedOrNot(extended, fits + "a"), ADLIB_ERR_INVALID_PATH);
    }
}

#ifndef _WIN32
TEST_F(ClipPathLimit, TwoLeadingBackslashesReachTheHostRoot) {
    // A name with two leading backslashes is used as it stands, without the
    // directory: \\tmp\x opens //tmp/x, which POSIX hosts read as /tmp/x.
    ASSERT_EQ(LoadCatalog(ReferenceCatalog()), ADLIB_OK);
    const std::string probe = adlib_test::WriteProbeFile(dir_, "root-probe.wav").string();
    ASSERT_EQ(probe.front(), '/');
    EXPECT_EQ(adlib_test::LoadAndClear(("\\" + adlib_test::BackslashForm(probe)).c_str()),
              ADLIB_ERR_UNSUPPORTED_FORMAT);
    // One backslash is relative: it lands behind the directory.
    EXPECT_EQ(adlib_test::LoadAndClear(adlib_test::BackslashForm(probe).c_str()), ADLIB_ERR_OPEN_FAILED);
}
#endif

}  // namespace
