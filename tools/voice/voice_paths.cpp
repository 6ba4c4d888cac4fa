#include "voice/voice_paths.h"

#include <string_view>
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

// For `path` and `folder` both in normal form (`folder` without a trailing
// separator): the text of `path` after `folder` and a separator when
// `path` lies inside it, which is then the relative path lexically_relative
// gives; empty where the texts do not show it, in which case LiesInside
// decides. Comparing the texts spares splitting both into parts for every
// clip of a build.
std::string_view TextInside(const fs::path& folder, const fs::path& path) {
#if !defined(_WIN32)
    const std::string& outer = folder.native();
    const std::string& inner = path.native();
    if (outer.empty() || inner.size() <= outer.size() + 1 || inner.compare(0, outer.size(), outer) != 0 ||
        inner[outer.size()] != '/' || outer.back() == '/' || inner.back() == '/')
        return {};
    const std::string_view rest(inner.data() + outer.size() + 1, inner.size() - outer.size() - 1);
    if (rest == ".." || rest.compare(0, 3, "../") == 0) return {};
    return rest;
#else
    (void)folder;
    (void)path;
    return {};
#endif
}

// Whether the text of `path` begins with that of `folder` and a separator,
// as it must where a path in normal form lies inside a folder in normal
// form; where it does not, LiesInside is false.
bool MayLieInside(const fs::path& folder, const fs::path& path) {
#if !defined(_WIN32)
    const std::string& outer = folder.native();
    const std::string& inner = path.native();
    return inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
           (inner[outer.size()] == '/' || (!outer.empty() && outer.back() == '/'));
#else
    (void)folder;
    (void)path;
    return true;
#endif
}

// Whether `real` is one of the voice's own files; `seen` is the look at it
// when one was taken (its number of names tells a hard link to one), and
// `inNormalForm` says `real` needs no normalising.
bool IsOwnFile(const OwnFilesOfVoice& own, const fs::path& real, const std::optional<FileStatus>* seen,
               bool inNormalForm) {
    const fs::path normal = inNormalForm ? real : real.lexically_normal();
    // Letter case aside too: the voice may be copied to a system that
    // folds it, and no clip should be named like the catalogue there.
    const std::string text = normal.string();
    for (const std::string& file : own.filesFolded)
        if (text.size() == file.size() && AsciiLower(text) == file) return true;
    for (const fs::path& folder : own.folders)
        if (MayLieInside(folder, normal) ? LiesInside(folder, normal) : normal == folder) return true;
#if !defined(_WIN32)
    // Another name of an own file is a hard link to it: only a file with
    // more than one link can be one.
    const std::optional<FileStatus> looked = seen ? *seen : StatusOf(normal);
    if (!looked || !looked->identity || looked->links < 2) return false;
    for (const fs::path& file : own.files) {
        const std::optional<FileIdentity> ownIdentity = IdentityOf(file);
        if (ownIdentity && *ownIdentity == *looked->identity) return true;
    }
#else
    (void)seen;
#endif
    return false;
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

OwnFilesOfVoice OwnFilesOf(const fs::path& voiceReal) {
    OwnFilesOfVoice own;
    own.voiceReal = voiceReal;
    own.voiceRealNormal = voiceReal == voiceReal.lexically_normal();
    for (const char* name : {kCatalogFileName, kCatalogBackupName, kBuildStateName, kBuildLockName}) {
        own.files.push_back((voiceReal / HostPath(name)).lexically_normal());
        own.filesFolded.push_back(AsciiLower(own.files.back().string()));
    }
    // A build file named "FOLDER/NAME" makes FOLDER one that holds only
    // the tool's own files.
    for (const char* name : {kBuildStateName, kCatalogBackupName}) {
        const fs::path relative = HostPath(name);
        if (relative.has_parent_path()) own.folders.push_back((voiceReal / *relative.begin()).lexically_normal());
    }
    return own;
}

bool IsOwnFileOfVoice(const fs::path& voiceReal, const fs::path& real) {
    return IsOwnFile(OwnFilesOf(voiceReal), real, nullptr, false);
}

bool IsOwnFileOfVoice(const OwnFilesOfVoice& own, const fs::path& real, const std::optional<FileStatus>& status) {
    return IsOwnFile(own, real, &status, false);
}

Result<VoicePath> ResolveInVoice(const fs::path& voiceReal, const std::string& fileName) {
    return ResolveInVoice(OwnFilesOf(voiceReal), fileName);
}

Result<VoicePath> ResolveInVoice(const OwnFilesOfVoice& own, const std::string& fileName) {
    const fs::path& voiceReal = own.voiceReal;
    VoicePath result;
    const auto shown = [&fileName] { return "the file name \"" + EscapeBytes(fileName) + "\""; };
    fs::path current = voiceReal;
    fs::path firstLink;
    fs::path firstTarget;
    // The look at `current` where its last part was no link (a look at a
    // link's target is taken once the walk has ended).
    std::optional<FileStatus> lastLook;
    bool lastLooked = false;
    std::error_code error;
    for (const fs::path& part : HostPath(fileName)) {
        if (part.empty() || part == "/") continue;
        fs::path next = current / part;
        std::optional<FileStatus> look = StatusOf(next, false);
        if (look && look->link) {
            const fs::path target = fs::read_symlink(next, error);
            if (firstLink.empty()) {
                firstLink = next;
                firstTarget = target;
            }
            const fs::path resolved = fs::canonical(next, error);
            if (error)
                return Failed(shown() + " leads through the link " + EscapeBytes(next.string()) + " (to " +
                              EscapeBytes(target.string()) + "), which names nothing that exists");
            current = resolved;
            lastLooked = false;
        } else {
            current = std::move(next);
            lastLook = std::move(look);
            lastLooked = true;
        }
    }
    result.real = current.lexically_normal();
    // A look that did not follow links is the file's own where it is none.
    result.status = lastLooked ? std::move(lastLook) : StatusOf(result.real);
    const auto through = [&] {
        return firstLink.empty() ? std::string()
                                 : " leads through the link " + EscapeBytes(firstLink.string()) + " (to " +
                                       EscapeBytes(firstTarget.string()) + ")";
    };
    const std::string_view inside = own.voiceRealNormal ? TextInside(voiceReal, result.real) : std::string_view();
    if (inside.empty() && !LiesInside(voiceReal, result.real)) {
        const std::string link = through();
        return Failed(shown() + (link.empty() ? " leads" : link) + " to " + EscapeBytes(result.real.string()) +
                      ", outside the voice's folder " + EscapeBytes(voiceReal.string()));
    }
    if (IsOwnFile(own, result.real, &result.status, true)) {
        const std::string link = through();
        return Failed(shown() + (link.empty() ? " is" : link + " to") + " the voice's own file " +
                      EscapeBytes(result.real.string()));
    }
    result.relative = inside.empty() ? result.real.lexically_relative(voiceReal) : fs::path(std::string(inside));
    return result;
}

}  // namespace adlib_tool
