/*
 * Builds catalogue files in memory and writes them to a test's temporary directory, with helpers
 * for records, probe files and long folder names. A description is turned into bytes first and
 * written in one go afterwards, so a test can ask for the bytes alone or for the file. No state is
 * kept between calls.
 */
#include "catalog_fixture.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <stdexcept>

namespace adlib_test {

AudioItemRecord MakeRecord(std::uint16_t id, const std::string& name, const std::string& fileName) {
    AudioItemRecord record;
    // Zeroing first supplies the NUL behind a shorter text, because the copies below add none.
    std::memset(&record, 0, sizeof record);
    record.id = id;
    std::memcpy(record.name, name.data(), std::min(name.size(), sizeof record.name));
    std::memcpy(record.fileName, fileName.data(), std::min(fileName.size(), sizeof record.fileName));
    return record;
}

std::vector<unsigned char> CatalogBytes(const CatalogDescription& description) {
    const std::uint16_t count =
        description.count.value_or(static_cast<std::uint16_t>(description.records.size()));
    std::vector<unsigned char> bytes{static_cast<unsigned char>(count & 0xFF),
                                     static_cast<unsigned char>(count >> 8)};
    for (const AudioItemRecord& record : description.records) {
        // The file stores the id little-endian, whatever the host's order.
        bytes.push_back(static_cast<unsigned char>(record.id & 0xFF));
        bytes.push_back(static_cast<unsigned char>(record.id >> 8));
        const auto* raw = reinterpret_cast<const unsigned char*>(&record);
        // Everything from name to the end of the struct goes out as it lies in memory, so the
        // struct's layout behind the id is also the file's.
        bytes.insert(bytes.end(), raw + offsetof(AudioItemRecord, name), raw + sizeof record);
    }
    bytes.insert(bytes.end(), description.trailing.begin(), description.trailing.end());
    // Applied last, so the cut can fall in any part; a length beyond the end changes nothing.
    if (description.truncateTo && *description.truncateTo < bytes.size()) bytes.resize(*description.truncateTo);
    return bytes;
}

std::filesystem::path WriteCatalog(const TempDir& dir, const CatalogDescription& description) {
    return dir.Write("audiocfg.dat", CatalogBytes(description));
}

AudioItemRecord PatternRecord() {
    AudioItemRecord record;
    auto* bytes = reinterpret_cast<unsigned char*>(&record);
    // Neighbouring bytes differ (0xA5, 0xA4, 0xA7), so a fill with one value cannot pass for the
    // pattern.
    for (std::size_t i = 0; i < sizeof record; ++i) bytes[i] = static_cast<unsigned char>(0xA5 ^ i);
    return record;
}

bool SameBytes(const AudioItemRecord& a, const AudioItemRecord& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::filesystem::path WriteProbeFile(const TempDir& dir, const std::string& relative) {
    const std::string text = "not a wave file";
    return dir.Write(relative, std::vector<unsigned char>(text.begin(), text.end()));
}

std::string MakeDirectoryOfLength(const TempDir& dir, std::size_t length) {
    std::filesystem::path folder = dir.path();
    // Growing the path takes at least a separator and one character.
    if (folder.string().size() + 2 > length) throw std::runtime_error("temporary directory too long");
    // Components of at most 100 characters keep every one within the
    // limits of common file systems.
    for (;;) {
        const std::size_t remaining = length - folder.string().size();
        if (remaining == 0) break;
        // One character goes to the separator; never leave just one over,
        // since a separator alone cannot make up the length.
        std::size_t component = std::min<std::size_t>(remaining - 1, 100);
        // With 102 left, 100 would leave 1, so 99 is taken; the 2 then left hold a separator and
        // one character.
        if (remaining - 1 - component == 1) --component;
        folder /= std::string(component, 'd');
    }
    std::filesystem::create_directories(folder);
    return folder.string();
}

std::string BackslashForm(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

}  // namespace adlib_test
