// The table's rows in the page's data: one JSON object an item, with
// check's findings, the report's levels, and the clip's text and
// recording as the build state knows them.
#ifndef ADLIB_TOOLS_REPORT_REPORT_ROWS_H
#define ADLIB_TOOLS_REPORT_REPORT_ROWS_H

#include <ostream>

#include "report/measured_voice.h"

namespace adlib_tool {

// Writes the rows as the members of a JSON array, comma-separated, in
// catalogue order (made a batch at a time on every core).
void WriteRows(std::ostream& out, const MeasuredVoice& measured);

}  // namespace adlib_tool

#endif
