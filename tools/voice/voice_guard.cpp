/*
 * Decides whether a voice may be changed as it stands, and deletes folder trees without stepping
 * into anything mounted in them. VoiceWriteRefusal first looks at the kinds of the voice's own
 * files, then walks the whole voice for mount points. RemoveTree makes the same mount walk before
 * it deletes, then hands over to the recursive RemoveFolder, which asks IsMountPoint again at each
 * level. No state is shared between calls: each answer comes from the file system at that moment,
 * and a refusal travels up as a failed Done whose text is meant for the user.
 */
#include "voice/voice_guard.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "catalog/clip_file_name.h"
#include "catalog/text_escape.h"
#include "clip/clip_paths.h"

namespace adlib_tool {

namespace fs = std::filesystem;

namespace {

std::string Shown(const fs::path& path) { return EscapeBytes(path.string()); }

// What stands at `path`, for a refusal: "a link (to T)", "a FIFO", ...
std::string KindText(const fs::path& path, const fs::file_status status) {
    std::error_code error;
    switch (status.type()) {
        case fs::file_type::symlink: {
            const fs::path target = fs::read_symlink(path, error);
            return error ? std::string("a link") : "a link (to " + Shown(target) + ")";
        }
        case fs::file_type::directory: return "a folder";
        case fs::file_type::fifo: return "a FIFO";
        case fs::file_type::character: return "a character device";
        case fs::file_type::block: return "a block device";
        case fs::file_type::socket: return "a socket";
        default: return "not a regular file";
    }
}

// The text promises that nothing changed, so it fits only checks made before the voice is written.
std::string NotRegular(const fs::path& path, const fs::file_status status) {
    return Shown(path) + " is " + KindText(path, status) +
           ": the voice's own files must be regular files, which the tool replaces and never writes through a "
           "link; remove it and run again; nothing changed";
}

// The voice's own files outside its .adlib folder, where older builds
// kept some of them.
const char* const kOwnFilesBesideTheClips[] = {kCatalogFileName, kOlderCatalogBackupName, kOlderBuildStateName,
                                              kBuildLockName};

Done OwnFilesRefusal(const fs::path& voiceReal) {
    std::error_code error;
    for (const char* name : kOwnFilesBesideTheClips) {
        const fs::path file = voiceReal / HostPath(name);
        // The look does not follow links, so a link counts as existing and not regular even when
        // its target is a regular file or is gone.
        const fs::file_status status = fs::symlink_status(file, error);
        if (fs::exists(status) && !fs::is_regular_file(status)) return Failed(NotRegular(file, status));
    }
    const fs::path folder = voiceReal / kToolFolderName;
    const fs::file_status status = fs::symlink_status(folder, error);
    // A voice without the tool's folder has nothing more to check.
    if (!fs::exists(status)) return {};
    if (!fs::is_directory(status))
        return Failed(Shown(folder) + " is " + KindText(folder, status) +
                      ": the tool keeps its own files in a folder inside the voice; remove it and run again; "
                      "nothing changed");
    // The walk does not descend through links to folders; such a link is itself an entry and is
    // refused below.
    fs::recursive_directory_iterator entry(folder, error), end;
    for (; !error && entry != end; entry.increment(error)) {
        const fs::file_status inside = entry->symlink_status();
        if (!fs::is_regular_file(inside) && !fs::is_directory(inside)) return Failed(NotRegular(entry->path(), inside));
    }
    if (error) return Failed(Shown(folder) + ": cannot read the folder: " + error.message());
    return {};
}

// `what` is a clause set between a colon and a comma, so it carries no full stop of its own.
std::string MountRefusal(const fs::path& mount, const std::string& what) {
    return Shown(mount) + " is a mount point: " + what +
           ", and what is mounted there is not the voice's to remove; unmount it, or mount it outside the voice";
}

Done RemoveFolder(const fs::path& folder) {
    if (IsMountPoint(folder)) return Failed(MountRefusal(folder, "it was not removed"));
    // Deleting an entry needs write and search permission on the folder that holds it, so this
    // comes before any removal.
    AllowWritingInto(folder);
    std::error_code error;
    // The entries are gathered first because whether a running directory iterator notices removals
    // is unspecified. A link to a folder is noted as no folder, so the link goes and its target
    // stays.
    std::vector<std::pair<fs::path, bool>> entries;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
        entries.emplace_back(entry->path(), fs::is_directory(entry->symlink_status()));
    if (error) return Failed(Shown(folder) + ": cannot read the folder: " + error.message());
    for (const auto& [path, isFolder] : entries) {
        if (isFolder) {
            // The first failure ends the whole removal; what was deleted before it stays deleted.
            if (Done removed = RemoveFolder(path); !removed.ok()) return removed;
            continue;
        }
        if (IsMountPoint(path)) return Failed(MountRefusal(path, "it was not removed"));
        fs::remove(path, error);
        if (error) return Failed(Shown(path) + ": cannot remove: " + error.message());
    }
    // This removes an empty folder only, so an entry that appeared since the listing makes it
    // fail.
    fs::remove(folder, error);
    if (error) return Failed(Shown(folder) + ": cannot remove: " + error.message());
    return {};
}

}  // namespace

// Works on the text alone, without looking at the disk. With a tool folder T, "a/../T/x" becomes
// "T/x" and matches by its first part, while "Tx/y" does not.
bool IsOwnPathOfVoice(const fs::path& relative) {
    const fs::path normal = relative.lexically_normal();
    if (normal.empty()) return false;
    if (*normal.begin() == kToolFolderName) return true;
    for (const char* name : kOwnFilesBesideTheClips)
        if (normal == HostPath(name)) return true;
    return false;
}

void AllowWritingInto(const fs::path& folder) {
#if !defined(_WIN32)
    // Only a denial by permissions is worth a chmod; a missing folder or a read-only file system
    // gives another errno and is left alone.
    if (::access(folder.c_str(), W_OK | X_OK) == 0 || errno != EACCES) return;
    struct stat status;
    // chmod follows links, so lstat must first show a real folder. The owner's bits are added and
    // the others kept: 0555 becomes 0755. A failed chmod goes unreported here.
    if (::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        (void)::chmod(folder.c_str(), (status.st_mode & 07777) | S_IRWXU);
#else
    (void)folder;
#endif
}

bool IsMountPoint(const fs::path& folder) {
#if defined(_WIN32)
    (void)folder;
    return false;
#else
#if defined(__linux__) && defined(STATX_ATTR_MOUNT_ROOT)
    // The system says so itself, bind mounts of the same file system too.
    struct statx extended;
    // The mask tells whether the attribute is supported at all; without that test, an unset bit
    // could not be told from an unknown one, and the device comparison below would be skipped.
    if (::statx(AT_FDCWD, folder.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_INO, &extended) == 0 &&
        (extended.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT))
        return (extended.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
#endif
    // Elsewhere: on another device than the folder that holds it.
    struct stat self, parent;
    if (::lstat(folder.c_str(), &self) != 0 || S_ISLNK(self.st_mode)) return false;
    // For a folder, ".." leads out of the mount to the folder holding it; a file has no "..", so
    // its parent path is used.
    if (::stat((S_ISDIR(self.st_mode) ? folder / ".." : folder.parent_path()).c_str(), &parent) != 0) return false;
    // The root folder is its own parent, with the same device and inode, so it counts as a mount
    // point although the devices agree.
    return self.st_dev != parent.st_dev || (S_ISDIR(self.st_mode) && self.st_ino == parent.st_ino);
#endif
}

fs::path MountPointInside(const fs::path& folder) {
    // A file can be bound over a file, too.
    std::error_code error;
    fs::recursive_directory_iterator entry(folder, error), end;
    for (; !error && entry != end; entry.increment(error)) {
        // The entry's type as the folder listed it: no look of its own.
        std::error_code typeError;
        if (entry->is_symlink(typeError)) continue;
        // A folder is tested before the walk descends into it, so the outermost mount on a branch
        // is the one returned.
        if (IsMountPoint(entry->path())) return entry->path();
    }
    return {};
}

Done VoiceWriteRefusal(const fs::path& voiceReal) {
    std::error_code error;
    // A voice that does not exist yet has nothing to protect.
    if (!fs::is_directory(fs::symlink_status(voiceReal, error))) return {};
    if (Done refused = OwnFilesRefusal(voiceReal); !refused.ok()) return refused;
    if (const fs::path mount = MountPointInside(voiceReal); !mount.empty())
        return Failed(MountRefusal(mount, "a voice's old version is removed once its next one is in place") +
                      "; nothing changed");
    return {};
}

Done RemoveTree(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (!fs::exists(status)) return {};
    // A link at `path` is removed itself, not what it points to.
    if (!fs::is_directory(status)) {
        fs::remove(path, error);
        if (error) return Failed(Shown(path) + ": cannot remove: " + error.message());
        return {};
    }
    // Refused before anything goes; RemoveFolder looks again at each
    // folder, for one mounted meanwhile.
    if (IsMountPoint(path)) return Failed(MountRefusal(path, "it was not removed"));
    // The whole tree is searched before the first deletion, so a mount found here leaves
    // everything in place, not a half-removed folder.
    if (const fs::path mount = MountPointInside(path); !mount.empty())
        return Failed(MountRefusal(mount, "nothing in " + Shown(path) + " was removed"));
    if (Done removed = RemoveFolder(path); !removed.ok()) return removed;
    return {};
}

}  // namespace adlib_tool
