// A file as one look (one stat) sees it: what it is, which file it is
// (device and inode), its size and its times. A build's planning looks at
// each recording and clip once and hands that look on, so that comparing
// them with the build state and checking the voice take no second look.
#ifndef ADLIB_TOOLS_VOICE_FILE_STATUS_H
#define ADLIB_TOOLS_VOICE_FILE_STATUS_H

#include <cstdint>
#include <filesystem>
#include <optional>

namespace adlib_tool {

// A file's identity: its device and inode (POSIX), so two names of one
// file (a hard link, a link, another letter case) compare equal.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity& other) const { return device == other.device && inode == other.inode; }
    bool operator<(const FileIdentity& other) const {
        return device != other.device ? device < other.device : inode < other.inode;
    }
};

struct FileStatus {
    bool regular = false;
    bool link = false;                     // only from a look that does not follow links
    std::optional<FileIdentity> identity;  // none where the system has no inodes
    std::uint64_t links = 1;               // its number of names
    std::uint64_t size = 0;
    std::int64_t time = 0;     // of its last write, in the file system's clock ticks
    std::int64_t changed = 0;  // of its last change of any kind (ctime), the same clock; 0 where not known
};

// The look at `file`, links followed (or, with `followLinks` false, at a
// link itself); none when nothing is there.
std::optional<FileStatus> StatusOf(const std::filesystem::path& file, bool followLinks = true);

}  // namespace adlib_tool

#endif
