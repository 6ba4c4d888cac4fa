// The input, less a few bytes taken from its end for request sizes, is
// written as a WAVE file, loaded streamed and delivered in requests of
// those sizes, then loaded whole. Besides the sanitizers' own checks it
// holds the library to its delivery rules: a 16-bit clip delivers the
// file's bytes behind the header and then zeros, a G.711 request leaves
// the bytes behind its last group of four untouched, and a whole load
// equals one request for the whole length.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "adlib.h"
#include "audio/clip_delivery.h"
#include "catalog/audio_catalog.h"
#include "fuzz_file.h"

namespace {

constexpr std::uint32_t kLargestWholeLoad = 1u << 20;  // claims beyond this are not loaded whole
constexpr int kRequestCount = 4;
constexpr int kMostRequests = 64;
constexpr unsigned char kUntouched = 0xA5;

void Require(bool condition) {
    if (!condition) std::abort();
}

bool IsLoadResult(std::int32_t result) {
    return result == ADLIB_OK || result == ADLIB_ERR_OPEN_FAILED || result == ADLIB_ERR_UNSUPPORTED_FORMAT ||
           result == ADLIB_ERR_NO_DATA_CHUNK || result == ADLIB_ERR_NO_MEMORY;
}

// What a 16-bit clip must deliver from `offset` on: the file's bytes, then
// zeros. Compared a run at a time: a byte loop over megabytes of zeros
// would cost more than everything the library does with the input.
void RequireFileBytes(const std::vector<std::uint8_t>& file, std::size_t offset, const std::uint8_t* out,
                      std::size_t count) {
    const std::size_t fromFile = offset < file.size() ? std::min(count, file.size() - offset) : 0;
    Require(fromFile == 0 || std::memcmp(out, file.data() + offset, fromFile) == 0);
    const std::uint8_t* zeros = out + fromFile;
    const std::size_t zeroCount = count - fromFile;
    // All zero: the first byte is, and every byte equals the one before it.
    Require(zeroCount == 0 || (zeros[0] == 0 && std::memcmp(zeros, zeros + 1, zeroCount - 1) == 0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    std::uint32_t requests[kRequestCount];
    for (std::uint32_t& request : requests) request = provider.ConsumeIntegralInRange<std::uint32_t>(0, 70000);
    const std::vector<std::uint8_t> file = provider.ConsumeRemainingBytes<std::uint8_t>();
    const adlib_fuzz::PlacedFiles placed;
    const std::string name = adlib_fuzz::LibraryName(adlib_fuzz::WriteScratchFile("input.wav", file.data(), file.size()));

    const adlib::AudioCatalog catalog;
    AudioClip clip{};
    const std::int32_t streamedResult = adlib::LoadAudio(catalog, name.c_str(), &clip, 0);
    Require(IsLoadResult(streamedResult));
    if (streamedResult != ADLIB_OK) {
        Require(clip.stream == nullptr && clip.pcmBuffer == nullptr);
        return 0;
    }
    Require(clip.stream != nullptr && clip.position == 0);
    const auto samplesStart = static_cast<std::size_t>(std::ftell(clip.stream));
    const std::int32_t tag = clip.formatTag;
    const std::uint32_t pcmLength = clip.pcmLength;

    // Deliver up to the length and one request past it.
    // Kept from input to input: a fresh buffer of megabytes each time
    // would spend the run in page faults.
    static std::vector<std::uint8_t> out;
    std::size_t delivered = 0;
    std::size_t consumed = 0;
    for (int i = 0; i < kMostRequests && delivered <= pcmLength; ++i) {
        const std::uint32_t request = requests[i % kRequestCount];
        out.assign(request, kUntouched);
        Require(adlib::GetAudioSegment(&clip, request, out.data()) == ADLIB_OK);
        const std::size_t written = tag == 1 ? request : request / 4 * 4;
        for (std::size_t b = written; b < request; ++b) Require(out[b] == kUntouched);
        if (tag == 1) RequireFileBytes(file, samplesStart + consumed, out.data(), request);
        consumed += tag == 1 ? request : request / 4;
        delivered += std::max<std::uint32_t>(request, 1);
    }
    adlib::ClearAudio(&clip);
    Require(clip.stream == nullptr);

    if (pcmLength > kLargestWholeLoad) return 0;
    AudioClip whole{};
    Require(adlib::LoadAudio(catalog, name.c_str(), &whole, 1) == ADLIB_OK);
    Require(whole.stream == nullptr && whole.pcmBuffer != nullptr && whole.pcmLength == pcmLength);
    if (tag == 1) {
        RequireFileBytes(file, samplesStart, whole.pcmBuffer, pcmLength);
    } else {
        AudioClip single{};
        Require(adlib::LoadAudio(catalog, name.c_str(), &single, 0) == ADLIB_OK);
        out.assign(pcmLength, kUntouched);
        Require(adlib::GetAudioSegment(&single, pcmLength, out.data()) == ADLIB_OK);
        Require(pcmLength == 0 || std::memcmp(out.data(), whole.pcmBuffer, pcmLength) == 0);
        adlib::ClearAudio(&single);
    }
    adlib::ClearAudio(&whole);
    Require(whole.pcmBuffer == nullptr);
    return 0;
}
