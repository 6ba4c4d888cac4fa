// Where a recording comes from: a file, or bytes in memory (the fuzz
// target, and any caller that holds a recording already). Read at any
// offset, for the checks that look at a file's own structure beside
// libsndfile (WAVE chunk sizes, Ogg pages, FLAC frames).
#ifndef ADLIB_TOOLS_MEDIA_RECORDING_INPUT_H
#define ADLIB_TOOLS_MEDIA_RECORDING_INPUT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace adlib_tool {

struct RecordingInput {
    std::string name;                  // what messages call it: the path, or a label
    std::string path;                  // empty for bytes in memory
    const unsigned char* data = nullptr;
    std::size_t size = 0;

    static RecordingInput File(const std::string& path) { return RecordingInput{path, path, nullptr, 0}; }
    static RecordingInput Memory(const std::string& name, const void* data, std::size_t size) {
        return RecordingInput{name, std::string(), static_cast<const unsigned char*>(data), size};
    }
    // A regular file whose bytes the caller has read already (a build,
    // which hashes them): decoded from `data`, the file itself opened only
    // where libsndfile reads it by its name alone (its extension).
    static RecordingInput ReadFile(const std::string& path, const void* data, std::size_t size) {
        return RecordingInput{path, path, static_cast<const unsigned char*>(data), size};
    }
    bool inMemory() const { return path.empty(); }
    // Whether the bytes are here: in memory, or read from the file already.
    bool held() const { return inMemory() || data != nullptr; }
};

// Random access to a recording's bytes; a file is opened for reading only.
class InputBytes {
public:
    explicit InputBytes(const RecordingInput& input);
    ~InputBytes();
    InputBytes(const InputBytes&) = delete;
    InputBytes& operator=(const InputBytes&) = delete;

    bool ok() const { return ok_; }
    std::uint64_t size() const { return size_; }
    // Up to `count` bytes from `offset`; fewer at the end or on an error.
    std::size_t ReadAt(std::uint64_t offset, void* out, std::size_t count);

private:
    const unsigned char* data_ = nullptr;
    std::FILE* file_ = nullptr;
    std::uint64_t size_ = 0;
    bool ok_ = false;
};

}  // namespace adlib_tool

#endif
