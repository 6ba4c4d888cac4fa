#include "voice/line_options.h"

namespace adlib_tool {

ConformOptions WithLineSettings(ConformOptions command, const LineSettings& line) {
    if (line.trim) command.trim = *line.trim;
    if (line.trimBelow) {
        if (line.trimBelow->floor) {
            command.trimBelowDbfs.reset();
        } else {
            command.trimBelowDbfs = line.trimBelow->dbfs;
            if (!line.trim) command.trim = true;  // a level asks for the trim, as --trim-below does
        }
    }
    if (line.minSnr) command.minSnrDb = *line.minSnr;
    if (line.dither) command.dither = *line.dither;
    if (line.loudness) {
        if (line.loudness->off)
            command.loudnessLufs.reset();
        else
            command.loudnessLufs = line.loudness->lufs;
    }
    if (line.channel) command.channel = ChannelChoice{line.channel->mix, line.channel->index};
    if (line.format) {
        command.format = *line.format;
        command.formatChosen = true;
    }
    return command;
}

LineSettings CommandSettings(const ConformOptions& command) {
    LineSettings settings;
    settings.trim = command.trim;
    // Only where they differ from the defaults, so that the options of a
    // voice built before they existed read as they were.
    if (command.trimBelowDbfs) settings.trimBelow = LineTrimBelow{false, *command.trimBelowDbfs};
    if (command.minSnrDb != kDefaultMinSnrDb) settings.minSnr = command.minSnrDb;
    settings.loudness = command.loudnessLufs ? LineLoudness{false, *command.loudnessLufs} : LineLoudness{true, 0};
    settings.channel = LineChannel{command.channel.mix, command.channel.mix ? 0 : command.channel.index};
    if (command.formatChosen) settings.format = command.format;
    settings.dither = command.dither;
    return settings;
}

LineSettings SettingsBetween(const ConformOptions& wanted, const LineSettings& command, ClipFormat written) {
    const LineSettings asked = CommandSettings(wanted);
    LineSettings line;
    if (asked.trim != command.trim) line.trim = asked.trim;
    if (asked.trimBelow != command.trimBelow) line.trimBelow = asked.trimBelow.value_or(LineTrimBelow{true, 0});
    if (asked.minSnr != command.minSnr) line.minSnr = asked.minSnr.value_or(kDefaultMinSnrDb);
    if (asked.dither != command.dither) line.dither = asked.dither;
    if (asked.loudness != command.loudness) line.loudness = asked.loudness;
    if (asked.channel != command.channel) line.channel = asked.channel;
    // Without a format, a G.711 recording keeps its law: the same recording
    // then gives the same format under both, and any other pair is pinned
    // to the format the clip has.
    if (asked.format != command.format) line.format = written;
    return line;
}

}  // namespace adlib_tool
