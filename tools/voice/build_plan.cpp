/*
 * Turns a parsed manifest into the clip jobs of a build, refusing lines that clash with the files
 * on disk. PlanBuild goes over the lines first to resolve and look at every recording, then again
 * to check each line and either open a job, join an earlier one or add an error. The first pass
 * must be complete before the second starts, as a clip may clash with a recording named further
 * down. The plan's jobs, looks and clipLocations grow together, so one job index fits all three,
 * while records and jobOfRecord are indexed by manifest line. ClipLooksOfRecords maps from one to
 * the other.
 */
#include "voice/build_plan.h"

#include <cstddef>
#include <map>
#include <string_view>
#include <system_error>

#include "adlib.hpp"
#include "catalog/catalog_paths.h"
#include "catalog/clip_file_name.h"
#include "catalog/text_escape.h"
#include "rules/limits.h"
#include "voice/voice_paths.h"

namespace adlib_tool {

namespace fs = std::filesystem;

namespace {

// The library opens a completed path of at most 259 bytes (260 with its
// NUL).
constexpr std::size_t kMaxPath = adlib::kMaxPathLength;

// Whether `source` is a relative path in normal form already: no empty,
// "." or ".." part and no separator at either end. Joined to a folder in
// normal form it needs no normalising, and it is its own RecordingKey.
bool PlainRelative(std::string_view source) {
#if !defined(_WIN32)
    if (source.empty() || source.front() == '/' || source.back() == '/') return false;
    // Walks the parts between separators: "takes/a.wav" passes with two plain parts,
    // "takes/../a.wav" fails at its second and "takes//a.wav" at the empty one.
    for (std::size_t start = 0;;) {
        const std::size_t end = source.find('/', start);
        const std::string_view part = source.substr(start, end == std::string_view::npos ? end : end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
#else
    (void)source;
    // On Windows no source counts as plain, so each takes the normalising way.
    return false;
#endif
}

}  // namespace

fs::path RecordingOfLine(const ListedItem& item, const fs::path& manifestFolder) {
    fs::path source = fs::path(item.source);
    if (source.is_relative()) source = manifestFolder / source;
    // Normalised by its text alone, without asking the disk: "takes/../a.wav" becomes "a.wav" even
    // if takes is a link.
    return source.lexically_normal();
}

std::map<FileIdentity, std::string> FilesABuildReads(const Listing& listing, const fs::path& manifest,
                                                     const fs::path& manifestFolder) {
    std::map<FileIdentity, std::string> reads;
    // Entered first, so that a line naming the manifest as its recording does not replace these
    // words.
    if (const auto identity = IdentityOf(manifest)) reads[*identity] = "the manifest " + EscapeBytes(manifest.string());
    for (const ListedItem& item : listing.items) {
        const fs::path source = RecordingOfLine(item, manifestFolder);
        // The first line to name a file keeps it; a recording without an identity is left out.
        if (const auto identity = IdentityOf(source); identity && !reads.count(*identity))
            reads[*identity] =
                "the recording on line " + std::to_string(item.line) + " (" + EscapeBytes(source.string()) + ")";
    }
    return reads;
}

BuildPlan PlanBuild(const Listing& listing, const fs::path& manifest, const fs::path& manifestFolder,
                    const std::string& voiceDirectory, const fs::path& voiceReal, std::vector<ListingError>& errors) {
    BuildPlan plan;
    plan.records = ListedRecords(listing);
    const std::string stored = StoredDirectory(voiceDirectory);
    const OwnFilesOfVoice own = OwnFilesOf(voiceReal);
    const std::size_t count = listing.items.size();
    // Each recording looked at once: whether it is there, what it is, and
    // its stamps for the build's comparison with the state.
    std::vector<fs::path> sources(count);
    std::vector<std::optional<FileStatus>> sourceLooks(count);
    // has_filename() rules out a folder that ends in a separator, such as /, where the join below
    // would double it.
    const bool folderNormal = manifestFolder == manifestFolder.lexically_normal() && manifestFolder.has_filename();
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& named = listing.items[i].source;
        sources[i] = folderNormal && PlainRelative(named) ? fs::path(manifestFolder.native() + '/' + named)
                                                         : RecordingOfLine(listing.items[i], manifestFolder);
        sourceLooks[i] = StatusOf(sources[i]);
    }
    // What the build reads (FilesABuildReads), by the line that names it
    // first; the words only once a clip would be written over it.
    constexpr std::size_t kManifest = static_cast<std::size_t>(-1);
    // emplace leaves an existing entry alone, so the manifest goes before any line and an earlier
    // line before a later one.
    std::map<FileIdentity, std::size_t> reads;
    if (const auto identity = IdentityOf(manifest)) reads.emplace(*identity, kManifest);
    for (std::size_t i = 0; i < count; ++i)
        if (sourceLooks[i] && sourceLooks[i]->identity) reads.emplace(*sourceLooks[i]->identity, i);
    // (A job takes its line's recording path over: the words work it out
    // again.)
    const auto readWords = [&](std::size_t at) {
        if (at == kManifest) return "the manifest " + EscapeBytes(manifest.string());
        return "the recording on line " + std::to_string(listing.items[at].line) + " (" +
               EscapeBytes(RecordingOfLine(listing.items[at], manifestFolder).string()) + ")";
    };
    std::map<std::string, std::size_t> jobByFile;  // the real location's VoiceFileKey -> job
    std::map<std::string, std::size_t> lineOfJob;
    // Each line starts out as refused; a check that fails can simply move on to the next line.
    plan.jobOfRecord.assign(count, BuildPlan::kNoJob);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t line = listing.items[i].line;
        const auto fail = [&](const std::string& message) { errors.push_back({line, message}); };
        const fs::path& source = sources[i];
        const std::optional<FileStatus>& sourceLook = sourceLooks[i];
        const std::string fileName(adlib::FieldText(listing.items[i].record.fileName));

        if (!sourceLook) {
            fail("the source " + EscapeBytes(source.string()) + " does not exist");
            continue;
        }
        if (!sourceLook->regular) {
            fail("the source " + EscapeBytes(source.string()) + " is not a file");
            continue;
        }
        const std::string completed = CompletePath(stored, fileName);
        // Counted in bytes, not characters: 259 pass, 260 are refused.
        if (completed.size() > kMaxPath) {
            fail("the clip's path " + EscapeBytes(completed) + " has " + std::to_string(completed.size()) +
                 " bytes; the library opens at most " + std::to_string(kMaxPath));
            continue;
        }
        Result<VoicePath> resolved = ResolveInVoice(own, fileName);
        if (!resolved.ok()) {
            fail(resolved.message());
            continue;
        }
        VoicePath& location = resolved.value();
        // A clip file that does not exist yet has no identity and cannot be one that is read.
        if (location.status && location.status->identity) {
            const FileIdentity& identity = *location.status->identity;
            // Tested before the general lookup, which would find this recording too but give a
            // less fitting message.
            if (sourceLook->identity && *sourceLook->identity == identity) {
                fail("the source " + EscapeBytes(source.string()) + " is this clip's own file; keep recordings "
                     "outside the voice, or name another file");
                continue;
            }
            // Holds for recordings of later lines and of refused ones as well, since `reads` was
            // filled from the whole listing.
            if (const auto read = reads.find(identity); read != reads.end()) {
                fail("the clip file " + EscapeBytes(fileName) + " is " + readWords(read->second) +
                     "; a build never writes over what it reads: name another file");
                continue;
            }
        }
        // Keyed by the resolved location, not the name as typed, so that two names leading to one
        // place inside the voice meet in the same job.
        const std::string key = VoiceFileKey(location.relative.generic_string());
        const auto known = jobByFile.find(key);
        if (known != jobByFile.end()) {
            // Both paths are in normal form, so "takes/a.wav" and "./takes/a.wav" compare equal
            // here.
            if (plan.jobs[known->second].source != source)
                fail("the file " + EscapeBytes(fileName) + " is made from another source on line " +
                     std::to_string(lineOfJob[key]) + "; one clip file has one recording");
            else if (const Done merged = MergeSharedClip(plan.jobs[known->second].settings, listing.items[i].settings);
                     !merged.ok())
                fail("the file " + EscapeBytes(fileName) + " is made " + merged.message() + " on line " +
                     std::to_string(lineOfJob[key]) + "; one clip file is made one way");
            else
                plan.jobOfRecord[i] = known->second;
            // Whether the line joined the job or was refused, it must not open a second one for
            // the same file.
            continue;
        }
        jobByFile[key] = plan.jobs.size();
        lineOfJob[key] = line;
        // The size before push_back is the index the new job gets, so these entries have to be
        // made before it.
        plan.jobOfRecord[i] = plan.jobs.size();
        const std::string& named = listing.items[i].source;
        // Empties sources[i], and with it the `source` reference, so neither may be read after
        // this; the key is worked out from the name in the listing instead.
        plan.jobs.push_back({fileName, std::move(sources[i]), voiceReal / location.relative,
                             PlainRelative(named) ? named : RecordingKey(fs::path(named)), listing.items[i].settings});
        plan.looks.push_back({sourceLook, std::move(location.status)});
        // Moved out last, as the job's output path above is built from it.
        plan.clipLocations.push_back(std::move(location.relative));
    }
    return plan;
}

// Lines that share a job get the same look: with jobOfRecord 0, kNoJob, 0 the first and third
// records receive job 0's clip status and the second stays empty.
std::vector<std::optional<FileStatus>> ClipLooksOfRecords(const BuildPlan& plan) {
    std::vector<std::optional<FileStatus>> looks(plan.jobOfRecord.size());
    for (std::size_t i = 0; i < looks.size(); ++i)
        if (plan.jobOfRecord[i] != BuildPlan::kNoJob && plan.jobOfRecord[i] < plan.looks.size())
            looks[i] = plan.looks[plan.jobOfRecord[i]].clip;
    return looks;
}

}  // namespace adlib_tool
