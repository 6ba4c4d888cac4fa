// A prompt's text as the recogniser hears it, and a take's kept check as
// the build state stores it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "media/narrowband.h"
#include "media/spoken_text.h"
#include "voice/kept_text_check.h"
#include "voice/voice_text_checks.h"

namespace adlib_tool {
namespace {

// Covers the steps around checking a take against its text: turning written text into the words
// said, telling narrowband audio from wideband, and keeping a check's outcome for later. An
// outcome is packed into one text field and parsed back, and a key made from the clip's hash, its
// text and the voice's texts tells whether the kept outcome still applies. Commas show how context
// matters: 1,000,000 is one number, while 12,34 is two.
TEST(SpokenText, IsTheTextAsItIsSaid) {
    const struct {
        const char* written;
        const char* said;
    } cases[] = {
        {"Please enter your password, followed by the pound key.", "please enter your password followed by the pound key"},
        {"Call-Forward on Busy.", "call forward on busy"},
        {"press 1 to mute, 2 to lock", "press one to mute two to lock"},
        {"162 items", "one hundred sixty two items"},
        {"1,000,000 ways", "one million ways"},
        {"3,5 and 12,34", "three five and twelve thirty four"},
        {"2.5 seconds", "two point five seconds"},
        {"the 2nd and 21st and 100th time", "the second and twenty first and one hundredth time"},
        {"dial 0800", "dial zero eight zero zero"},
        {"4000000000000 stars", "four zero zero zero zero zero zero zero zero zero zero zero zero stars"},
        {"your party's extension", "your party's extension"},
        {"\xE2\x80\x9CWaldo\xE2\x80\x99s\xE2\x80\x9D 'premier' provider", "\xE2\x80\x9Cwaldo's\xE2\x80\x9D premier provider"},
        // Letters and digits together stay one word, for the dictionary to
        // know or not; a point between them parts them.
        {"h323 and H.323", "h323 and h three hundred twenty three"},
        {"   ", ""},
        {"...!?", ""},
        {"0", "zero"},
        {"90 and 19 and 40", "ninety and nineteen and forty"},
    };
    for (const auto& c : cases) EXPECT_EQ(SpokenText(c.written), c.said) << c.written;
}

TEST(Narrowband, IsAToneOrAnEightKilohertzSourceAndNotWidebandNoise) {
    std::vector<std::int16_t> tone(16000), noise(16000), silence(16000, 0);
    std::uint32_t state = 1;
    for (std::size_t i = 0; i < tone.size(); ++i) {
        tone[i] = static_cast<std::int16_t>(8000 * std::sin(2 * 3.14159265358979 * 1000 * i / 16000.0));
        // The unsigned product wraps modulo 2^32, which is well defined, so the noise is the same
        // on every run. The top 12 bits are used because the low bits of such a generator repeat
        // quickly; 0 to 4095 becomes -2048 to 2047.
        state = state * 1664525u + 1013904223u;
        noise[i] = static_cast<std::int16_t>(static_cast<int>(state >> 20) - 2048);
    }
    EXPECT_TRUE(IsNarrowband(tone.data(), tone.size())) << HighBandShareDb(tone.data(), tone.size());
    EXPECT_FALSE(IsNarrowband(noise.data(), noise.size())) << HighBandShareDb(noise.data(), noise.size());
    // Silence has no energy in either band, so this holds the case where a plain ratio would
    // divide zero by zero.
    EXPECT_TRUE(IsNarrowband(silence.data(), silence.size()));
}

TEST(KeptTextCheck, ReadsBackAsItWasKept) {
    KeptTextCheck matches;
    matches.key = "0123abcd";
    matches.check.verdict = TextVerdict::Matches;
    matches.check.aligned = true;
    matches.check.score = -3.25;
    matches.check.words = {{"goodbye", 0.0, 0.35}, {"party's", 0.35, 0.9}};
    KeptTextCheck other = matches;
    other.check.verdict = TextVerdict::MayNotMatch;
    // Differs from soundsLikeId on purpose: the message must name the item by its id, #65535, and
    // not by this 3.
    other.check.soundsLike = 3;
    other.soundsLikeId = 65535;
    // Holds the field's own separator, an escape's look-alike and a control byte, which must all
    // survive the round trip.
    other.soundsLikeText = "a | b, c\\x41 \x01 done";
    KeptTextCheck unchecked;
    unchecked.key = "k";
    unchecked.check.notChecked = "the recogniser does not know 'h323', 'x|y'";
    for (const KeptTextCheck& kept : {matches, other, unchecked}) {
        const std::string field = KeptTextCheckField(kept);
        // Tabs part the fields of a state line, so a raw one in here would cut the check in two.
        EXPECT_EQ(field.find('\t'), std::string::npos) << field;
        const std::optional<KeptTextCheck> read = ReadKeptTextCheck(field);
        ASSERT_TRUE(read) << field;
        EXPECT_TRUE(*read == kept) << field << "\n" << KeptTextCheckField(*read);
        EXPECT_EQ(read->check.words.size(), kept.check.words.size());
    }
    // The message carries the text unescaped, control byte included; escaping belongs to the
    // stored field alone.
    EXPECT_EQ(KeptTextCheckMessage(other), "the words may not match the text; sounds like #65535: a | b, c\\x41 \x01 done");
    EXPECT_EQ(KeptTextCheckMessage(unchecked), "text not checked: the recogniser does not know 'h323', 'x|y'");
    EXPECT_EQ(KeptTextCheckMessage(matches), "");
    for (const char* broken : {"", "key", "key|maybe||0|0.00|||", "key|matches||1|x|||", "key|matches||1|1.0||||w"})
        EXPECT_FALSE(ReadKeptTextCheck(broken)) << broken;
}

TEST(KeptTextCheck, KeyChangesWithTheClipTheTextOrTheVoicesTexts) {
    const std::string key = TextCheckKey("hash", "hello", {"hello", "goodbye"});
    EXPECT_EQ(key, TextCheckKey("hash", "hello", {"hello", "goodbye"}));
    EXPECT_NE(key, TextCheckKey("hash2", "hello", {"hello", "goodbye"}));
    EXPECT_NE(key, TextCheckKey("hash", "hello!", {"hello", "goodbye"}));
    EXPECT_NE(key, TextCheckKey("hash", "hello", {"hello", "good bye"}));
    // Joined with plain newlines, both sides would be "a\nb\nc", so the key has to mark where the
    // hash ends and the text begins.
    EXPECT_NE(TextCheckKey("a", "b\nc", {}), TextCheckKey("a\nb", "c", {}));
}

}  // namespace
}  // namespace adlib_tool
