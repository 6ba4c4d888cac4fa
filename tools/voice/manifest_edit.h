// `add` and `remove` on a voice built from a manifest edit that manifest
// too, so that the next build keeps their work rather than undo it: a
// line is appended, replaced or removed, every other line stays byte for
// byte, and the manifest as it was is kept as MANIFEST.bak. Both files are
// replaced atomically. The build state's record of the catalogue follows
// the edit, so the next build sees no edit it would undo, and `add`'s clip
// is recorded as current for the line written.
//
// The steps fit a command that writes only after all its checks: begin
// (read the state and the manifest), plan the lines, then compose what the
// commit writes, which the voice's transaction stages with the catalogue
// (VoiceTransaction::WriteEdit).
#ifndef ADLIB_TOOLS_VOICE_MANIFEST_EDIT_H
#define ADLIB_TOOLS_VOICE_MANIFEST_EDIT_H

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "adlib.h"
#include "base/result.h"
#include "catalog/catalog_listing.h"
#include "media/conform.h"
#include "voice/build_state.h"
#include "voice/voice_paths.h"
#include "voice/manifest_write.h"

namespace adlib_tool {

struct ManifestEdit {
    bool active = false;             // the state names a manifest and the command edits it
    std::filesystem::path voice;
    BuildState state;
    std::filesystem::path manifest;  // as the state names it (relative sources start from its folder)
    std::string before;              // its bytes as read
    Listing listing;                 // `before`, parsed
    std::vector<std::string> lines;  // `before` cut into lines, each with its line ending
    std::vector<bool> dropped;       // per line: removed by the edit
    std::vector<std::pair<std::size_t, std::string>> placed;  // a line index and the text put there (index = end: appended)
    std::vector<CatalogItem> removedItems;  // what the edit takes out of the catalogue
    std::optional<CatalogItem> addedItem;   // and puts in, at the place of the first removed
    // `add`: the recording as it was before it was conformed, and the clip
    // made from it, which the state then knows as current.
    std::filesystem::path source;
    std::optional<FileStamp> sourceStamp;
    std::optional<std::string> sourceHash;
    std::optional<ClipState> addedClip;
    // What conform found about the added recording, kept with its clip.
    std::optional<RecordingVerdict> addedRecording;
    std::optional<KeptTextCheck> addedTextCheck;  // whether the added take says its text
    std::filesystem::path addedClipFile;
};

// Reads the voice's build state and, unless `skip` (--no-manifest), the
// manifest to edit: `named` (--manifest) where given, else the one the
// state names. The state is data, not authority: the file it names is
// edited only when it is still the file the voice was built from (the
// device and inode the state keeps) or lists exactly the catalogue the
// state recorded (a studio copied elsewhere, a state of an older build),
// and either must read as a manifest. `add` names the recording it is about to
// conform, whose stamp and hash are taken now, before it is read. Fails
// when the manifest cannot be read or may not be edited; nothing is
// written.
Result<ManifestEdit> BeginManifestEdit(const std::filesystem::path& voice, bool skip,
                                       const std::filesystem::path& source = {},
                                       const std::filesystem::path& named = {});

// `add --replace`: the settings (and text) of the first line that made
// one of `replaced`; none when the manifest has no such line.
std::optional<LineSettings> ReplacedLineSettings(const ManifestEdit& edit,
                                                 const std::vector<AudioItemRecord>& replaced);

// `add`: a line for `added`, whose clip `clip` (as written, in the staged
// version) was made from the source
// named at the beginning with `options` (which gave it the format
// `written`), saying `text` (none: no text=), in place of the first line of
// `replaced` (the items it replaces); their other lines go. Appended when
// they have none.
void PlanAddedLine(ManifestEdit& edit, const std::vector<AudioItemRecord>& replaced, const AudioItemRecord& added,
                   const std::filesystem::path& clip, const ConformOptions& options, ClipFormat written,
                   const std::optional<std::string>& text = std::nullopt);

// The studio: the manifest itself, edited without a voice behind it
// (so no build state follows the edit). Fails when it cannot be read;
// nothing is written.
Result<ManifestEdit> BeginManifestFileEdit(const std::filesystem::path& manifest);

// The studio's choice of a take: line `line` (counted from 1) names
// `source` as its recording, named as ManifestLine names it; its other
// fields stay byte for byte. Fails when that line holds no item with
// `record`'s id and name (the manifest changed meanwhile).
Done PlanSourceChange(ManifestEdit& edit, std::size_t line, const AudioItemRecord& record,
                      const std::filesystem::path& source);

// `remove`: the lines of `removed` go.
void PlanRemovedLines(ManifestEdit& edit, const std::vector<AudioItemRecord>& removed);

// What committing the edit writes, once the catalogue is staged: the
// manifest's new text (none when it stays as it is), the state that
// follows the edit (its record of the catalogue, the added clip as
// current, stamped at `addedClipFile`), and the line that tells it. The
// state goes into the staged version with the catalogue; the manifest is
// written once that version is in place (manifest_write.h).
struct ManifestCommit {
    std::optional<ManifestWrite> write;
    std::optional<BuildState> state;  // when the edit changes the state
    std::string told;                 // "edited MANIFEST: ...", or why it is left as it was; empty when inactive
};
ManifestCommit ComposeManifestCommit(const ManifestEdit& edit);

// What a build of the voice reads (FilesABuildReads): the manifest the
// edit takes and its recordings, or, where the edit leaves the manifest
// alone, the one the state names, as far as it reads. `add` never writes
// its clip over one of them.
std::map<FileIdentity, std::string> FilesTheVoiceIsBuiltFrom(const ManifestEdit& edit);

// A manifest edited without a voice behind it (`voice` empty): MANIFEST.bak
// and the manifest written at once. Returns the line that tells the edit
// (ManifestCommit::told).
Result<std::string> CommitManifestEdit(const ManifestEdit& edit);

// The manifest line of an item, without its line ending: id, name, the
// source (relative to `manifestFolder` when it lies below it, else
// absolute), the file name where it is not the name plus ".wav" (an empty
// field where settings follow), then the settings.
std::string ManifestLine(const AudioItemRecord& record, const std::filesystem::path& manifestFolder,
                         const std::filesystem::path& source, const LineSettings& settings);

}  // namespace adlib_tool

#endif
