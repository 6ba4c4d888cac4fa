// What a conform run tells its user: the clip written, and for --trim and
// --loudness what they changed. Shared by `conform`, `build` and `add`.
#ifndef ADLIB_TOOLS_MEDIA_CONFORM_REPORT_H
#define ADLIB_TOOLS_MEDIA_CONFORM_REPORT_H

#include <string>
#include <vector>

#include "base/recording_finding.h"
#include "media/conform.h"

namespace adlib_tool {

// One line each, without newlines: the format and length written (and
// whether it was copied sample for sample), then what --trim cut, then
// the loudness before and after, the gain and the true peak, and whether
// the -1 dBTP ceiling held the gain below the target; then the findings
// of ConformNotes, the warnings among them only `withWarnings` (the
// studio shows those as the take's flags).
std::vector<std::string> ConformReportLines(const ConformResult& result, const ConformOptions& options,
                                            bool withWarnings = true);

// A gain above this is worth a warning: it lifts the noise floor as much.
constexpr double kLargeGainDb = 20;
// Without --loudness, a take whose speech level (NoiseFloor) is under this
// is silent.
constexpr double kSilentSpeechDbfs = -70;

// What a voice builder should see for a clip even in a build's log: how
// its loudness was measured when not gated (short), and the findings
// below (a trim that kept it whole and a silent take as they are, the
// others as warnings). Each a line.
std::vector<std::string> ConformNotes(const ConformResult& result, const ConformOptions& options);

// Whether a note of ConformNotes is routine: it says how a short clip was
// measured (ungated) and asks for nothing, so a build counts such notes
// rather than list them all.
bool IsRoutineNote(const std::string& note);

// What conform found about the recording, which the build state keeps with
// its clip: a trim that found no sound ("trim-no-sound"), a silent take
// ("silent"), a channel far below another in the mix ("quiet-channel"), a
// true peak over the ceiling that no gain met ("over-peak-ceiling"), a
// gain above kLargeGainDb ("large-gain"), runs of full-scale samples in
// the source ("source-clipping"), and speech less than options.minSnrDb
// above the noise floor ("noise"), in that order.
std::vector<RecordingFinding> RecordingFindings(const ConformResult& result, const ConformOptions& options);

// The findings with the floor and the speech-to-noise ratio, as a build
// keeps them with the clip.
RecordingVerdict VerdictOf(const ConformResult& result, const ConformOptions& options);

// The floor at the clip's level: the recording's moved by the gain applied.
double ClipFloorDbfs(const ConformResult& result);

}  // namespace adlib_tool

#endif
