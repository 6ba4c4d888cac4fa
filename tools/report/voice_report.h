// The HTML report of a voice: every item loaded whole through the library,
// check's findings beside its levels, loudness, waveform, spectrogram and
// audio, written as one self-contained page (see page/).
#ifndef ADLIB_TOOLS_REPORT_VOICE_REPORT_H
#define ADLIB_TOOLS_REPORT_VOICE_REPORT_H

#include <cstdint>
#include <optional>
#include <vector>
#include <string>

#include "clip/item_status.h"
#include "report/report_audio.h"
#include "report/report_error.h"

namespace adlib_tool {

struct ReportOptions {
    std::string directory;
    std::string output;
    std::optional<std::string> title;
    AudioMode audio = AudioMode::Embed;
    std::uint64_t embedLimitBytes = 64ull * 1024 * 1024;
    bool embedSources = false;  // with embedded audio: the recordings too, for A/B
};

struct ReportCounts {
    StatusCounts status;  // as check counts the items
    std::string audio;  // the page's sentence about its audio
};

// The catalogue of options.directory must be loaded already (by the caller,
// who reports a load failure). Writes options.output through a temporary
// file in its folder, renamed into place (the items' blocks wait in an
// unnamed spool file there until the rows are written: block_spool.h).
// Throws ReportError.
ReportCounts WriteVoiceReport(const ReportOptions& options, const std::vector<AudioItemRecord>& records);

}  // namespace adlib_tool

#endif
