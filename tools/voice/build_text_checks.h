// The text check as a build runs it: each clip of the plan that has a
// text is checked against it (unless its check is kept from an earlier
// build of the same clip, text and texts) and the result kept in the
// state; the words that the recogniser lacks are named once, with the
// manifest line that first has them.
#ifndef ADLIB_TOOLS_VOICE_BUILD_TEXT_CHECKS_H
#define ADLIB_TOOLS_VOICE_BUILD_TEXT_CHECKS_H

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "catalog/catalog_listing.h"
#include "voice/build_plan.h"
#include "voice/build_state.h"
#include "voice/voice_text_checks.h"

namespace adlib_tool {

// For each job of the plan with a text: its clip, text and hash (from the
// state) and the id of the first record that plays it. `folder` is where
// the plan's clip locations lie (the voice, or its staged version).
// `jobIndex` gets the plan's job of each.
std::vector<TextCheckJob> TextCheckJobsOf(const BuildPlan& plan, const BuildState& state,
                                          const std::filesystem::path& folder, std::vector<std::size_t>& jobIndex);

struct BuildTextChecks {
    std::size_t checked = 0;  // takes checked now (not kept from before)
    double seconds = 0.0;
    // "text not checked: this build has no recogniser" when takes have
    // texts that this build cannot check; empty otherwise.
    std::string withoutRecogniser;
};

// Checks the texts of the plan's clips and keeps the results in `state`.
// `enabled` false (--no-text-check) checks none and drops only the checks
// that no longer hold.
BuildTextChecks CheckBuildTexts(const BuildPlan& plan, const std::filesystem::path& folder, BuildState& state,
                                unsigned workers, bool enabled);

// "the recogniser does not know 'h323': write it as it is said" for each
// word that the dictionary lacks, once, as ListingErrors (warnings) of the
// first manifest line that has it; none without a recogniser.
std::vector<ListingError> UnknownWordNotes(const Listing& listing);

}  // namespace adlib_tool

#endif
