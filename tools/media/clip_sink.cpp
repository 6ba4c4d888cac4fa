#include "media/clip_sink.h"

#include "media/clip_writer.h"

namespace adlib_tool {

// The same limit as a file: the clip must fit a 32-bit RIFF size.
constexpr std::uint64_t kLargestMemoryData = 0xFFFFFFFFull - 36 - 1;

void MemoryClip::Write(const void* bytes, std::size_t count) {
    if (data_.size() + count > kLargestMemoryData)
        throw ConformError(name_ + ": the clip would be too long for a WAVE file (4 GB)");
    const auto* from = static_cast<const std::uint8_t*>(bytes);
    data_.insert(data_.end(), from, from + count);
}

void MemoryClip::Commit(std::uint64_t keepBytes) {
    if (keepBytes < data_.size()) data_.resize(static_cast<std::size_t>(keepBytes));
    // 8-bit codes only: the last one again makes the data even (as on file).
    if (data_.size() % 2 == 1) data_.push_back(data_.back());
    const std::string header = ClipHeader(format_, static_cast<std::uint32_t>(data_.size()));
    out_.assign(header.begin(), header.end());
    out_.insert(out_.end(), data_.begin(), data_.end());
}

}  // namespace adlib_tool
