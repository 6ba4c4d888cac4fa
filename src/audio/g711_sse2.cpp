// SSE2 path of the G.711 block expansion, 8 codes per step. SSE2 is part
// of every x86-64 processor; a 32-bit build compiles this file alone for
// SSE2 and takes the path only where the processor reports it. So, as for
// the AVX2 file, nothing here may come from a header that defines inline
// functions the rest of the library shares. SSE2 has no byte shuffle, so
// the shift by the segment is done as three conditional shifts by 1, 2
// and 4 bits.
#include "audio/g711_paths.h"

#if ADLIB_G711_X86_PATHS

#ifndef __SSE2__
#error "g711_sse2.cpp must be compiled with -msse2"
#endif

#include <emmintrin.h>

#include "audio/g711.h"

namespace adlib {
namespace {

// After `code ^ key` each 16-bit lane holds x: bit 7 set for a negative
// value, the segment s in bits 6-4 and the step q in bits 3-0.
//   mu-law: magnitude = (8q + 132) * 2^s - 132
//   A-law:  magnitude = (8q + 132) * 2^s for s >= 1, (8q + 4) * 2 for s = 0
struct MuLaw {
    static constexpr bool kIsALaw = false;
    static constexpr short kKey = 0xFF;  // undoes the inversion of every bit
};
struct ALaw {
    static constexpr bool kIsALaw = true;
    static constexpr short kKey = 0xD5;  // even bits, and bit 7 to mean "negative"
};

__m128i LanesWithBit(__m128i x, short bit) {
    const __m128i mask = _mm_set1_epi16(bit);
    return _mm_cmpeq_epi16(_mm_and_si128(x, mask), mask);
}

// Shifts y left by `bits` in the lanes of `selected`. y is positive and the
// result fits 15 bits, so the larger of y and the masked shift is the choice.
__m128i ShiftWhere(__m128i y, __m128i selected, int bits) {
    const __m128i shifted = _mm_and_si128(_mm_sll_epi16(y, _mm_cvtsi32_si128(bits)), selected);
    return _mm_max_epi16(y, shifted);
}

template <typename Law>
__m128i ExpandEight(const std::uint8_t* codes) {
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(codes));
    const __m128i x = _mm_xor_si128(_mm_unpacklo_epi8(bytes, _mm_setzero_si128()), _mm_set1_epi16(Law::kKey));
    __m128i y = _mm_add_epi16(_mm_and_si128(_mm_slli_epi16(x, 3), _mm_set1_epi16(0x78)), _mm_set1_epi16(132));
    __m128i shiftOne = LanesWithBit(x, 0x10);
    if (Law::kIsALaw) {
        const __m128i segmentZero = _mm_cmpeq_epi16(_mm_and_si128(x, _mm_set1_epi16(0x70)), _mm_setzero_si128());
        y = _mm_sub_epi16(y, _mm_and_si128(segmentZero, _mm_set1_epi16(128)));
        shiftOne = _mm_or_si128(shiftOne, segmentZero);
    }
    y = _mm_add_epi16(y, _mm_and_si128(y, shiftOne));
    y = ShiftWhere(y, LanesWithBit(x, 0x20), 2);
    y = ShiftWhere(y, LanesWithBit(x, 0x40), 4);
    if (!Law::kIsALaw) y = _mm_sub_epi16(y, _mm_set1_epi16(132));
    const __m128i negative = _mm_cmpgt_epi16(x, _mm_set1_epi16(127));
    return _mm_sub_epi16(_mm_xor_si128(y, negative), negative);
}

// Writes the 16 samples of 8 expanded values: each value, then the mean of
// it and the one after it, `next` holding that one for the last value in
// lane 0. Every value is a multiple of 4, so halving before adding is exact
// and cannot overflow 16 bits.
void StoreWithMeans(__m128i values, __m128i next, unsigned char* out) {
    const __m128i halves = _mm_srai_epi16(values, 1);
    const __m128i followers = _mm_or_si128(_mm_srli_si128(halves, 2), _mm_slli_si128(_mm_srai_epi16(next, 1), 14));
    const __m128i means = _mm_add_epi16(halves, followers);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(values, means));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi16(values, means));
}

template <typename Law, std::int16_t (*ExpandByte)(std::uint8_t), BlockExpander ScalarBlock>
void ExpandBlockSse2(const std::uint8_t* codes, std::int32_t n, void* out) {
    auto* bytes = static_cast<unsigned char*>(out);
    std::int32_t i = 0;
    if (n > 8) {
        __m128i values = ExpandEight<Law>(codes);
        for (; i + 8 < n; i += 8) {
            // The step needs the value after its 8; a whole next group when
            // the block holds one, else just that single value.
            const __m128i next = i + 16 <= n ? ExpandEight<Law>(codes + i + 8)
                                             : _mm_set1_epi16(ExpandByte(codes[i + 8]));
            StoreWithMeans(values, next, bytes + 4 * static_cast<std::int64_t>(i));
            values = next;
        }
    }
    // The last 1 to 8 codes, with the repeated last sample.
    ScalarBlock(codes + i, n - i, bytes + 4 * static_cast<std::int64_t>(i));
}

}  // namespace

void ExpandALawBlockSse2(const std::uint8_t* codes, std::int32_t n, void* out) {
    ExpandBlockSse2<ALaw, ExpandALawByte, ExpandALawBlockScalar>(codes, n, out);
}

void ExpandMuLawBlockSse2(const std::uint8_t* codes, std::int32_t n, void* out) {
    ExpandBlockSse2<MuLaw, ExpandMuLawByte, ExpandMuLawBlockScalar>(codes, n, out);
}

}  // namespace adlib

#endif
