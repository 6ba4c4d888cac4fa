// NEON path of the G.711 block expansion, 16 codes per step. NEON is part
// of every 64-bit ARM processor, so this path needs no run-time test.
#include "audio/g711_paths.h"

#if ADLIB_G711_NEON_PATH

#include <arm_neon.h>

#include "audio/g711.h"

namespace adlib {
namespace {

// What the two laws differ in. After `code ^ key` each byte holds x: bit 7
// set for a negative value, the segment s in bits 6-4 and the step q in
// bits 3-0, so x >> 4 is an index (bit 7 of x, s) into 16-byte tables that
// repeat for the negative half.
//   mu-law: magnitude = (8q + 132) * 2^s - 132
//   A-law:  magnitude = (8q + 132) * 2^s for s >= 1, (8q + 4) * 2 for s = 0
// 8q + 132 is at most 252 and 2^s at most 128, so both factors are bytes
// and their widening product is the magnitude.
struct MuLaw {
    static constexpr bool kIsALaw = false;
    static constexpr std::uint8_t kKey = 0xFF;  // undoes the inversion of every bit
};
struct ALaw {
    static constexpr bool kIsALaw = true;
    static constexpr std::uint8_t kKey = 0xD5;  // even bits, and bit 7 to mean "negative"
};

struct SixteenValues {
    int16x8_t low;   // values of codes 0-7
    int16x8_t high;  // values of codes 8-15
};

constexpr std::uint8_t kMuLawPowers[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
constexpr std::uint8_t kALawPowers[16] = {2, 2, 4, 8, 16, 32, 64, 128, 2, 2, 4, 8, 16, 32, 64, 128};
constexpr std::uint8_t kALawOffsets[16] = {4, 132, 132, 132, 132, 132, 132, 132,
                                           4, 132, 132, 132, 132, 132, 132, 132};

// Turns magnitudes into values: negated in the lanes whose mask is all ones.
int16x8_t ApplySign(uint16x8_t magnitude, uint8x8_t negativeBytes) {
    const int16x8_t negative = vmovl_s8(vreinterpret_s8_u8(negativeBytes));  // 0 or -1
    return vsubq_s16(veorq_s16(vreinterpretq_s16_u16(magnitude), negative), negative);
}

// Forced inline: left to itself GCC calls it from the loop, reloads the
// tables on every call and spills the carried group to the stack.
template <typename Law>
[[gnu::always_inline]] inline SixteenValues ExpandSixteen(const std::uint8_t* codes) {
    const uint8x16_t x = veorq_u8(vld1q_u8(codes), vdupq_n_u8(Law::kKey));
    const uint8x16_t index = vshrq_n_u8(x, 4);
    const uint8x16_t power = vqtbl1q_u8(vld1q_u8(Law::kIsALaw ? kALawPowers : kMuLawPowers), index);
    const uint8x16_t eightQ = vandq_u8(vshlq_n_u8(x, 3), vdupq_n_u8(0x78));
    const uint8x16_t offset = Law::kIsALaw ? vqtbl1q_u8(vld1q_u8(kALawOffsets), index) : vdupq_n_u8(132);
    const uint8x16_t base = vaddq_u8(eightQ, offset);
    uint16x8_t low = vmull_u8(vget_low_u8(base), vget_low_u8(power));
    uint16x8_t high = vmull_high_u8(base, power);
    if (!Law::kIsALaw) {
        low = vsubq_u16(low, vdupq_n_u16(132));
        high = vsubq_u16(high, vdupq_n_u16(132));
    }
    const uint8x16_t negative = vcltzq_s8(vreinterpretq_s8_u8(x));
    return {ApplySign(low, vget_low_u8(negative)), ApplySign(high, vget_high_u8(negative))};
}

// Writes the 16 samples of 8 values: each value, then the mean of it and
// the one after it, `following` holding the halves of the values after
// these 8 (only its lane 0 is read). Every value is a multiple of 4, so
// halving before adding is exact and cannot overflow 16 bits. The samples
// are interleaved in registers and stored as bytes, which any alignment of
// the output allows.
void StoreEightWithMeans(int16x8_t values, int16x8_t halves, int16x8_t following, unsigned char* out) {
    const int16x8_t means = vaddq_s16(halves, vextq_s16(halves, following, 1));
    vst1q_u8(out, vreinterpretq_u8_s16(vzip1q_s16(values, means)));
    vst1q_u8(out + 16, vreinterpretq_u8_s16(vzip2q_s16(values, means)));
}

void StoreSixteenWithMeans(const SixteenValues& values, int16x8_t nextHalves, unsigned char* out) {
    const int16x8_t lowHalves = vshrq_n_s16(values.low, 1);
    const int16x8_t highHalves = vshrq_n_s16(values.high, 1);
    StoreEightWithMeans(values.low, lowHalves, highHalves, out);
    StoreEightWithMeans(values.high, highHalves, nextHalves, out + 32);
}

template <typename Law, std::int16_t (*ExpandByte)(std::uint8_t), BlockExpander ScalarBlock>
void ExpandBlockNeon(const std::uint8_t* codes, std::int32_t n, void* out) {
    auto* bytes = static_cast<unsigned char*>(out);
    std::int32_t i = 0;
    if (n > 16) {
        SixteenValues values = ExpandSixteen<Law>(codes);
        // Each step needs the value after its 16: the next group, expanded
        // here and carried into the following step.
        for (; i + 32 <= n; i += 16) {
            const SixteenValues next = ExpandSixteen<Law>(codes + i + 16);
            StoreSixteenWithMeans(values, vshrq_n_s16(next.low, 1), bytes + 4 * static_cast<std::int64_t>(i));
            values = next;
        }
        // A last group of 16 with at least one code behind it.
        if (i + 16 < n) {
            const int16x8_t nextHalves = vdupq_n_s16(static_cast<std::int16_t>(ExpandByte(codes[i + 16]) / 2));
            StoreSixteenWithMeans(values, nextHalves, bytes + 4 * static_cast<std::int64_t>(i));
            i += 16;
        }
    }
    // The last 1 to 16 codes, with the repeated last sample.
    ScalarBlock(codes + i, n - i, bytes + 4 * static_cast<std::int64_t>(i));
}

}  // namespace

void ExpandALawBlockNeon(const std::uint8_t* codes, std::int32_t n, void* out) {
    ExpandBlockNeon<ALaw, ExpandALawByte, ExpandALawBlockScalar>(codes, n, out);
}

void ExpandMuLawBlockNeon(const std::uint8_t* codes, std::int32_t n, void* out) {
    ExpandBlockNeon<MuLaw, ExpandMuLawByte, ExpandMuLawBlockScalar>(codes, n, out);
}

}  // namespace adlib

#endif
