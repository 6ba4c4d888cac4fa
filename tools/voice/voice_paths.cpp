/*
 * Turns a catalogue's file name into a real location and refuses it when that lies outside the
 * voice or is one of the voice's own files. ResolveInVoice walks the name part by part, following
 * links, then applies LiesInside and IsOwnFileOfVoice to the outcome. Those checks compare paths
 * lexically, so they rely on real, normalised paths; hard links, which no path reveals, are caught
 * by device and inode where the system has them.
 */
#include "voice/voice_paths.h"

#include <system_error>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "catalog/clip_file_name.h"
#include "catalog/text_escape.h"
#include "clip/clip_paths.h"

namespace adlib_tool {

namespace fs = std::filesystem;

namespace {

// Folds A to Z alone and leaves other bytes as they are, so the result does not depend on the
// locale.
std::string AsciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool LiesInside(const fs::path& folder, const fs::path& path) {
    // Compared part by part, not as text. For the folder /v, /v/a/b gives "a/b" and is inside; /v
    // itself gives "." and /vx gives "../vx", and neither is. An empty result means that no
    // relative path exists.
    const fs::path relative = path.lexically_relative(folder);
    if (relative.empty() || relative == ".") return false;
    return *relative.begin() != "..";
}

// The voice's own files, as paths inside its real folder.
std::vector<fs::path> OwnFiles(const fs::path& voiceReal) {
    std::vector<fs::path> own;
    for (const char* name : {kCatalogFileName, kCatalogBackupName, kBuildStateName, kBuildLockName})
        own.push_back((voiceReal / HostPath(name)).lexically_normal());
    return own;
}

// The folders that hold only the tool's own files (a build file named
// "FOLDER/NAME" makes FOLDER one of them).
std::vector<fs::path> OwnFolders(const fs::path& voiceReal) {
    std::vector<fs::path> folders;
    for (const char* name : {kBuildStateName, kCatalogBackupName}) {
        const fs::path relative = HostPath(name);
        // begin() is the topmost part, so a name such as "a/b/c" would claim the whole of "a".
        if (relative.has_parent_path()) folders.push_back((voiceReal / *relative.begin()).lexically_normal());
    }
    return folders;
}

}  // namespace

std::optional<FileIdentity> IdentityOf(const fs::path& file) {
#if !defined(_WIN32)
    struct stat status;
    if (::stat(file.c_str(), &status) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
#else
    (void)file;
    return std::nullopt;
#endif
}

bool SameFile(const fs::path& a, const fs::path& b) {
    const std::optional<FileIdentity> first = IdentityOf(a);
    if (first) {
        const std::optional<FileIdentity> second = IdentityOf(b);
        return second && *first == *second;
    }
    std::error_code error;
    // weakly_canonical resolves the part of a path that exists and normalises the rest, so two
    // spellings of a file not yet written can still compare equal. An error counts as not the
    // same.
    const fs::path realA = fs::weakly_canonical(fs::absolute(a), error);
    if (error) return false;
    const fs::path realB = fs::weakly_canonical(fs::absolute(b), error);
    return !error && realA == realB;
}

bool IsOwnFileOfVoice(const fs::path& voiceReal, const fs::path& real) {
    const fs::path normal = real.lexically_normal();
    for (const fs::path& own : OwnFiles(voiceReal)) {
        // Letter case aside too: the voice may be copied to a system that
        // folds it, and no clip should be named like the catalogue there.
        if (AsciiLower(normal.string()) == AsciiLower(own.string())) return true;
    }
    // Covers whatever lies in such a folder, including files that OwnFiles does not list.
    for (const fs::path& folder : OwnFolders(voiceReal))
        if (normal == folder || LiesInside(folder, normal)) return true;
#if !defined(_WIN32)
    // Another name of an own file is a hard link to it: only a file with
    // more than one link can be one.
    struct stat status;
    // A path that cannot be examined, such as a clip not yet written, has no identity to compare,
    // so the checks by name above decide.
    if (::stat(normal.c_str(), &status) != 0 || status.st_nlink < 2) return false;
    const FileIdentity identity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
    for (const fs::path& own : OwnFiles(voiceReal)) {
        const std::optional<FileIdentity> ownIdentity = IdentityOf(own);
        if (ownIdentity && *ownIdentity == identity) return true;
    }
#endif
    return false;
}

VoicePath ResolveInVoice(const fs::path& voiceReal, const std::string& fileName) {
    VoicePath result;
    const std::string shown = "the file name \"" + EscapeBytes(fileName) + "\"";
    // Holds the real path of the parts walked so far. With the voice at /v and "sub" a link to
    // /v/clips, "sub/a.wav" goes from /v to /v/clips to /v/clips/a.wav, and the relative path
    // becomes "clips/a.wav".
    fs::path current = voiceReal;
    fs::path firstLink;
    fs::path firstTarget;
    std::error_code error;
    for (const fs::path& part : HostPath(fileName)) {
        // A separator at the end yields an empty part. Appending "/" would replace the path built
        // so far with the root.
        if (part.empty() || part == "/") continue;
        const fs::path next = current / part;
        // A part that does not exist is no link and is appended as it stands, so a new clip in a
        // new folder can be resolved.
        const fs::file_status status = fs::symlink_status(next, error);
        if (fs::is_symlink(status)) {
            const fs::path target = fs::read_symlink(next, error);
            // The first link is kept for the messages after the loop, since that is where the name
            // leaves its literal path.
            if (firstLink.empty()) {
                firstLink = next;
                firstTarget = target;
            }
            // canonical follows a chain of links in one go and fails when the end does not exist,
            // so a dangling link is refused here.
            const fs::path resolved = fs::canonical(next, error);
            if (error) {
                result.fault = shown + " leads through the link " + EscapeBytes(next.string()) + " (to " +
                               EscapeBytes(target.string()) + "), which names nothing that exists";
                return result;
            }
            current = resolved;
        } else {
            current = next;
        }
    }
    result.real = current.lexically_normal();
    const std::string through = firstLink.empty() ? std::string()
                                                  : " leads through the link " + EscapeBytes(firstLink.string()) +
                                                        " (to " + EscapeBytes(firstTarget.string()) + ")";
    // A name that resolves to the voice's folder itself is refused here too. On any refusal
    // `relative` stays empty.
    if (!LiesInside(voiceReal, result.real)) {
        result.fault = shown + (through.empty() ? " leads" : through) + " to " + EscapeBytes(result.real.string()) +
                       ", outside the voice's folder " + EscapeBytes(voiceReal.string());
        return result;
    }
    if (IsOwnFileOfVoice(voiceReal, result.real)) {
        result.fault = shown + (through.empty() ? " is" : through + " to") + " the voice's own file " +
                       EscapeBytes(result.real.string());
        return result;
    }
    result.relative = result.real.lexically_relative(voiceReal);
    return result;
}

}  // namespace adlib_tool
