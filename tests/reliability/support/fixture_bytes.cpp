#include "fixture_bytes.h"

#include <algorithm>
#include <cstring>

namespace adlib_reliability {
namespace {

void PutU16(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

void PutU32(Bytes& out, std::uint32_t value) {
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

void PutId(Bytes& out, const std::string& id) { out.insert(out.end(), id.begin(), id.begin() + 4); }

}  // namespace

WaveImage BuildWave(const WaveSpec& shape) {
    WaveImage image;
    Bytes& out = image.bytes;
    PutId(out, "RIFF");
    PutU32(out, 0);  // patched below
    PutId(out, "WAVE");
    PutId(out, "fmt ");
    PutU32(out, shape.fmtSize);
    const std::size_t bodyStart = out.size();
    const std::uint16_t bytesPerSample = static_cast<std::uint16_t>(shape.bits / 8);
    PutU16(out, shape.tag);
    PutU16(out, 1);
    PutU32(out, shape.rate);
    PutU32(out, shape.rate * bytesPerSample);
    PutU16(out, bytesPerSample);
    PutU16(out, shape.bits);
    out.resize(bodyStart + shape.fmtSize, 0);
    image.formatFieldsEnd = bodyStart + 16;
    for (const Chunk& chunk : shape.beforeData) {
        PutId(out, chunk.id);
        PutU32(out, static_cast<std::uint32_t>(chunk.body.size()));
        out.insert(out.end(), chunk.body.begin(), chunk.body.end());
    }
    PutId(out, "data");
    PutU32(out, static_cast<std::uint32_t>(shape.data.size()));
    image.samplesStart = out.size();
    out.insert(out.end(), shape.data.begin(), shape.data.end());
    const auto riffSize = static_cast<std::uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<unsigned char>(riffSize >> (8 * i));
    return image;
}

Bytes PatternBytes(std::size_t count, unsigned seed) {
    Bytes bytes(count);
    unsigned state = seed * 2654435761u + 1u;
    for (auto& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<unsigned char>(state >> 16);
    }
    return bytes;
}

Bytes BuildCatalog(const std::vector<CatalogEntry>& entries, int countField, std::size_t trailing) {
    Bytes out;
    PutU16(out, static_cast<std::uint32_t>(countField < 0 ? entries.size() : countField));
    for (const CatalogEntry& entry : entries) {
        Bytes record(290, 0);
        record[0] = static_cast<unsigned char>(entry.id & 0xFF);
        record[1] = static_cast<unsigned char>(entry.id >> 8);
        std::memcpy(&record[2], entry.name.data(), std::min<std::size_t>(entry.name.size(), 32));
        std::memcpy(&record[34], entry.fileName.data(), std::min<std::size_t>(entry.fileName.size(), 256));
        out.insert(out.end(), record.begin(), record.end());
    }
    for (std::size_t i = 0; i < trailing; ++i) out.push_back(static_cast<unsigned char>(0xE0 + i));
    return out;
}

}  // namespace adlib_reliability
