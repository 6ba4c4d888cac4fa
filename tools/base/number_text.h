// Figures with a fixed count of decimals, as the tool shows measures:
// "1.000 s", "-23.0 LUFS", "gain +4.52 dB". The text is printf's "%.*f",
// so a figure reads alike in every command and in the report.
#ifndef ADLIB_TOOLS_BASE_NUMBER_TEXT_H
#define ADLIB_TOOLS_BASE_NUMBER_TEXT_H

#include <string>

namespace adlib_tool {

// `value` with `decimals` digits after the point: "0.200", "-9", "12.5".
std::string FixedDecimals(double value, int decimals);

// The same with its sign always shown, as a change is: "+12.96", "-0.4".
std::string SignedDecimals(double value, int decimals);

}  // namespace adlib_tool

#endif
