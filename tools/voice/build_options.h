// The options a voice was built with, as its build state records them,
// are the options of every later build and add of that voice, unless the
// command line gives others: a rebuild without options then makes every
// clip as before. A build whose options would change clips made under the
// recorded ones says so before it converts anything, and goes on only
// when told to (--reconvert).
#ifndef ADLIB_TOOLS_VOICE_BUILD_OPTIONS_H
#define ADLIB_TOOLS_VOICE_BUILD_OPTIONS_H

#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

#include "catalog/manifest_settings.h"
#include "media/conform.h"
#include "voice/build_state.h"
#include "voice/voice_build.h"

namespace adlib_tool {

// The options to convert with: `parsed` (the command line's, defaults and
// all) with `recorded` (the voice's, when known) in place of each of
// trim, loudness, channel, format and dither that `given` leaves unset.
ConformOptions OptionsAsBuilt(const ConformOptions& parsed, const LineSettings& given,
                              const std::optional<LineSettings>& recorded);

// `add`: the options for the new item's clip. Each of the settings comes
// from the command line where it gave it, else from the manifest line of
// the item replaced (`replacedLine`), else from the options the voice was
// built with.
ConformOptions OptionsForAddedClip(const ConformOptions& parsed, const LineSettings& given,
                                   const std::optional<LineSettings>& replacedLine,
                                   const std::optional<LineSettings>& recorded);

// The command-line options that give `settings` from the defaults:
// "--trim --loudness -20"; empty for the defaults.
std::vector<std::string> SettingsAsOptions(const LineSettings& settings);

// When a setting the voice was built with (other than a default) was kept
// because the command line left it out: "options as VOICE was built:
// --trim --loudness -20" (all of `used`), or where the command line gave
// some, "options: --trim --loudness -16 (--trim as VOICE was built)";
// else empty.
std::string InheritedOptionsLine(const std::string& voiceName, const LineSettings& given,
                                 const std::optional<LineSettings>& recorded, const ConformOptions& used);

// Done when `asked` makes each of the voice's clips in `jobs` (those the
// state `previous` holds) as the recorded options do, or when the state
// records none. Else fails naming the difference:
// "VOICE was built with --trim --loudness -20; this build asks for
// neither: 110 clips would change; pass --reconvert to go ahead".
Done RefuseChangedOptions(const std::string& voiceName, const ConformOptions& asked,
                          const std::vector<ClipJob>& jobs, const BuildState& previous);

}  // namespace adlib_tool

#endif
