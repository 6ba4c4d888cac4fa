#include "voice/voice_staging.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <xxhash.h>

#include "base/replacing_file.h"
#include "catalog/text_escape.h"
#include "voice/stop_signal.h"
#include "voice/voice_guard.h"
#include "voice/voice_paths.h"

namespace adlib_tool {

namespace fs = std::filesystem;

namespace {

// The longest name a folder entry may have on the systems the tool runs on.
constexpr std::size_t kNameMax = 255;

// ".NAME" + suffix, where that fits in a name; for a voice whose name is
// too long for it (the library takes a folder name of up to 246 bytes),
// NAME cut short and followed by a hash of the whole of it, so that two
// long names that begin alike keep their own.
fs::path Beside(const fs::path& voiceReal, const char* suffix) {
    const std::string name = voiceReal.filename().string();
    const std::string whole = "." + name + suffix;
    if (whole.size() <= kNameMax) return voiceReal.parent_path() / whole;
    char tag[18];
    std::snprintf(tag, sizeof tag, "~%016llx",
                  static_cast<unsigned long long>(XXH3_64bits(name.data(), name.size())));
    const std::size_t kept = kNameMax - 1 - std::strlen(tag) - std::strlen(suffix);
    return voiceReal.parent_path() / ("." + name.substr(0, kept) + tag + suffix);
}

fs::path OldVersionOf(const fs::path& voiceReal) { return Beside(voiceReal, ".adlib-old"); }

std::string PathFailure(const fs::path& path, const std::string& what, const std::error_code& error) {
    return path.string() + ": " + what + (error ? ": " + error.message() : std::string());
}

// Whether `inStaging` already is what `inVoice` is: the same file (hard
// link), the same link, or both FIFOs.
bool AlreadyMirrored(const fs::path& inVoice, const fs::file_status voiceStatus, const fs::path& inStaging,
                     const fs::file_status stagingStatus) {
    // Entries of different types fall through every test and count as not mirrored. So does a
    // regular file that was copied rather than linked, because its identity differs from the
    // original's; Prune then removes it and Fill makes it afresh.
    std::error_code error;
    if (fs::is_symlink(voiceStatus) && fs::is_symlink(stagingStatus))
        return fs::read_symlink(inVoice, error) == fs::read_symlink(inStaging, error) && !error;
    if (fs::is_regular_file(voiceStatus) && fs::is_regular_file(stagingStatus)) {
        const auto a = IdentityOf(inVoice);
        const auto b = IdentityOf(inStaging);
        return a && b && *a == *b;
    }
    return fs::is_fifo(voiceStatus) && fs::is_fifo(stagingStatus);
}

// A folder must survive if a kept clip lies anywhere below it. With "a/b.wav" kept, the folder "a"
// gives the remainder "b.wav" and is held, while "c" gives "../a/b.wav", whose leading ".." shows
// that the clip lies outside.
bool IsKeptOrHoldsKept(const fs::path& relative, const std::set<fs::path>& keep) {
    for (const fs::path& kept : keep) {
        if (kept == relative) return true;
        const fs::path inside = kept.lexically_relative(relative);
        if (!inside.empty() && *inside.begin() != "..") return true;
    }
    return false;
}

// Removes from a leftover staging folder everything that the voice does
// not hold as it stands, except `keep`.
Done Prune(const fs::path& voice, const fs::path& staging, const std::set<fs::path>& keep) {
    std::vector<fs::path> doomed;
    std::error_code error;
    fs::recursive_directory_iterator entry(staging, error), end;
    for (; !error && entry != end; entry.increment(error)) {
        if (StopOnSignal::requested()) return {};  // the caller looks at the stop
        const fs::path relative = entry->path().lexically_relative(staging);
        const fs::file_status stagingStatus = entry->symlink_status();
        std::error_code ignored;
        const fs::file_status voiceStatus = fs::symlink_status(voice / relative, ignored);
        if (fs::is_directory(stagingStatus)) {
            if (fs::is_directory(voiceStatus) || IsKeptOrHoldsKept(relative, keep)) {
                // An earlier run may have given it the voice's mode already.
                AllowWritingInto(entry->path());
                continue;
            }
            entry.disable_recursion_pending();
            doomed.push_back(entry->path());
            continue;
        }
        if (keep.count(relative) && fs::is_regular_file(stagingStatus)) continue;
        if (!AlreadyMirrored(voice / relative, voiceStatus, entry->path(), stagingStatus))
            doomed.push_back(entry->path());
    }
    if (error) return Failed(PathFailure(staging, "cannot read the staging folder", error));
    for (const fs::path& path : doomed)
        if (Done removed = RemoveTree(path); !removed.ok())
            return Failed("cannot remove what an earlier run left: " + removed.message());
    return {};
}

// A copy where a hard link cannot be made; it keeps the file's time, so
// that a build still finds its clip current.
Done CopyInto(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    if (error) {
        std::error_code ignored;  // the cause told is the copy's
        fs::remove(to, ignored);
        return Failed(PathFailure(from, "cannot copy into the staging folder", error));
    }
    const fs::file_time_type time = fs::last_write_time(from, error);
    if (!error) fs::last_write_time(to, time, error);
    return {};
}

Done LinkInto(const fs::path& from, const fs::path& to) {
    if (::link(from.c_str(), to.c_str()) == 0) return {};
    const int cause = errno;
    if (cause != EXDEV && cause != EPERM && cause != EMLINK && cause != ENOTSUP && cause != EOPNOTSUPP &&
        cause != EACCES)
        return Failed(from.string() + ": cannot link into the staging folder: " + std::strerror(cause));
    return CopyInto(from, to);
}

Done Fill(const fs::path& voice, const fs::path& staging) {
    std::error_code error;
    fs::recursive_directory_iterator entry(voice, error), end;
    for (; !error && entry != end; entry.increment(error)) {
        if (StopOnSignal::requested()) return {};  // the caller looks at the stop
        const fs::path relative = entry->path().lexically_relative(voice);
        const fs::path target = staging / relative;
        const fs::file_status status = entry->symlink_status();
        std::error_code present;
        const fs::file_status there = fs::symlink_status(target, present);
        if (fs::is_directory(status)) {
            // Made writable: the folder takes the voice's mode only once
            // everything is in it (SyncStaging).
            if (!fs::exists(there)) {
                fs::create_directory(target, error);
                if (error) return Failed(PathFailure(target, "cannot create the folder", error));
            }
            continue;
        }
        if (fs::exists(there) || fs::is_symlink(there)) continue;  // already mirrored, or kept
        // The voice's own files are never carried over as links: a writer
        // of the next version would write through them.
        if (!fs::is_regular_file(status) && IsOwnPathOfVoice(relative))
            return VoiceWriteRefusal(voice);
        if (fs::is_regular_file(status)) {
            if (Done linked = LinkInto(entry->path(), target); !linked.ok()) return linked;
        } else if (fs::is_symlink(status)) {
            const fs::path link = fs::read_symlink(entry->path(), error);
            if (!error) fs::create_symlink(link, target, error);
            if (error) return Failed(PathFailure(target, "cannot recreate the link", error));
        } else if (fs::is_fifo(status)) {
            if (::mkfifo(target.c_str(), static_cast<mode_t>(status.permissions())) != 0)
                return Failed(target.string() + ": cannot recreate the FIFO: " + std::strerror(errno));
        } else {
            return Failed(entry->path().string() +
                          ": cannot carry it into the next version of the voice: neither a file, a folder, a link "
                          "nor a FIFO");
        }
    }
    if (error) return Failed(PathFailure(voice, "cannot read the voice's folder", error));
    return {};
}

// The staged folders were kept writable while the next version was made
// in them; they take the modes of the voice's folders now, the staging
// folder its own. Whether any mode changed.
bool GiveFoldersTheVoicesModes(const fs::path& voice, const fs::path& staging) {
    std::vector<std::pair<fs::path, fs::perms>> modes;
    std::error_code error;
    const auto note = [&](const fs::path& inVoice, const fs::path& inStaging) {
        std::error_code ignored;
        const fs::file_status wanted = fs::symlink_status(inVoice, ignored);
        const fs::file_status now = fs::symlink_status(inStaging, ignored);
        if (fs::is_directory(wanted) && fs::is_directory(now) && wanted.permissions() != now.permissions())
            modes.emplace_back(inStaging, wanted.permissions());
    };
    note(voice, staging);
    fs::recursive_directory_iterator entry(staging, error), end;
    for (; !error && entry != end; entry.increment(error))
        if (fs::is_directory(entry->symlink_status()))
            note(voice / entry->path().lexically_relative(staging), entry->path());
    // Set once the walk is done: a folder without read permission could
    // not be walked into any more.
    for (const auto& [folder, mode] : modes) fs::permissions(folder, mode, error);
    return !modes.empty();
}

Done SyncPath(const fs::path& path, bool folder) {
    const int descriptor = ::open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (descriptor < 0) return Failed(path.string() + ": cannot open to sync: " + std::strerror(errno));
    const int synced = ::fsync(descriptor);
    const int cause = errno;
    ::close(descriptor);
    if (synced != 0) return Failed(path.string() + ": cannot sync: " + std::strerror(cause));
    return {};
}

}  // namespace

fs::path StagingFolderOf(const fs::path& voiceReal) { return Beside(voiceReal, ".adlib-staging"); }
fs::path LockFileOf(const fs::path& voiceReal) { return Beside(voiceReal, ".adlib-lock"); }

Result<fs::path> RealVoiceFolder(const std::string& voiceDirectory, bool makeParent) {
    std::error_code error;
    fs::path real;
    fs::path absolute = fs::absolute(voiceDirectory, error).lexically_normal();
    if (!absolute.has_filename()) absolute = absolute.parent_path();
    if (fs::exists(absolute, error)) {
        if (!fs::is_directory(absolute, error)) return Failed(voiceDirectory + " exists and is not a folder");
        real = fs::canonical(absolute, error);
        if (error) return Failed(PathFailure(absolute, "cannot find the folder's real path", error));
        // The next version is made in the parent and swapped in by a rename,
        // which cannot cross from one file system to another.
        const auto voiceIdentity = IdentityOf(real);
        const auto parentIdentity = IdentityOf(real.parent_path());
        if (voiceIdentity && parentIdentity && voiceIdentity->device != parentIdentity->device)
            return Failed(real.string() + " is a mount point: a voice is replaced by a new version made beside it in "
                                          "its parent folder, on the same file system; use a folder inside it");
    } else {
        const fs::path parent = absolute.parent_path();
        if (makeParent) {
            fs::create_directories(parent, error);
            if (error) return Failed(PathFailure(parent, "cannot create the folder", error));
        }
        const fs::path parentReal = fs::canonical(parent, error);
        if (error) return Failed(PathFailure(parent, "no such folder", error));
        real = parentReal / absolute.filename();
    }
    if (real.parent_path() == real || real.filename().empty())
        return Failed(voiceDirectory + ": a voice needs a parent folder to be replaced in");
    return real;
}

Done RecoverInterruptedPublication(const fs::path& voiceReal) {
    const fs::path old = OldVersionOf(voiceReal);
    std::error_code error;
    if (!fs::exists(fs::symlink_status(old, error))) return {};
    if (!fs::exists(fs::symlink_status(voiceReal, error))) {
        fs::rename(old, voiceReal, error);
        if (error) return Failed(PathFailure(old, "cannot put the previous version of the voice back", error));
        return {};
    }
    // A folder mounted in the old version since stays, and so does the
    // old version; the next run tries again.
    (void)RemoveTree(old);
    return {};
}

Done MirrorVoice(const fs::path& voice, const fs::path& staging, const std::set<fs::path>& keep) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(staging, error);
    if (fs::exists(status) && !fs::is_directory(status)) {
        fs::remove(staging, error);
        if (error) return Failed(PathFailure(staging, "cannot remove what an earlier run left", error));
    }
    const bool voiceExists = fs::is_directory(voice, error);
    if (fs::is_directory(fs::symlink_status(staging, error)) && IsMountPoint(staging))
        return Failed(EscapeBytes(staging.string()) +
                      " is a mount point: the next version of a voice is made in a folder of its own there, and what "
                      "is mounted there is not the voice's; unmount it");
    if (fs::is_directory(fs::symlink_status(staging, error))) {
        // With no voice yet, only the kept clips stay.
        if (Done pruned = Prune(voice, staging, keep); !pruned.ok()) return pruned;
    } else {
        fs::create_directory(staging, error);
        if (error) return Failed(PathFailure(staging, "cannot create the staging folder", error));
    }
    if (!voiceExists) return {};
    return Fill(voice, staging);
}

Done SyncStaging(const fs::path& staging) {
#if defined(__linux__)
    // One flush of the whole file system: the clips were written unsynced,
    // and one syncfs costs the journal one commit where a sync of each file
    // costs one per file (and the writers queue on it).
    if (Done synced = SyncFileSystemOf(staging); !synced.ok())
        return Failed(staging.string() + ": cannot sync: " + synced.message());
    return {};
#else
    std::error_code error;
    fs::recursive_directory_iterator entry(staging, error), end;
    for (; !error && entry != end; entry.increment(error)) {
        const fs::file_status status = entry->symlink_status();
        if (fs::is_directory(status)) {
            if (Done synced = SyncPath(entry->path(), true); !synced.ok()) return synced;
        } else if (fs::is_regular_file(status)) {
            // A file linked in from the voice has two links or more and is
            // on the disk already; a file this run wrote, or copied, has one.
            struct stat file;
            if (::stat(entry->path().c_str(), &file) == 0 && file.st_nlink > 1) continue;
            if (Done synced = SyncPath(entry->path(), false); !synced.ok()) return synced;
        }
    }
    if (error) return Failed(PathFailure(staging, "cannot read the staging folder", error));
    return SyncPath(staging, true);
#endif
}

Result<Warnings> PublishStaging(const fs::path& voice, const fs::path& staging) {
    Warnings warnings;
    std::error_code error;
    const bool voiceExists = fs::exists(fs::symlink_status(voice, error));
    if (voiceExists && GiveFoldersTheVoicesModes(voice, staging)) {
        if (Done synced = SyncFileSystemOf(staging); !synced.ok())
            return Failed(staging.string() + ": cannot sync: " + synced.message());
    }
    bool done = false;
#if defined(__linux__)
    const unsigned flags = voiceExists ? RENAME_EXCHANGE : RENAME_NOREPLACE;
    if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, voice.c_str(), flags) == 0) {
        done = true;
    } else if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        return Failed("cannot swap " + staging.string() + " into the place of " + voice.string() + ": " +
                      std::strerror(errno));
    }
#endif
    if (!done) {
        // No atomic exchange here: the old version is renamed away and the
        // new one into its place, so for a moment there is no voice.
        if (voiceExists) {
            const fs::path old = OldVersionOf(voice);
            fs::rename(voice, old, error);
            if (error) return Failed(PathFailure(voice, "cannot move the voice aside", error));
            fs::rename(staging, voice, error);
            if (error) {
                std::error_code ignored;
                fs::rename(old, voice, ignored);
                return Failed(PathFailure(staging, "cannot move the new version into place", error));
            }
            fs::rename(old, staging, error);
            warnings.push_back("this system cannot exchange two folders in one step: " + voice.string() +
                               " was missing for a moment");
        } else {
            fs::rename(staging, voice, error);
            if (error) return Failed(PathFailure(staging, "cannot move the new voice into place", error));
        }
    }
    if (Done synced = SyncPath(voice.parent_path(), true); !synced.ok())
        warnings.push_back(synced.message() + " (the new version is in place)");
    if (voiceExists) {
        if (Done removed = RemoveTree(staging); !removed.ok())
            warnings.push_back("the previous version could not be removed (" + removed.message() +
                               "); the next run removes it");
    }
    return warnings;
}

void DiscardStaging(const fs::path& staging) { (void)RemoveTree(staging); }

}  // namespace adlib_tool
