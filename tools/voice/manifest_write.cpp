/*
 * Keeps one pending manifest edit as a record inside the voice and later carries it out.
 * StageManifestWrite encodes the edit into a given folder. CompleteManifestWrite finds the record
 * in a voice, decodes it and compares the manifest on disk with both of its texts, then makes the
 * write, only clears the record, or refuses. The record goes last, after the manifest and the
 * saved build state, so a run that stops or fails earlier leaves it to be found again.
 */
#include "voice/manifest_write.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

#include "catalog/catalog_file.h"
#include "catalog/clip_file_name.h"
#include "catalog/text_escape.h"
#include "voice/build_state.h"
#include "voice/voice_paths.h"

namespace adlib_tool {
namespace {

namespace fs = std::filesystem;

// "adlib manifest write 1", the manifest's path (escaped as in listings),
// the byte counts of the two texts, then the texts themselves.
const char kHeader[] = "adlib manifest write 1\n";

// The two texts are joined with nothing between them and may hold newlines, so the byte counts
// alone divide them: "a\n" before and "a\nb\n" after give the line "2 4" and then six bytes.
std::string Record(const ManifestWrite& write) {
    return kHeader + EscapeBytes(write.manifest.string()) + "\n" + std::to_string(write.before.size()) + " " +
           std::to_string(write.after.size()) + "\n" + write.before + write.after;
}

// Gives none unless the header, both line ends, the two counts and the body length all fit.
std::optional<ManifestWrite> Parse(const std::string& text) {
    // sizeof counts the terminating null too, which the record does not hold.
    const std::size_t header = sizeof kHeader - 1;
    if (text.compare(0, header, kHeader) != 0) return std::nullopt;
    const std::size_t pathEnd = text.find('\n', header);
    if (pathEnd == std::string::npos) return std::nullopt;
    const std::size_t sizesEnd = text.find('\n', pathEnd + 1);
    if (sizesEnd == std::string::npos) return std::nullopt;
    unsigned long long before = 0, after = 0;
    char rest = 0;
    const std::string sizes = text.substr(pathEnd + 1, sizesEnd - pathEnd - 1);
    // The extra %c catches trailing characters: "2 4" converts two values and passes, "2 4x"
    // converts three and "2" only one, so both are refused.
    if (std::sscanf(sizes.c_str(), "%llu %llu%c", &before, &after, &rest) != 2) return std::nullopt;
    const std::size_t body = sizesEnd + 1;
    // A body cut short is refused here: after "2 4" exactly six bytes must follow.
    if (text.size() - body != before + after) return std::nullopt;
    ManifestWrite write;
    write.manifest = UnescapeBytes(text.substr(header, pathEnd - header));
    write.before = text.substr(body, before);
    write.after = text.substr(body + before);
    return write;
}

// An empty file gives an empty string, while one that cannot be opened gives none, so callers can
// tell the two apart.
std::optional<std::string> Contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return text;
}

}  // namespace

// The backup comes first, so when it cannot be written the manifest has not been touched.
Done WriteManifest(const ManifestWrite& write) {
    fs::path backup = write.manifest;
    backup += ".bak";
    if (Done saved = WriteFileReplacing(backup, write.before); !saved.ok())
        return Failed(saved.message() + " (the manifest's backup)");
    return WriteFileReplacing(write.manifest, write.after);
}

Done StageManifestWrite(const fs::path& folder, const ManifestWrite& write) {
    if (Done made = MakeToolFolder(folder); !made.ok()) return made;
    return WriteFileReplacing(folder / kManifestWriteName, Record(write));
}

Result<bool> CompleteManifestWrite(const fs::path& voice) {
    const fs::path record = voice / kManifestWriteName;
    std::error_code error;
    // symlink_status looks at the entry itself, so a dangling link counts as a record and fails
    // below as unreadable instead of passing for nothing to do.
    if (!fs::exists(fs::symlink_status(record, error))) return false;
    const std::string named = record.string() + ": the manifest edit of an add or remove that was stopped";
    const std::optional<std::string> text = Contents(record);
    const std::optional<ManifestWrite> write = text ? Parse(*text) : std::nullopt;
    if (!write) return Failed(named + " cannot be read; remove the file once the manifest agrees with the catalogue");
    // Only the manifest the voice was built from is written.
    const BuildState state = LoadBuildState(voice);
    const std::optional<fs::path> manifest = ManifestPath(voice, state);
    // The record holds a path with its links resolved, so the state's path is resolved too before
    // the two are compared.
    const fs::path real = manifest ? fs::weakly_canonical(*manifest, error) : fs::path();
    if (!manifest || real != write->manifest)
        return Failed(named + " names " + EscapeBytes(write->manifest.string()) +
                      ", which is not the manifest the voice was built from; nothing changed");
    // The text before means the write is still to be made, the text after that it was already
    // made. Any other text holds changes the write would lose.
    const std::optional<std::string> now = Contents(write->manifest);
    if (!now || (*now != write->before && *now != write->after))
        return Failed(named + " waits to be made, but " + EscapeBytes(write->manifest.string()) +
                      " has changed since; make it agree with the catalogue, then remove " + record.string());
    if (*now == write->before) {
        // Still the file the edit read, as the state says.
        if (state.manifestFile && !(IdentityOf(write->manifest) == state.manifestFile))
            return Failed(named + " waits to be made, but " + EscapeBytes(write->manifest.string()) +
                          " is another file now; make it agree with the catalogue, then remove " + record.string());
        if (Done written = WriteManifest(*write); !written.ok()) return written.failure();
        // The manifest the next edit may take is the file just written.
        BuildState written = state;
        // Taken after the write, since replacing a file can change its identity; the old value
        // would make the identity check above reject this manifest in a later run.
        written.manifestFile = IdentityOf(write->manifest);
        if (Done saved = SaveBuildState(voice, written); !saved.ok()) return saved.failure();
    }
    // If this removal fails, the next run finds the text after in the manifest, skips the write
    // and tries only the removal again.
    fs::remove(record, error);
    if (error) return Failed(record.string() + ": cannot remove it: " + error.message());
    return true;
}

}  // namespace adlib_tool
