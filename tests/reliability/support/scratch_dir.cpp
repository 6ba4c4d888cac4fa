#include "scratch_dir.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace adlib_reliability {

ScratchDir::ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "adlib-reliability-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create " + pattern);
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path ScratchDir::Write(const std::string& name, const std::vector<unsigned char>& bytes) const {
    const std::filesystem::path file = path_ / name;
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) throw std::runtime_error("cannot write " + file.string());
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (std::fclose(out) != 0 || !written) throw std::runtime_error("cannot write " + file.string());
    return file;
}

}  // namespace adlib_reliability
