// Between a voice's build state and a check of its items: for each
// catalogue item whose clip the state knows, what the build found about
// the recording it was made from. A clip that is no longer the file the
// state describes (its size or time moved), or that a build made before the
// tool kept such findings, gets one finding, "unmeasured", instead: its
// recording's findings are not known until the next build measures it,
// and an item is never ok for lack of a look.
#ifndef ADLIB_TOOLS_VOICE_RECORDING_LOOKUP_H
#define ADLIB_TOOLS_VOICE_RECORDING_LOOKUP_H

#include <optional>
#include <vector>

#include "adlib.h"
#include "voice/build_state.h"
#include "voice/voice_findings.h"

namespace adlib_tool {

// The lookup over `state` for the catalogue `records` (FindVoiceFindings'
// order); it refers to `state`, which must outlive it. With `looked` (one
// for each record; it must outlive the lookup too), each clip is taken as
// that look saw it, moments before, rather than looked at again.
RecordingLookup RecordingsOfState(const BuildState& state, const std::vector<AudioItemRecord>& records,
                                  const std::vector<std::optional<FileStatus>>* looked = nullptr);

}  // namespace adlib_tool

#endif
