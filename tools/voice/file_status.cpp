/*
 * Answers what a path holds with one filled record: from a single stat or lstat on POSIX systems,
 * and from several std::filesystem queries on Windows, where identity, number of names and change
 * time keep their defaults.
 */
#include "voice/file_status.h"

#include <system_error>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace adlib_tool {

namespace fs = std::filesystem;

std::optional<FileStatus> StatusOf(const fs::path& file, bool followLinks) {
    FileStatus seen;
#if !defined(_WIN32)
    // One system call where std::filesystem takes one for each question.
    struct stat status;
    if ((followLinks ? ::stat(file.c_str(), &status) : ::lstat(file.c_str(), &status)) != 0) return std::nullopt;
    seen.regular = S_ISREG(status.st_mode);
    seen.link = S_ISLNK(status.st_mode);
    seen.identity = FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
    seen.links = static_cast<std::uint64_t>(status.st_nlink);
    seen.size = static_cast<std::uint64_t>(status.st_size);
    // Whole nanoseconds, widened before the product: 2 s and 5 ns give 2000000005.
    seen.time = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    seen.changed = static_cast<std::int64_t>(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec;
#else
    std::error_code error;
    const fs::file_status status = followLinks ? fs::status(file, error) : fs::symlink_status(file, error);
    if (!fs::exists(status)) return std::nullopt;
    seen.regular = fs::is_regular_file(status);
    seen.link = fs::is_symlink(status);
    // Size and time are asked of a regular file alone; anything else keeps 0 for both. A file that
    // goes away between these queries gives none, not a half-filled record.
    if (seen.regular) {
        seen.size = static_cast<std::uint64_t>(fs::file_size(file, error));
        if (error) return std::nullopt;
        seen.time = static_cast<std::int64_t>(fs::last_write_time(file, error).time_since_epoch().count());
        if (error) return std::nullopt;
    }
#endif
    return seen;
}

}  // namespace adlib_tool
