// A report that cannot be written; the message says why.
#ifndef ADLIB_TOOLS_REPORT_REPORT_ERROR_H
#define ADLIB_TOOLS_REPORT_REPORT_ERROR_H

#include <stdexcept>

namespace adlib_tool {

class ReportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace adlib_tool

#endif
