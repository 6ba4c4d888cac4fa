// The settings a manifest line may give after its file name, one
// `key=value` column each: how this line's recording is conformed where it
// should differ from the build's command line, and the words the prompt
// says. They are plain values here (no media types), so the listing parser
// and its fuzz target build without the media part; voice/line_options.h
// applies them to conform options.
//
//   trim=on|off            cut leading and trailing silence (--trim)
//   trim-below=floor|DBFS  trim below the noise floor's level, or below a
//                          fixed one (--trim-below; a level turns trim on)
//   min-snr=DB             warn of speech less than DB above the floor (--min-snr)
//   loudness=off|LUFS      gain to this loudness, or none (--loudness)
//   channel=mix|left|right|N   the channel taken, N counted from 1 (--channel)
//   format=pcm16|mulaw|alaw    the clip's format (--format)
//   dither=on|off          TPDF dither before 16-bit rounding (--dither)
//   text=WORDS             what the prompt says; \xNN is one byte
#ifndef ADLIB_TOOLS_CATALOG_MANIFEST_SETTINGS_H
#define ADLIB_TOOLS_CATALOG_MANIFEST_SETTINGS_H

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "base/wave_formats.h"

namespace adlib_tool {

using LineFormat = ClipFormat;

struct LineChannel {
    bool mix = true;
    unsigned index = 0;  // counted from 0: left is 0, right is 1
    bool operator==(const LineChannel& other) const {
        return mix == other.mix && (mix || index == other.index);
    }
    bool operator!=(const LineChannel& other) const { return !(*this == other); }
};

struct LineLoudness {
    bool off = true;
    double lufs = 0;  // when not off
    bool operator==(const LineLoudness& other) const {
        return off == other.off && (off || lufs == other.lufs);
    }
    bool operator!=(const LineLoudness& other) const { return !(*this == other); }
};

// --trim's threshold: the noise floor's (floor), or a fixed level.
struct LineTrimBelow {
    bool floor = true;
    double dbfs = 0;  // when not floor
    bool operator==(const LineTrimBelow& other) const {
        return floor == other.floor && (floor || dbfs == other.dbfs);
    }
    bool operator!=(const LineTrimBelow& other) const { return !(*this == other); }
};

// What a line sets; an empty optional leaves the command's choice.
struct LineSettings {
    std::optional<bool> trim;
    std::optional<LineTrimBelow> trimBelow;
    std::optional<double> minSnr;  // dB
    std::optional<LineLoudness> loudness;
    std::optional<LineChannel> channel;
    std::optional<LineFormat> format;
    std::optional<bool> dither;
    std::optional<std::string> text;  // the bytes, unescaped

    // Whether two lines would make the same clip from the same recording:
    // every setting but the text alike.
    bool conformsLike(const LineSettings& other) const {
        return trim == other.trim && trimBelow == other.trimBelow && minSnr == other.minSnr &&
               loudness == other.loudness && channel == other.channel && format == other.format &&
               dither == other.dither;
    }
    bool operator==(const LineSettings& other) const { return conformsLike(other) && text == other.text; }
};

// Two lines that share a clip file must make it alike: done when they do,
// else failed with what differs ("with other settings"). The first takes
// the other's text when it has none.
Done MergeSharedClip(LineSettings& first, const LineSettings& other);

// "trim, trim-below, min-snr, loudness, channel, format, dither and
// text", for messages.
extern const char kSettingKeys[];

// Reads one column ("loudness=-20") into `settings`; on a fault `settings`
// is left as it was.
Done ParseSettingColumn(std::string_view column, LineSettings& settings);

// Whether `column` starts with a known key and '=', so that a slip that
// puts a setting where the file name goes can be pointed out.
bool LooksLikeSetting(std::string_view column);

// The columns that give `settings`, each behind a tab, in the order of the
// list above ("\ttrim=on\tloudness=-20"); empty when nothing is set. Read
// back by ParseSettingColumn they give the same settings.
std::string SettingColumns(const LineSettings& settings);

// A number of LUFS as its shortest text that reads back to it ("-20",
// "-20.5").
std::string LufsText(double lufs);

}  // namespace adlib_tool

#endif
