// A fresh temporary directory per test, removed with everything in it.
#ifndef ADLIB_TESTS_TEMP_DIR_H
#define ADLIB_TESTS_TEMP_DIR_H

#include <filesystem>
#include <string>
#include <vector>

namespace adlib_test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The directory as a string the library accepts (host separators; the
    // library turns backslashes into '/' on POSIX hosts itself).
    std::string str() const { return path_.string(); }
    // Writes bytes to a file below the directory, creating subfolders.
    std::filesystem::path Write(const std::string& relative, const std::vector<unsigned char>& bytes) const;

private:
    std::filesystem::path path_;
};

std::vector<unsigned char> ReadFileBytes(const std::filesystem::path& file);

}  // namespace adlib_test

#endif
