// The key=value settings of a manifest line: what each column sets, the
// faults a builder is shown, and the columns `add` writes back, which a
// build must read as the same settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "catalog/manifest_settings.h"

namespace adlib_tool {
namespace {

// Starts from settings in which nothing is given and lets the caller change a few. A case then
// names just the fields it means, and comparing whole structs also catches a field that was set by
// mistake.
LineSettings With(const std::function<void(LineSettings&)>& set) {
    LineSettings settings;
    set(settings);
    return settings;
}

// What a line says about itself, for failure messages: its columns.
std::string Shown(const LineSettings& settings) { return "\"" + SettingColumns(settings) + "\""; }

// A column as it stands between two tabs of a manifest line, and the complete settings it must
// lead to.
struct GoodColumn {
    std::string column;
    LineSettings settings;
};

TEST(ManifestSettings, EachColumnSetsItsOneSetting) {
    // Channels are written from 1 and kept from 0: "channel=1" and "channel=left" both give 0, and
    // "channel=01024" gives 1023, leading zero included. The limits themselves are allowed, such
    // as -70 and 0 for loudness. In the text, \x21 is decoded to "!" while the two backslashes
    // behind it stay as they are.
    const GoodColumn cases[] = {
        {"trim=on", With([](LineSettings& s) { s.trim = true; })},
        {"trim=off", With([](LineSettings& s) { s.trim = false; })},
        {"dither=on", With([](LineSettings& s) { s.dither = true; })},
        {"dither=off", With([](LineSettings& s) { s.dither = false; })},
        {"loudness=off", With([](LineSettings& s) { s.loudness = LineLoudness{true, 0}; })},
        {"loudness=-20", With([](LineSettings& s) { s.loudness = LineLoudness{false, -20}; })},
        {"loudness=-16.5", With([](LineSettings& s) { s.loudness = LineLoudness{false, -16.5}; })},
        {"loudness=-70", With([](LineSettings& s) { s.loudness = LineLoudness{false, -70}; })},
        {"loudness=0", With([](LineSettings& s) { s.loudness = LineLoudness{false, 0}; })},
        {"channel=mix", With([](LineSettings& s) { s.channel = LineChannel{true, 0}; })},
        {"channel=left", With([](LineSettings& s) { s.channel = LineChannel{false, 0}; })},
        {"channel=right", With([](LineSettings& s) { s.channel = LineChannel{false, 1}; })},
        {"channel=1", With([](LineSettings& s) { s.channel = LineChannel{false, 0}; })},
        {"channel=01024", With([](LineSettings& s) { s.channel = LineChannel{false, 1023}; })},
        {"format=pcm16", With([](LineSettings& s) { s.format = LineFormat::Pcm16; })},
        {"format=mulaw", With([](LineSettings& s) { s.format = LineFormat::MuLaw; })},
        {"format=alaw", With([](LineSettings& s) { s.format = LineFormat::ALaw; })},
        {"trim-below=floor", With([](LineSettings& s) { s.trimBelow = LineTrimBelow{true, 0}; })},
        {"trim-below=-45.5", With([](LineSettings& s) { s.trimBelow = LineTrimBelow{false, -45.5}; })},
        {"trim-below=-90", With([](LineSettings& s) { s.trimBelow = LineTrimBelow{false, -90}; })},
        {"min-snr=20", With([](LineSettings& s) { s.minSnr = 20; })},
        {"min-snr=0", With([](LineSettings& s) { s.minSnr = 0; })},
        {"text=Please wait", With([](LineSettings& s) { s.text = "Please wait"; })},
        {"text=", With([](LineSettings& s) { s.text = ""; })},
        {"text=a=b\\x21\\\\", With([](LineSettings& s) { s.text = "a=b!\\\\"; })},  // the first '=' ends the key
    };
    for (const GoodColumn& c : cases) {
        SCOPED_TRACE(c.column);
        // New for each case, since a setting that is already there would be refused as given
        // twice.
        LineSettings settings;
        EXPECT_TRUE(ParseSettingColumn(c.column, settings).ok());
        EXPECT_TRUE(settings == c.settings) << Shown(settings);
    }
}

// A column that must be refused, and the whole message expected for it.
struct BadColumn {
    std::string column;
    std::string fault;
};

TEST(ManifestSettings, AFaultyColumnSaysWhatTheKeyTakesAndSetsNothing) {
    const std::string keys = "trim, trim-below, min-snr, loudness, channel, format, dither and text";
    const std::string channels = "mix, left, right or a channel number from 1 (left) to 1024";
    const std::string lufs = "off or a number of LUFS (e.g. -20)";
    const std::string range = "a loudness from -70 to 0 LUFS (speech is often -23 to -16)";
    // Loudness has two faults: text that is no plain number, as "-20dB" or "nan", is told what may
    // be written, while a number out of bounds, as -70.1, is told the range. The key is looked up
    // before the value, so "speed=\x01" is reported as an unknown setting with no word about its
    // value. Channel numbers may have leading zeros, but "000001" is refused where "01024" is
    // taken.
    const BadColumn cases[] = {
        {"trim", "\"trim\" is no setting: write key=value (the keys are " + keys + ")"},
        {"Trim=on", "unknown setting \"Trim\" (the settings are " + keys + ")"},
        {"=on", "unknown setting \"\" (the settings are " + keys + ")"},
        {"speed=\x01", "unknown setting \"speed\" (the settings are " + keys + ")"},
        {"trim=yes", "\"trim=yes\": trim takes on or off"},
        {"dither=", "\"dither=\": dither takes on or off"},
        {"loudness=loud", "\"loudness=loud\": loudness takes " + lufs},
        {"loudness=", "\"loudness=\": loudness takes " + lufs},
        {"loudness=-20dB", "\"loudness=-20dB\": loudness takes " + lufs},
        {"loudness=nan", "\"loudness=nan\": loudness takes " + lufs},
        {"loudness=-inf", "\"loudness=-inf\": loudness takes " + lufs},
        {"loudness=-70.1", "\"loudness=-70.1\": loudness takes " + range},
        {"loudness=0.5", "\"loudness=0.5\": loudness takes " + range},
        {"channel=0", "\"channel=0\": channel takes " + channels},
        {"channel=1025", "\"channel=1025\": channel takes " + channels},
        {"channel=000001", "\"channel=000001\": channel takes " + channels},
        {"channel=-1", "\"channel=-1\": channel takes " + channels},
        {"channel=Left", "\"channel=Left\": channel takes " + channels},
        {"format=ulaw", "\"format=ulaw\": format takes pcm16, mulaw or alaw"},
        {"trim-below=-91", "\"trim-below=-91\": trim-below takes floor or a level from -90 to 0 dBFS (e.g. -50)"},
        {"trim-below=1", "\"trim-below=1\": trim-below takes floor or a level from -90 to 0 dBFS (e.g. -50)"},
        {"trim-below=Floor", "\"trim-below=Floor\": trim-below takes floor or a level from -90 to 0 dBFS (e.g. -50)"},
        {"min-snr=-1", "\"min-snr=-1\": min-snr takes a number of dB from 0 to 100 (e.g. 30)"},
        {"min-snr=30dB", "\"min-snr=30dB\": min-snr takes a number of dB from 0 to 100 (e.g. 30)"},
        {"text=a\\x00b", "the text holds \\x00, which no prompt's words hold"},
        {"format=\xC4", "\"format=\\xC4\": format takes pcm16, mulaw or alaw"},  // shown escaped
    };
    for (const BadColumn& c : cases) {
        SCOPED_TRACE(c.column);
        LineSettings settings;
        EXPECT_EQ(ParseSettingColumn(c.column, settings).message(), c.fault);
        // A refused column must leave the settings exactly as they were, here still at their
        // defaults.
        EXPECT_TRUE(settings == LineSettings{}) << Shown(settings);
    }
}

TEST(ManifestSettings, EachSettingIsGivenOnceALine) {
    for (const std::string key : {"trim=on", "trim-below=floor", "min-snr=25", "dither=off", "loudness=-20",
                                  "channel=2", "format=alaw", "text=hi"}) {
        SCOPED_TRACE(key);
        LineSettings settings;
        ASSERT_TRUE(ParseSettingColumn(key, settings).ok());
        // A copy from before the repeats, to show that a refused second column does not overwrite
        // the first value.
        const LineSettings once = settings;
        const std::string name = key.substr(0, key.find('='));
        // Given twice, even with the same value or one that would be wrong.
        EXPECT_EQ(ParseSettingColumn(key, settings).message(), "the setting " + name + " is given twice");
        // The check for a repeat comes before the check of the value: "trim=?" is reported as
        // given twice and not as a wrong value for trim.
        EXPECT_EQ(ParseSettingColumn(name + "=?", settings).message(), "the setting " + name + " is given twice");
        EXPECT_TRUE(settings == once) << Shown(settings);
    }
}

// `add` writes a line's settings as columns; a build reads them back.
TEST(ManifestSettings, TheColumnsWrittenReadBackToTheSameSettings) {
    // The exact texts expected at the end of the test pick cases 1 and 2 by position, so new cases
    // belong behind them.
    const LineSettings cases[] = {
        LineSettings{},
        With([](LineSettings& s) {
            s.trim = true;
            s.loudness = LineLoudness{false, -20.5};
            s.channel = LineChannel{false, 1};
            s.format = LineFormat::ALaw;
            s.dither = false;
            // Holds the characters that need care: a tab, which would end the column early if
            // written raw, a backslash that looks like the start of an escape, and a byte beyond
            // ASCII.
            s.text = "Hi\tthere \\x41 \xC4";
        }),
        With([](LineSettings& s) {
            s.trim = false;
            s.loudness = LineLoudness{true, 0};
            s.channel = LineChannel{true, 0};
            s.format = LineFormat::MuLaw;
        }),
        With([](LineSettings& s) { s.loudness = LineLoudness{false, -23.000000000000004}; }),
        With([](LineSettings& s) { s.channel = LineChannel{false, 1023}; }),
        With([](LineSettings& s) { s.text = ""; }),
        With([](LineSettings& s) {
            s.trimBelow = LineTrimBelow{false, -47.25};
            s.minSnr = 22.5;
        }),
        With([](LineSettings& s) { s.trimBelow = LineTrimBelow{true, 0}; }),
    };
    for (const LineSettings& settings : cases) {
        const std::string columns = SettingColumns(settings);
        SCOPED_TRACE(columns);
        // Collects all columns of one case, so a setting written twice would fail here as a
        // repeat. Settings that write no columns skip the loop and leave this at its defaults.
        LineSettings read;
        std::size_t start = 0;
        // Every column starts with its own tab, the first one too, so the text can be joined
        // straight onto a line. For "\ttrim=off\tloudness=off" the first round has start 0 and end
        // 9 and parses the 8 characters "trim=off". The second starts at the tab at 9.
        while (start < columns.size()) {
            ASSERT_EQ(columns[start], '\t');
            // Behind the last column find returns npos, which min brings down to the length of the
            // text, so the loop ends there.
            const std::size_t end = std::min(columns.find('\t', start + 1), columns.size());
            ASSERT_TRUE(ParseSettingColumn(columns.substr(start + 1, end - start - 1), read).ok());
            start = end;
        }
        EXPECT_TRUE(read == settings) << Shown(read);
    }
    // Channel 1 in memory is written as 2, the counterpart of the shift made when reading. The tab
    // becomes \x09, and the backslash before "x41" becomes \x5C, so that it does not come back as
    // "A". Spaces stay as they are.
    EXPECT_EQ(SettingColumns(cases[1]),
              "\ttrim=on\tloudness=-20.5\tchannel=2\tformat=alaw\tdither=off\ttext=Hi\\x09there \\x5Cx41 \\xC4");
    EXPECT_EQ(SettingColumns(cases[2]), "\ttrim=off\tloudness=off\tchannel=mix\tformat=mulaw");
}

TEST(ManifestSettings, LufsAreWrittenAsTheShortestTextThatReadsBack) {
    EXPECT_EQ(LufsText(-20), "-20");
    EXPECT_EQ(LufsText(0), "0");
    EXPECT_EQ(LufsText(-20.5), "-20.5");
    EXPECT_EQ(LufsText(-16.7), "-16.7");
    // Doubles between 16 and 32 lie 2^-48 apart, about 3.6e-15, so this is the neighbour of -23.
    // It takes all 17 digits: with one fewer the text would read back as -23.
    EXPECT_EQ(LufsText(-23.000000000000004), "-23.000000000000004");
}

// Lines that share a clip file must make it alike; the words may come
// from either.
TEST(ManifestSettings, LinesSharingAClipMustConformAlike) {
    const LineSettings trimmed = With([](LineSettings& s) { s.trim = true; });
    const LineSettings trimmedWithWords = With([](LineSettings& s) {
        s.trim = true;
        s.text = "hello";
    });
    const LineSettings otherWords = With([](LineSettings& s) {
        s.trim = true;
        s.text = "goodbye";
    });

    // MergeSharedClip changes its first argument, which gathers what the lines sharing the clip
    // have said. Here it has no words yet and takes them from the second line.
    LineSettings first = trimmed;
    EXPECT_TRUE(MergeSharedClip(first, trimmedWithWords).ok());
    EXPECT_TRUE(first == trimmedWithWords) << Shown(first);

    // The other way round: a later line without words must not clear the ones already gathered.
    first = trimmedWithWords;
    EXPECT_TRUE(MergeSharedClip(first, trimmed).ok());
    EXPECT_TRUE(first == trimmedWithWords) << Shown(first);
    // Two different texts cannot both describe one clip, so this is refused even though the
    // remaining settings agree.
    EXPECT_EQ(MergeSharedClip(first, otherWords).message(), "with other words (text=)");

    // A setting that is not given differs from one that is, whichever value it has: trim=on goes
    // neither with a line that says nothing of trim nor with trim=off.
    first = trimmed;
    EXPECT_EQ(MergeSharedClip(first, LineSettings{}).message(), "with other settings");  // trim=on against the command's choice
    EXPECT_EQ(MergeSharedClip(first, With([](LineSettings& s) { s.trim = false; })).message(), "with other settings");
}

}  // namespace
}  // namespace adlib_tool
