// The input is split into a catalogue file and a list of queries. Its last
// four bytes give the catalogue's length; the catalogue is the first part,
// and the bytes between are queries separated by line feeds. A query's
// first byte chooses the operation, the rest is its argument: a name, an
// index or ID, a reference to resolve and load, a name to complete to a
// path, or a directory to load another catalogue from.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "adlib.h"
#include "audio/clip_delivery.h"
#include "catalog/audio_catalog.h"
#include "fuzz_file.h"

namespace {

constexpr unsigned char kUntouched = 0xA5;

void Require(bool condition) {
    if (!condition) std::abort();
}

std::int32_t NumberFrom(const std::string& argument) {
    std::uint32_t value = 0;
    std::memcpy(&value, argument.data(), argument.size() < 4 ? argument.size() : 4);
    return static_cast<std::int32_t>(value);
}

// Whether all `count` bytes are kUntouched, compared a run at a time (a
// byte loop would cost the instrumented build more than the lookup).
bool Untouched(const void* buffer, std::size_t count) {
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    return count == 0 || (bytes[0] == kUntouched && std::memcmp(bytes, bytes + 1, count - 1) == 0);
}

// A found record is one of the file's whole records, copied whole; a miss
// leaves the buffer as it was.
void RequireLookup(std::int32_t found, const AudioItemRecord& record, const std::vector<std::uint8_t>& file,
                   std::int32_t count) {
    Require(found == 0 || found == 1);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    if (found == 0) {
        Require(Untouched(bytes, sizeof record));
        return;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        if (std::memcmp(bytes, &file[2 + 290 * static_cast<std::size_t>(i)], sizeof record) == 0) return;
    }
    Require(false);
}

// Resolution writes at most 256 bytes for an item and the reference's own
// length plus one otherwise: the buffer is exactly that large, so the
// address sanitizer sees any byte more.
void ResolveAndLoad(const adlib::AudioCatalog& catalog, const std::string& reference) {
    const std::size_t room = reference.size() + 1 > 256 ? reference.size() + 1 : 256;
    std::vector<char> realName(room, static_cast<char>(kUntouched));
    const std::int32_t found = catalog.GetRealName(reference.c_str(), realName.data());
    Require(found == 0 || found == 1);
    if (found == 1) Require(std::memchr(realName.data(), '\0', room) != nullptr);

    // Every file the library can open here is in memory, so any name may
    // be loaded.
    AudioClip clip{};
    const std::int32_t result = adlib::LoadAudioEx(catalog, reference.c_str(), &clip, reference.size() & 1);
    Require(result != ADLIB_ERR_NAME_UNRESOLVED || found == 0);
    if (result != ADLIB_OK) Require(clip.stream == nullptr && clip.pcmBuffer == nullptr);
    adlib::ClearAudio(&clip);
}

void CompletePath(const adlib::AudioCatalog& catalog, const std::string& name) {
    std::vector<char> path(ADLIB_PATH_BUFFER, static_cast<char>(kUntouched));
    if (catalog.CompleteClipPath(name.c_str(), path.data())) {
        Require(std::memchr(path.data(), '\0', path.size()) != nullptr);
    } else {
        Require(Untouched(path.data(), path.size()));
    }
}

void LoadElsewhere(const std::string& directory) {
    adlib::AudioCatalog other;
    const std::int32_t result = other.Load(directory.c_str());
    Require(result == ADLIB_OK || result == ADLIB_ERR_INVALID_PATH || result == ADLIB_ERR_OPEN_FAILED ||
            result == ADLIB_ERR_NO_MEMORY);
    Require(std::strlen(other.Directory()) < ADLIB_PATH_BUFFER);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    const std::uint32_t split = provider.ConsumeIntegral<std::uint32_t>();
    const std::vector<std::uint8_t> file =
        provider.ConsumeBytes<std::uint8_t>(split % (provider.remaining_bytes() + 1));
    const std::string queries = provider.ConsumeRemainingBytesAsString();

    const adlib_fuzz::PlacedFiles placed;
    adlib_fuzz::WriteScratchFile("audiocfg.dat", file.data(), file.size());
    // A clip that references can reach, so that some loads get through.
    static const std::uint8_t kClip[] = {'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                         16,  0,   0,   0,   7, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0,
                                         1,   0,   8,   0,   'd', 'a', 't', 'a', 2, 0, 0, 0, 0xD5, 0x55};
    adlib_fuzz::WriteScratchFile("a.wav", kClip, sizeof kClip);

    adlib::AudioCatalog catalog;
    Require(catalog.Load(adlib_fuzz::ScratchDirectory().c_str()) == ADLIB_OK);
    const std::int32_t count = catalog.Count();
    const std::size_t whole = file.size() >= 2 ? (file.size() - 2) / 290 : 0;
    const std::int32_t stated = file.size() >= 2 ? file[0] | (file[1] << 8) : 0;
    Require(count == (static_cast<std::size_t>(stated) < whole ? stated : static_cast<std::int32_t>(whole)));

    std::size_t start = 0;
    while (start < queries.size()) {
        std::size_t end = queries.find('\n', start);
        if (end == std::string::npos) end = queries.size();
        const std::string query = queries.substr(start, end - start);
        start = end + 1;
        if (query.empty()) continue;
        // Arguments are C strings: what follows an embedded NUL is not seen.
        const std::string argument(query.c_str() + 1);
        AudioItemRecord record;
        std::memset(&record, kUntouched, sizeof record);
        switch (static_cast<unsigned char>(query[0]) % 6) {
            case 0:
                RequireLookup(catalog.GetItemByName(argument.c_str(), &record), record, file, count);
                break;
            case 1:
                RequireLookup(catalog.GetItemByID(NumberFrom(query.substr(1)), &record), record, file, count);
                break;
            case 2:
                RequireLookup(catalog.GetItem(NumberFrom(query.substr(1)), &record), record, file, count);
                break;
            case 3:
                ResolveAndLoad(catalog, argument);
                break;
            case 4:
                CompletePath(catalog, argument);
                break;
            default:
                LoadElsewhere(argument);
                break;
        }
    }
    catalog.Free();
    Require(catalog.Count() == 0);
    return 0;
}
