/*
 * Looks at the target path itself, then at its parent folder, with filesystem queries that do not
 * throw, and returns the first obstacle as text.
 */
#include "output_file.h"

#include <system_error>

namespace adlib_tool {

std::string OutputFileFault(const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::is_directory(file, error)) return "it is a directory";
    const fs::path folder = file.parent_path();
    if (folder.empty()) return {};
    const fs::file_status status = fs::status(folder, error);
    if (status.type() == fs::file_type::not_found) return "the folder " + folder.string() + " does not exist";
    // None and unknown mean the status could not be determined, so they are not reported.
    if (status.type() != fs::file_type::directory && status.type() != fs::file_type::none &&
        status.type() != fs::file_type::unknown)
        return folder.string() + " is not a folder";
    return {};
}

}  // namespace adlib_tool
