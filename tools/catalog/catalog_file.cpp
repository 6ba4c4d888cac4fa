#include "catalog/catalog_file.h"

#include <fstream>
#include <random>
#include <system_error>

namespace adlib_tool {

std::string CatalogFileBytes(const std::vector<AudioItemRecord>& records) {
    std::string bytes;
    bytes.reserve(2 + records.size() * sizeof(AudioItemRecord));
    bytes += static_cast<char>(records.size() & 0xFF);
    bytes += static_cast<char>((records.size() >> 8) & 0xFF);
    for (const AudioItemRecord& record : records) {
        bytes += static_cast<char>(record.id & 0xFF);
        bytes += static_cast<char>(record.id >> 8);
        bytes.append(record.name, sizeof record.name);
        bytes.append(record.fileName, sizeof record.fileName);
    }
    return bytes;
}

std::string WriteFileReplacing(const std::filesystem::path& target, const std::string& bytes) {
    std::random_device entropy;
    std::filesystem::path temporary = target;
    temporary += ".tmp-" + std::to_string(entropy() % 1000000);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return "cannot create " + temporary.string();
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return "cannot write " + temporary.string();
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return "cannot rename " + temporary.string() + " to " + target.string() + ": " + error.message();
    }
    return {};
}

}  // namespace adlib_tool
