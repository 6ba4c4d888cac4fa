// Where decoded PCM goes: standard output, or a file replaced whole when
// the output is complete (a FIFO or device is written into as a stream),
// as a canonical WAVE file (44-byte header, 16 kHz mono 16-bit) or bare.
#ifndef ADLIB_TOOLS_CLIP_WAV_OUTPUT_H
#define ADLIB_TOOLS_CLIP_WAV_OUTPUT_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "base/replacing_file.h"
#include "base/wave_header.h"

namespace adlib_tool {

class PcmOutput {
public:
    // "-" is standard output.
    explicit PcmOutput(const std::string& target, const ReplaceOptions& options = StreamingOptions());
    PcmOutput(const PcmOutput&) = delete;
    PcmOutput& operator=(const PcmOutput&) = delete;

    bool isOpen() const;
    void write(const void* bytes, std::size_t count);
    // Flushes and puts the file in place; fails when any write failed, and
    // then a file output is left as it was.
    Done finish();
    // Done while all is well; else why it could not be opened or written,
    // naming the output.
    Done status() const;

    static ReplaceOptions StreamingOptions() {
        ReplaceOptions options;
        options.streamIntoDevices = true;
        return options;
    }

private:
    std::unique_ptr<ReplacingFile> file_;  // null for standard output
    bool failed_ = false;
    int error_ = 0;
};

}  // namespace adlib_tool

#endif
