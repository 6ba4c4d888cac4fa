// The report page's constants, in one place and sent with the data: the
// table's row height and columns, the colours, and the range of the
// spectrogram that the page draws from the PCM it holds. The page's
// script reads them from here and holds no numbers of its own for these.
#ifndef ADLIB_TOOLS_REPORT_PAGE_CONFIG_H
#define ADLIB_TOOLS_REPORT_PAGE_CONFIG_H

#include "voice/findings_json.h"

namespace adlib_tool {

Json PageConfig();

}  // namespace adlib_tool

#endif
