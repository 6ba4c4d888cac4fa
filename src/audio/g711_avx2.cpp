// AVX2 path of the G.711 block expansion, 16 codes per step. This file
// alone is compiled for AVX2, so it includes no header that defines inline
// functions the rest of the library shares: the linker could otherwise keep
// this file's AVX2 copy of one and run it on a processor without AVX2.
#include "audio/g711_paths.h"

#if ADLIB_G711_X86_PATHS

#ifndef __AVX2__
#error "g711_avx2.cpp must be compiled with -mavx2"
#endif

#include <immintrin.h>

#include "audio/g711.h"

namespace adlib {
namespace {

// What the two laws differ in. After `code ^ key` the low byte of each
// 16-bit lane holds x: bit 7 set for a negative value, the segment s in
// bits 6-4 and the step q in bits 3-0; the high byte is 0x80, so that
// shifting the lane right by 4 (arithmetically) leaves an index byte
// (bit 7 of x, s) that a byte shuffle can look up, above a byte with bit 7
// set that the shuffle turns into 0.
//   mu-law: magnitude = (8q + 132) * 2^s - 132
//   A-law:  magnitude = (8q + 132) * 2^s for s >= 1, (8q + 4) * 2 for s = 0
struct MuLaw {
    static constexpr bool kIsALaw = false;
    static constexpr short kKey = static_cast<short>(0x80FF);  // undoes the inversion of every bit
};
struct ALaw {
    static constexpr bool kIsALaw = true;
    static constexpr short kKey = static_cast<short>(0x80D5);  // even bits, and bit 7 to mean "negative"
};

template <typename Law>
__m256i ExpandSixteen(const std::uint8_t* codes) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes));
    const __m256i x = _mm256_xor_si256(_mm256_cvtepu8_epi16(bytes), _mm256_set1_epi16(Law::kKey));
    const __m256i index = _mm256_srai_epi16(x, 4);
    // 2^s, and for A-law 2 in segment 0; repeated for the negative half.
    const __m256i powers = Law::kIsALaw
        ? _mm256_setr_epi8(2, 2, 4, 8, 16, 32, 64, -128, 2, 2, 4, 8, 16, 32, 64, -128,
                           2, 2, 4, 8, 16, 32, 64, -128, 2, 2, 4, 8, 16, 32, 64, -128)
        : _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128,
                           1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    const __m256i power = _mm256_shuffle_epi8(powers, index);
    const __m256i eightQ = _mm256_and_si256(_mm256_slli_epi16(x, 3), _mm256_set1_epi16(0x78));
    __m256i base;
    if (Law::kIsALaw) {
        const __m256i offsets = _mm256_setr_epi8(4, -124, -124, -124, -124, -124, -124, -124,
                                                 4, -124, -124, -124, -124, -124, -124, -124,
                                                 4, -124, -124, -124, -124, -124, -124, -124,
                                                 4, -124, -124, -124, -124, -124, -124, -124);
        base = _mm256_add_epi16(eightQ, _mm256_shuffle_epi8(offsets, index));  // byte 132 read unsigned
    } else {
        base = _mm256_add_epi16(eightQ, _mm256_set1_epi16(132));
    }
    __m256i magnitude = _mm256_mullo_epi16(base, power);
    if (!Law::kIsALaw) magnitude = _mm256_sub_epi16(magnitude, _mm256_set1_epi16(132));
    // x << 8 is negative exactly for the negative codes; the A-law sign
    // word also gets bit 0 so that it is never 0 (which would clear +8).
    __m256i sign = _mm256_slli_epi16(x, 8);
    if (Law::kIsALaw) sign = _mm256_or_si256(sign, _mm256_set1_epi16(1));
    return _mm256_sign_epi16(magnitude, sign);
}

// Writes the 32 samples of 16 expanded values: each value, then the mean of
// it and the one after it. `halves` are the values halved, `nextHalves`
// hold the half of the value after the last one in lane 0. Every value is
// a multiple of 4, so halving before adding is exact and cannot overflow
// 16 bits.
void StoreWithMeans(__m256i values, __m256i halves, __m256i nextHalves, unsigned char* out) {
    const __m256i straddle = _mm256_permute2x128_si256(halves, nextHalves, 0x21);
    const __m256i followers = _mm256_alignr_epi8(straddle, halves, 2);
    const __m256i means = _mm256_add_epi16(halves, followers);
    const __m256i low = _mm256_unpacklo_epi16(values, means);
    const __m256i high = _mm256_unpackhi_epi16(values, means);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute2x128_si256(low, high, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), _mm256_permute2x128_si256(low, high, 0x31));
}

template <typename Law, std::int16_t (*ExpandByte)(std::uint8_t), BlockExpander ScalarBlock>
void ExpandBlockAvx2(const std::uint8_t* codes, std::int32_t n, void* out) {
    auto* bytes = static_cast<unsigned char*>(out);
    std::int32_t i = 0;
    if (n > 16) {
        __m256i values = ExpandSixteen<Law>(codes);
        __m256i halves = _mm256_srai_epi16(values, 1);
        // Each step needs the value after its 16: the next group, expanded
        // here and carried into the following step.
        for (; i + 32 <= n; i += 16) {
            const __m256i next = ExpandSixteen<Law>(codes + i + 16);
            const __m256i nextHalves = _mm256_srai_epi16(next, 1);
            StoreWithMeans(values, halves, nextHalves, bytes + 4 * static_cast<std::int64_t>(i));
            values = next;
            halves = nextHalves;
        }
        // A last group of 16 with at least one code behind it.
        if (i + 16 < n) {
            const __m256i nextHalves = _mm256_set1_epi16(static_cast<short>(ExpandByte(codes[i + 16]) / 2));
            StoreWithMeans(values, halves, nextHalves, bytes + 4 * static_cast<std::int64_t>(i));
            i += 16;
        }
    }
    // The last 1 to 16 codes, with the repeated last sample.
    ScalarBlock(codes + i, n - i, bytes + 4 * static_cast<std::int64_t>(i));
}

}  // namespace

void ExpandALawBlockAvx2(const std::uint8_t* codes, std::int32_t n, void* out) {
    ExpandBlockAvx2<ALaw, ExpandALawByte, ExpandALawBlockScalar>(codes, n, out);
}

void ExpandMuLawBlockAvx2(const std::uint8_t* codes, std::int32_t n, void* out) {
    ExpandBlockAvx2<MuLaw, ExpandMuLawByte, ExpandMuLawBlockScalar>(codes, n, out);
}

}  // namespace adlib

#endif
