/*
 * Walks the staged folder from its top down and compares each entry with the one at the same
 * relative path in the voice, changing owner and mode where they differ. One lambda does this for
 * every entry, and all looks use lstat, so a symbolic link is judged as itself. A refused change
 * of owner does not stop the walk; the first one is kept for the single warning at the end.
 */
#include "voice/staged_owners.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace adlib_tool {
namespace {

namespace fs = std::filesystem;

struct Owner {
    uid_t user = 0;
    gid_t group = 0;
};

}  // namespace

Warnings GiveTheVoicesOwners(const fs::path& voice, const fs::path& staging) {
    Warnings warnings;
    struct stat top;
    // A symbolic link to a folder also ends here, so the caller passes the voice's real folder.
    if (::lstat(voice.c_str(), &top) != 0 || !S_ISDIR(top.st_mode)) return warnings;
    const Owner voiceOwner{top.st_uid, top.st_gid};
    std::string refused;  // the first place that could not be given away
    Owner refusedFrom{}, refusedTo{};
    const auto give = [&](const fs::path& inStaging, const fs::path& inVoice) {
        struct stat made, replaced;
        if (::lstat(inStaging.c_str(), &made) != 0) return;
        const bool replaces = ::lstat(inVoice.c_str(), &replaced) == 0;
        // A file linked in from the voice is the voice's own.
        if (replaces && made.st_dev == replaced.st_dev && made.st_ino == replaced.st_ino) return;
        const Owner wanted = replaces ? Owner{replaced.st_uid, replaced.st_gid} : voiceOwner;
        if (made.st_uid != wanted.user || made.st_gid != wanted.group) {
            // The change is tried for each entry, even after one was refused; only the report is
            // limited to the first.
            if (::lchown(inStaging.c_str(), wanted.user, wanted.group) != 0 && refused.empty()) {
                refused = inStaging.string() + " (" + std::strerror(errno) + ")";
                refusedFrom = Owner{made.st_uid, made.st_gid};
                refusedTo = wanted;
            }
        }
        // Over a file of mode 0644, a new one made 0600 becomes 0644; folders keep the mode they
        // were made with.
        if (replaces && S_ISREG(made.st_mode) && S_ISREG(replaced.st_mode) &&
            (made.st_mode & 07777) != (replaced.st_mode & 07777))
            ::chmod(inStaging.c_str(), replaced.st_mode & 07777);
    };
    // The iterator below does not yield its own root.
    give(staging, voice);
    std::error_code error;
    fs::recursive_directory_iterator entry(staging, error), end;
    for (; !error && entry != end; entry.increment(error))
        give(entry->path(), voice / entry->path().lexically_relative(staging));
    if (!refused.empty())
        warnings.push_back("the next version's new files belong to user " + std::to_string(refusedFrom.user) +
                           ", group " + std::to_string(refusedFrom.group) + ", not to the voice's owner (user " +
                           std::to_string(refusedTo.user) + ", group " + std::to_string(refusedTo.group) +
                           "), which this process may not give them to: " + refused);
    return warnings;
}

}  // namespace adlib_tool
