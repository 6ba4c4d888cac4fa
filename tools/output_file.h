// Why a file the tool is asked to write cannot be created, named before
// the attempt, so the message says "the folder does not exist" rather than
// a bare "cannot open".
#ifndef ADLIB_TOOLS_OUTPUT_FILE_H
#define ADLIB_TOOLS_OUTPUT_FILE_H

#include <filesystem>
#include <string>

namespace adlib_tool {

// Empty when nothing stands in the way of creating `file`; otherwise
// "the folder X does not exist", "X is not a folder" or "it is a directory".
std::string OutputFileFault(const std::filesystem::path& file);

}  // namespace adlib_tool

#endif
