// A temporary file of float samples, for the one step that must see a
// whole signal before it can write any of it: --loudness measures first
// and applies its gain after. It lives in a given folder, has no name from
// the moment it is made where the system allows (POSIX), and is gone when
// closed, so nothing is left behind even by a killed process.
#ifndef ADLIB_TOOLS_MEDIA_SPILL_FILE_H
#define ADLIB_TOOLS_MEDIA_SPILL_FILE_H

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace adlib_tool {

class SpillFile {
public:
    // Throws ConformError naming `owner` (the clip being made).
    SpillFile(const std::string& folder, const std::string& owner);
    // In memory, for a clip that is made in memory.
    explicit SpillFile(const std::string& owner) : owner_(owner), inMemory_(true) {}
    ~SpillFile();
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;

    void Write(const float* samples, std::size_t count);
    void Rewind();
    std::size_t Read(float* samples, std::size_t count);

private:
    [[noreturn]] void Fail(const std::string& what, int error);

    std::string owner_;
    std::string path_;  // only where the file could not be unlinked at once
    std::FILE* file_ = nullptr;
    bool inMemory_ = false;
    std::vector<float> memory_;
    std::size_t readAt_ = 0;
};

}  // namespace adlib_tool

#endif
