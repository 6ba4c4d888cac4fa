// Checks on a file the tool is asked to write, before it is written: why
// it cannot be created ("the folder does not exist" rather than a bare
// "cannot open"), and whether it is one of the files the command reads or
// one of a voice's own files, which no output replaces.
#ifndef ADLIB_TOOLS_CLIP_OUTPUT_FILE_H
#define ADLIB_TOOLS_CLIP_OUTPUT_FILE_H

#include <filesystem>
#include <string>
#include <vector>

#include "adlib.h"
#include "base/result.h"

namespace adlib_tool {

// Done when nothing stands in the way of creating `file`; otherwise failed
// with "the folder X does not exist", "X is not a folder" or "it is a
// directory".
Done CheckOutputFile(const std::filesystem::path& file);

// A file that an output must not be, and what it is ("the voice's catalogue").
struct GuardedFile {
    std::filesystem::path path;
    std::string role;
};

// The tool's own files of the voice in `folder`: its catalogue (unless
// `withCatalogue` is false: make-catalog writes it), the backup and the
// build files; with `withClips`, also every clip that its catalogue (if it
// has one) names.
std::vector<GuardedFile> VoiceOwnFiles(const std::filesystem::path& folder, bool withCatalogue, bool withClips);

// Adds the clip of each record, completed against `directory` as the
// library completes it.
void AddClipsOf(const std::vector<AudioItemRecord>& records, const std::string& directory,
                std::vector<GuardedFile>& guarded);

// Done when `output` is none of `guarded`, compared by real path (links
// followed) and, for files that exist, by device and inode (hard links);
// else failed with "it is ROLE".
Done CheckGuardedOutput(const std::filesystem::path& output, const std::vector<GuardedFile>& guarded);

// The one rule for what a command writes: the output is none of
// `guarded` (the files the command reads, the voice it was named), and
// none of the own files of the voices around it. Every folder from the
// output's real folder up that holds a catalogue (or a build state) is a
// voice: its catalogue (unless `withCatalogue` is false, for the
// output's own folder only: make-catalog writes it), its backup and build
// files and, with `withClips`, its clips are refused, and so is anything
// inside its .adlib folder. Done when the output may be written; else
// failed with "it is ROLE".
struct OutputRule {
    bool withCatalogue = true;
    bool withClips = true;
};
Done CheckVoiceOutput(const std::filesystem::path& output, std::vector<GuardedFile> guarded,
                      const OutputRule& rule = {});

}  // namespace adlib_tool

#endif
