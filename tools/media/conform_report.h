// What a conform run tells its user: the clip written, and for --trim and
// --loudness what they changed. Shared by `conform`, `build` and `add`.
#ifndef ADLIB_TOOLS_MEDIA_CONFORM_REPORT_H
#define ADLIB_TOOLS_MEDIA_CONFORM_REPORT_H

#include <string>
#include <vector>

#include "media/conform.h"

namespace adlib_tool {

// One line each, without newlines: the format and length written (and
// whether it was copied sample for sample), then what --trim cut, then
// the loudness before and after, the gain and the true peak, and whether
// the -1 dBTP ceiling held the gain below the target.
std::vector<std::string> ConformReportLines(const ConformResult& result, const ConformOptions& options);

// A gain above this is worth a warning: it lifts the noise floor as much.
constexpr double kLargeGainDb = 20;

// What a voice builder should see for a clip even in a build's log: how
// its loudness was measured when not gated (short, silent), a trim that
// kept it whole, and warnings (a quiet channel in the mix, a large gain,
// a clipped recording). Each a line.
std::vector<std::string> ConformNotes(const ConformResult& result, const ConformOptions& options);

}  // namespace adlib_tool

#endif
