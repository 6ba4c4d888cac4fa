// adlib check, which a build also runs as its closing check.
#ifndef ADLIB_TOOLS_COMMANDS_CHECK_COMMAND_H
#define ADLIB_TOOLS_COMMANDS_CHECK_COMMAND_H

#include <cstddef>
#include <string>

#include "voice/build_state.h"
#include "voice/voice_findings.h"

namespace adlib_tool {

struct CheckOptions {
    std::string directory;
    std::string format = "text";
    bool strict = false;  // exit 1 when any item has a warning, too
};

// Below this many items a check is over before progress would help.
constexpr std::size_t kCheckProgressFrom = 200;

// "checking N/M" on a terminal's standard error while a long check runs;
// end() clears the line, before an item's lines and at the end.
class CheckProgress {
public:
    explicit CheckProgress(std::size_t total);
    void at(std::size_t done);
    void end();

private:
    std::size_t total_;
    bool shown_;
};

// The exit status: 1 when an item failed (with `strict`: or has a
// warning), or when the catalogue holds fewer records than it states.
// What the directory's build state keeps about each clip's recording
// counts as the item's warnings.
int RunCheck(const CheckOptions& options);
// The same in text, as a build's closing check: items whose findings
// `known` gives are not opened, `seen` sees each item as it is
// done, and the recordings' findings are those of `state` (the build's own,
// as it is about to be kept; or, where `recordings` is given, its).
int RunCheck(const CheckOptions& options, const KnownFindings& known, const ClipVisitor& seen,
             const BuildState& state, const RecordingLookup& recordings = {});

}  // namespace adlib_tool

#endif
