// What a look at a take found that a voice builder must hear about: one
// finding a record, in the builder's words, with the figures it rests on.
// Conform's findings about a recording (clipping in the source, a large
// gain, a quiet channel, a trim that found no sound, a silent take, a
// noisy one) and the text check's findings share this shape, so the build
// state keeps them in one list per clip and check, the report and the
// build's summary count each as a warning of its item.
#ifndef ADLIB_TOOLS_BASE_RECORDING_FINDING_H
#define ADLIB_TOOLS_BASE_RECORDING_FINDING_H

#include <optional>
#include <string>
#include <vector>

namespace adlib_tool {

// A figure behind a finding: "floorDbfs" -47.2, "snrDb" 24.8.
struct FindingFigure {
    std::string name;  // letters and digits only: the state and JSON keep it as a key
    double value = 0;
    bool operator==(const FindingFigure& other) const { return name == other.name && value == other.value; }
};

struct RecordingFinding {
    // What was found, one word for filters and counts: "source-clipping",
    // "large-gain", "quiet-channel", "over-peak-ceiling", "trim-no-sound",
    // "silent", "noise" (conform's); "unmeasured" (a check that cannot
    // vouch for the clip, see voice/recording_lookup.h); and the text
    // check's own kinds.
    std::string kind;
    std::string text;  // as the builder reads it: "noise floor at -47.2 dBFS, 24.8 dB below the speech"
    std::vector<FindingFigure> figures;
    bool operator==(const RecordingFinding& other) const {
        return kind == other.kind && text == other.text && figures == other.figures;
    }
};

// What a build learnt about the recording a clip was made from: its
// findings (empty when nothing was found) and the noise floor at the
// clip's level with the speech's distance above it, when measured.
struct RecordingVerdict {
    std::vector<RecordingFinding> findings;
    std::optional<double> floorDbfs;
    std::optional<double> snrDb;
    bool operator==(const RecordingVerdict& other) const {
        return findings == other.findings && floorDbfs == other.floorDbfs && snrDb == other.snrDb;
    }
};

}  // namespace adlib_tool

#endif
