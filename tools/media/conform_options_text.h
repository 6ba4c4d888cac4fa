// The conform options as one line of text, equal for equal choices and
// different for different ones: what a voice build's state records of each
// clip, to see that the options that made it have changed.
#ifndef ADLIB_TOOLS_MEDIA_CONFORM_OPTIONS_TEXT_H
#define ADLIB_TOOLS_MEDIA_CONFORM_OPTIONS_TEXT_H

#include <string>

#include "media/conform.h"

namespace adlib_tool {

// E.g. "conform=3 format=default channel=mix trim=0 loudness=none dither=0".
std::string ConformOptionsText(const ConformOptions& options);

}  // namespace adlib_tool

#endif
