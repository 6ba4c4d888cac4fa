// What standard error shows of a message: text a terminal only prints.
#include <gtest/gtest.h>

#include "base/shown_text.h"

namespace adlib_tool {
namespace {

// Compares ShownText's output byte for byte with what each row expects. Well-formed UTF-8 passes,
// except a C1 control, which is escaped although its encoding is valid; malformed sequences are
// escaped byte by byte. Backslashes stay single, so a literal \x41 looks like an escape and the
// result cannot be read back unambiguously.
TEST(ShownText, OnlyWhatATerminalPrintsPassesAsItIs) {
    const struct {
        std::string text, shown;
    } cases[] = {
        {"plain ASCII, a newline\nand a backslash \\x41 stay", "plain ASCII, a newline\nand a backslash \\x41 stay"},
        {"8-bit \xce\xbc-law", "8-bit \xce\xbc-law"},  // UTF-8 text stays
        {"esc \x1b[2J bell \x07 cr \r tab \t del \x7f", "esc \\x1B[2J bell \\x07 cr \\x0D tab \\x09 del \\x7F"},
        {std::string("nul \0 end", 9), "nul \\x00 end"},
        {"C1 CSI \xc2\x9b" "31m", "C1 CSI \\xC2\\x9B31m"},
        {"lone \x9b and \xff and cut \xe2\x82", "lone \\x9B and \\xFF and cut \\xE2\\x82"},
        {"overlong \xc0\xaf, surrogate \xed\xa0\x80", "overlong \\xC0\\xAF, surrogate \\xED\\xA0\\x80"},
        {"four bytes \xf0\x9f\x8e\xa4", "four bytes \xf0\x9f\x8e\xa4"},
    };
    for (const auto& c : cases) EXPECT_EQ(ShownText(c.text), c.shown) << c.text;
}

}  // namespace
}  // namespace adlib_tool
