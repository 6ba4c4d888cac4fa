#include "audio/g711.h"

#include <array>

#include "audio/g711_paths.h"

namespace adlib {
namespace {

// Code 0xD5 becomes t = 0x80: segment 0, step 0, magnitude 8, and the set top bit makes it +8.
// Code 0x2A becomes 0x7F: (240 + 264) << 6 = 32256, negated. No code expands to 0.
constexpr std::int16_t ALawValue(std::uint8_t code) {
    const unsigned t = code ^ 0x55u;  // undo the inversion of the even bits
    const unsigned segment = (t >> 4) & 7u;
    const unsigned step = t & 15u;
    unsigned magnitude = 16u * step;
    if (segment == 0) {
        magnitude += 8u;
    } else {
        // Segment 1 is not shifted, so it keeps segment 0's spacing of 16 and carries on from 248
        // at 264; each later segment doubles the spacing.
        magnitude = (magnitude + 0x108u) << (segment - 1);
    }
    const int value = (t & 0x80u) ? static_cast<int>(magnitude) : -static_cast<int>(magnitude);
    return static_cast<std::int16_t>(value);
}

// Code 0x00 inverts to 0xFF: (120 + 132) << 7 = 32256, less the bias 132, gives -32124. Codes 0xFF
// and 0x7F both give 0.
constexpr std::int16_t MuLawValue(std::uint8_t code) {
    const unsigned t = ~static_cast<unsigned>(code) & 0xFFu;
    const unsigned segment = (t >> 4) & 7u;
    const unsigned step = t & 15u;
    const int magnitude = static_cast<int>((8u * step + 0x84u) << segment);
    // After the inversion a set top bit means negative, the opposite of the A-law test above.
    const int value = (t & 0x80u) ? 0x84 - magnitude : magnitude - 0x84;
    return static_cast<std::int16_t>(value);
}

template <std::int16_t (*Rule)(std::uint8_t)>
constexpr std::array<std::int16_t, 256> MakeTable() {
    std::array<std::int16_t, 256> table{};
    for (unsigned c = 0; c < 256; ++c) table[c] = Rule(static_cast<std::uint8_t>(c));
    return table;
}

constexpr std::array<std::int16_t, 256> kALawTable = MakeTable<ALawValue>();
constexpr std::array<std::int16_t, 256> kMuLawTable = MakeTable<MuLawValue>();

// Low byte first, one byte at a time, so neither host byte order nor alignment matters: -8 is
// stored as F8 FF.
void StoreSample(unsigned char* p, std::int32_t value) {
    const auto bits = static_cast<std::uint16_t>(value);
    p[0] = static_cast<unsigned char>(bits & 0xFFu);
    p[1] = static_cast<unsigned char>(bits >> 8);
}

// Every expanded value is a multiple of 4, so the mean of two neighbours,
// formed in 32 bits, is exact.
void ExpandBlock(const std::array<std::int16_t, 256>& table, const std::uint8_t* codes,
                 std::int32_t n, void* out) {
    auto* bytes = static_cast<unsigned char*>(out);
    // Read before any test of n, so n must be at least 1.
    std::int32_t current = table[codes[0]];
    for (std::int32_t i = 0; i + 1 < n; ++i) {
        const std::int32_t next = table[codes[i + 1]];
        StoreSample(bytes, current);
        StoreSample(bytes + 2, (current + next) / 2);
        bytes += 4;
        current = next;
    }
    // The last code has no follower to average with; its repeated value completes the 4n bytes.
    StoreSample(bytes, current);
    StoreSample(bytes + 2, current);
}

}  // namespace

std::int16_t ExpandALawByte(std::uint8_t code) { return kALawTable[code]; }
std::int16_t ExpandMuLawByte(std::uint8_t code) { return kMuLawTable[code]; }

void ExpandALawBlockScalar(const std::uint8_t* codes, std::int32_t n, void* out) {
    ExpandBlock(kALawTable, codes, n, out);
}

void ExpandMuLawBlockScalar(const std::uint8_t* codes, std::int32_t n, void* out) {
    ExpandBlock(kMuLawTable, codes, n, out);
}

#if ADLIB_G711_X86_PATHS
// Asked on every call rather than remembered: the answers are bits that
// the runtime has already read from the processor, and keeping no state
// of our own leaves nothing to initialise, guard or race on.
ProcessorFeatures ReadProcessorFeatures() {
#if defined(__SSE2__)
    const bool sse2 = true;  // in the instruction set this build targets (every x86-64)
#else
    const bool sse2 = __builtin_cpu_supports("sse2") != 0;
#endif
    // AVX-512BW is only ever found with the foundation it extends, and the
    // runtime reports it only where the system saves the wide registers.
    return {sse2, __builtin_cpu_supports("avx2") != 0, __builtin_cpu_supports("avx512bw") != 0};
}
#else
ProcessorFeatures ReadProcessorFeatures() { return {false, false, false}; }
#endif

namespace {

constexpr ExpansionPath kScalarPath{"scalar", ExpandALawBlockScalar, ExpandMuLawBlockScalar};
#if ADLIB_G711_X86_PATHS
constexpr ExpansionPath kSse2Path{"sse2", ExpandALawBlockSse2, ExpandMuLawBlockSse2};
constexpr ExpansionPath kAvx2Path{"avx2", ExpandALawBlockAvx2, ExpandMuLawBlockAvx2};
constexpr ExpansionPath kAvx512Path{"avx512", ExpandALawBlockAvx512, ExpandMuLawBlockAvx512};
#endif
#if ADLIB_G711_NEON_PATH
constexpr ExpansionPath kNeonPath{"neon", ExpandALawBlockNeon, ExpandMuLawBlockNeon};
#endif

}  // namespace

int ListExpansionPaths(ProcessorFeatures features, ExpansionPath* paths) {
    int count = 0;
    paths[count++] = kScalarPath;
#if ADLIB_G711_X86_PATHS
    // Each listed only where it runs.
    if (features.sse2) paths[count++] = kSse2Path;
    if (features.avx2) paths[count++] = kAvx2Path;
    if (features.avx512bw) paths[count++] = kAvx512Path;
#else
    (void)features;
#endif
#if ADLIB_G711_NEON_PATH
    paths[count++] = kNeonPath;
#endif
    return count;
}

const ExpansionPath& ChooseExpansionPath(ProcessorFeatures features) {
#if ADLIB_G711_X86_PATHS
    if (features.avx512bw) return kAvx512Path;
    if (features.avx2) return kAvx2Path;
    if (features.sse2) return kSse2Path;
    return kScalarPath;
#elif ADLIB_G711_NEON_PATH
    (void)features;
    return kNeonPath;
#else
    (void)features;
    return kScalarPath;
#endif
}

void ExpandALawBlock(const std::uint8_t* codes, std::int32_t n, void* out) {
    ChooseExpansionPath(ReadProcessorFeatures()).aLaw(codes, n, out);
}

void ExpandMuLawBlock(const std::uint8_t* codes, std::int32_t n, void* out) {
    ChooseExpansionPath(ReadProcessorFeatures()).muLaw(codes, n, out);
}

}  // namespace adlib
