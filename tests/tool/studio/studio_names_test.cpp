// The studio's names and numbers: the folder of a prompt's takes, which
// no item name may lead out of; the whole numbers a request may give; the
// order a re-record list puts the prompts in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/catalog_listing.h"
#include "studio/prompt_list.h"
#include "studio/request_guard.h"
#include "studio/take_files.h"

namespace adlib_tool {
namespace {

// Each pair holds a name and its expected stem. A dot is escaped only at the front, so ".." gives
// "%2E."; the inner dots of "a/../../etc" may stay, since with its slashes escaped the whole is
// one folder name. An empty name falls back on the id passed as the second argument, 7 here.
TEST(StudioNames, ATakeFolderIsTheNameWhereItIsPlainAndStaysInsideTheTakesFolderWhereNot) {
    struct Case {
        std::string name;
        std::string stem;
    };
    const std::vector<Case> cases = {
        {"hello", "hello"},
        {"good-bye_2.v1", "good-bye_2.v1"},
        {"..", "%2E."},
        {".hidden", "%2Ehidden"},
        {"a/../../etc", "a%2F..%2F..%2Fetc"},
        {"back\\slash", "back%5Cslash"},
        {"tab\there", "tab%09here"},
        {"caf\xC3\xA9", "caf%C3%A9"},
        {"50%", "50%25"},
        {"", "id-7"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TakeStem(c.name, 7), c.stem) << c.name;
        // TakeFile is given the stem, not the name, and uses it for the folder and the file alike:
        // /t/hello/hello-take-3.wav.
        EXPECT_EQ(TakeFile("/t", c.stem, 3), std::filesystem::path("/t") / c.stem / (c.stem + "-take-3.wav"));
    }
}

TEST(StudioNames, ARequestsNumberIsDecimalDigitsWithinItsLimit) {
    struct Case {
        std::string text;
        std::uint64_t most;
        std::optional<std::uint64_t> value;
    };
    // The limit itself is accepted (5 of 5). 18446744073709551616 is 2^64, one past UINT64_MAX, so
    // a sum that wrapped round to 0 would show up here.
    const std::vector<Case> cases = {
        {"0", 5, 0},       {"5", 5, 5},          {"6", 5, std::nullopt},     {"", 5, std::nullopt},
        {"-1", 5, std::nullopt}, {"+1", 5, std::nullopt}, {" 1", 5, std::nullopt}, {"1.0", 5, std::nullopt},
        {"../1", 5, std::nullopt}, {"48000", 192000, 48000}, {"18446744073709551616", UINT64_MAX, std::nullopt},
        {"9", 3, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(WholeNumber(c.text, c.most), c.value) << c.text;
}

TEST(StudioNames, TheReRecordListPutsItsMarkedLinesFirstWithTheirNotes) {
    const Listing manifest = ParseListing("1\ta\ta.wav\n2\tb\tb.wav\t\ttext=bee\n3\tc\tc.wav\n4\td\td.wav\n",
                                          ListingKind::Manifest);
    ASSERT_TRUE(manifest.errors.empty());
    const std::string list =
        "id\tname\tfileName\ttext\tsource\tmark\tnote\tflags\n"
        "3\tc\tc.wav\t\tc.wav\trerecord\ttoo fast\tclipping\n"
        "2\tB\tb.wav\tbee\tb.wav\trerecord\t\t\n"
        "4\td\td.wav\t\td.wav\tapproved\tfine\t\n"
        "9\tgone\tgone.wav\t\tgone.wav\trerecord\t\t\n";
    const PromptList prompts = ListPrompts(manifest, list);
    std::vector<std::string> order;
    for (const Prompt& prompt : prompts.prompts) order.push_back(prompt.name);
    EXPECT_EQ(order, (std::vector<std::string>{"c", "b", "a", "d"}));
    EXPECT_TRUE(prompts.prompts[0].rerecord);
    EXPECT_EQ(prompts.prompts[0].note, "too fast");
    EXPECT_EQ(prompts.prompts[0].reviewFlags, "clipping");
    EXPECT_EQ(prompts.prompts[1].text, "bee");
    EXPECT_FALSE(prompts.prompts[3].rerecord) << "an approved line keeps its place";
    // Exactly one warning also means that the differing name of id 2 raised none.
    ASSERT_EQ(prompts.warnings.size(), 1u);
    EXPECT_NE(prompts.warnings[0].find("id 9"), std::string::npos);
}

}  // namespace
}  // namespace adlib_tool
