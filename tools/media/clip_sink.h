// Where a conformed clip goes: a file (ClipWriter) or memory (MemoryClip).
// Data bytes are written in order; Commit keeps the first `keepBytes` of
// them (--trim cuts the tail so), makes the data even and puts the 44-byte
// header before them. A sink destroyed without Commit leaves nothing.
#ifndef ADLIB_TOOLS_MEDIA_CLIP_SINK_H
#define ADLIB_TOOLS_MEDIA_CLIP_SINK_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/wave_formats.h"

namespace adlib_tool {

class ClipSink {
public:
    virtual ~ClipSink() = default;
    virtual void Write(const void* bytes, std::size_t count) = 0;
    virtual std::uint64_t dataBytes() const = 0;
    virtual void Commit(std::uint64_t keepBytes) = 0;
};

// A clip built in memory and handed to `out` whole by Commit.
class MemoryClip : public ClipSink {
public:
    // `name` is what messages call the clip.
    MemoryClip(std::vector<std::uint8_t>& out, ClipFormat format, std::string name)
        : out_(out), format_(format), name_(std::move(name)) {}
    void Write(const void* bytes, std::size_t count) override;
    std::uint64_t dataBytes() const override { return data_.size(); }
    void Commit(std::uint64_t keepBytes) override;

private:
    std::vector<std::uint8_t>& out_;
    ClipFormat format_;
    std::string name_;
    std::vector<std::uint8_t> data_;
};

}  // namespace adlib_tool

#endif
