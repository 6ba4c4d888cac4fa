#include "voice/build_plan.h"

#include <cstddef>
#include <map>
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

}  // namespace

fs::path RecordingOfLine(const ListedItem& item, const fs::path& manifestFolder) {
    fs::path source = fs::path(item.source);
    if (source.is_relative()) source = manifestFolder / source;
    return source.lexically_normal();
}

std::map<FileIdentity, std::string> FilesABuildReads(const Listing& listing, const fs::path& manifest,
                                                     const fs::path& manifestFolder) {
    std::map<FileIdentity, std::string> reads;
    if (const auto identity = IdentityOf(manifest)) reads[*identity] = "the manifest " + EscapeBytes(manifest.string());
    for (const ListedItem& item : listing.items) {
        const fs::path source = RecordingOfLine(item, manifestFolder);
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
    const std::map<FileIdentity, std::string> reads = FilesABuildReads(listing, manifest, manifestFolder);
    std::vector<fs::path> sources(listing.items.size());
    for (std::size_t i = 0; i < listing.items.size(); ++i) sources[i] = RecordingOfLine(listing.items[i], manifestFolder);
    std::map<std::string, std::size_t> jobByFile;  // the real location's VoiceFileKey -> job
    std::map<std::string, std::size_t> lineOfJob;
    for (std::size_t i = 0; i < listing.items.size(); ++i) {
        const std::size_t line = listing.items[i].line;
        const auto fail = [&](const std::string& message) { errors.push_back({line, message}); };
        const fs::path& source = sources[i];
        const std::string sourceKey = RecordingKey(fs::path(listing.items[i].source));
        const std::string fileName(adlib::FieldText(listing.items[i].record.fileName));

        std::error_code error;
        const fs::file_status status = fs::status(source, error);
        if (!fs::exists(status)) {
            fail("the source " + EscapeBytes(source.string()) + " does not exist");
            continue;
        }
        if (!fs::is_regular_file(status)) {
            fail("the source " + EscapeBytes(source.string()) + " is not a file");
            continue;
        }
        const std::string completed = CompletePath(stored, fileName);
        if (completed.size() > kMaxPath) {
            fail("the clip's path " + EscapeBytes(completed) + " has " + std::to_string(completed.size()) +
                 " bytes; the library opens at most " + std::to_string(kMaxPath));
            continue;
        }
        const VoicePath location = ResolveInVoice(voiceReal, fileName);
        if (!location.fault.empty()) {
            fail(location.fault);
            continue;
        }
        if (const auto identity = IdentityOf(location.real)) {
            if (IdentityOf(source) == identity) {
                fail("the source " + EscapeBytes(source.string()) + " is this clip's own file; keep recordings "
                     "outside the voice, or name another file");
                continue;
            }
            if (const auto read = reads.find(*identity); read != reads.end()) {
                fail("the clip file " + EscapeBytes(fileName) + " is " + read->second +
                     "; a build never writes over what it reads: name another file");
                continue;
            }
        }
        const std::string key = VoiceFileKey(location.relative.generic_string());
        const auto known = jobByFile.find(key);
        if (known != jobByFile.end()) {
            if (plan.jobs[known->second].source != source)
                fail("the file " + EscapeBytes(fileName) + " is made from another source on line " +
                     std::to_string(lineOfJob[key]) + "; one clip file has one recording");
            else if (const Done merged = MergeSharedClip(plan.jobs[known->second].settings, listing.items[i].settings);
                     !merged.ok())
                fail("the file " + EscapeBytes(fileName) + " is made " + merged.message() + " on line " +
                     std::to_string(lineOfJob[key]) + "; one clip file is made one way");
            continue;
        }
        jobByFile[key] = plan.jobs.size();
        lineOfJob[key] = line;
        plan.jobs.push_back({fileName, source, voiceReal / location.relative, sourceKey, listing.items[i].settings});
        plan.clipLocations.push_back(location.relative);
    }
    return plan;
}

}  // namespace adlib_tool
