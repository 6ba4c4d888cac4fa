/*
 * Turns the conform options of a command line into ConformOptions, and then into the settings that
 * were really given. Callbacks registered here parse each value and throw a CLI11 validation error
 * on a bad one, so they run during the parse. GivenConformSettings must come after it, because it
 * asks the parser which options were counted: the values alone can't tell a default from a choice.
 */
#include "commands/conform_options.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "commands/subcommand.h"
#include "voice/line_options.h"

namespace adlib_tool {
namespace {

// A target outside this range is a typing error: quieter than -70 LUFS is
// below the gate of the measurement itself, and above 0 LUFS no speech can
// stay under the -1 dBTP ceiling.
constexpr double kQuietestTarget = -70.0;
constexpr double kLoudestTarget = 0.0;

// Channels are numbered from 1 on the command line, as audio editors show
// them; ChannelChoice counts from 0.
constexpr unsigned kLargestChannelNumber = 1024;

// Words are matched exactly, lower case only; anything else has to be all digits. "2" gives index
// 1, the same choice as "right".
ChannelChoice ParseChannel(const std::string& text) {
    if (text == "mix") return ChannelChoice{true, 0};
    if (text == "left") return ChannelChoice{false, 0};
    if (text == "right") return ChannelChoice{false, 1};
    unsigned long number = 0;
    // Five digits are at most 99999, which fits the number type, so a longer text can't wrap round
    // into the valid range and be accepted. An empty text is refused here as well.
    bool digits = !text.empty() && text.size() <= 5;
    for (char c : text) {
        if (c < '0' || c > '9') {
            digits = false;
            break;
        }
        number = number * 10 + static_cast<unsigned long>(c - '0');
    }
    // Zero must be refused before the subtraction below, where it would wrap to a huge index.
    if (!digits || number < 1 || number > kLargestChannelNumber)
        throw CLI::ValidationError("--channel", "'" + text +
                                                    "' is not mix, left, right or a channel number from 1 "
                                                    "(left is 1, right is 2) to " +
                                                    std::to_string(kLargestChannelNumber));
    return ChannelChoice{false, static_cast<unsigned>(number - 1)};
}

ClipFormat ParseFormat(const std::string& text) {
    if (text == "pcm16") return ClipFormat::Pcm16;
    if (text == "mulaw") return ClipFormat::MuLaw;
    if (text == "alaw") return ClipFormat::ALaw;
    throw CLI::ValidationError("--format", "'" + text + "' is not pcm16, mulaw or alaw");
}

// Accepts the whole text or nothing, and both ends of the range.
double ParseLoudness(const std::string& text) {
    double lufs = 0;
    std::size_t used = 0;
    try {
        lufs = std::stod(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // stod stops at the first character it can't use: "-20dB" gives -20 with 3 of 5 characters
    // used, and is refused. It also reads "nan" and "inf", hence the finite test. Text with no
    // number, or one too large for a double, throws and arrives here with `used` at 0.
    if (used == 0 || used != text.size() || !std::isfinite(lufs))
        throw CLI::ValidationError("--loudness", "'" + text + "' is not a number of LUFS (e.g. -20)");
    if (lufs < kQuietestTarget || lufs > kLoudestTarget)
        throw CLI::ValidationError("--loudness", "'" + text + "' LUFS is outside -70 to 0 (speech is often -23 to -16)");
    return lufs;
}

// A figure in dB of an option, within [lowest, highest].
double ParseDecibels(const std::string& option, const std::string& text, double lowest, double highest,
                     const std::string& unit) {
    double value = 0;
    std::size_t used = 0;
    try {
        value = std::stod(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // Bad text and a figure out of range share one message, which names the range. Both bounds are
    // themselves allowed.
    if (used == 0 || used != text.size() || !std::isfinite(value) || value < lowest || value > highest) {
        // %g drops needless zeros, so -90 and 0 read "-90 to 0".
        char range[64];
        std::snprintf(range, sizeof range, "%g to %g", lowest, highest);
        throw CLI::ValidationError(option, "'" + text + "' is not a number of " + unit + " from " + range);
    }
    return value;
}

}  // namespace

const char kConformOptionsHelp[] =
    "Every format libsndfile reads is accepted (WAV of any kind, RF64, FLAC, Ogg, MP3, AIFF, CAF,\n"
    "...), at any depth and channel count and at rates from 1 kHz to 768 kHz. The result is a\n"
    "WAVE file the library accepts: 16 kHz 16-bit PCM (pcm16) or 8 kHz 8-bit G.711 (mulaw, alaw),\n"
    "with `fmt ` first and `data`, nothing else. Channels are mixed to mono by their mean unless\n"
    "--channel picks one. Resampling is libsoxr's very high quality, linear phase. 16-bit output\n"
    "is rounded and clipped, without dither unless --dither, so the same input gives the same\n"
    "bytes. A recording that already is 16 kHz 16-bit mono PCM or 8 kHz A-law / mu-law is copied\n"
    "sample for sample, under a clean header, unless --trim or --loudness asks for a change.\n"
    "Warnings (the clip is still written): a channel 20 dB or more below another in the mix, a\n"
    "loudness gain above +20 dB, a recording with runs of full-scale samples (clipped), a noise\n"
    "floor less than 30 dB below the speech (--min-snr), a silent recording, a trim that found\n"
    "no sound. A voice's build state keeps them with each clip, so check and report show them.";

// The callbacks keep a reference to `options` and write to it while the parser runs, so a caller
// has to hold the object somewhere that lasts, not in a local of its set-up function.
void AddConformOptions(CLI::App& command, ConformOptions& options) {
    // formatChosen records that the format was asked for, since the format's value alone can't
    // show whether pcm16 was named or is merely the default.
    command
        .add_option_function<std::string>(
            "--format", [&options](const std::string& text) {
                options.format = ParseFormat(text);
                options.formatChosen = true;
            },
            "pcm16 (16 kHz 16-bit PCM), mulaw or alaw (8 kHz 8-bit G.711); without it an 8 kHz\n"
            "A-law or mu-law recording stays so and every other becomes pcm16")
        ->type_name("pcm16|mulaw|alaw");
    command
        .add_option_function<std::string>(
            "--channel", [&options](const std::string& text) { options.channel = ParseChannel(text); },
            "mix (the mean of all channels, the default), left, right, or a channel number N\n"
            "counted from 1 (left is 1, right is 2)")
        ->type_name("CHANNEL");
    command.add_flag(
        "--trim", options.trim,
        "cut leading and trailing silence and room tone, keeping 50 ms of it before the first\n"
        "and after the last louder sample: every sample below the recording's noise floor\n"
        "(the RMS of its quietest 20 ms frames) plus 15 dB, and never below -50 dBFS; a\n"
        "recording with nothing louder (a pause) is kept whole");
    // The option implies --trim, so it works alone. The figure is parsed first: if it throws,
    // trimming is not switched on.
    command
        .add_option_function<std::string>(
            "--trim-below", [&options](const std::string& text) {
                options.trimBelowDbfs = ParseDecibels("--trim-below", text, -90, 0, "dBFS");
                options.trim = true;
            },
            "--trim with a fixed threshold instead: every sample below DBFS is silence (e.g. -50)")
        ->type_name("DBFS");
    command
        .add_option_function<std::string>(
            "--min-snr", [&options](const std::string& text) {
                options.minSnrDb = ParseDecibels("--min-snr", text, 0, 100, "dB");
            },
            "warn of a recording whose speech lies less than DB above its noise floor (default 30)")
        ->type_name("DB");
    // "off" empties the target instead of setting a figure. The option still counts as given,
    // which lets GivenConformSettings tell "none wanted" from "nothing said".
    command
        .add_option_function<std::string>(
            "--loudness",
            [&options](const std::string& text) {
                if (text == "off")
                    options.loudnessLufs.reset();
                else
                    options.loudnessLufs = ParseLoudness(text);
            },
            "gain to this integrated loudness (EBU R128, e.g. -20; off for none), measured on the\n"
            "clip as written (after --trim) and as the library delivers it; the gain is held lower\n"
            "where the true peak would pass -1 dBTP. A clip under 400 ms is measured ungated over its\n"
            "length; a silent one (nothing above -70 LUFS) is written without gain")
        ->type_name("LUFS");
    command.add_flag("--dither", options.dither,
                     "add triangular (TPDF) dither before rounding to 16 bits (from a fixed seed,\n"
                     "so the output is still the same for the same input)");
}

// These write to the same fields as --trim and --dither, so with both given the field alone would
// not show the conflict; GivenConformSettings refuses such a pair.
void AddOffSwitches(CLI::App& command, ConformOptions& options) {
    command.add_flag_callback("--no-trim", [&options] { options.trim = false; },
                              "no --trim (where the voice was built with it)");
    command.add_flag_callback("--no-dither", [&options] { options.dither = false; },
                              "no --dither (where the voice was built with it)");
}

LineSettings GivenConformSettings(const CLI::App& command, const ConformOptions& options) {
    // The lookup that does not throw is needed because a command may lack an option, such as the
    // off switches, which are registered separately. An option that is absent counts as not given.
    const auto given = [&command](const char* name) {
        const CLI::Option* option = command.get_option_no_throw(name);
        return option != nullptr && option->count() > 0;
    };
    // Checked before any setting is taken. --trim together with --trim-below is no conflict: the
    // fixed level then wins below.
    for (const auto& pair : {std::make_pair("--trim", "--no-trim"), std::make_pair("--trim-below", "--no-trim"),
                             std::make_pair("--dither", "--no-dither")})
        if (given(pair.first) && given(pair.second))
            FailUsage(std::string(pair.first) + " and " + pair.second + " say the opposite; give one");
    // Converts every option, defaults included; only those given are copied from it. A field left
    // unset in the result means the command line said nothing, so the voice's own setting can
    // stand.
    const LineSettings parsed = CommandSettings(options);
    LineSettings settings;
    // With "--trim-below -50" both fields are set: trim on, and the level -50. With --no-trim only
    // trim is set, to off. With --trim alone the threshold is set too, so that it replaces a fixed
    // level the voice may have been built with.
    if (given("--trim") || given("--no-trim") || given("--trim-below")) settings.trim = parsed.trim;
    // --trim alone asks for the floor's threshold; --trim-below for a level.
    if (given("--trim-below"))
        settings.trimBelow = parsed.trimBelow;
    else if (given("--trim"))
        settings.trimBelow = LineTrimBelow{true, 0};
    // Where the conversion holds no figure the default is filled in, so an option that was given
    // always yields a value and is not mistaken for one left out.
    if (given("--min-snr")) settings.minSnr = parsed.minSnr.value_or(kDefaultMinSnrDb);
    // Copied even when it holds "off", so that a loudness from the voice's earlier options can be
    // undone.
    if (given("--loudness")) settings.loudness = parsed.loudness;
    if (given("--channel")) settings.channel = parsed.channel;
    if (given("--format")) settings.format = parsed.format;
    // Either switch makes the setting count as given; the parsed value says which way.
    if (given("--dither") || given("--no-dither")) settings.dither = parsed.dither;
    return settings;
}

}  // namespace adlib_tool
