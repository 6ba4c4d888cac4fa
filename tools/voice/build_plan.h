// What a build makes: from a parsed manifest, the clip files and the
// recording each is made from, once every line has been checked against
// the files on disk. Nothing is written; a line that must not be built is
// refused with a message and its line number.
#ifndef ADLIB_TOOLS_VOICE_BUILD_PLAN_H
#define ADLIB_TOOLS_VOICE_BUILD_PLAN_H

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "adlib.h"
#include "catalog/catalog_listing.h"
#include "voice/voice_build.h"
#include "voice/voice_paths.h"

namespace adlib_tool {

// What the manifest asks for, once every line has been checked.
struct BuildPlan {
    std::vector<AudioItemRecord> records;  // the catalogue: every line's record, refused or not
    std::vector<ClipJob> jobs;             // one per clip file, in manifest order; output inside the voice
    std::vector<std::filesystem::path> clipLocations;  // each job's real location, relative to the voice's folder
    // Each job's recording and clip file as planning looked at them, so
    // that a build that then finds nothing to do looks at no file again.
    std::vector<JobLooks> looks;
    // For each record, the job that makes its clip (kNoJob for a line
    // refused).
    std::vector<std::size_t> jobOfRecord;
    static constexpr std::size_t kNoJob = static_cast<std::size_t>(-1);
};

// Each record's clip file as planning looked at it (none where nothing was
// there, or the line was refused).
std::vector<std::optional<FileStatus>> ClipLooksOfRecords(const BuildPlan& plan);

// A line's recording: its source, relative to `manifestFolder` unless
// absolute.
std::filesystem::path RecordingOfLine(const ListedItem& item, const std::filesystem::path& manifestFolder);

// What a build of `listing` reads, by identity (device and inode): the
// manifest and every line's recording, each with the words that name it
// ("the recording on line 2 (PATH)"). No clip is ever written over one;
// `add` holds its clip to the same.
std::map<FileIdentity, std::string> FilesABuildReads(const Listing& listing, const std::filesystem::path& manifest,
                                                     const std::filesystem::path& manifestFolder);

// Checks what the parser cannot see alone: the sources exist and are
// files, a completed clip path fits the library, every clip lands at a
// real location inside the voice that is neither one of its own files nor
// a file this run reads (its own recording, another one, the manifest; two
// names of one file count as one), a clip file is made from one recording
// only and in one way. Lines that name the same clip file from the same
// recording the same way share one job.
//
// `manifest` is the manifest's absolute path and `manifestFolder` the
// folder relative sources are taken from; `voiceDirectory` is the voice's
// folder as given (the catalogue's directory, against which the library
// completes each clip's path) and `voiceReal` its real path, or where it
// will be. Each refused line adds one ListingError with its line number to
// `errors` and gets no job; `errors` is appended to, never cleared.
BuildPlan PlanBuild(const Listing& listing, const std::filesystem::path& manifest,
                    const std::filesystem::path& manifestFolder, const std::string& voiceDirectory,
                    const std::filesystem::path& voiceReal, std::vector<ListingError>& errors);

}  // namespace adlib_tool

#endif
