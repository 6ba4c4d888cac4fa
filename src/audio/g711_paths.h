// Every way this build has of expanding G.711 blocks, reachable by name, so
// that tests can hold each one to the portable rule and benchmarks can
// time each one. ExpandALawBlock and ExpandMuLawBlock (g711.h) choose the
// fastest one that the running processor can execute.
#ifndef ADLIB_AUDIO_G711_PATHS_H
#define ADLIB_AUDIO_G711_PATHS_H

#include <cstdint>

// The SSE2 and AVX2 paths are built with GCC and Clang for x86-64 and for
// 32-bit x86, each file compiled for its own instruction set alone. SSE2
// is part of every x86-64 processor but not of every 32-bit one, and AVX2
// of neither, so the running processor is asked which of them it executes.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define ADLIB_G711_X86_PATHS 1
#else
#define ADLIB_G711_X86_PATHS 0
#endif

// The NEON path is built for 64-bit ARM, where NEON is part of the base
// instruction set and needs no run-time test.
#if defined(__aarch64__) && defined(__ARM_NEON)
#define ADLIB_G711_NEON_PATH 1
#else
#define ADLIB_G711_NEON_PATH 0
#endif

namespace adlib {

// Same contract as ExpandALawBlock / ExpandMuLawBlock.
using BlockExpander = void (*)(const std::uint8_t* codes, std::int32_t n, void* out);

struct ExpansionPath {
    const char* name;  // "scalar", "sse2", "avx2", "avx512", "neon"
    BlockExpander aLaw;
    BlockExpander muLaw;
};

constexpr int kMaxExpansionPaths = 4;

// What the running processor executes of the instruction sets that the
// vector paths need; both false off x86.
struct ProcessorFeatures {
    bool sse2;
    bool avx2;
    bool avx512bw = false;  // AVX-512 with its byte and word instructions
};
ProcessorFeatures ReadProcessorFeatures();

// Writes the paths that this build carries and a processor with these
// features (ReadProcessorFeatures for the running one) can execute into
// paths[0..kMaxExpansionPaths-1], the portable rule first and the one that
// the block operations choose last; returns how many.
int ListExpansionPaths(ProcessorFeatures features, ExpansionPath* paths);

// The path that the block operations take on a processor with these
// features: AVX-512, else AVX2, else SSE2, else the portable rule on x86;
// NEON on 64-bit ARM; the portable rule elsewhere.
const ExpansionPath& ChooseExpansionPath(ProcessorFeatures features);

// The portable rule, one 256-entry table per law.
void ExpandALawBlockScalar(const std::uint8_t* codes, std::int32_t n, void* out);
void ExpandMuLawBlockScalar(const std::uint8_t* codes, std::int32_t n, void* out);

#if ADLIB_G711_X86_PATHS
// Only on processors with SSE2 (ReadProcessorFeatures).
void ExpandALawBlockSse2(const std::uint8_t* codes, std::int32_t n, void* out);
void ExpandMuLawBlockSse2(const std::uint8_t* codes, std::int32_t n, void* out);
// Only on processors with AVX2 (ReadProcessorFeatures).
void ExpandALawBlockAvx2(const std::uint8_t* codes, std::int32_t n, void* out);
void ExpandMuLawBlockAvx2(const std::uint8_t* codes, std::int32_t n, void* out);
// Only on processors with AVX-512BW (ReadProcessorFeatures).
void ExpandALawBlockAvx512(const std::uint8_t* codes, std::int32_t n, void* out);
void ExpandMuLawBlockAvx512(const std::uint8_t* codes, std::int32_t n, void* out);
#endif

#if ADLIB_G711_NEON_PATH
void ExpandALawBlockNeon(const std::uint8_t* codes, std::int32_t n, void* out);
void ExpandMuLawBlockNeon(const std::uint8_t* codes, std::int32_t n, void* out);
#endif

}  // namespace adlib

#endif
