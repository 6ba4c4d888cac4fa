// Byte images of WAVE files and catalogue files built from a description,
// with the offsets that tell which part of the file a cut falls into.
#ifndef ADLIB_TESTS_RELIABILITY_FIXTURE_BYTES_H
#define ADLIB_TESTS_RELIABILITY_FIXTURE_BYTES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace adlib_reliability {

using Bytes = std::vector<unsigned char>;

struct Chunk {
    std::string id;  // four characters
    Bytes body;
};

struct WaveSpec {
    std::uint16_t tag = 1;
    std::uint32_t rate = 16000;
    std::uint16_t bits = 16;
    std::uint32_t fmtSize = 16;       // bytes of "fmt " body; beyond 16 they are zero
    std::vector<Chunk> beforeData;    // chunks between "fmt " and "data"
    Bytes data;
};

struct WaveImage {
    Bytes bytes;
    std::size_t formatFieldsEnd;  // offset behind the 16 tested "fmt " body bytes
    std::size_t samplesStart;     // offset of the first sample byte
};

WaveImage BuildWave(const WaveSpec& shape);

// Sample bytes 0, 1, 2 ... as many as asked, wrapping at 256, mixed so
// that neighbouring codes differ.
Bytes PatternBytes(std::size_t count, unsigned seed);

struct CatalogEntry {
    std::uint16_t id;
    std::string name;
    std::string fileName;
};

// The count field (the number of entries unless given), the 290-byte
// records and `trailing` bytes behind them.
Bytes BuildCatalog(const std::vector<CatalogEntry>& entries, int countField = -1,
                   std::size_t trailing = 0);

}  // namespace adlib_reliability

#endif
