/*
 * Decides, before anything is written, whether an output path can be created and whether it would
 * replace a guarded file. CheckVoiceOutput walks from the output's folder up to the root, gathers
 * the own files of the voices it meets through VoiceOwnFiles and AddClipsOf, and hands the grown
 * list to CheckGuardedOutput. That compares first by real path, which also works for files that do
 * not exist yet, then by file identity, which catches hard links.
 */
#include "clip/output_file.h"

#include <map>
#include <system_error>

#include "adlib.hpp"
#include "base/replacing_file.h"
#include "catalog/catalog_file.h"
#include "catalog/clip_file_name.h"
#include "catalog/text_escape.h"
#include "clip/clip_paths.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace adlib_tool {
namespace {

namespace fs = std::filesystem;

// The real path a guarded file has or would have: its folder's real path
// (looked up once per folder) and its name.
class RealPaths {
public:
    // Only the folder is resolved; the file name is kept as written, so a guarded path that is
    // itself a link stays the link's own path.
    fs::path of(const fs::path& file) {
        const fs::path parent = file.parent_path().empty() ? fs::path(".") : file.parent_path();
        auto found = folders_.find(parent.native());
        if (found == folders_.end()) {
            std::error_code error;
            fs::path real = fs::canonical(parent, error);
            // canonical fails when the folder does not exist; the absolute path with "." and ".."
            // folded out still gives something to compare.
            if (error) real = fs::absolute(parent, error).lexically_normal();
            found = folders_.emplace(parent.native(), real).first;
        }
        return found->second / file.filename();
    }

private:
    std::map<fs::path::string_type, fs::path> folders_;
};

// Whether `folder` is a voice's: it holds a catalogue, or a build state
// (a voice whose catalogue is gone keeps its tool's files).
bool IsVoiceFolder(const fs::path& folder) {
    std::error_code error;
    // symlink_status does not follow links, so a catalogue that is a dangling link still marks a
    // voice.
    return fs::exists(fs::symlink_status(folder / kCatalogFileName, error)) ||
           fs::exists(fs::symlink_status(folder / kBuildStateName, error));
}

}  // namespace

Done CheckOutputFile(const fs::path& file) {
    std::error_code error;
    if (fs::is_directory(file, error)) return Failed("it is a directory");
    const fs::path folder = file.parent_path();
    if (folder.empty()) return {};
    const fs::file_status status = fs::status(folder, error);
    if (status.type() == fs::file_type::not_found) return Failed("the folder " + folder.string() + " does not exist");
    // none and unknown mean that the folder's type could not be learned, for instance for want of
    // permission; that alone does not refuse the output.
    if (status.type() != fs::file_type::directory && status.type() != fs::file_type::none &&
        status.type() != fs::file_type::unknown)
        return Failed(folder.string() + " is not a folder");
    return {};
}

std::vector<GuardedFile> VoiceOwnFiles(const fs::path& folder, bool withCatalogue, bool withClips) {
    std::vector<GuardedFile> guarded;
    if (withCatalogue) guarded.push_back({folder / kCatalogFileName, "the voice's catalogue"});
    guarded.push_back({folder / kCatalogBackupName, "the voice's catalogue backup"});
    guarded.push_back({folder / kBuildStateName, "the voice's build state"});
    guarded.push_back({folder / kBuildLockName, "the voice's build lock"});
    // What a voice built before the tool's folder may still hold.
    guarded.push_back({folder / kOlderCatalogBackupName, "the voice's catalogue backup"});
    guarded.push_back({folder / kOlderBuildStateName, "the voice's build state"});
    if (withClips) {
        // A catalogue that is missing or cannot be read adds no clips and reports no error; the
        // fixed names above stay guarded.
        if (const Result<CatalogFileImage> image = ReadCatalogFile(folder / kCatalogFileName); image.ok())
            AddClipsOf(image.value().records, folder.string(), guarded);
    }
    return guarded;
}

void AddClipsOf(const std::vector<AudioItemRecord>& records, const std::string& directory,
                std::vector<GuardedFile>& guarded) {
    const std::string stored = StoredDirectory(directory);
    // Item numbers count from 0 over all records, so a record skipped for its empty file name
    // still uses up its index.
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::string fileName(adlib::FieldText(records[i].fileName));
        if (fileName.empty()) continue;
        guarded.push_back({HostPath(CompletePath(stored, fileName)),
                           "the clip of item " + std::to_string(i) + " (" + EscapeBytes(fileName) + ")"});
    }
}

Done CheckGuardedOutput(const fs::path& output, const std::vector<GuardedFile>& guarded) {
    const ResolvedOutput resolved = ResolveOutput(output);
    if (resolved.real.empty()) return {};
    RealPaths real;
    const fs::path target = resolved.kind == OutputKind::Stream ? real.of(output) : resolved.real;
    for (const GuardedFile& file : guarded)
        if (real.of(file.path) == target) return Failed("it is " + file.role);
    // A file that does not exist has no device and inode to compare, so the path test decides
    // alone.
    if (resolved.kind == OutputKind::Missing) return {};
    // Another name of the same file: a hard link, or a link to a clip.
#if !defined(_WIN32)
    struct stat out {};
    if (::stat(resolved.real.c_str(), &out) != 0) return {};
    for (const GuardedFile& file : guarded) {
        struct stat other {};
        // Inode numbers are unique only within one device, so both must match; a guarded file on
        // which stat fails is passed over.
        if (::stat(file.path.c_str(), &other) == 0 && other.st_dev == out.st_dev && other.st_ino == out.st_ino)
            return Failed("it is " + file.role);
    }
#else
    for (const GuardedFile& file : guarded) {
        std::error_code error;
        if (fs::equivalent(resolved.real, file.path, error)) return Failed("it is " + file.role);
    }
#endif
    return {};
}

Done CheckVoiceOutput(const fs::path& output, std::vector<GuardedFile> guarded, const OutputRule& rule) {
    const ResolvedOutput resolved = ResolveOutput(output);
    // A stream is not a voice's file; a directory is refused by the writer.
    if (resolved.kind == OutputKind::RegularFile || resolved.kind == OutputKind::Missing) {
        const fs::path start = resolved.real.empty() ? fs::absolute(output).parent_path() : resolved.real.parent_path();
        bool own = true;
        // For an output v/sub/out.wav the walk tests v/sub, then v, and so on up to the root,
        // which is its own parent_path and ends the loop.
        for (fs::path folder = start;; folder = folder.parent_path()) {
            if (folder.filename() == kToolFolderName && IsVoiceFolder(folder.parent_path()))
                return Failed("it is inside the voice's " + std::string(kToolFolderName) + " folder");
            if (IsVoiceFolder(folder)) {
                // A false rule.withCatalogue frees the catalogue only on the first turn, in the
                // output's own folder; for a voice further up, `!own` is true and its catalogue
                // stays guarded.
                std::vector<GuardedFile> voice = VoiceOwnFiles(folder, !own || rule.withCatalogue, rule.withClips);
                guarded.insert(guarded.end(), voice.begin(), voice.end());
            }
            own = false;
            if (folder == folder.parent_path() || folder.empty()) break;
        }
    }
    return CheckGuardedOutput(output, guarded);
}

}  // namespace adlib_tool
