// What the tool says about one clip that the library refused, and the
// warnings about one it accepted: shared by `info` and `check`.
#ifndef ADLIB_TOOLS_CLIP_CLIP_REPORT_H
#define ADLIB_TOOLS_CLIP_CLIP_REPORT_H

#include <filesystem>
#include <string>
#include <vector>

#include "adlib.hpp"
#include "base/result.h"

namespace adlib_tool {

// "ADLIB_ERR_x: why". The tool's own look at the header gives the why when
// it reaches the library's code; otherwise the code's own explanation.
std::string RefusalText(adlib::Result result, const std::filesystem::path& file, const std::string& completedPath);

// Warnings about an accepted clip's file.
Warnings ClipWarnings(const std::filesystem::path& file);

}  // namespace adlib_tool

#endif
