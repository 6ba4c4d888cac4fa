// The key of a '#id' reference as the tool works it out, held to the
// library's own resolution: the tool names the item a reference reaches,
// so the two must never disagree.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "adlib.h"
#include "catalog/id_reference.h"
#include "catalog_fixture.h"

namespace adlib_tool {
namespace {

using adlib_test::MakeRecord;

struct KeyCase {
    std::string afterHash;
    std::int64_t key;
};

TEST(IdKey, FollowsTheLibrarysDecimalRule) {
    const KeyCase cases[] = {
        {"7", 7},
        {"007", 7},
        {"65535", 65535},
        {"65536", 65536},  // not cut to 16 bits
        {" \t\n\v\f\r7", 7},
        {"+7", 7},
        {" -7", -7},
        {"7x", 7},
        {"7 8", 7},
        {std::string("7\0" "8", 3), 7},
        {"", 0},
        {"x7", 0},
        {"+", 0},
        {"+-7", 0},
        {"+ 7", 0},
        {"\xA0" "7", 0},  // no white space beyond ASCII's
        {"\x08" "7", 0},
        {"2147483647", 2147483647},
        {"2147483648", -2147483648LL},  // 32 bits, signed
        {"4294967296", 0},
        {"4294967303", 7},
        {"-4294967289", 7},
        {"99999999999999999999", 1661992959},  // 10^20 - 1 modulo 2^32
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.afterHash));
        EXPECT_EQ(IdKeyOf(c.afterHash), c.key);
    }
}

// A catalogue with the ids 0 to 999, each item's file named after its id:
// the library resolves "#" + text to the item whose id is the key the
// tool computes, and to none where the key is no id it holds.
class IdKeyAgainstTheLibrary : public adlib_test::CatalogTest {
protected:
    void SetUp() override {
        adlib_test::CatalogDescription catalog;
        for (std::uint16_t id = 0; id < kIds; ++id) catalog.records.push_back(MakeRecord(id, "", FileOf(id)));
        ASSERT_EQ(LoadCatalog(catalog), ADLIB_OK);
    }

    static std::string FileOf(std::int64_t id) { return "item" + std::to_string(id) + ".wav"; }

    void ExpectSameKey(const std::string& afterHash) {
        char realName[ADLIB_PATH_BUFFER] = {};
        const std::string reference = "#" + afterHash;
        const std::int32_t found = ADLIB_GetRealName(reference.c_str(), realName);
        const std::int64_t key = IdKeyOf(afterHash);
        if (key >= 0 && key < kIds) {
            ASSERT_EQ(found, 1) << ::testing::PrintToString(reference) << " key " << key;
            ASSERT_EQ(std::string(realName), FileOf(key)) << ::testing::PrintToString(reference);
        } else {
            ASSERT_EQ(found, 0) << ::testing::PrintToString(reference) << " key " << key << ", library "
                                << realName;
        }
    }

    static constexpr std::int64_t kIds = 1000;
};

TEST_F(IdKeyAgainstTheLibrary, EveryShortReferenceReachesTheSameItem) {
    // Every string of up to four of these bytes: white space, signs,
    // digits, a letter and a byte beyond ASCII, in every order.
    const std::string alphabet = std::string(" \t\v\r+-0179x") + '\xA0';
    std::vector<std::string> texts = {""};
    for (std::size_t length = 1, from = 0; length <= 4; ++length) {
        const std::size_t to = texts.size();
        for (std::size_t i = from; i < to; ++i)
            for (char c : alphabet) texts.push_back(texts[i] + c);
        from = to;
    }
    for (const std::string& text : texts) ExpectSameKey(text);
    // Keys that wrap around 32 bits, or lie beyond the ids.
    for (const char* text : {"4294967296", "4294967303", "-4294967289", "4294968295", "2147483648", "-2147483648",
                             "99999999999999999999", "65536", "65535", " +000000000000000000999x"})
        ExpectSameKey(text);
}

struct NoteCase {
    std::string reference;
    std::optional<std::string> note;
};

TEST(IdKey, ANoteSaysWhichIdALenientReferenceReaches) {
    const std::string how =
        " (it skips leading white space, takes one sign, and stops at the first byte that is no digit)";
    const NoteCase cases[] = {
        {"#7", std::nullopt},
        {"#007", std::nullopt},
        {"#99999", std::nullopt},  // plain digits: no item has it, which the lookup says
        {"@name", std::nullopt},
        {"file.wav", std::nullopt},
        {"", std::nullopt},
        {"#7x", "the library reads \"#7x\" as #7" + how},
        {"# 7", "the library reads \"# 7\" as #7" + how},
        {"#+7", "the library reads \"#+7\" as #7" + how},
        {"#", "the library reads \"#\" as #0" + how},
        {"#\t7", "the library reads \"#\\x097\" as #7" + how},
        {"#-1", "the library reads \"#-1\" as the id -1, which no item can have (0 to 65535)"},
        {"#65536x", "the library reads \"#65536x\" as the id 65536, which no item can have (0 to 65535)"},
    };
    for (const NoteCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.reference));
        EXPECT_EQ(LenientIdNote(c.reference), c.note);
    }
}

}  // namespace
}  // namespace adlib_tool
