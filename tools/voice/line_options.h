// A manifest line's settings (catalog/manifest_settings.h) against the
// conform options of the command line: what a line's clip is made with,
// and what a line must say to make a clip as `add` made it.
#ifndef ADLIB_TOOLS_VOICE_LINE_OPTIONS_H
#define ADLIB_TOOLS_VOICE_LINE_OPTIONS_H

#include "catalog/manifest_settings.h"
#include "media/conform.h"

namespace adlib_tool {

// The command's options with the line's settings in their place.
ConformOptions WithLineSettings(ConformOptions command, const LineSettings& line);

// The command's options as settings: every one given, the format only
// when one was chosen. What the build state keeps as its command.
LineSettings CommandSettings(const ConformOptions& command);

// The settings a line needs so that a build whose command gave `command`
// conforms its recording as `wanted` did; `written` is the format that
// `wanted` gave the clip. Empty where they agree.
LineSettings SettingsBetween(const ConformOptions& wanted, const LineSettings& command, ClipFormat written);

}  // namespace adlib_tool

#endif
