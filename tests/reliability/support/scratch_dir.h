// A fresh directory per test, removed with everything in it.
#ifndef ADLIB_TESTS_RELIABILITY_SCRATCH_DIR_H
#define ADLIB_TESTS_RELIABILITY_SCRATCH_DIR_H

#include <filesystem>
#include <string>
#include <vector>

namespace adlib_reliability {

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    // Writes (or overwrites) a file in the directory.
    std::filesystem::path Write(const std::string& name, const std::vector<unsigned char>& bytes) const;

private:
    std::filesystem::path path_;
};

}  // namespace adlib_reliability

#endif
