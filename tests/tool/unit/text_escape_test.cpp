// How catalogue bytes are shown as ASCII and read back: every byte string
// must show as printable text and read back to exactly its bytes, however
// its backslashes fall.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "catalog/text_escape.h"

namespace adlib_tool {
namespace {

struct ShownCase {
    std::string bytes;
    std::string shown;
};

TEST(TextEscape, BytesShowAsPrintableAsciiWithCapitalHex) {
    const ShownCase cases[] = {
        {"", ""},
        {"plain name.wav", "plain name.wav"},
        {" ~", " ~"},  // the ends of the printable range stay
        {std::string("\0", 1), "\\x00"},
        {"\x1F\x7F", "\\x1F\\x7F"},
        {"tab\there\n", "tab\\x09here\\x0A"},
        {"\x80\xC4\xFF", "\\x80\\xC4\\xFF"},
        // A backslash stays unless an escape could be read from it.
        {"sub\\file.wav", "sub\\file.wav"},
        {"\\", "\\"},
        {"\\x", "\\x"},
        {"\\x4", "\\x4"},
        {"\\xG1", "\\xG1"},
        {"\\x4G", "\\x4G"},
        {"\\X41", "\\X41"},  // only a small x starts an escape
        {"\\x41", "\\x5Cx41"},
        {"\\x4a", "\\x5Cx4a"},  // hex of either case reads as an escape
        {"\\\\x41", "\\\\x5Cx41"},
        {"\\x41\\x42", "\\x5Cx41\\x5Cx42"},
        // The byte behind "\x" is shown escaped, so no escape is read there.
        {"\\x\x01", "\\x\\x01"},
        {"\\\x01", "\\\\x01"},
        {"\\xA\xBC", "\\xA\\xBC"},
    };
    for (const ShownCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        EXPECT_EQ(EscapeBytes(c.bytes), c.shown);
        EXPECT_EQ(UnescapeBytes(c.shown), c.bytes);
    }
}

TEST(TextEscape, UnescapeTakesEitherCaseAndLeavesOtherTextAlone) {
    const ShownCase cases[] = {
        {"\xAB\xAB", "\\xab\\xAb"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"\\", "\\x5c"},
        {"\\x", "\\x"},
        {"\\x4", "\\x4"},
        {"\\xZZ", "\\xZZ"},
        {"\\\x41", "\\\\x41"},  // the first backslash is itself, the second starts \x41
        {"x41", "x41"},
        // Raw bytes pass through: the caller decides what it accepts.
        {"\t\xC4\x7F", "\t\xC4\x7F"},
    };
    for (const ShownCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.shown));
        EXPECT_EQ(UnescapeBytes(c.shown), c.bytes);
    }
}

TEST(TextEscape, EveryByteShowsPrintableAndReadsBack) {
    for (int value = 0; value < 256; ++value) {
        const std::string byte(1, static_cast<char>(value));
        const std::string shown = EscapeBytes(byte);
        SCOPED_TRACE(value);
        EXPECT_EQ(shown.size(), value >= 0x20 && value <= 0x7E ? 1u : 4u) << shown;
        EXPECT_EQ(UnescapeBytes(shown), byte);
    }
}

// Strings crowded with the bytes an escape is made of, where a slip in
// the look-ahead would show up.
TEST(TextEscape, StringsOfEscapeLikeBytesRoundTrip) {
    const char alphabet[] = {'\\', 'x', 'X', '0', '5', 'c', 'C', 'f', 'g', '\0', '\x01', '\x7F', '\xC4'};
    std::mt19937 random(20261225);
    std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 1);
    std::uniform_int_distribution<std::size_t> length(0, 12);
    for (int round = 0; round < 20000; ++round) {
        std::string bytes(length(random), '\0');
        for (char& c : bytes) c = alphabet[pick(random)];
        const std::string shown = EscapeBytes(bytes);
        for (char c : shown) ASSERT_TRUE(c >= 0x20 && c <= 0x7E) << ::testing::PrintToString(bytes);
        ASSERT_EQ(UnescapeBytes(shown), bytes) << ::testing::PrintToString(bytes) << " shown as " << shown;
    }
}

}  // namespace
}  // namespace adlib_tool
