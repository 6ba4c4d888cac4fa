/*
 * Serves reads at any offset from held bytes or an opened file; when the file's size or the
 * opening fails, ok_ stays false and ReadAt gives 0 bytes.
 */
#include "media/recording_input.h"

#include <cstring>
#include <filesystem>

namespace adlib_tool {

InputBytes::InputBytes(const RecordingInput& input) {
    if (input.held()) {
        data_ = input.data;
        size_ = input.size;
        ok_ = true;
        return;
    }
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(input.path, error);
    if (error) return;
    file_ = std::fopen(input.path.c_str(), "rb");
    size_ = size;
    ok_ = file_ != nullptr;
}

InputBytes::~InputBytes() {
    if (file_) std::fclose(file_);
}

std::size_t InputBytes::ReadAt(std::uint64_t offset, void* out, std::size_t count) {
    // Tested first so that the subtraction below cannot wrap: with 100 bytes, 8 asked for at
    // offset 96 become 4.
    if (!ok_ || offset >= size_) return 0;
    if (count > size_ - offset) count = static_cast<std::size_t>(size_ - offset);
    if (data_) {
        std::memcpy(out, data_ + offset, count);
        return count;
    }
    if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) return 0;
    return std::fread(out, 1, count, file_);
}

}  // namespace adlib_tool
