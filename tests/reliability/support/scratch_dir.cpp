/*
 * Makes a folder with a random number in its name under the system's temporary directory, holds
 * its path while the object lives and removes the whole tree when it dies. Files written through
 * the object land in that folder. Failing to create the folder or write a file throws
 * std::runtime_error, while errors during removal are swallowed, since a destructor must not
 * throw.
 */
#include "scratch_dir.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>

namespace adlib_reliability {

ScratchDir::ScratchDir() {
    // A new folder under a name no other run holds (mkdtemp is POSIX only).
    std::random_device seed;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate =
            std::filesystem::temp_directory_path() / ("adlib-reliability-" + std::to_string(seed()));
        std::error_code error;
        // False means that the name is taken or that creating failed; both draw another number.
        // path_ is set after success, so the destructor removes a folder made here.
        if (std::filesystem::create_directory(candidate, error)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a scratch folder");
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path ScratchDir::Write(const std::string& name, const std::vector<unsigned char>& bytes) const {
    const std::filesystem::path file = path_ / name;
    std::FILE* out = std::fopen(file.string().c_str(), "wb");
    if (out == nullptr) throw std::runtime_error("cannot write " + file.string());
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // fclose comes first in the test so that the file is closed even after a short write. Its
    // result counts too, because buffered bytes may reach the disk, or fail to, as late as here.
    if (std::fclose(out) != 0 || !written) throw std::runtime_error("cannot write " + file.string());
    return file;
}

}  // namespace adlib_reliability
