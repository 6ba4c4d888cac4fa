#include "catalog/audio_catalog.h"

#include <cstdio>
#include <cstring>

#include "platform/file_access.h"
#include "platform/memory.h"
#include "rules/name_rules.h"
#include "rules/path_rules.h"

namespace adlib {
namespace {

constexpr std::size_t kNameField = 2;
constexpr std::size_t kNameSize = 32;
constexpr std::size_t kFileNameSize = 256;

std::uint16_t ReadU16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

AudioCatalog::~AudioCatalog() { Free(); }

std::int32_t AudioCatalog::Load(const char* directoryArgument) {
    if (records_ != nullptr) return ADLIB_ERR_ALREADY_LOADED;
    if (directoryArgument == nullptr || directoryArgument[0] == '\0') return ADLIB_ERR_INVALID_PATH;

    const std::size_t length = std::strlen(directoryArgument);
    const bool endsInBackslash = EndsInBackslash(directoryArgument, length);
    if (!StoredDirectoryFits(length, endsInBackslash)) return ADLIB_ERR_INVALID_PATH;

    std::memcpy(directory_, directoryArgument, length + 1);
    std::size_t stored = length;
    if (!endsInBackslash) {
        directory_[stored++] = '\\';
        directory_[stored] = '\0';
    }

    // The length check above leaves room for the file name and its NUL.
    char path[kPathBufferSize];
    std::memcpy(path, directory_, stored);
    std::memcpy(path + stored, kCatalogFileName, sizeof kCatalogFileName);
    std::FILE* file = OpenFileForReading(path);
    if (file == nullptr) return ADLIB_ERR_OPEN_FAILED;

    // A file whose size the host cannot tell (a pipe, say) cannot be read
    // whole.
    const std::int64_t size = MeasureFileSize(file);
    if (size < 0) {
        std::fclose(file);
        return ADLIB_ERR_OPEN_FAILED;
    }
#if SIZE_MAX < INT64_MAX
    // Where the address space is narrower than file sizes, a larger file
    // cannot be held.
    if (static_cast<std::uint64_t>(size) > SIZE_MAX) {
        std::fclose(file);
        return ADLIB_ERR_NO_MEMORY;
    }
#endif
    // Never less than the two count bytes, so that `records` always points
    // into the block, even for an empty file.
    const auto blockSize = static_cast<std::size_t>(size < 2 ? 2 : size);
    auto* image = static_cast<unsigned char*>(AllocateBlock(blockSize));
    if (image == nullptr) {
        std::fclose(file);
        return ADLIB_ERR_NO_MEMORY;
    }
    const std::size_t got = ReadBytes(file, image, static_cast<std::size_t>(size));
    std::fclose(file);

    // Only the whole records that the file really holds are counted, so a
    // short or cut-off file is never read past its end.
    std::uint32_t count = got >= 2 ? ReadU16(image) : 0;
    const std::uint64_t present = got >= 2 ? (got - 2) / kRecordSize : 0;
    if (count > present) count = static_cast<std::uint32_t>(present);

    image_ = image;
    count_ = static_cast<std::uint16_t>(count);
    records_ = image + 2;
    return ADLIB_OK;
}

void AudioCatalog::Free() {
    if (image_ != nullptr) {
        FreeBlock(image_);
        image_ = nullptr;
    }
    count_ = 0;
    records_ = nullptr;
}

std::int32_t AudioCatalog::GetItem(std::int32_t index, AudioItemRecord* item) const {
    if (index < 0) return 0;
    if (index > static_cast<std::int32_t>(count_) - 1) return 0;
    std::memcpy(item, Record(static_cast<std::uint32_t>(index)), kRecordSize);
    return 1;
}

std::int32_t AudioCatalog::GetItemByID(std::int32_t id, AudioItemRecord* item) const {
    for (std::uint32_t i = 0; i < count_; ++i) {
        const unsigned char* record = Record(i);
        if (static_cast<std::int32_t>(ReadU16(record)) == id) {
            std::memcpy(item, record, kRecordSize);
            return 1;
        }
    }
    return 0;
}

std::int32_t AudioCatalog::GetItemByName(const char* name, AudioItemRecord* item) const {
    // Most records of a miss differ in their first byte: test it in the
    // scan itself before the full comparison.
    const auto first = static_cast<unsigned char>(name[0]);
    const unsigned char partner = CasePartner(first);
    for (std::uint32_t i = 0; i < count_; ++i) {
        const unsigned char* record = Record(i);
        const unsigned char stored = record[kNameField];
        if (stored != first && stored != partner) continue;
        if (NameMatchesField(name, reinterpret_cast<const char*>(record + kNameField), kNameSize)) {
            std::memcpy(item, record, kRecordSize);
            return 1;
        }
    }
    return 0;
}

std::int32_t AudioCatalog::GetRealName(const char* reference, char* realName) const {
    if (reference[0] != '@' && reference[0] != '#') {
        // memmove: realName may be the very buffer that holds the reference.
        std::memmove(realName, reference, std::strlen(reference) + 1);
        return 1;
    }
    AudioItemRecord record;
    const std::int32_t found = reference[0] == '@'
                                   ? GetItemByName(reference + 1, &record)
                                   : GetItemByID(ParseDecimalKey(reference + 1), &record);
    if (found == 0) return 0;
    const void* end = std::memchr(record.fileName, '\0', kFileNameSize);
    if (end == nullptr) return 0;  // a fileName without its NUL names no file
    const auto length = static_cast<std::size_t>(static_cast<const char*>(end) - record.fileName);
    std::memcpy(realName, record.fileName, length + 1);
    return 1;
}

bool AudioCatalog::CompleteClipPath(const char* name, char* path) const {
    const char* base = CompletionBase(directory_, name);
    const std::size_t baseLength = std::strlen(base);
    const std::size_t nameLength = std::strlen(name);
    if (!PathFits(baseLength + nameLength)) return false;
    std::memcpy(path, base, baseLength);
    std::memcpy(path + baseLength, name, nameLength + 1);
    return true;
}

}  // namespace adlib
