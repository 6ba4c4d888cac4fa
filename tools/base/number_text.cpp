#include "base/number_text.h"

#include <cstdio>

namespace adlib_tool {

std::string FixedDecimals(double value, int decimals) {
    char text[400];  // the largest double has 309 digits before the point
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string SignedDecimals(double value, int decimals) {
    char text[400];
    std::snprintf(text, sizeof text, "%+.*f", decimals, value);
    return text;
}

}  // namespace adlib_tool
