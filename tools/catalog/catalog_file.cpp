/*
 * Turns catalogue records into the bytes of audiocfg.dat and back, and replaces such a file on
 * disk. Reading keeps the raw bytes and the stated count beside the decoded records, so a caller
 * can tell a short or overlong file from a whole one.
 */
#include "catalog/catalog_file.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "base/input_file.h"
#include "base/replacing_file.h"

namespace adlib_tool {

std::string CatalogFileBytes(const std::vector<AudioItemRecord>& records) {
    std::string bytes;
    bytes.reserve(2 + records.size() * sizeof(AudioItemRecord));
    // The count field has 16 bits, so the caller must pass at most 65535 records.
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

Result<CatalogFileImage> ReadCatalogFile(const std::filesystem::path& file) {
    CatalogFileImage read;
    Result<std::string> bytes = ReadInputFile(file, kCatalogInputLimit, "catalogue");
    if (!bytes.ok()) return Failed("cannot read " + file.string() + ": " + bytes.message());
    read.bytes = std::move(bytes.value());
    if (read.bytes.size() >= 2)
        read.statedCount = static_cast<unsigned char>(read.bytes[0]) | (static_cast<unsigned char>(read.bytes[1]) << 8);
    // Bytes after the last whole record are not decoded: a 600-byte file gives (600 - 2) / 290 = 2
    // records, with 18 bytes left over. A file under 2 bytes gives none and is still read
    // successfully.
    const std::size_t whole = read.bytes.size() >= 2 ? (read.bytes.size() - 2) / sizeof(AudioItemRecord) : 0;
    const std::size_t count = read.statedCount < whole ? read.statedCount : whole;
    read.records.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const char* at = read.bytes.data() + 2 + i * sizeof(AudioItemRecord);
        AudioItemRecord& record = read.records[i];
        // The casts matter where char is signed: a byte 0xFF would otherwise widen to -1 and set
        // the high byte too.
        record.id = static_cast<std::uint16_t>(static_cast<unsigned char>(at[0]) | (static_cast<unsigned char>(at[1]) << 8));
        std::memcpy(record.name, at + 2, sizeof record.name);
        std::memcpy(record.fileName, at + 2 + sizeof record.name, sizeof record.fileName);
    }
    return read;
}

Done WriteFileReplacing(const std::filesystem::path& target, const std::string& bytes) {
    ReplaceOptions options;
    options.refuseLinks = true;
    return ReplaceFileWith(target, bytes, options);
}

}  // namespace adlib_tool
