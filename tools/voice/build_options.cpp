/*
 * Settles which conversion options apply when the command line, a replaced manifest line and the
 * voice's recorded build may each set them. KeptSettings picks out what a weaker source may still
 * fill in, and WithLineSettings lays that over the parsed options. The other way round,
 * SettingsAsOptions turns settings back into command-line words for the messages.
 * RefuseChangedOptions uses both directions: it resolves each known clip's options under the
 * recorded and the asked settings, and words a refusal if any clip differs.
 */
#include "voice/build_options.h"

#include "base/count_text.h"
#include "catalog/clip_file_name.h"
#include "media/conform_options_text.h"
#include "voice/line_options.h"

namespace adlib_tool {
namespace {

std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

const char* FormatOption(LineFormat format) {
    switch (format) {
        case LineFormat::MuLaw: return "--format mulaw";
        case LineFormat::ALaw: return "--format alaw";
        case LineFormat::Pcm16: break;
    }
    // Stands after the switch so that a value outside the enumerators still returns a string.
    return "--format pcm16";
}

// The recorded settings that the command line leaves unset.
LineSettings KeptSettings(const LineSettings& given, const LineSettings& recorded) {
    LineSettings kept;
    if (!given.trim) kept.trim = recorded.trim;
    // Trimming is settled as a whole: a trim given on the command line, on or off, also shuts out
    // the recorded threshold. With --trim given and a threshold of -50 recorded, the result trims
    // without that threshold.
    if (!given.trimBelow && !given.trim) kept.trimBelow = recorded.trimBelow;
    if (!given.minSnr) kept.minSnr = recorded.minSnr;
    if (!given.loudness) kept.loudness = recorded.loudness;
    if (!given.channel) kept.channel = recorded.channel;
    if (!given.format) kept.format = recorded.format;
    if (!given.dither) kept.dither = recorded.dither;
    return kept;
}

}  // namespace

ConformOptions OptionsAsBuilt(const ConformOptions& parsed, const LineSettings& given,
                              const std::optional<LineSettings>& recorded) {
    if (!recorded) return parsed;
    const LineSettings kept = KeptSettings(given, *recorded);
    // Only settings left unset by the command line are in `kept`, so nothing given there is
    // overwritten; `parsed` already carries the given ones.
    ConformOptions options = WithLineSettings(parsed, kept);
    // A voice built without a format leaves each recording's law as it is.
    if (!given.format && !recorded->format) options.formatChosen = false;
    return options;
}

ConformOptions OptionsForAddedClip(const ConformOptions& parsed, const LineSettings& given,
                                   const std::optional<LineSettings>& replacedLine,
                                   const std::optional<LineSettings>& recorded) {
    // Built up from the strongest source to the weakest. With loudness -16 given, trim on in the
    // replaced line, and trim off with loudness -20 recorded, `chosen` becomes trim on and
    // loudness -16, and the record then adds neither.
    LineSettings chosen = given;
    if (replacedLine) {
        const LineSettings line = KeptSettings(given, *replacedLine);
        if (line.trim) chosen.trim = line.trim;
        if (line.trimBelow) chosen.trimBelow = line.trimBelow;
        if (line.minSnr) chosen.minSnr = line.minSnr;
        if (line.loudness) chosen.loudness = line.loudness;
        if (line.channel) chosen.channel = line.channel;
        if (line.format) chosen.format = line.format;
        if (line.dither) chosen.dither = line.dither;
    }
    // `chosen` is passed as the given settings too, so that the recorded ones fill only what both
    // the command line and the replaced line left open.
    return OptionsAsBuilt(WithLineSettings(parsed, chosen), chosen, recorded);
}

std::vector<std::string> SettingsAsOptions(const LineSettings& settings) {
    std::vector<std::string> options;
    // A threshold implies trimming, so an unset trim counts as on here, while an explicit false
    // drops the option. A threshold with `floor` set is not written as a number: it falls through
    // to plain --trim, and only if trim is on.
    if (settings.trimBelow && !settings.trimBelow->floor && settings.trim.value_or(true))
        options.push_back("--trim-below " + LufsText(settings.trimBelow->dbfs));
    else if (settings.trim.value_or(false))
        options.push_back("--trim");
    if (settings.minSnr) options.push_back("--min-snr " + LufsText(*settings.minSnr));
    if (settings.loudness && !settings.loudness->off) options.push_back("--loudness " + LufsText(settings.loudness->lufs));
    if (settings.channel && !settings.channel->mix) {
        const unsigned index = settings.channel->index;
        // The stored index counts from 0 and the option from 1: index 0 gives left, 1 gives right,
        // 2 gives 3.
        options.push_back("--channel " +
                          (index == 0 ? std::string("left") : index == 1 ? std::string("right") : std::to_string(index + 1)));
    }
    if (settings.format) options.push_back(FormatOption(*settings.format));
    if (settings.dither.value_or(false)) options.push_back("--dither");
    return options;
}

std::string InheritedOptionsLine(const std::string& voiceName, const LineSettings& given,
                                 const std::optional<LineSettings>& recorded, const ConformOptions& used) {
    if (!recorded) return {};
    const LineSettings kept = KeptSettings(given, *recorded);
    const std::vector<std::string> keptOptions = SettingsAsOptions(kept);
    // What was kept may still need no words, such as a recorded trim of false; then there is
    // nothing to announce.
    if (keptOptions.empty()) return {};
    const std::string all = Joined(SettingsAsOptions(CommandSettings(used)));
    // The fields are tested one by one as well, since a given default writes no option: a trim of
    // false leaves SettingsAsOptions empty but is still a choice, and the line must not claim that
    // all is as built.
    if (SettingsAsOptions(given).empty() && !given.trim && !given.trimBelow && !given.minSnr && !given.loudness &&
        !given.channel && !given.format && !given.dither)
        return "options as " + voiceName + " was built: " + all;
    return "options: " + all + " (" + Joined(keptOptions) + " as " + voiceName + " was built)";
}

Done RefuseChangedOptions(const std::string& voiceName, const ConformOptions& asked,
                          const std::vector<ClipJob>& jobs, const BuildState& previous) {
    if (!previous.command) return {};
    const LineSettings askedSettings = CommandSettings(asked);
    if (askedSettings.conformsLike(*previous.command)) return {};
    // The clips that the recorded options would make as they are and the
    // asked ones would make anew; a line that sets the option itself makes
    // its clip alike under both.
    const ConformOptions recordedOptions = OptionsAsBuilt(asked, LineSettings{}, previous.command);
    std::size_t changing = 0;
    for (const ClipJob& job : jobs) {
        // A clip the state does not hold is new, so no existing clip changes through it and it is
        // not counted.
        if (previous.clips.count(VoiceFileKey(job.fileName)) == 0) continue;
        // The line's own settings go over both sides before comparing. With -20 recorded and -16
        // asked, a line that sets loudness -18 comes out as -18 twice and does not count.
        if (ConformOptionsText(WithLineSettings(recordedOptions, job.settings)) !=
            ConformOptionsText(WithLineSettings(asked, job.settings)))
            ++changing;
    }
    // Differing settings alone do not stop a build: if every known clip comes out the same, it
    // goes ahead.
    if (changing == 0) return {};
    const std::vector<std::string> built = SettingsAsOptions(*previous.command);
    const std::vector<std::string> wanted = SettingsAsOptions(askedSettings);
    // The wording follows how many options the voice was built with: for --trim alone it reads
    // "was built with --trim; this build does not", for two it says neither.
    std::string asks;
    if (!wanted.empty())
        asks = "asks for " + Joined(wanted);
    else if (built.size() == 1)
        asks = "does not";
    else
        asks = built.size() == 2 ? "asks for neither" : "asks for none of them";
    return Failed(voiceName + " was built with " +
                  (built.empty() ? std::string("the default options") : Joined(built)) + "; this build " + asks +
                  ": " + Counted(changing, "clip", "clips") + " would change; pass --reconvert to go ahead");
}

}  // namespace adlib_tool
