// The items' blocks of the page: one JSON script element an accepted
// item, parsed only when its detail view opens, with its audio (embedded
// or linked), its plots where the page holds no PCM to draw them from,
// and its recording for A/B.
#ifndef ADLIB_TOOLS_REPORT_REPORT_ITEMS_H
#define ADLIB_TOOLS_REPORT_REPORT_ITEMS_H

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "report/measured_voice.h"
#include "report/report_audio.h"
#include "report/report_rows.h"

namespace adlib_tool {

// The block of a measured item whose clip the page does not hold: the
// compact envelope and spectrogram thumbnail, and where the clip is linked
// (`audioLink`, else empty), its URL and its recording's.
std::string PlotsBlock(std::size_t index, const DetailPlots& plots, const std::string& audioLink,
                       const std::optional<std::filesystem::path>& recording);

struct ItemBlockOptions {
    bool embedSources = false;  // the recordings too
    // Called after every `writebackBytes` or so of the blocks, so that the
    // page's pages go to the disk while the rest is written.
    std::uint64_t writebackBytes = 8u << 20;
    std::function<void()> startWriteback;
};

// The blocks of a page that embeds every measured clip, each with its
// data: URI (and recording), from the facts.
void WriteItemBlocks(std::ostream& out, const MeasuredVoice& measured, const RecordingFiles& recordings,
                     const ItemBlockOptions& options);

}  // namespace adlib_tool

#endif
