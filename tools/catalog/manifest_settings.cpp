/*
 * Turns the key=value columns of a manifest line into LineSettings and back into text.
 * ParseSettingColumn handles one column per call and fills one optional, so an optional that is
 * already filled is how it notices a repeated key. The small readers above it return nothing for a
 * value they can't take, and the parser words the message. SettingColumns is the inverse and
 * depends on LufsText and the escaping to make its text read back to the same values.
 */
#include "catalog/manifest_settings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/wave_formats.h"
#include "catalog/text_escape.h"

namespace adlib_tool {
namespace {

// The ranges the command line allows for --loudness and --channel.
constexpr double kQuietestTarget = -70.0;
constexpr double kLoudestTarget = 0.0;
constexpr unsigned kLargestChannelNumber = 1024;

// Serves LooksLikeSetting only; the parser compares the keys itself. A new key needs an entry
// here, a branch in ParseSettingColumn, a place in kSettingKeys and a column in SettingColumns.
const char* const kKeys[] = {"trim", "trim-below", "min-snr", "loudness", "channel", "format", "dither", "text"};

// The ranges the command line allows for --trim-below and --min-snr.
constexpr double kLowestTrimLevel = -90.0;
constexpr double kHighestTrimLevel = 0.0;
constexpr double kLargestMinSnr = 100.0;

std::string Quoted(std::string_view text) { return "\"" + EscapeBytes(text) + "\""; }

std::optional<bool> OnOff(std::string_view value) {
    if (value == "on") return true;
    if (value == "off") return false;
    return std::nullopt;
}

// Reads any finite number, so the decibel settings use it too; the range is left to the caller.
// The copy gives strtod the terminating null that a string_view doesn't promise. Comparing the end
// pointer refuses trailing text such as "-20dB", and isfinite refuses "inf" and "nan", which
// strtod accepts.
std::optional<double> Lufs(std::string_view value) {
    const std::string text(value);
    if (text.empty() || text.size() > 32) return std::nullopt;
    char* end = nullptr;
    const double lufs = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(lufs)) return std::nullopt;
    return lufs;
}

// Numbers count from 1 and the index from 0, so "2" gives index 1, the same value as "right". The
// limit of five characters keeps the sum at 99999 or less, so it can't overflow before the range
// is tested.
std::optional<LineChannel> Channel(std::string_view value) {
    if (value == "mix") return LineChannel{true, 0};
    if (value == "left") return LineChannel{false, 0};
    if (value == "right") return LineChannel{false, 1};
    if (value.empty() || value.size() > 5) return std::nullopt;
    unsigned number = 0;
    for (char c : value) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + static_cast<unsigned>(c - '0');
    }
    if (number < 1 || number > kLargestChannelNumber) return std::nullopt;
    return LineChannel{false, number - 1};
}

std::optional<LineFormat> Format(std::string_view value) {
    if (value == "pcm16") return LineFormat::Pcm16;
    if (value == "mulaw") return LineFormat::MuLaw;
    if (value == "alaw") return LineFormat::ALaw;
    return std::nullopt;
}

}  // namespace

const char kSettingKeys[] = "trim, trim-below, min-snr, loudness, channel, format, dither and text";

// Looks at the key alone: "trim=maybe" counts as a setting although its value is bad, while
// "take=1.wav" does not.
bool LooksLikeSetting(std::string_view column) {
    const std::size_t equals = column.find('=');
    if (equals == std::string_view::npos) return false;
    for (const char* key : kKeys)
        if (column.substr(0, equals) == key) return true;
    return false;
}

// Splits at the first '=', so "text=a=b" gives the words "a=b". Each branch refuses a repeated key
// first, then reads the value, and stores it only once it has passed; that order is what leaves
// the settings untouched on failure.
Done ParseSettingColumn(std::string_view column, LineSettings& settings) {
    const std::size_t equals = column.find('=');
    if (equals == std::string_view::npos)
        return Failed(Quoted(column) + " is no setting: write key=value (the keys are " + kSettingKeys + ")");
    const std::string_view key = column.substr(0, equals);
    const std::string_view value = column.substr(equals + 1);
    const auto twice = [&] { return Failed("the setting " + std::string(key) + " is given twice"); };
    const auto bad = [&](const char* takes) {
        return Failed(Quoted(column) + ": " + std::string(key) + " takes " + takes);
    };
    if (key == "trim" || key == "dither") {
        // A reference, so that the assignment below lands in the settings and not in a copy.
        std::optional<bool>& slot = key == "trim" ? settings.trim : settings.dither;
        if (slot) return twice();
        const std::optional<bool> on = OnOff(value);
        if (!on) return bad("on or off");
        slot = on;
        return {};
    }
    if (key == "trim-below") {
        if (settings.trimBelow) return twice();
        if (value == "floor") {
            settings.trimBelow = LineTrimBelow{true, 0};
            return {};
        }
        const std::optional<double> dbfs = Lufs(value);
        if (!dbfs || *dbfs < kLowestTrimLevel || *dbfs > kHighestTrimLevel)
            return bad("floor or a level from -90 to 0 dBFS (e.g. -50)");
        settings.trimBelow = LineTrimBelow{false, *dbfs};
        return {};
    }
    if (key == "min-snr") {
        if (settings.minSnr) return twice();
        const std::optional<double> db = Lufs(value);
        if (!db || *db < 0 || *db > kLargestMinSnr) return bad("a number of dB from 0 to 100 (e.g. 30)");
        settings.minSnr = *db;
        return {};
    }
    if (key == "loudness") {
        if (settings.loudness) return twice();
        if (value == "off") {
            settings.loudness = LineLoudness{true, 0};
            return {};
        }
        const std::optional<double> lufs = Lufs(value);
        if (!lufs) return bad("off or a number of LUFS (e.g. -20)");
        if (*lufs < kQuietestTarget || *lufs > kLoudestTarget)
            return bad("a loudness from -70 to 0 LUFS (speech is often -23 to -16)");
        settings.loudness = LineLoudness{false, *lufs};
        return {};
    }
    if (key == "channel") {
        if (settings.channel) return twice();
        const std::optional<LineChannel> channel = Channel(value);
        if (!channel) return bad("mix, left, right or a channel number from 1 (left) to 1024");
        settings.channel = channel;
        return {};
    }
    if (key == "format") {
        if (settings.format) return twice();
        const std::optional<LineFormat> format = Format(value);
        if (!format) return bad("pcm16, mulaw or alaw");
        settings.format = format;
        return {};
    }
    if (key == "text") {
        if (settings.text) return twice();
        const std::string words = UnescapeBytes(value);
        // Tested after unescaping, since an escaped null only becomes a byte there; a raw one is
        // caught as well.
        if (words.find('\0') != std::string::npos) return Failed("the text holds \\x00, which no prompt's words hold");
        settings.text = words;
        return {};
    }
    return Failed("unknown setting " + Quoted(key) + " (the settings are " + kSettingKeys + ")");
}

// Both comparisons come before the write, so a failure leaves the first line as it was. Words
// conflict only when both lines have them: "Hello" against none merges to "Hello", "Hello" against
// "Hi" fails.
Done MergeSharedClip(LineSettings& first, const LineSettings& other) {
    if (!first.conformsLike(other)) return Failed("with other settings");
    if (first.text && other.text && *first.text != *other.text) return Failed("with other words (text=)");
    if (!first.text) first.text = other.text;
    return {};
}

// Adds decimals until the text reads back to exactly the same double. For -20.5, no decimals gives
// a whole number, which differs, and one decimal gives "-20.5", which matches. Values too small
// for 17 decimals fall through to 17 significant digits, which are enough for any double. For
// values in the ranges the parser takes, both forms stay under the 32 characters that Lufs
// accepts.
std::string LufsText(double lufs) {
    char text[48];
    for (int decimals = 0; decimals <= 17; ++decimals) {
        std::snprintf(text, sizeof text, "%.*f", decimals, lufs);
        if (std::strtod(text, nullptr) == lufs) return text;
    }
    std::snprintf(text, sizeof text, "%.17g", lufs);
    return text;
}

std::string SettingColumns(const LineSettings& settings) {
    std::string columns;
    if (settings.trim) columns += *settings.trim ? "\ttrim=on" : "\ttrim=off";
    if (settings.trimBelow)
        columns += "\ttrim-below=" + (settings.trimBelow->floor ? std::string("floor") : LufsText(settings.trimBelow->dbfs));
    if (settings.minSnr) columns += "\tmin-snr=" + LufsText(*settings.minSnr);
    if (settings.loudness)
        columns += "\tloudness=" + (settings.loudness->off ? std::string("off") : LufsText(settings.loudness->lufs));
    if (settings.channel) {
        columns += "\tchannel=";
        // Back to counting from 1: "left" was stored as index 0 and is written as "1", which the
        // parser reads as index 0 again.
        columns += settings.channel->mix ? std::string("mix") : std::to_string(settings.channel->index + 1);
    }
    if (settings.format) columns += std::string("\tformat=") + FormatWord(WaveTagOf(*settings.format));
    if (settings.dither) columns += *settings.dither ? "\tdither=on" : "\tdither=off";
    // Escaping turns a tab or line feed in the words into \x09 or \x0A, so the text can't break
    // its column or line.
    if (settings.text) columns += "\ttext=" + EscapeBytes(*settings.text);
    return columns;
}

}  // namespace adlib_tool
