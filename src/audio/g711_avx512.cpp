// AVX-512 path of the G.711 block expansion, 32 codes per step, for
// processors with AVX-512BW. Both laws are symmetric: a code's value is
// the magnitude of its low seven bits (after the law's key), negative by
// its eighth, so one table of 128 magnitudes per law, held in four
// registers, gives every value by two word permutations and a blend. The
// means and the interleaving of values and means are word permutations
// across the whole register, which leave the output in order. A large
// block goes to memory with streaming stores. As for the
// AVX2 file, nothing here may come from a header that defines inline
// functions the rest of the library shares.
#include "audio/g711_paths.h"

#if ADLIB_G711_X86_PATHS

#if !defined(__AVX512F__) || !defined(__AVX512BW__)
#error "g711_avx512.cpp must be compiled with -mavx512f -mavx512bw"
#endif

#include <immintrin.h>

#include <cstdint>

#include "audio/g711.h"

namespace adlib {
namespace {

// The magnitude of the seven bits x below the sign, as the scalar rule
// forms it (g711.cpp).
constexpr std::int16_t MuLawMagnitude(unsigned x) {
    return static_cast<std::int16_t>(((8u * (x & 15u) + 0x84u) << ((x >> 4) & 7u)) - 0x84u);
}
constexpr std::int16_t ALawMagnitude(unsigned x) {
    const unsigned segment = (x >> 4) & 7u;
    const unsigned magnitude = 16u * (x & 15u);
    return static_cast<std::int16_t>(segment == 0 ? magnitude + 8u : (magnitude + 0x108u) << (segment - 1));
}

struct MagnitudeTable {
    std::int16_t value[128];
};

template <std::int16_t (*Magnitude)(unsigned)>
constexpr MagnitudeTable MakeMagnitudeTable() {
    MagnitudeTable table{};
    for (unsigned x = 0; x < 128; ++x) table.value[x] = Magnitude(x);
    return table;
}

// After `code ^ key`, x is the low seven bits and bit 7 tells the sign:
// mu-law inverts every bit and is negative where bit 7 is then set; A-law
// inverts the even bits and is negative where bit 7 is then clear.
struct MuLaw {
    static constexpr MagnitudeTable kTable = MakeMagnitudeTable<MuLawMagnitude>();
    static constexpr short kKey = 0xFF;
    static constexpr bool kNegativeWhenSet = true;
};
struct ALaw {
    static constexpr MagnitudeTable kTable = MakeMagnitudeTable<ALawMagnitude>();
    static constexpr short kKey = 0x55;
    static constexpr bool kNegativeWhenSet = false;
};

template <typename Law>
struct Tables {
    __m512i quarter[4];
    Tables() {
        for (int q = 0; q < 4; ++q) quarter[q] = _mm512_loadu_si512(Law::kTable.value + 32 * q);
    }
};

template <typename Law>
__m512i ExpandThirtyTwo(const Tables<Law>& tables, const std::uint8_t* codes) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(codes));
    const __m512i x = _mm512_xor_si512(_mm512_cvtepu8_epi16(bytes), _mm512_set1_epi16(Law::kKey));
    // Bits 5-0 choose a word of a pair of quarters, bit 6 the pair.
    const __m512i low = _mm512_permutex2var_epi16(tables.quarter[0], x, tables.quarter[1]);
    const __m512i high = _mm512_permutex2var_epi16(tables.quarter[2], x, tables.quarter[3]);
    const __m512i magnitude = _mm512_mask_blend_epi16(_mm512_test_epi16_mask(x, _mm512_set1_epi16(0x40)), low, high);
    const __mmask32 signBit = _mm512_test_epi16_mask(x, _mm512_set1_epi16(0x80));
    const __mmask32 negative = Law::kNegativeWhenSet ? signBit : static_cast<__mmask32>(~signBit);
    return _mm512_mask_sub_epi16(magnitude, negative, _mm512_setzero_si512(), magnitude);
}

// Word indices: each value's follower (the first of `next` after the last),
// and the values interleaved with their means.
alignas(64) constexpr std::int16_t kFollowers[32] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                                     12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                                                     23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
alignas(64) constexpr std::int16_t kFirstHalf[32] = {0, 32, 1, 33, 2,  34, 3,  35, 4,  36, 5,  37, 6,  38, 7,  39,
                                                     8, 40, 9, 41, 10, 42, 11, 43, 12, 44, 13, 45, 14, 46, 15, 47};
alignas(64) constexpr std::int16_t kSecondHalf[32] = {16, 48, 17, 49, 18, 50, 19, 51, 20, 52, 21, 53, 22, 54, 23, 55,
                                                      24, 56, 25, 57, 26, 58, 27, 59, 28, 60, 29, 61, 30, 62, 31, 63};

// Writes the 64 samples of 32 values: each value, then the mean of it and
// the one after it; `nextHalves` holds the half of the value after the
// last one in word 0. Every value is a multiple of 4, so halving before
// adding is exact and cannot overflow 16 bits.
template <bool kStreaming>
void StoreWithMeans(__m512i values, __m512i halves, __m512i nextHalves, unsigned char* out) {
    const __m512i followers = _mm512_permutex2var_epi16(halves, _mm512_load_si512(kFollowers), nextHalves);
    const __m512i means = _mm512_add_epi16(halves, followers);
    const __m512i first = _mm512_permutex2var_epi16(values, _mm512_load_si512(kFirstHalf), means);
    const __m512i second = _mm512_permutex2var_epi16(values, _mm512_load_si512(kSecondHalf), means);
    if (kStreaming) {
        _mm512_stream_si512(reinterpret_cast<__m512i*>(out), first);
        _mm512_stream_si512(reinterpret_cast<__m512i*>(out + 64), second);
    } else {
        _mm512_storeu_si512(out, first);
        _mm512_storeu_si512(out + 64, second);
    }
}

// From this many codes on (256 KiB of output and more, past what the core's
// own caches hold) the output goes to memory with streaming stores, which
// do not first read each line they fill.
constexpr std::int32_t kStreamingFrom = 64 * 1024;

// Expands codes[i..n-1] (more than 32 of them) into out, 32 at a time, the
// last 1 to 32 by the portable rule; with kStreaming, out + 4i must be on a
// 64-byte boundary.
template <bool kStreaming, typename Law, std::int16_t (*ExpandByte)(std::uint8_t), BlockExpander ScalarBlock>
void ExpandFrom(const std::uint8_t* codes, std::int32_t i, std::int32_t n, unsigned char* bytes) {
    const Tables<Law> tables;
    // Halved by a shift count held in a register: the immediate form leaves
    // an untaken branch of its own in unoptimised builds.
    const __m128i one = _mm_cvtsi32_si128(1);
    __m512i values = ExpandThirtyTwo(tables, codes + i);
    __m512i halves = _mm512_sra_epi16(values, one);
    // Each step needs the value after its 32: the next group, expanded
    // here and carried into the following step.
    for (; i + 64 <= n; i += 32) {
        const __m512i next = ExpandThirtyTwo(tables, codes + i + 32);
        const __m512i nextHalves = _mm512_sra_epi16(next, one);
        StoreWithMeans<kStreaming>(values, halves, nextHalves, bytes + 4 * static_cast<std::int64_t>(i));
        values = next;
        halves = nextHalves;
    }
    // A last group of 32 with at least one code behind it.
    if (i + 32 < n) {
        const __m512i nextHalves = _mm512_set1_epi16(static_cast<short>(ExpandByte(codes[i + 32]) / 2));
        StoreWithMeans<kStreaming>(values, halves, nextHalves, bytes + 4 * static_cast<std::int64_t>(i));
        i += 32;
    }
    // Streamed lines are ordered before whatever this thread stores next.
    if (kStreaming) _mm_sfence();
    // The last 1 to 32 codes, with the repeated last sample.
    ScalarBlock(codes + i, n - i, bytes + 4 * static_cast<std::int64_t>(i));
}

template <typename Law, std::int16_t (*ExpandByte)(std::uint8_t), BlockExpander ScalarBlock>
void ExpandBlockAvx512(const std::uint8_t* codes, std::int32_t n, void* out) {
    auto* bytes = static_cast<unsigned char*>(out);
    const auto address = reinterpret_cast<std::uintptr_t>(bytes);
    if (n >= kStreamingFrom && address % 4 == 0) {
        // The codes before the output reaches a 64-byte boundary are
        // expanded by the portable rule, together with the first code after
        // them, whose samples the vector steps then write again.
        const auto head = static_cast<std::int32_t>((64 - address % 64) % 64 / 4);
        if (head > 0) ScalarBlock(codes, head + 1, bytes);
        ExpandFrom<true, Law, ExpandByte, ScalarBlock>(codes, head, n, bytes);
        return;
    }
    if (n > 32) {
        ExpandFrom<false, Law, ExpandByte, ScalarBlock>(codes, 0, n, bytes);
        return;
    }
    ScalarBlock(codes, n, bytes);
}

}  // namespace

void ExpandALawBlockAvx512(const std::uint8_t* codes, std::int32_t n, void* out) {
    ExpandBlockAvx512<ALaw, ExpandALawByte, ExpandALawBlockScalar>(codes, n, out);
}

void ExpandMuLawBlockAvx512(const std::uint8_t* codes, std::int32_t n, void* out) {
    ExpandBlockAvx512<MuLaw, ExpandMuLawByte, ExpandMuLawBlockScalar>(codes, n, out);
}

}  // namespace adlib

#endif
