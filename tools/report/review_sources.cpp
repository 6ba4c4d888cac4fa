#include "report/review_sources.h"

#include <set>
#include <system_error>

#include "base/input_file.h"
#include "catalog/catalog_listing.h"
#include "catalog/clip_file_name.h"
#include "voice/build_state.h"
#include "voice/voice_paths.h"

namespace adlib_tool {

namespace fs = std::filesystem;

namespace {

// What the manifest the state names vouches for: its folder and the
// recordings it names. Nothing when that file is no manifest (it cannot be
// read, or does not read as one: a fault on a line, or no line at all).
struct Studio {
    fs::path folder;  // real path
    std::set<FileIdentity> named;
};

std::optional<Studio> StudioOf(const fs::path& voice, const BuildState& state) {
    const std::optional<fs::path> manifest = ManifestPath(voice, state);
    if (!manifest) return std::nullopt;
    const Result<std::string> text = ReadInputFile(*manifest, kTextInputLimit, "manifest");
    if (!text.ok()) return std::nullopt;
    const Listing listing = ParseListing(text.value(), ListingKind::Manifest);
    if (!listing.errors.empty() || listing.items.empty()) return std::nullopt;
    std::error_code error;
    Studio studio;
    studio.folder = fs::canonical(manifest->parent_path(), error);
    if (error) return std::nullopt;
    for (const ListedItem& item : listing.items) {
        const fs::path source(item.source);
        if (const auto identity = IdentityOf(source.is_absolute() ? source : manifest->parent_path() / source))
            studio.named.insert(*identity);
    }
    return studio;
}

bool Vouches(const Studio& studio, const fs::path& recording) {
    std::error_code error;
    if (!fs::is_regular_file(recording, error)) return false;
    if (const auto identity = IdentityOf(recording); identity && studio.named.count(*identity)) return true;
    const fs::path real = fs::canonical(recording, error);
    if (error) return false;
    const fs::path inside = real.lexically_relative(studio.folder);
    return !inside.empty() && *inside.begin() != "..";
}

}  // namespace

std::map<std::string, ReviewSource> ReadReviewSources(const std::filesystem::path& voice, const BuildState& state) {
    std::map<std::string, ReviewSource> sources;
    const std::optional<Studio> studio = StudioOf(voice, state);
    for (const auto& [key, clip] : state.clips) {
        ReviewSource& entry = sources[key];
        entry.text = clip.text;
        bool clipped = clip.sourceClippedRuns > 0;
        if (clip.recording)
            for (const RecordingFinding& finding : clip.recording->findings) clipped = clipped || finding.kind == "source-clipping";
        entry.sourceClipped = clipped;
        // The state keeps a recording relative to its manifest's folder.
        entry.source = RecordingPath(voice, state, clip).string();
        entry.mayCarry = studio && Vouches(*studio, entry.source);
        if (clip.textCheck && clip.textCheck->check.aligned) entry.words = clip.textCheck->check.words;
    }
    return sources;
}

}  // namespace adlib_tool
