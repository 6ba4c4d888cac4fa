// Helpers the reliability tests share: a clip record full of recognisable
// values, the number of open file descriptors, and what a delivery of a
// cut-off clip must hold.
#ifndef ADLIB_TESTS_RELIABILITY_CLIP_CHECKS_H
#define ADLIB_TESTS_RELIABILITY_CLIP_CHECKS_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "adlib.h"
#include "wave_fixture.h"

namespace adlib_reliability {

using adlib_test::Bytes;

constexpr unsigned char kUntouched = 0xA5;
constexpr std::int32_t kSentinelTag = 0x5A5A;
constexpr std::uint32_t kSentinelLength = 0xDEADBEEF;
constexpr std::int32_t kSentinelPosition = -77;

// A record whose stream and block point at things a load must forget, not
// release, and whose other fields show whether the reader wrote them.
AudioClip SentinelClip();

// Field by field: the record has padding that no one writes.
bool SameClip(const AudioClip& a, const AudioClip& b);

// Descriptors open in this process; a stream left open shows as one more.
int OpenDescriptorCount();

// What `full` (a delivery of `full.size()` bytes when every stored byte was
// there) becomes when only `present` stored bytes remain: for 16-bit PCM the
// first `present` bytes, for A-law and mu-law the first `present` codes
// expanded as a block of their own (its last value repeated); zero after.
Bytes CutDelivery(const Bytes& full, std::int32_t formatTag, std::size_t present);

// CutDelivery for a streamed delivery in requests of `request` bytes:
// each request expanded on its own from the stored bytes left for it.
Bytes CutStream(const Bytes& full, std::int32_t formatTag, std::uint32_t request, std::size_t present);

// Delivers a streamed clip in requests of `request` bytes until `total`
// bytes of requests have been made; each request's buffer starts as
// kUntouched. Returns the concatenated buffers.
Bytes StreamAll(AudioClip* clip, std::uint32_t request, std::size_t total);

}  // namespace adlib_reliability

#endif
