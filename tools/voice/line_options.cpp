/*
 * Converts between two forms of the same settings: conform options, where nearly every value is
 * set, and line settings, where each one may be absent. One direction lays a line over a command,
 * another spells a command out, and the last compares two spelled-out forms and keeps what
 * differs.
 */
#include "voice/line_options.h"

namespace adlib_tool {
namespace {

TargetFormat TargetOf(LineFormat format) {
    switch (format) {
        case LineFormat::MuLaw: return TargetFormat::MuLaw;
        case LineFormat::ALaw: return TargetFormat::ALaw;
        case LineFormat::Pcm16: break;
    }
    return TargetFormat::Pcm16;
}

LineFormat LineOf(TargetFormat format) {
    switch (format) {
        case TargetFormat::MuLaw: return LineFormat::MuLaw;
        case TargetFormat::ALaw: return LineFormat::ALaw;
        case TargetFormat::Pcm16: break;
    }
    return LineFormat::Pcm16;
}

}  // namespace

ConformOptions WithLineSettings(ConformOptions command, const LineSettings& line) {
    if (line.trim) command.trim = *line.trim;
    if (line.dither) command.dither = *line.dither;
    // Three cases: absent keeps the command's loudness, off clears it, and a value replaces it.
    if (line.loudness) {
        if (line.loudness->off)
            command.loudnessLufs.reset();
        else
            command.loudnessLufs = line.loudness->lufs;
    }
    if (line.channel) command.channel = ChannelChoice{line.channel->mix, line.channel->index};
    if (line.format) {
        command.format = TargetOf(*line.format);
        // Marks the format as asked for, so that `CommandSettings` passes it on.
        command.formatChosen = true;
    }
    return command;
}

LineSettings CommandSettings(const ConformOptions& command) {
    LineSettings settings;
    settings.trim = command.trim;
    settings.loudness = command.loudnessLufs ? LineLoudness{false, *command.loudnessLufs} : LineLoudness{true, 0};
    // With a mix the index is set to 0, so two mixes compare equal whatever index their options
    // held.
    settings.channel = LineChannel{command.channel.mix, command.channel.mix ? 0 : command.channel.index};
    if (command.formatChosen) settings.format = LineOf(command.format);
    settings.dither = command.dither;
    return settings;
}

LineSettings SettingsBetween(const ConformOptions& wanted, const LineSettings& command, TargetFormat written) {
    const LineSettings asked = CommandSettings(wanted);
    // Starts empty and takes only what differs. Against an empty `command`, trim, dither, loudness
    // and channel all differ, because `CommandSettings` gives every one of them, and the line then
    // states all four.
    LineSettings line;
    if (asked.trim != command.trim) line.trim = asked.trim;
    if (asked.dither != command.dither) line.dither = asked.dither;
    if (asked.loudness != command.loudness) line.loudness = asked.loudness;
    if (asked.channel != command.channel) line.channel = asked.channel;
    // Without a format, a G.711 recording keeps its law: the same recording
    // then gives the same format under both, and any other pair is pinned
    // to the format the clip has.
    if (asked.format != command.format) line.format = LineOf(written);
    return line;
}

}  // namespace adlib_tool
