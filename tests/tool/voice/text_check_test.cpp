// Whether each take says its text (build's text check and `adlib verify`),
// on takes that espeak-ng speaks: the right text, two takes under each
// other's text, one word changed, a word the dictionary lacks and a take
// from an 8 kHz source. The results are kept, so a rebuild checks only
// what changed.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "voice_fixture.h"

namespace adlib_test {
namespace {

namespace fs = std::filesystem;

class TextCheck : public ::testing::Test {
protected:
    void SetUp() override {
#if !defined(ADLIB_HAVE_RECOGNISER)
        GTEST_SKIP() << "this build has no recogniser";
#endif
        if (Shell("espeak-ng --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "espeak-ng is missing";
        takes_ = dir_.path() / "takes";
        fs::create_directories(takes_);
        const struct {
            const char* file;
            const char* said;
        } takes[] = {
            {"password.wav", "Please enter your password followed by the pound key"},
            {"goodbye.wav", "Goodbye and thank you for calling"},
            {"sales.wav", "Press one for sales"},
            {"h323.wav", "Press one for H three two three sales"},
            {"wait.wav", "Please wait while we connect your call"},
            {"billing.wav", "For billing press two"},
            {"hours.wav", "Our office is open from nine to five"},
        };
        for (const auto& take : takes)
            ASSERT_EQ(Shell("espeak-ng -w '" + (takes_ / take.file).string() + "' '" + take.said + "'"), 0);
        // A take from a telephone line: 8 kHz, nothing above 4 kHz.
        ASSERT_EQ(Shell("sox '" + (takes_ / "wait.wav").string() + "' -r 8000 '" + (takes_ / "narrow.wav").string() +
                        "'"),
                  0);
        manifest_ = takes_ / "voice.manifest";
        WriteManifest("Goodbye and thank you for calling");
        voice_ = dir_.path() / "voice";
    }

    void WriteManifest(const std::string& goodbyeText) {
        WriteText(manifest_,
                  "1\tpassword\tpassword.wav\t\ttext=Please enter your password, followed by the pound key.\n"
                  "2\tgoodbye\tgoodbye.wav\t\ttext=" + goodbyeText + "\n"
                  // The next two are each other's takes.
                  "3\tswapped-a\tbilling.wav\t\ttext=Our office is open from 9 to 5.\n"
                  "4\tswapped-b\thours.wav\t\ttext=For billing, press 2.\n"
                  "5\tchanged\tsales.wav\t\ttext=Press 1 for support\n"
                  "6\tunknown\th323.wav\t\ttext=Press 1 for h323 sales\n"
                  "7\tunknown-again\th323.wav\tagain.wav\ttext=h323 sales\n"
                  "8\tnarrow\tnarrow.wav\t\ttext=Please wait while we connect your call\n");
    }

    nlohmann::json Verify(const std::vector<std::string>& references = {}) {
        std::vector<std::string> arguments = {"verify", voice_.string(), "--format", "json"};
        arguments.insert(arguments.end(), references.begin(), references.end());
        const ToolRun run = RunTool(arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        return nlohmann::json::parse(run.out);
    }

    TempDir dir_;
    fs::path takes_, manifest_, voice_;
};

TEST_F(TextCheck, FlagsTakesThatDoNotSayTheirTextAndNeverRefusesOne) {
    const ToolRun run = Build(manifest_, voice_);
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_TRUE(Has(run.out, "checked the texts of 8 takes")) << run.out;
    // The unknown word is named once, at the first line that has it.
    const std::string unknown = "the recogniser does not know 'h323': write it as it is said";
    EXPECT_TRUE(Has(run.err, manifest_.string() + ":6: warning: " + unknown)) << run.err;
    EXPECT_EQ(run.err.find(unknown), run.err.rfind(unknown)) << run.err;
    // Every take is in the voice.
    EXPECT_EQ(LoadedRecords(voice_).size(), 8u);

    const nlohmann::json items = Verify()["items"];
    ASSERT_EQ(items.size(), 8u);
    const struct {
        const char* name;
        const char* decision;
        const char* reason;
        int soundsLike;  // the id of the line named, 0 for none
    } expected[] = {
        {"password", "matches", "", 0},
        {"goodbye", "matches", "", 0},
        {"swapped-a", "may not match", "", 4},
        {"swapped-b", "may not match", "", 3},
        {"changed", "may not match", "", 0},
        {"unknown", "not checked", "the recogniser does not know 'h323'", 0},
        {"unknown-again", "not checked", "the recogniser does not know 'h323'", 0},
        {"narrow", "not checked", "narrowband", 0},
    };
    for (std::size_t i = 0; i < items.size(); ++i) {
        const nlohmann::json& item = items[i];
        SCOPED_TRACE(item.dump());
        EXPECT_EQ(item["name"], expected[i].name);
        EXPECT_EQ(item["decision"], expected[i].decision);
        EXPECT_EQ(item["reason"], expected[i].reason);
        if (expected[i].soundsLike) {
            EXPECT_EQ(item["soundsLike"]["id"], expected[i].soundsLike);
        } else if (std::string(expected[i].decision) != "may not match") {
            EXPECT_TRUE(item["soundsLike"].is_null());
        }
        if (item["decision"] == "matches") {
            ASSERT_FALSE(item["words"].empty());
            double last = 0;
            for (const nlohmann::json& word : item["words"]) {
                EXPECT_GE(word["start"].get<double>(), last);
                EXPECT_GT(word["end"].get<double>(), word["start"].get<double>());
                last = word["end"];
            }
        }
    }
    // The spoken words of the text, in order.
    std::string words;
    for (const nlohmann::json& word : items[0]["words"]) words += word["word"].get<std::string>() + " ";
    EXPECT_EQ(words, "please enter your password followed by the pound key ");

    // Each take that may not say its text, or could not be checked, is a
    // warning of its item in the build's closing check, with the line that
    // fits better; `check` says the same.
    for (const std::string& out : {run.out, RunTool({"check", voice_.string()}).out}) {
        EXPECT_TRUE(Has(out, "file swapped-a.wav): the words may not match the text; sounds like #4: For billing, "
                             "press 2.\n"))
            << out;
        EXPECT_TRUE(Has(out, "file changed.wav): the words may not match the text\n")) << out;
        EXPECT_TRUE(Has(out, "file narrow.wav): text not checked: narrowband\n")) << out;
        EXPECT_TRUE(Has(out, "file unknown.wav): text not checked: the recogniser does not know 'h323'\n")) << out;
        EXPECT_FALSE(Has(out, "password.wav")) << out;
        EXPECT_TRUE(Has(out, "8 items: 2 ok, 6 with warnings, 0 failed\n")) << out;
    }

    // Text: one item picked by its reference.
    const ToolRun one = RunTool({"verify", voice_.string(), "@narrow"});
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_TRUE(Has(one.out, "#8 narrow (narrow.wav): not checked\n")) << one.out;
    EXPECT_TRUE(Has(one.out, "  reason   narrowband\n")) << one.out;
    EXPECT_FALSE(Has(one.out, "password")) << one.out;
    const ToolRun none = RunTool({"verify", voice_.string(), "@nothing-like-it"});
    EXPECT_EQ(none.status, 1);
}

TEST_F(TextCheck, IsKeptUntilTheClipOrATextChanges) {
    ASSERT_EQ(Build(manifest_, voice_).status, 0);
    const fs::path state = voice_ / ".adlib" / "build-state";
    const ToolRun again = Build(manifest_, voice_);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_FALSE(Has(again.out, "checked the texts")) << again.out;
    // The kept checks are what verify shows.
    EXPECT_EQ(Verify({"@goodbye"})["items"][0]["decision"], "matches");

    // A text changed: the voice's texts are others now, so every take is
    // checked again; without the check, none is, and the changed line's
    // kept check no longer holds.
    WriteManifest("Goodbye and thanks for waiting");
    const ToolRun skipped = Build(manifest_, voice_, {"--no-text-check"});
    ASSERT_EQ(skipped.status, 0) << skipped.err;
    EXPECT_FALSE(Has(skipped.out, "checked the texts")) << skipped.out;
    EXPECT_FALSE(Has(skipped.err, "does not know")) << skipped.err;
    std::ifstream in(state);
    std::stringstream kept;
    kept << in.rdbuf();
    EXPECT_FALSE(Has(kept.str(), "textCheck=")) << kept.str();

    const ToolRun checked = Build(manifest_, voice_);
    ASSERT_EQ(checked.status, 0) << checked.err;
    EXPECT_TRUE(Has(checked.out, "checked the texts of 8 takes")) << checked.out;
    EXPECT_TRUE(Has(checked.out, "file goodbye.wav): the words may not match the text")) << checked.out;
}

TEST_F(TextCheck, AnAddedTakeIsCheckedAgainstItsTextAndTheVoicesTexts) {
    ASSERT_EQ(Build(manifest_, voice_).status, 0);
    // The billing take added under the goodbye line's words, then put
    // right with --replace and its own words.
    const ToolRun wrong = RunTool({"add", voice_.string(), "--id", "9", "--name", "extra",
                                   (takes_ / "billing.wav").string(), "--text", "Goodbye and thank you for calling"});
    ASSERT_EQ(wrong.status, 0) << wrong.err;
    EXPECT_TRUE(Has(wrong.out, "file extra.wav): the words may not match the text")) << wrong.out;
    const ToolRun right = RunTool({"add", voice_.string(), "--id", "9", "--name", "extra", "--replace",
                                   (takes_ / "billing.wav").string(), "--text", "For billing, press 2."});
    ASSERT_EQ(right.status, 0) << right.err;
    EXPECT_FALSE(Has(right.out, "file extra.wav): ")) << right.out;
    EXPECT_EQ(Verify({"@extra"})["items"][0]["decision"], "matches");
}

}  // namespace
}  // namespace adlib_test
