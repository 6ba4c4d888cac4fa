// The page's summary of a voice: the items by status, their total
// duration, the formats, the voice's loudness figures and the flags.
#ifndef ADLIB_TOOLS_REPORT_REPORT_SUMMARY_H
#define ADLIB_TOOLS_REPORT_REPORT_SUMMARY_H

#include "report/measured_voice.h"

namespace adlib_tool {

// Seconds of delivered audio in `pcmLength` bytes of 16 kHz 16-bit PCM.
double DeliveredSeconds(double pcmLength);

Json SummaryJson(const MeasuredVoice& measured);

}  // namespace adlib_tool

#endif
