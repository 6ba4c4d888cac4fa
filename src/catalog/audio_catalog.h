// The process-wide catalogue of audio items: the image of "audiocfg.dat",
// its records used in place, and the directory that relative clip file
// names are completed against.
#ifndef ADLIB_CATALOG_AUDIO_CATALOG_H
#define ADLIB_CATALOG_AUDIO_CATALOG_H

#include <cstdint>

#include "adlib.h"
#include "rules/limits.h"

namespace adlib {

constexpr std::uint32_t kRecordSize = 290;

class AudioCatalog {
public:
    AudioCatalog() = default;
    ~AudioCatalog();
    AudioCatalog(const AudioCatalog&) = delete;
    AudioCatalog& operator=(const AudioCatalog&) = delete;

    std::int32_t Load(const char* directoryArgument);
    void Free();
    std::int32_t Count() const { return static_cast<std::int32_t>(count_); }

    // Found flags: 1 when a record was copied into *item, 0 when nothing
    // matched and *item was left untouched.
    std::int32_t GetItem(std::int32_t index, AudioItemRecord* item) const;
    std::int32_t GetItemByID(std::int32_t id, AudioItemRecord* item) const;
    std::int32_t GetItemByName(const char* name, AudioItemRecord* item) const;

    // Resolves "@name", "#id" or a file name into realName; found flag.
    std::int32_t GetRealName(const char* reference, char* realName) const;

    // Writes the path that opens `name` into a buffer of kPathBufferSize
    // bytes: absolute names unchanged, others behind the directory.
    // Returns false, writing nothing, when the path would not fit.
    bool CompleteClipPath(const char* name, char* path) const;

    const char* Directory() const { return directory_; }

private:
    const unsigned char* Record(std::uint32_t index) const {
        return records_ + static_cast<std::uint64_t>(kRecordSize) * index;
    }

    unsigned char* image_ = nullptr;
    std::uint16_t count_ = 0;
    const unsigned char* records_ = nullptr;
    char directory_[kPathBufferSize] = {};
};

}  // namespace adlib

#endif
